#pragma once
// kv_source_mapping_tab: the header rows of source mappings, alternative source definitions of a
// parent object (smt_parent_obj_key), each with its own table and short name, build and update
// objects, generation text, where clause, attributes and documentation. Its columns,
// attributes and extensions live in kv_source_mapping_col, _att and _xat under the same key.
//
// The repository makes a new mapping's key; the flavours differ in how an insert leaves the key
// to it and how the key is read back: SQL Server with @@IDENTITY, the others by re-selecting the
// parent key and table name, where more than one match is a failure (the new row stays).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The sixteen documentation texts of a source mapping or of one of its columns.
using DocumentationTexts = std::array<std::wstring, 16>;

struct SourceMappingTabTableRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::IntegerDataType parentObjKey;
  Rdbms::WideTextDataType tableName;
  Rdbms::WideTextDataType shortName;
  Rdbms::WideTextDataType description;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType updateKey;
  Rdbms::WideTextDataType genSpec;
  Rdbms::WideTextDataType where;
  Rdbms::WideTextDataType attributes;
  std::array<Rdbms::WideTextDataType, 16> docs;

  ColumnBindings GetColumnBindings();
};

struct SourceMappingTabTableOrphanAttRow {
  Rdbms::IntegerDataType sourceMappingKey;

  ColumnBindings GetColumnBindings() { return {{L"sma_source_mapping_key", &sourceMappingKey, 1, 0}}; }
};

struct SourceMappingTabTableOrphanXatRow {
  Rdbms::IntegerDataType sourceMappingKey;

  ColumnBindings GetColumnBindings() { return {{L"smx_source_mapping_key", &sourceMappingKey, 1, 0}}; }
};

// A position in a caller's list of candidate names (selected as array_index).
struct SourceMappingTabTableUsedNameRow {
  Rdbms::IntegerDataType arrayIndex;

  ColumnBindings GetColumnBindings() { return {{L"source_mapping_array_index", &arrayIndex, 1, 0}}; }
};

class ISourceMappingTabTable {
 public:
  using Rows = std::shared_ptr<IRowSet<SourceMappingTabTableRow>>;

  virtual ~ISourceMappingTabTable() = default;

  // The inserts return the new mapping's key, or -1 when it cannot be read back.
  virtual std::int32_t Insert(std::int32_t parentObjKey, const std::wstring& tableName, const std::wstring& shortName,
                              const std::wstring& description, std::int32_t buildKey, std::int32_t updateKey,
                              const std::wstring& genSpec, const std::wstring& where, const std::wstring& attributes,
                              const DocumentationTexts& docs) = 0;
  // Empty texts, build and update key 0.
  virtual std::int32_t InsertWithDefaults(std::int32_t parentObjKey, const std::wstring& tableName,
                                          const std::wstring& shortName) = 0;
  // A copy of mapping `fromKey` under the parent and names given, build and update key 0; -1 when
  // there is no such mapping.
  virtual std::int32_t InsertCopy(std::int32_t parentObjKey, const std::wstring& tableName,
                                  const std::wstring& shortName, std::int32_t fromKey) = 0;
  // The same from the version copy of mapping `sourceMappingKey`.
  virtual std::int32_t RestoreFromVersion(std::int32_t parentObjKey, const std::wstring& tableName,
                                          const std::wstring& shortName, std::int32_t sourceMappingKey,
                                          std::int32_t versionNo) = 0;
  virtual Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
  virtual Rows GetByParentObjectKey(std::int32_t parentObjKey) = 0;
  // The parent's name compared with = alone (the repository's collation decides).
  virtual Rows GetByParentObjectName(const std::wstring& parentName) = 0;
  virtual Rows GetByParentObjectKeyAndTableName(std::int32_t parentObjKey, const std::wstring& tableName) = 0;
  // Each element the decimal text of a key; anything else is refused before a statement runs.
  virtual Rows GetByParentObjectKeys(const std::set<std::wstring>& parentObjKeys) = 0;
  virtual Rows GetByTableName(const std::wstring& tableName) = 0;
  virtual Rows GetByShortName(const std::wstring& shortName) = 0;
  virtual std::int32_t CountByParentObjectKey(std::int32_t parentObjKey) = 0;
  virtual Rows GetAll() = 0;
  virtual Rows GetWithoutParentObject() = 0;
  virtual std::shared_ptr<IRowSet<SourceMappingTabTableOrphanAttRow>> GetAttKeysWithoutSourceMapping() = 0;
  virtual std::shared_ptr<IRowSet<SourceMappingTabTableOrphanXatRow>> GetXatKeysWithoutSourceMapping() = 0;
  // The positions of the candidates that some mapping carries, once per such mapping.
  virtual std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> GetUsedTableNames(
      const std::vector<std::wstring>& names) = 0;
  virtual std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> GetUsedShortNames(
      const std::vector<std::wstring>& names) = 0;
  virtual Rows GetByProjectDescription(const std::wstring& description) = 0;
  virtual Rows GetByGroupDescription(const std::wstring& description) = 0;
  // Every column but the generation text and the where clause.
  virtual bool Update(std::int32_t sourceMappingKey, std::int32_t parentObjKey, const std::wstring& tableName,
                      const std::wstring& shortName, const std::wstring& description, std::int32_t buildKey,
                      std::int32_t updateKey, const std::wstring& attributes, const DocumentationTexts& docs) = 0;
  virtual bool UpdateBuildAndUpdateKeys(std::int32_t sourceMappingKey, std::optional<std::int32_t> buildKey,
                                        std::optional<std::int32_t> updateKey) = 0;
  // The parent's generation settings, attribute rows ('P', 'A', the lowest '1' and '2' template
  // links of 'L') and custom settings ('C') into the mapping's header, attribute and extension rows.
  virtual bool CopySettingsFromParent(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                      std::int32_t sourceMappingKey) = 0;
  // The header with its attribute and extension rows; the column rows stay.
  virtual void DeleteBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
  // The build and update keys as SQL expressions (a number, NULL, a parenthesised sub-select),
  // written unchanged.
  virtual std::int32_t InsertWithKeyExpressions(std::int32_t parentObjKey, const std::wstring& tableName,
                                                const std::wstring& shortName, const std::wstring& description,
                                                const std::wstring& buildKeyExpression,
                                                const std::wstring& updateKeyExpression, const std::wstring& genSpec,
                                                const std::wstring& where, const std::wstring& attributes,
                                                const DocumentationTexts& docs) = 0;
};

