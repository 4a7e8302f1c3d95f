#pragma once
// kv_source_mapping_col: for every source mapping and every column of the mapping's parent object
// (smc_parent_col_key, a key of the parent kind's column table), that column's source settings
// under the mapping. The table has no key of its own; the flavours differ in how the merge from
// the parent's columns finds the "MANUAL_JOIN;" marker, how an empty source table is recognised
// and which delete by parent column the database accepts.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct SourceMappingColTableRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::IntegerDataType parentColKey;
  Rdbms::WideTextDataType srcTable;
  Rdbms::WideTextDataType srcColumn;
  Rdbms::WideTextDataType transformType;
  Rdbms::WideTextDataType transformModel;
  Rdbms::WideTextDataType transformCode;
  Rdbms::WideTextDataType joinFlag;
  Rdbms::WideTextDataType srcStrategy;
  Rdbms::WideTextDataType preJoinSource;
  Rdbms::WideTextDataType attributes;
  std::array<Rdbms::WideTextDataType, 16> docs;

  ColumnBindings GetColumnBindings();
};

// The 25 texts of a mapping column, in column order.
struct SourceMappingColTexts {
  std::wstring srcTable;
  std::wstring srcColumn;
  std::wstring transformType;
  std::wstring transformModel;
  std::wstring transformCode;
  std::wstring joinFlag;
  std::wstring srcStrategy;
  std::wstring preJoinSource;
  std::wstring attributes;
  DocumentationTexts docs;
};

// Where "MANUAL_JOIN;" (the mark of a manual join) starts in `text`, an SQL expression, in the SQL of
// the repository type (2, 3, 4, 5); 0 when it is absent.
std::wstring ManualJoinPosition(std::int32_t repositoryType, const std::wstring& text);

class ISourceMappingColTable {
 public:
  // The texts Update writes: a present member (an empty text too) is written, an absent one left.
  struct ColumnsToUpdate {
    std::optional<std::wstring> srcTable;
    std::optional<std::wstring> srcColumn;
    std::optional<std::wstring> transformType;
    std::optional<std::wstring> transformModel;
    std::optional<std::wstring> transformCode;
    std::optional<std::wstring> joinFlag;
    std::optional<std::wstring> srcStrategy;
    std::optional<std::wstring> preJoinSource;
    std::optional<std::wstring> attributes;
    std::array<std::optional<std::wstring>, 16> docs;
  };
  using Rows = std::shared_ptr<IRowSet<SourceMappingColTableRow>>;

  virtual ~ISourceMappingColTable() = default;

  // The bool results are false when the statement changed no row.
  virtual bool Insert(std::int32_t sourceMappingKey, std::int32_t parentColKey, const SourceMappingColTexts& texts) = 0;
  // One row with empty texts per column of the parent object.
  virtual bool InsertForAllParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                         std::int32_t sourceMappingKey) = 0;
  // One row (texts NULL) for the column in each mapping of the parent object.
  virtual bool InsertParentColumnForAllMappings(std::int32_t parentObjKey, std::int32_t parentColKey) = 0;
  // Each mapping of the parent with a row for the first column gets a copy for the second.
  virtual bool InsertCopyOfParentColumn(std::int32_t fromParentColKey, std::int32_t toParentColKey,
                                        std::int32_t parentObjKey) = 0;
  // The rows of the old mapping under the new one, re-keyed to the new parent's columns of the
  // same names.
  virtual void InsertCopy(std::int32_t fromObjectType, std::int32_t toObjectType, std::int32_t toParentObjKey,
                          std::int32_t toSourceMappingKey, std::int32_t fromSourceMappingKey) = 0;
  // The same from the version copies of the mapping's rows and of the old parent's columns.
  virtual void RestoreFromVersion(std::int32_t versionObjectType, std::int32_t toObjectType,
                                  std::int32_t toParentObjKey, std::int32_t toSourceMappingKey,
                                  std::int32_t fromSourceMappingKey, std::int32_t versionNo) = 0;
  virtual Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
  virtual Rows GetBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey, std::int32_t parentColKey) = 0;
  virtual Rows GetWithoutSourceMapping() = 0;
  // Rows whose parent object and column are in none of the column tables (prefix to table name);
  // an empty map is a logic error.
  virtual Rows GetWithoutParentColumn(const std::map<std::wstring, std::wstring>& columnTables) = 0;
  // True without a statement when no member is present.
  virtual bool Update(std::int32_t sourceMappingKey, std::int32_t parentColKey, const ColumnsToUpdate& columns) = 0;
  // The parent's current column settings into the mapping's existing rows.
  virtual bool MergeFromParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                      std::int32_t sourceMappingKey) = 0;
  // Rows whose source table is NULL or empty.
  virtual bool FillEmptySrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) = 0;
  virtual bool SetSrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) = 0;
  // The old name matched without regard to case.
  virtual bool RenameSrcTable(std::int32_t sourceMappingKey, const std::wstring& oldSrcTable,
                              const std::wstring& newSrcTable) = 0;
  // False without a statement for no key.
  virtual bool SetSrcTableForParentColumns(std::int32_t sourceMappingKey,
                                           const std::vector<std::int32_t>& parentColKeys,
                                           const std::wstring& srcTable) = 0;
  virtual bool DeleteBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
  // The column's rows in every mapping of the parent object.
  virtual bool DeleteByParentColKey(std::int32_t parentColKey, std::int32_t parentObjKey) = 0;
  virtual bool DeleteBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey, std::int32_t parentColKey) = 0;
};

