// What the adapter service needs of the repository: the connection it works on and the
// settings held in that connection's Hadoop attributes.

#include "metacom/RowReader.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Makes GetTableAttributeText read ta_text_1 of the row with ta_type 'B' stored under the
// connection's own key.
constexpr int kHadoopAttributeKind = 15;

}  // namespace

// Fetches the stored text with GetTableAttributeText and lets ParseHadoopConnectionAttributes fill
// the map. False means that the read or the parse failed, and the reason then goes to
// SetHadoopSettingsText.
bool CKvlMetaCom::GetHadoopConnectionAttributes(std::int32_t connectionKey,
                                                std::map<std::wstring, std::wstring>& attributes) {
  const Platform::Lookup<std::wstring> text = GetTableAttributeText(connectionKey, kHadoopAttributeKind);
  if (text.IsFailed()) {
    SetHadoopSettingsText(text.Failure());
    return false;
  }
  // A connection without a stored row is a success: the map stays as the caller passed it.
  if (text.IsAbsent()) return true;
  std::wstring error;
  const bool parsed = ParseHadoopConnectionAttributes(text.Value(), attributes, error);
  // Runs after a good parse too; error starts out empty, so a parse that reports nothing sets an
  // empty text.
  SetHadoopSettingsText(error);
  return parsed;
}

// Copies four named properties out of the connection's attributes. A property that is not stored
// leaves its field as the caller set it, so defaults can be filled in beforehand. The copying runs
// before the read result is returned, so after false the settings may hold entries that reached
// the map before the failure.
bool CKvlMetaCom::GetAdapterServiceSettings(std::int32_t connectionKey, AdapterServiceSettings& settings) {
  std::map<std::wstring, std::wstring> attributes;
  const bool read = GetHadoopConnectionAttributes(connectionKey, attributes);
  // Uses find and not operator[], so a missing name neither changes the setting nor adds an entry
  // to the map. A name stored with an empty value does overwrite the setting.
  const auto copy = [&attributes](std::wstring_view name, std::wstring& setting) {
    const auto value = attributes.find(std::wstring(name));
    if (value != attributes.end()) setting = value->second;
  };
  copy(kAdapterHostProperty, settings.host);
  copy(kAdapterPortProperty, settings.port);
  copy(kAdapterContextProperty, settings.basePath);
  copy(kAdapterSqoopBaseTargetDirProperty, settings.sqoopBaseTargetDir);
  return read;
}

// Sends one UNION ALL of three SELECTs and takes the first row with a positive key. For example, a
// load table of type 'F' whose Hive target uses connection 40 fails the first SELECT, which wants
// type 'A', and gets (40, 1) from the second, so the answer is {40, true}. One of type 'A' from
// Hadoop connection 31 to a target that is not Hive gets {31, false} from the first.
Platform::Lookup<CKvlMetaCom::AdapterConnection> CKvlMetaCom::GetAdapterConnectionKey(std::int32_t objectKey) {
  using Answer = Platform::Lookup<AdapterConnection>;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  const std::wstring hadoop = GetConnectionTypeLetter(ConnectionType::Hadoop);
  const std::int32_t hive = DatabaseType::Hive;
  // Shared by both load table SELECTs. The inner join to src_con means that a load table whose
  // lt_connect_key matches no connection yields no row from either.
  const std::wstring loadTableJoins = Format(L" FROM %skv_load_tab", p) +
                                      Format(L" JOIN %skv_dbc_connect src_con ON lt_connect_key = src_con.dc_obj_key", p) +
                                      Format(L" JOIN %skv_obj_object ON lt_obj_key = oo_obj_key", p);
  // The outer parentheses matter because the second SELECT puts NOT in front of this text; without
  // them NOT would cover just the test of lt_type.
  const std::wstring hiveOrHadoopSource =
      Format(L"(lt_type = 'A' AND (src_con.dc_db_type_ind = %d OR src_con.dc_type = '%s'))", hive, hadoop);
  // A load table of type 'A' whose source is Hive or Hadoop: its source connection, flagged
  // when its target is Hive.
  const std::wstring fromSource =
      Format(L" SELECT src_con.dc_obj_key, CASE WHEN tgt_con.dc_db_type_ind = %d THEN 1 ELSE 0 END", hive) +
      loadTableJoins + Format(L" LEFT JOIN %skv_dbc_target ON oo_target_key = dt_target_key", p) +
      Format(L" LEFT JOIN %skv_dbc_connect tgt_con ON dt_connect_key = tgt_con.dc_obj_key", p) +
      Format(L" WHERE lt_obj_key = %ld", objectKey) + L" AND " + hiveOrHadoopSource;
  // Any other load table with a Hive target: that target's connection for types 'A', 'F', 'D'.
  const std::wstring toHiveTarget =
      std::wstring(L" UNION ALL") + L" SELECT CASE WHEN lt_type IN ('A','F','D') THEN tgt_con.dc_obj_key ELSE 0 END, 1" +
      loadTableJoins + Format(L" JOIN %skv_dbc_target ON oo_target_key = dt_target_key", p) +
      Format(L" JOIN %skv_dbc_connect tgt_con ON dt_connect_key = tgt_con.dc_obj_key", p) +
      Format(L" WHERE lt_obj_key = %ld", objectKey) + L" AND NOT " + hiveOrHadoopSource +
      Format(L" AND tgt_con.dc_db_type_ind = %d", hive);
  // Any other object with a Hive target, except exports of type 'S'.
  const std::wstring otherObject =
      std::wstring(L" UNION ALL") + L" SELECT tgt_con.dc_obj_key, 1" + Format(L" FROM %skv_obj_object", p) +
      Format(L" JOIN %skv_dbc_target ON oo_target_key = dt_target_key", p) +
      Format(L" JOIN %skv_dbc_connect tgt_con ON dt_connect_key = tgt_con.dc_obj_key", p) +
      Format(L" WHERE oo_obj_key = %ld", objectKey) + Format(L" AND oo_type_key <> %d", ObjectType::LoadTable) +
      Format(L" AND NOT (oo_type_key = %d AND (SELECT et_type from %skv_export_tab WHERE et_obj_key = oo_obj_key) = 'S')",
             ObjectType::Export, p) +
      Format(L" AND tgt_con.dc_db_type_ind = %d", hive);
  // The three parts form a single statement, so the terminator is added once, after the last of
  // them.
  const std::wstring text = fromSource + toHiveTarget + otherObject + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return Answer::Failed(LastError);
  IntegerColumn key, hiveFlag;
  // The order follows the two selected columns: connection key, then the 1 or 0 that tells whether
  // the target is Hive.
  RowReader reader(statement.Handle(), {&key, &hiveFlag});
  const std::wstring message = L"Attempt to get VYN connection key has failed!";
  if (statement.Failed(statement.Execute(text), text, message, kReasonedReaderCheck)) return Answer::Failed(LastError);
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, message, kReasonedReaderCheck)) return Answer::Failed(LastError);
    // The second SELECT returns key 0 for load types other than 'A', 'F' and 'D'. Such a row is
    // passed over here, and if no other follows the answer is Absent.
    if (key.Value() > 0) return Answer::Found({key.Value(), hiveFlag.Value() != 0});
  }
  return Answer::Absent();
}

}  // namespace Kelvarin
