#pragma once
// kv_ui_config: named user-interface configurations, each with a kind ("ConnectionProperties",
// "LoadTableProperties", ...), a description and a JSON document of up to 40,000 characters. The
// load of a Windows script reads its source connection's connection-property configuration here,
// by name (GetByNameWithJson). The flavours differ only in how an insert supplies the key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The holders stand in the order key, type, name, description; the map selects the name first.
struct UIConfigurationsTableRow {
  Rdbms::IntegerDataType key;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;

  ColumnBindings GetColumnBindings();
};

struct UIConfigurationsJsonTableRow {
  Rdbms::IntegerDataType key;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType configJson;  // NULL until a document is stored

  ColumnBindings GetColumnBindings();
};

class IUIConfigurationsTable {
 public:
  virtual ~IUIConfigurationsTable() = default;

  // Ordered by key.
  virtual std::shared_ptr<IRowSet<UIConfigurationsTableRow>> GetAll() = 0;
  // Names compare without regard to case. No value when none matches; more than one match is an
  // error of the metadata, and so is a stored value too long for its column ("Data is not valid").
  virtual std::optional<UIConfigurationsJsonTableRow> GetByNameWithJson(const std::wstring& name) = 0;
  virtual std::optional<UIConfigurationsTableRow> GetByName(const std::wstring& name) = 0;
  // The configuration whose name equals `name` as the database compares it; the name stays.
  virtual void UpdateByNameWithJson(const std::wstring& name, const std::wstring& type, const std::wstring& description,
                                    const std::wstring& json) = 0;
  // Without a document; the repository makes the key.
  virtual void Insert(const std::wstring& name, const std::wstring& type, const std::wstring& description) = 0;
  // The document stays.
  virtual void UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& type,
                           const std::wstring& description) = 0;
  virtual void DeleteByKey(std::int32_t key) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class UIConfigurationsTable : public IUIConfigurationsTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<UIConfigurationsTableRow>> GetAll() override;
  std::optional<UIConfigurationsJsonTableRow> GetByNameWithJson(const std::wstring& name) override;
  std::optional<UIConfigurationsTableRow> GetByName(const std::wstring& name) override;
  void UpdateByNameWithJson(const std::wstring& name, const std::wstring& type, const std::wstring& description,
                            const std::wstring& json) override;
  void UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& type,
                   const std::wstring& description) override;
  void DeleteByKey(std::int32_t key) override;

 protected:
  // `key` is the value written into uc_key, or empty where the database makes the key without
  // being asked (the column is then not named).
  void InsertConfiguration(std::wstring_view key, const std::wstring& name, const std::wstring& type,
                           const std::wstring& description);

 private:
  template <typename Row>
  std::wstring SelectByName(const std::wstring& name) const;
};

#define KV_UI_CONFIGURATIONS_FLAVOUR(Name)                                                                     \
  class UIConfigurationsTable##Name final : public UIConfigurationsTable {                                     \
   public:                                                                                                     \
    using UIConfigurationsTable::UIConfigurationsTable;                                                        \
    void Insert(const std::wstring& name, const std::wstring& type, const std::wstring& description) override; \
  };
KV_UI_CONFIGURATIONS_FLAVOUR(SqlServer)
KV_UI_CONFIGURATIONS_FLAVOUR(Db2)
KV_UI_CONFIGURATIONS_FLAVOUR(Teradata)
KV_UI_CONFIGURATIONS_FLAVOUR(Oracle)
#undef KV_UI_CONFIGURATIONS_FLAVOUR

// The lease form builds on the statement the caller's record holds.
struct UIConfigurationsTableCreation : DaoCreationDefaults {
  using Interface = IUIConfigurationsTable;
  using Classes = FourFlavours<UIConfigurationsTableSqlServer, UIConfigurationsTableDb2, UIConfigurationsTableTeradata,
                               UIConfigurationsTableOracle>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

}  // namespace Kelvarin::Dao