// Everything but how a new key is made and read back.
class SourceMappingTabTable : public ISourceMappingTabTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::int32_t Insert(std::int32_t parentObjKey, const std::wstring& tableName, const std::wstring& shortName,
                      const std::wstring& description, std::int32_t buildKey, std::int32_t updateKey,
                      const std::wstring& genSpec, const std::wstring& where, const std::wstring& attributes,
                      const DocumentationTexts& docs) override;
  std::int32_t InsertWithDefaults(std::int32_t parentObjKey, const std::wstring& tableName,
                                  const std::wstring& shortName) override;
  std::int32_t InsertCopy(std::int32_t parentObjKey, const std::wstring& tableName, const std::wstring& shortName,
                          std::int32_t fromKey) override;
  std::int32_t RestoreFromVersion(std::int32_t parentObjKey, const std::wstring& tableName,
                                  const std::wstring& shortName, std::int32_t sourceMappingKey,
                                  std::int32_t versionNo) override;
  std::int32_t InsertWithKeyExpressions(std::int32_t parentObjKey, const std::wstring& tableName,
                                        const std::wstring& shortName, const std::wstring& description,
                                        const std::wstring& buildKeyExpression, const std::wstring& updateKeyExpression,
                                        const std::wstring& genSpec, const std::wstring& where,
                                        const std::wstring& attributes, const DocumentationTexts& docs) override;
  Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) override;
  Rows GetByParentObjectKey(std::int32_t parentObjKey) override;
  Rows GetByParentObjectName(const std::wstring& parentName) override;
  Rows GetByParentObjectKeyAndTableName(std::int32_t parentObjKey, const std::wstring& tableName) override;
  Rows GetByParentObjectKeys(const std::set<std::wstring>& parentObjKeys) override;
  Rows GetByTableName(const std::wstring& tableName) override;
  Rows GetByShortName(const std::wstring& shortName) override;
  std::int32_t CountByParentObjectKey(std::int32_t parentObjKey) override;
  Rows GetAll() override;
  Rows GetWithoutParentObject() override;
  std::shared_ptr<IRowSet<SourceMappingTabTableOrphanAttRow>> GetAttKeysWithoutSourceMapping() override;
  std::shared_ptr<IRowSet<SourceMappingTabTableOrphanXatRow>> GetXatKeysWithoutSourceMapping() override;
  std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> GetUsedTableNames(
      const std::vector<std::wstring>& names) override;
  std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> GetUsedShortNames(
      const std::vector<std::wstring>& names) override;
  Rows GetByProjectDescription(const std::wstring& description) override;
  Rows GetByGroupDescription(const std::wstring& description) override;
  bool Update(std::int32_t sourceMappingKey, std::int32_t parentObjKey, const std::wstring& tableName,
              const std::wstring& shortName, const std::wstring& description, std::int32_t buildKey,
              std::int32_t updateKey, const std::wstring& attributes, const DocumentationTexts& docs) override;
  bool UpdateBuildAndUpdateKeys(std::int32_t sourceMappingKey, std::optional<std::int32_t> buildKey,
                                std::optional<std::int32_t> updateKey) override;
  bool CopySettingsFromParent(std::int32_t parentObjectType, std::int32_t parentObjKey,
                              std::int32_t sourceMappingKey) override;
  void DeleteBySourceMappingKey(std::int32_t sourceMappingKey) override;

 protected:
  // The INSERT's column list (with or without the key column).
  virtual std::wstring InsertColumns() const = 0;
  // What stands before the parent key in the VALUES list: "(" and the key's value, if any.
  virtual std::wstring ValuesHead() const = 0;
  // What stands before the parent key in an INSERT ... SELECT: "SELECT " and the key's value.
  virtual std::wstring SelectHead() const = 0;
  // The query of the new key after an insert for that parent and table name.
  virtual std::wstring ReadBackStatement(std::int32_t parentObjKey, const std::wstring& tableName) const;

 private:
  Rows SelectWhere(const std::wstring& rest);
  std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> UsedNames(const std::vector<std::wstring>& names,
                                                                       const wchar_t* column);
  // The copy of one header row (`from` is the FROM and WHERE text) and the read-back of its key.
  std::int32_t InsertCopyFrom(std::int32_t parentObjKey, const std::wstring& tableName, const std::wstring& shortName,
                              const std::wstring& from);
};