class SourceMappingColTable : public ISourceMappingColTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  bool Insert(std::int32_t sourceMappingKey, std::int32_t parentColKey, const SourceMappingColTexts& texts) override;
  bool InsertForAllParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                 std::int32_t sourceMappingKey) override;
  bool InsertParentColumnForAllMappings(std::int32_t parentObjKey, std::int32_t parentColKey) override;
  bool InsertCopyOfParentColumn(std::int32_t fromParentColKey, std::int32_t toParentColKey,
                                std::int32_t parentObjKey) override;
  void InsertCopy(std::int32_t fromObjectType, std::int32_t toObjectType, std::int32_t toParentObjKey,
                  std::int32_t toSourceMappingKey, std::int32_t fromSourceMappingKey) override;
  void RestoreFromVersion(std::int32_t versionObjectType, std::int32_t toObjectType, std::int32_t toParentObjKey,
                          std::int32_t toSourceMappingKey, std::int32_t fromSourceMappingKey,
                          std::int32_t versionNo) override;
  Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) override;
  Rows GetBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey, std::int32_t parentColKey) override;
  Rows GetWithoutSourceMapping() override;
  Rows GetWithoutParentColumn(const std::map<std::wstring, std::wstring>& columnTables) override;
  bool Update(std::int32_t sourceMappingKey, std::int32_t parentColKey, const ColumnsToUpdate& columns) override;
  bool MergeFromParentColumns(std::int32_t parentObjectType, std::int32_t parentObjKey,
                              std::int32_t sourceMappingKey) override;
  bool FillEmptySrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) override;
  bool SetSrcTable(std::int32_t sourceMappingKey, const std::wstring& srcTable) override;
  bool RenameSrcTable(std::int32_t sourceMappingKey, const std::wstring& oldSrcTable,
                      const std::wstring& newSrcTable) override;
  bool SetSrcTableForParentColumns(std::int32_t sourceMappingKey, const std::vector<std::int32_t>& parentColKeys,
                                   const std::wstring& srcTable) override;
  bool DeleteBySourceMappingKey(std::int32_t sourceMappingKey) override;
  bool DeleteByParentColKey(std::int32_t parentColKey, std::int32_t parentObjKey) override;
  bool DeleteBySourceMappingKeyAndParentColKey(std::int32_t sourceMappingKey, std::int32_t parentColKey) override;

  // The parent column key as SQL text (a decimal key, or a parenthesised sub-select), written
  // unchanged.
  bool InsertWithParentColKeyExpression(std::int32_t sourceMappingKey, const std::wstring& parentColKeyExpression,
                                        const SourceMappingColTexts& texts);

 protected:
  // The repository type whose SQL the flavour writes.
  virtual std::int32_t Dialect() const = 0;
  // The rows of the column in the parent's mappings, found through a sub-select of the mappings:
  // the form every database accepts.
  virtual std::wstring DeleteByParentColKeyStatement(std::int32_t parentColKey, std::int32_t parentObjKey) const;
};

class SourceMappingColTableSqlServer final : public SourceMappingColTable {
 public:
  using SourceMappingColTable::SourceMappingColTable;

 protected:
  std::int32_t Dialect() const override { return 2; }
  // DELETE ... FROM ... JOIN.
  std::wstring DeleteByParentColKeyStatement(std::int32_t parentColKey, std::int32_t parentObjKey) const override;
};

class SourceMappingColTableDb2 final : public SourceMappingColTable {
 public:
  using SourceMappingColTable::SourceMappingColTable;

 protected:
  std::int32_t Dialect() const override { return 3; }
};

class SourceMappingColTableTeradata final : public SourceMappingColTable {
 public:
  using SourceMappingColTable::SourceMappingColTable;

 protected:
  std::int32_t Dialect() const override { return 4; }
};

class SourceMappingColTableOracle final : public SourceMappingColTable {
 public:
  using SourceMappingColTable::SourceMappingColTable;

 protected:
  std::int32_t Dialect() const override { return 5; }
};

std::unique_ptr<SourceMappingColTable> CreateSourceMappingColTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement);

struct SourceMappingColTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingColTable;
  static std::unique_ptr<SourceMappingColTable> Create(const Rdbms::IMetadataRepository& repository,
                                                       std::shared_ptr<Rdbms::IStatement> statement) {
    return CreateSourceMappingColTable(repository, std::move(statement));
  }
};

}  // namespace Kelvarin::Dao
