// Extended-property tokens ("$KVL_EXP_" name "$") and the repository's names of the system
// columns.

#include "metacom/RowReader.h"
#include "metacom/DollarTokens.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// Replaces extended-property tokens in a text by their values for one object, and loads the
// repository's names of the system columns from kv_meta_names. ExpandExtendedPropertyTokens passes
// the name in a token to GetExtendedPropertyValue, which finds the value with a single query over
// several places. LoadDefaultColumnNames walks the name rows and, where an entry stands for a
// table, looks that table up for its key column. Both paths take the reason for a failure from
// LastError.
constexpr std::wstring_view kPropertyTokenStart = L"$KVL_EXP_";
constexpr std::wstring_view kNotUsedByWarehouse = L"KVL_NOT_USED_BY_DW";

// The system columns whose entry holds only a name.
using Entry = std::optional<DefaultColumnName> DefaultColumnNames::*;
// Pairs the mn_object value of a row with the member that receives its name, so another column
// that needs only a name takes one more line here and no new branch in LoadDefaultColumnNames. The
// values are compared with case.
constexpr std::pair<std::wstring_view, Entry> kNameOnlyColumns[] = {
    {L"dw_update_time", &DefaultColumnNames::updateTime},     {L"dw_start_date", &DefaultColumnNames::startDate},
    {L"dw_end_date", &DefaultColumnNames::endDate},           {L"dw_version", &DefaultColumnNames::version},
    {L"dw_current_flag", &DefaultColumnNames::currentFlag},   {L"dw_file_name", &DefaultColumnNames::fileName},
    {L"dw_load_date", &DefaultColumnNames::loadDate},         {L"dw_record_source", &DefaultColumnNames::recordSource},
    {L"dw_change_hash", &DefaultColumnNames::changeHash},
};

DefaultColumnName Named(std::wstring name) {
  DefaultColumnName entry;
  entry.name = std::move(name);
  return entry;
}

// An empty name or the marker, in whatever case, leaves used false; the name itself is kept, so
// "kvl_not_used_by_dw" is stored but counts as not used.
DefaultColumnName NamedAndUsed(std::wstring name) {
  DefaultColumnName entry = Named(std::move(name));
  entry.used = !entry.name.empty() && !Platform::EqualsNoCase(entry.name, kNotUsedByWarehouse);
  return entry;
}

}  // namespace

// The query starts from the property's definition and outer-joins five places that may hold a
// value; COALESCE takes the first that is not null. With "A" on the load table's source
// connection, "B" on the target's connection and nothing on the object itself, the answer is "A".
// A property that is defined but set nowhere still gives a row and counts as Found.
Platform::Lookup<std::wstring> CKvlMetaCom::GetExtendedPropertyValue(const std::wstring& propertyName,
                                                                      const std::wstring& objectName) {
  using Value = Platform::Lookup<std::wstring>;
  if (propertyName.empty() || objectName.empty()) return Value::Absent();
  // A read that fails is no answer: the token would stand in the text as if the property were not
  // defined.
  const auto failed = [&] {
    // Reads LastError when it is called, so it has to run directly after the call that failed.
    return Value::Failed(L"The extended property \"" + propertyName + L"\" of " + objectName +
                         L" could not be read: " + LastError);
  };
  PooledStatement statement(*this);
  if (!statement.Acquire()) return failed();
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  const std::wstring o = DoubleSingleQuotesInData(objectName);
  // The object's own value, then the source connection of the load table of that name, the
  // connection of the object's target, of the host script and of the procedure of that name.
  const std::wstring text =
      L"SELECT COALESCE(tab.epv_value, src.epv_value, tgt.epv_value, scr.epv_value, pro.epv_value, '') FROM " + p +
      L"kv_ext_prop_def def LEFT OUTER JOIN " + p + L"kv_ext_prop_value tab ON tab.epv_obj_key = (SELECT oo_obj_key FROM " +
      p + L"kv_obj_object WHERE UPPER(oo_name) = UPPER('" + o + L"')) AND tab.epv_def_key = def.epd_key " +
      L"LEFT OUTER JOIN " + p + L"kv_ext_prop_value src  ON src.epv_obj_key = (SELECT lt_connect_key FROM " + p +
      L"kv_load_tab  WHERE UPPER(lt_table_name) = UPPER('" + o + L"')) AND src.epv_def_key = def.epd_key " +
      L"LEFT OUTER JOIN " + p + L"kv_ext_prop_value tgt ON tgt.epv_obj_key = (SELECT dc_obj_key FROM " + p +
      L"kv_dbc_connect JOIN " + p + L"kv_dbc_target ON dt_connect_key = dc_obj_key JOIN " + p +
      L"kv_obj_object ON oo_target_key = dt_target_key WHERE UPPER(oo_name) = UPPER('" + o +
      L"')) AND tgt.epv_def_key = def.epd_key  LEFT OUTER JOIN " + p +
      L"kv_ext_prop_value scr ON scr.epv_obj_key = (select sh_connect_key from " + p +
      L"kv_scr_header where UPPER(sh_name) = UPPER('" + o + L"')) AND scr.epv_def_key = def.epd_key LEFT OUTER JOIN " +
      p + L"kv_ext_prop_value pro  ON pro.epv_obj_key = (SELECT  ph_connect_key FROM " + p +
      L"kv_pro_header WHERE UPPER(ph_name) = UPPER('" + o + L"'))  AND pro.epv_def_key = def.epd_key " +
      L"WHERE UPPER(def.epd_variable_name) = UPPER('" + DoubleSingleQuotesInData(propertyName) + L"')" +
      settings.statementTerminator;
  const std::wstring failure = L"Attempt to read extended property has failed!\n";
  if (statement.Failed(statement.Execute(text), text, failure, kReasonedReaderCheck)) return failed();
  TextColumn value(4000);
  RowReader reader(statement.Handle(), {&value});
  // The end of the data is tested before the error check, so an undefined property is not reported
  // as a failed read.
  const SQLRETURN fetched = reader.Fetch();
  // No row: no property of that name is defined.
  if (fetched == SQL_NO_DATA) return Value::Absent();
  if (statement.Failed(fetched, text, failure, kReasonedReaderCheck)) return failed();
  return Value::Found(value.Value());
}