// `ValuesHead` and `SelectHead` of a flavour; SQL Server also reads the key back its own way.
#define KV_SOURCE_MAPPING_TAB_FLAVOUR(Name, Columns, Head, Extra)                        \
  class SourceMappingTabTable##Name final : public SourceMappingTabTable {               \
   public:                                                                               \
    using SourceMappingTabTable::SourceMappingTabTable;                                  \
                                                                                         \
   protected:                                                                            \
    std::wstring InsertColumns() const override { return Columns(); }                    \
    std::wstring ValuesHead() const override { return std::wstring(L"(") + Head; }       \
    std::wstring SelectHead() const override { return std::wstring(L"SELECT ") + Head; } \
    Extra                                                                                \
  };

// The INSERT column lists without and with the key column.
std::wstring SourceMappingTabColumnsWithoutKey();
std::wstring SourceMappingTabColumnsWithKey();

KV_SOURCE_MAPPING_TAB_FLAVOUR(SqlServer, SourceMappingTabColumnsWithoutKey, L"",
                              std::wstring ReadBackStatement(std::int32_t parentObjKey, const std::wstring& tableName)
                                  const override;)
KV_SOURCE_MAPPING_TAB_FLAVOUR(Db2, SourceMappingTabColumnsWithoutKey, L"", )
KV_SOURCE_MAPPING_TAB_FLAVOUR(Teradata, SourceMappingTabColumnsWithKey, L"NULL, ", )
KV_SOURCE_MAPPING_TAB_FLAVOUR(Oracle, SourceMappingTabColumnsWithKey, L"kv_source_mapping_tab_seq.nextval, ", )
#undef KV_SOURCE_MAPPING_TAB_FLAVOUR

// The flavour of the repository type; others refused ("Unsupported metadata repository type").
std::unique_ptr<SourceMappingTabTable> CreateSourceMappingTabTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement);

struct SourceMappingTabTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingTabTable;
  static std::unique_ptr<SourceMappingTabTable> Create(const Rdbms::IMetadataRepository& repository,
                                                       std::shared_ptr<Rdbms::IStatement> statement) {
    return CreateSourceMappingTabTable(repository, std::move(statement));
  }
};

}  // namespace Kelvarin::Dao
