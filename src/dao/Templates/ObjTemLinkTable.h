#pragma once
// The templates that generate an object's update procedure, custom procedure and (tables only)
// load script. A table-like object keeps them in the twelve slots of its 'L' row of
// kv_table_attributes (a code in ta_ind_n, the template key in ta_val_n); a source mapping in
// sma_update_template_key and sma_custom_template_key of kv_source_mapping_att. Setting a link
// on a table object removes the old link of its kind first; an empty key only removes it.

#include <cstdint>
#include <optional>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

using OptionalTemplateKey = std::optional<std::int32_t>;

class IObjTemLinkTable {
 public:
  virtual ~IObjTemLinkTable() = default;
  virtual OptionalTemplateKey GetUpdateTemplateKey(std::int32_t ownerKey) = 0;
  virtual OptionalTemplateKey GetCustomTemplateKey(std::int32_t ownerKey) = 0;
  virtual OptionalTemplateKey GetLoadScriptTemplateKey(std::int32_t ownerKey) = 0;
  virtual void SetUpdateTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) = 0;
  virtual void SetCustomTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) = 0;
  virtual void SetLoadScriptTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) = 0;
};

// What the link statements (TemplateLinkStatements.h) use of a link table: its copies of the
// qualifier and terminator and its statement.
class TemplateLinkTable : public IObjTemLinkTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;
  using CopiedSettingsDao::GetStatement;
  using CopiedSettingsDao::StatementTerminator;
  using CopiedSettingsDao::TableQualifier;
};

class ObjTableTemLinkTable final : public TemplateLinkTable {
 public:
  using TemplateLinkTable::TemplateLinkTable;
  OptionalTemplateKey GetUpdateTemplateKey(std::int32_t ownerKey) override;
  OptionalTemplateKey GetCustomTemplateKey(std::int32_t ownerKey) override;
  OptionalTemplateKey GetLoadScriptTemplateKey(std::int32_t ownerKey) override;
  // All twelve slots taken by other links: refused (std::runtime_error), the old link of the
  // kind already removed.
  void SetUpdateTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;
  void SetCustomTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;
  void SetLoadScriptTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;

 private:
  void Replace(std::int32_t ownerKey, wchar_t kind, OptionalTemplateKey templateKey);
};

// The load-script operations are refused (std::runtime_error) without a statement.
class ObjSourceMappingTemLinkTable final : public TemplateLinkTable {
 public:
  using TemplateLinkTable::TemplateLinkTable;
  OptionalTemplateKey GetUpdateTemplateKey(std::int32_t ownerKey) override;
  OptionalTemplateKey GetCustomTemplateKey(std::int32_t ownerKey) override;
  OptionalTemplateKey GetLoadScriptTemplateKey(std::int32_t ownerKey) override;
  void SetUpdateTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;
  void SetCustomTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;
  void SetLoadScriptTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) override;
};

struct ObjTableTemLinkTableCreation : DaoCreationDefaults {
  using Interface = IObjTemLinkTable;
  using Classes = EveryRepositoryType<ObjTableTemLinkTable>;
};

struct ObjSourceMappingTemLinkTableCreation : DaoCreationDefaults {
  using Interface = IObjTemLinkTable;
  using Classes = EveryRepositoryType<ObjSourceMappingTemLinkTable>;
};

}  // namespace Kelvarin::Dao
