#pragma once
// kv_meta: the repository's header row, which describes the repository itself (its name, type
// code, databases and schemas), carries the switches that say which changes are kept as versions
// and, in meta_flags, the CO token "~CO" Y|N "-" Y|N "-" number "CO;". The SQL is the same for
// every repository type; no statement has a WHERE clause, so an update changes every row.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaTableRow {
  Rdbms::WideTextDataType meta_name;
  Rdbms::WideTextDataType meta_type_code;
  Rdbms::WideTextDataType meta_type_desc;
  Rdbms::WideTextDataType meta_tables;
  Rdbms::WideTextDataType meta_database;
  Rdbms::WideTextDataType meta_dw_schema;
  Rdbms::WideTextDataType meta_satellite_ind;
  Rdbms::WideTextDataType meta_parent_schema;
  Rdbms::WideTextDataType meta_version_table_delete;
  Rdbms::WideTextDataType meta_version_table_create;
  Rdbms::WideTextDataType meta_version_script_delete;
  Rdbms::WideTextDataType meta_version_script_save;
  Rdbms::WideTextDataType meta_version_proc_delete;
  Rdbms::WideTextDataType meta_version_proc_compile;
  Rdbms::WideTextDataType meta_version_connect_delete;
  Rdbms::WideTextDataType meta_version_connect_save;
  Rdbms::WideTextDataType meta_version_template_save;
  Rdbms::WideTextDataType meta_version_index_delete;
  Rdbms::IntegerDataType meta_icon_set;
  Rdbms::WideTextDataType meta_flags;
  Rdbms::IntegerDataType meta_wizard_set_key;
  Rdbms::WideTextDataType meta_version_template_delete;

  ColumnBindings GetColumnBindings();
};

// What an insert writes, in the insert's column order; meta_wizard_set_key is not written.
struct MetaTableValues {
  std::wstring meta_name;
  std::wstring meta_type_code;
  std::wstring meta_type_desc;
  std::wstring meta_tables;
  std::wstring meta_database;
  std::wstring meta_dw_schema;
  std::wstring meta_satellite_ind;
  std::wstring meta_parent_schema;
  std::wstring meta_version_table_delete;
  std::wstring meta_version_table_create;
  std::wstring meta_version_script_delete;
  std::wstring meta_version_script_save;
  std::wstring meta_version_proc_delete;
  std::wstring meta_version_proc_compile;
  std::wstring meta_version_connect_delete;
  std::wstring meta_version_connect_save;
  std::wstring meta_version_template_save;
  std::wstring meta_version_index_delete;
  std::int32_t meta_icon_set = 0;
  std::wstring meta_flags;
  std::wstring meta_version_template_delete;
};

class IMetaTable {
 public:
  // The content of the CO token; its number is quotient * 12 + remainder.
  struct CoFlags {
    bool firstFlag = false;
    bool secondFlag = false;
    std::uint32_t quotient = 0;
    std::uint32_t remainder = 0;

    bool operator==(const CoFlags&) const = default;
  };

  // The version switches: whether a change of each kind is kept as a version.
  struct VersionSettings {
    bool tableCreate = false;
    bool tableDelete = false;
    bool scriptSave = false;
    bool scriptDelete = false;
    bool procCompile = false;
    bool procDelete = false;
    bool connectSave = false;
    bool connectDelete = false;
    bool templateSave = false;
    bool templateDelete = false;
    bool indexDelete = false;

    bool operator==(const VersionSettings&) const = default;
  };

  virtual ~IMetaTable() = default;

  virtual void Insert(const MetaTableValues& values) = 0;
  virtual std::shared_ptr<IRowSet<MetaTableRow>> GetAll() = 0;
  // No value without a header row or when its meta_flags (read 64 characters wide) holds no
  // token; the leftmost token counts. A number above 2147483647 is refused (std::out_of_range).
  // A second header row is an error of the metadata.
  virtual std::optional<CoFlags> GetCoFlags() = 0;
  // A switch is on when its column holds exactly "Y" or "y". No value without a header row; a
  // second header row is an error of the metadata.
  virtual std::optional<VersionSettings> GetVersionSettings() = 0;
  // 'A' when set, an empty text (not NULL) when not.
  virtual void SetSatelliteIndicator(bool satellite) = 0;
  // The type code is stored upper-cased; an absent optional value leaves its column alone.
  virtual void UpdateNameTypeCodeAndDwSchema(const std::wstring& name, std::optional<wchar_t> typeCode,
                                             const std::optional<std::wstring>& dwSchema) = 0;
  // The token becomes the whole of meta_flags.
  virtual void SetCoFlags(const CoFlags& flags) = 0;
  // Writes "Y" or "N" into every switch.
  virtual void SetVersionSettings(const VersionSettings& settings) = 0;
};

class MetaTable final : public IMetaTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(const MetaTableValues& values) override;
  std::shared_ptr<IRowSet<MetaTableRow>> GetAll() override;
  std::optional<CoFlags> GetCoFlags() override;
  std::optional<VersionSettings> GetVersionSettings() override;
  void SetSatelliteIndicator(bool satellite) override;
  void UpdateNameTypeCodeAndDwSchema(const std::wstring& name, std::optional<wchar_t> typeCode,
                                     const std::optional<std::wstring>& dwSchema) override;
  void SetCoFlags(const CoFlags& flags) override;
  void SetVersionSettings(const VersionSettings& settings) override;
};

struct MetaTableCreation : DaoCreationDefaults {
  using Interface = IMetaTable;
  using Classes = EveryRepositoryType<MetaTable>;
};

}  // namespace Kelvarin::Dao
