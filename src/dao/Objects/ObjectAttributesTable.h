#pragma once
// Typed attribute documents (JSON text, stored and returned unchanged) beside the objects:
// kv_object_attributes holds one document per object and attribute type, kv_object_attributes_v
// its version copies. The column documents (kv_column_attributes) share the statement shapes
// through AttributeDocumentTable.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SqlText.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjectAttributesTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType attType;
  Rdbms::WideTextDataType attValuesJson;

  ColumnBindings GetColumnBindings();
};

struct ObjectAttributesVTableRow {
  Rdbms::IntegerDataType versionNo;
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType attType;
  Rdbms::WideTextDataType attValuesJson;  // bound narrower than in the table itself

  ColumnBindings GetColumnBindings();
};

// The statements of a table of attribute documents, which the object and column documents write
// alike: the key columns (<prefix>_obj_key first), <prefix>_att_type and <prefix>_att_values_json.
// The type is matched without regard to case by the lookup and exactly by the update and delete.
class AttributeDocumentTable : protected CopiedSettingsDao {
 protected:
  AttributeDocumentTable(std::wstring table, std::wstring prefix, CopiedSettings settings,
                         std::shared_ptr<Rdbms::IStatement> statement)
      : CopiedSettingsDao(std::move(settings), std::move(statement)),
        table_(std::move(table)),
        prefix_(std::move(prefix)) {}

  // Key column suffixes ("_obj_key") with their values, in column order.
  using Keys = std::initializer_list<std::pair<const wchar_t*, std::int32_t>>;

  // Ordered by the object key.
  template <typename Row>
  std::shared_ptr<IRowSet<Row>> SelectAll() {
    return Query<Row>(L"SELECT " + SelectList<Row>() + L"\n FROM " + TableQualifier() + table_ + L"\nORDER BY " +
                      prefix_ + L"_obj_key\n" + StatementTerminator());
  }
  // More than one row is an error of the metadata.
  template <typename Row>
  std::optional<Row> SelectOne(Keys keys, const std::wstring& attType) {
    return QuerySingle<Row>(L"SELECT " + SelectList<Row>() + L"\n FROM " + TableQualifier() + table_ + L"\nWHERE " +
                            KeyCondition(keys) + L" AND UPPER(" + prefix_ + L"_att_type) = UPPER(" +
                            QuoteSqlString(attType) + L")\n" + StatementTerminator());
  }
  void InsertDocument(Keys keys, const std::wstring& attType, const std::wstring& json);
  void UpdateDocument(Keys keys, const std::wstring& attType, const std::wstring& json);
  void DeleteDocument(Keys keys, const std::wstring& attType);

 private:
  std::wstring KeyCondition(Keys keys) const;

  std::wstring table_;
  std::wstring prefix_;
};

class IObjectAttributesTable {
 public:
  virtual ~IObjectAttributesTable() = default;

  virtual std::shared_ptr<IRowSet<ObjectAttributesTableRow>> GetAll() = 0;
  virtual std::optional<ObjectAttributesTableRow> GetByObjectKeyAndType(std::int32_t objKey,
                                                                        const std::wstring& attType) = 0;
  // Does not look for a document of the same key and type first.
  virtual void Insert(std::int32_t objKey, const std::wstring& attType, const std::wstring& json) = 0;
  virtual void Update(std::int32_t objKey, const std::wstring& attType, const std::wstring& json) = 0;
  virtual void Delete(std::int32_t objKey, const std::wstring& attType) = 0;
};

// Every operation but the insert; the factory builds the flavours, which insert alike.
class ObjectAttributesTable : public IObjectAttributesTable, protected AttributeDocumentTable {
 public:
  ObjectAttributesTable(CopiedSettings settings, std::shared_ptr<Rdbms::IStatement> statement)
      : AttributeDocumentTable(L"kv_object_attributes", L"oat", std::move(settings), std::move(statement)) {}

  std::shared_ptr<IRowSet<ObjectAttributesTableRow>> GetAll() override;
  std::optional<ObjectAttributesTableRow> GetByObjectKeyAndType(std::int32_t objKey,
                                                                const std::wstring& attType) override;
  void Update(std::int32_t objKey, const std::wstring& attType, const std::wstring& json) override;
  void Delete(std::int32_t objKey, const std::wstring& attType) override;
};

#define KV_OBJECT_ATTRIBUTES_FLAVOUR(Name)                                                             \
  class ObjectAttributesTable##Name final : public ObjectAttributesTable {                             \
   public:                                                                                             \
    using ObjectAttributesTable::ObjectAttributesTable;                                                \
    void Insert(std::int32_t objKey, const std::wstring& attType, const std::wstring& json) override { \
      InsertDocument({{L"_obj_key", objKey}}, attType, json);                                          \
    }                                                                                                  \
  };
KV_OBJECT_ATTRIBUTES_FLAVOUR(SqlServer)
KV_OBJECT_ATTRIBUTES_FLAVOUR(Db2)
KV_OBJECT_ATTRIBUTES_FLAVOUR(Teradata)
KV_OBJECT_ATTRIBUTES_FLAVOUR(Oracle)
#undef KV_OBJECT_ATTRIBUTES_FLAVOUR

class IObjectAttributesVTable {
 public:
  virtual ~IObjectAttributesVTable() = default;

  // The type is compared exactly.
  virtual std::shared_ptr<IRowSet<ObjectAttributesVTableRow>> GetByObjectKeyAndType(std::int32_t objKey,
                                                                                    const std::wstring& attType) = 0;
  // Every version copy of the object and type gets the version number and document; false when
  // there is none.
  virtual bool Update(std::int32_t objKey, std::int32_t versionNo, const std::wstring& attType,
                      const std::wstring& json) = 0;
  // Every version copy of the object and type; false when there is none.
  virtual bool Delete(std::int32_t objKey, const std::wstring& attType) = 0;
};

class ObjectAttributesVTable final : public IObjectAttributesVTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ObjectAttributesVTableRow>> GetByObjectKeyAndType(std::int32_t objKey,
                                                                            const std::wstring& attType) override;
  bool Update(std::int32_t objKey, std::int32_t versionNo, const std::wstring& attType,
              const std::wstring& json) override;
  bool Delete(std::int32_t objKey, const std::wstring& attType) override;
};

// The lease form builds on the statement the caller's record holds.
struct ObjectAttributesTableCreation : DaoCreationDefaults {
  using Interface = IObjectAttributesTable;
  using Classes = FourFlavours<ObjectAttributesTableSqlServer, ObjectAttributesTableDb2, ObjectAttributesTableTeradata,
                               ObjectAttributesTableOracle>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

struct ObjectAttributesVTableCreation : DaoCreationDefaults {
  using Interface = IObjectAttributesVTable;
  using Classes = EveryRepositoryType<ObjectAttributesVTable>;
};

}  // namespace Kelvarin::Dao