// For "$KVL_EXP_REGION$" the property looked up is REGION. The same object serves all tokens of
// the text.
Platform::Lookup<std::wstring> CKvlMetaCom::ExpandExtendedPropertyTokens(const std::wstring& text,
                                                                          const std::wstring& objectName) {
  return ReplaceDollarTokens(text, kPropertyTokenStart,
                             [&](const std::wstring& name) { return GetExtendedPropertyValue(name, objectName); });
}

// Fills only the entries that have a row; the others keep what the caller passed in, and a later
// row of the same kind replaces an earlier one. After false the names may be partly filled and
// should not be used.
bool CKvlMetaCom::LoadDefaultColumnNames(DefaultColumnNames& names) {
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = L"Select mn_object, mn_name, mn_prefix, mn_postfix from " + settings.schemaPrefix +
                            L"kv_meta_names" + settings.statementTerminator;
  const std::wstring message = L"Attempt to fetch default names has failed!";
  const OdbcErrorCheck check{true, true, true, true, true};
  if (statement.Failed(statement.Execute(text), text, message, check)) return false;
  TextColumn object(64), name(256), prefix(64), postfix(64);
  RowReader reader(statement.Handle(), {&object, &name, &prefix, &postfix});

  // The key column of the table a name stands for, when it names a fact or dimension table. A table
  // that cannot be looked up is no answer: its failure is kept and ends the read.
  std::optional<std::wstring> unread;
  const auto keyColumnOf = [this, &unread](const std::wstring& tableName) {
    structKvlObject table;
    table.name = tableName;
    std::wstring key;
    // Anything but a fact or dimension table with a key column of its own gets a built name:
    // "region" becomes "region_key". A failed lookup returns such a name too, which is why unread
    // has to be tested before the names are trusted.
    const KvlObjectLookupResult result = LookupObject(table, true, false);
    if (result == KvlObjectLookupResult::Failed && !unread) unread = LastError;
    if (result == KvlObjectLookupResult::Found &&
        IsOneOf(table.objectType, {ObjectType::KpiFactTable, ObjectType::FactTable, ObjectType::Dimension,
                                   ObjectType::DimensionView})) {
      key = table.keyColumnName;
    }
    return key.empty() ? tableName + L"_key" : key;
  };
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, message, check)) return false;
    // Tested one fetch after the lookup that failed. The saved text is put back into LastError
    // because later calls may have replaced it.
    if (unread) {
      LastError = *unread;
      return false;
    }
    const std::wstring kind = object.Value();
    const std::wstring value = name.Value();
    if (kind == L"dw_source_system") {
      DefaultColumnName entry = NamedAndUsed(value);
      const bool ownName = Platform::EqualsNoCase(entry.name, L"dw_source_system");
      // No lookup is made when the entry is not used or keeps its standard name:
      // "dw_source_system" gives "dw_source_system_key". Another name, such as "src_dim", is taken
      // for a table and asked for its key column.
      entry.keyColumnName = !entry.used || ownName ? entry.name + L"_key" : keyColumnOf(entry.name);
      names.sourceSystem = std::move(entry);
    } else if (kind == L"dw_fact_table") {
      // Named leaves used at its default, so the not-used marker has no special meaning here and
      // the name is looked up as it stands.
      DefaultColumnName entry = Named(value);
      entry.keyColumnName = keyColumnOf(entry.name);
      names.factTable = std::move(entry);
    } else if (kind == L"dw_create_time") {
      names.createTime = NamedAndUsed(value);
    } else if (kind == L"dw_count") {
      names.count = NamedAndUsed(value);
    } else if (kind == L"dw_batch_table") {
      DefaultColumnName entry = Named(value);
      // The number column is derived, not stored: "load_batch" gives "load_batch_number".
      entry.numberColumnName = entry.name + L"_number";
      names.batchTable = std::move(entry);
    } else {
      // A kind that matches neither a branch above nor this table is passed over without an error.
      for (const auto& [column, entry] : kNameOnlyColumns) {
        if (kind == column) names.*entry = Named(value);
      }
    }
  }
  // A lookup that failed on the last row gets no further pass through the loop, so it has to be
  // caught here.
  if (unread) {
    LastError = *unread;
    return false;
  }
  return true;
}

}  // namespace Kelvarin
