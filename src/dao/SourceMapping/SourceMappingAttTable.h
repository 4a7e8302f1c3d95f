#pragma once
// kv_source_mapping_att: a source mapping's attributes (generation-text and where extensions,
// build parameter, auto-add settings, update and custom template keys), one row per mapping key.
// The statements are the same for every repository type; the flavours only tell which type an
// object was made for. kv_source_mapping_xat (SourceMappingXatTable.h) has the same operations.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The statements of a side table of source mappings: its name, key column and the
// column names after the key, each written on a line of its own.
struct SourceMappingSideTable {
  const wchar_t* table;
  const wchar_t* keyColumn;
  std::vector<const wchar_t*> otherColumns;

  // "INSERT INTO table (\n" and the column lines.
  std::wstring InsertHead(const std::wstring& qualifier) const;
  // The rows of `fromKey` in `sourceTable` under `toKey`, without the terminator.
  std::wstring CopyStatement(const std::wstring& qualifier, std::int32_t toKey, const std::wstring& sourceTable,
                             const std::wstring& filter) const;
};

struct SourceMappingAttTableRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::WideTextDataType genSpecExtend1;
  Rdbms::WideTextDataType genSpecExtend2;
  Rdbms::WideTextDataType whereExtend1;
  Rdbms::WideTextDataType whereExtend2;
  Rdbms::WideTextDataType buildParameter;
  std::array<Rdbms::WideTextDataType, 5> autoadd;
  Rdbms::WideTextDataType autoaddProc;
  Rdbms::IntegerDataType updateTemplateKey;
  Rdbms::IntegerDataType customTemplateKey;

  ColumnBindings GetColumnBindings();
};

class ISourceMappingAttTable {
 public:
  virtual ~ISourceMappingAttTable() = default;

  // Every row of `fromKey` again under `toKey`.
  virtual void InsertCopy(std::int32_t toKey, std::int32_t fromKey) = 0;
  virtual void RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey, std::int32_t versionNo) = 0;
  virtual std::shared_ptr<IRowSet<SourceMappingAttTableRow>> GetBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
};

class SourceMappingAttTable : public ISourceMappingAttTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void InsertCopy(std::int32_t toKey, std::int32_t fromKey) override;
  void RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey, std::int32_t versionNo) override;
  std::shared_ptr<IRowSet<SourceMappingAttTableRow>> GetBySourceMappingKey(std::int32_t sourceMappingKey) override;
  // The eleven texts in column order, then the two template keys as SQL expressions (written
  // unchanged: a number, NULL or a parenthesised sub-select).
  void Insert(std::int32_t sourceMappingKey, const std::array<std::wstring, 11>& texts,
              const std::wstring& updateTemplateKeyExpression, const std::wstring& customTemplateKeyExpression);
};

class SourceMappingAttTableSqlServer final : public SourceMappingAttTable {
 public:
  using SourceMappingAttTable::SourceMappingAttTable;
};
class SourceMappingAttTableDb2 final : public SourceMappingAttTable {
 public:
  using SourceMappingAttTable::SourceMappingAttTable;
};
class SourceMappingAttTableTeradata final : public SourceMappingAttTable {
 public:
  using SourceMappingAttTable::SourceMappingAttTable;
};
class SourceMappingAttTableOracle final : public SourceMappingAttTable {
 public:
  using SourceMappingAttTable::SourceMappingAttTable;
};

std::unique_ptr<SourceMappingAttTable> CreateSourceMappingAttTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement);

struct SourceMappingAttTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingAttTable;
  static std::unique_ptr<SourceMappingAttTable> Create(const Rdbms::IMetadataRepository& repository,
                                                       std::shared_ptr<Rdbms::IStatement> statement) {
    return CreateSourceMappingAttTable(repository, std::move(statement));
  }
};

}  // namespace Kelvarin::Dao
