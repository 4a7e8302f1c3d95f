// The target reader (kv_dbc_target with its connection) and the view reader (kv_view_tab and
// kv_dim_tab).

#include "metacom/RowReader.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlDialect.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {

// Reads the target row when there is a key, parses its attributes and then loads its connection.
// The order matters: the row supplies both the attribute text and the connection key that the
// later steps use. The fields are cleared first, so nothing from an earlier target survives a
// failure.
bool CKvlMetaCom::GetTargetInfo(structKvlTarget& target) {
  const MetadataSettings& settings = GetMetadataSettings();
  target.name.clear();
  target.database.clear();
  target.schema.clear();
  target.workUrl.clear();
  target.workDir.clear();
  target.attributes.attributes.clear();
  target.connection.connectionKey = 0;
  target.connection.name.clear();

  // A key of 0 or less stands for no target. The query is skipped, and the steps after it run on
  // the cleared fields.
  if (target.targetKey > 0) {
    // A target row without a connection key gives 0 through the COALESCE marker, which selects the
    // same connection as having no target.
    const std::wstring text =
        ApplySqlDialect(L"SELECT dt_name, %KVCOALESCE%(dt_connect_key,0) , dt_database,dt_schema,dt_work_url, "
                        L"dt_work_dir, dt_tgt_attributes FROM " +
                        settings.schemaPrefix + L"kv_dbc_target " +
                        Platform::Format(L"WHERE dt_target_key = %d ", target.targetKey) +
                        settings.statementTerminator);
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find object target info has failed!\n",
                         kReasonedReaderCheck)) {
      return false;
    }
    TextColumn name(64), database(1024), schema(1024), workUrl(1024), workDir(1024), attributes(4000);
    IntegerColumn connectionKey;
    // Readers and SELECT are matched by place; the connection key comes second, although it is
    // declared apart from the texts.
    RowReader reader(statement.Handle(), {&name, &connectionKey, &database, &schema, &workUrl, &workDir, &attributes});
    int rows = 0;
    // Reads to the end and counts the rows. If there were several, the last one would stand.
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, text, L"Attempt to read target info has failed!\n", kReasonedReaderCheck)) {
        return false;
      }
      ++rows;
      target.connection.connectionKey = connectionKey.Value();
      target.name = name.Value();
      target.database = database.Value();
      target.schema = schema.Value();
      target.workUrl = workUrl.Value();
      target.workDir = workDir.Value();
      target.attributes.attributes = attributes.Value();
    }
    // The values are already copied into the target, so the statement is given back before
    // GetConnectionInfo does its own reading.
    statement.Release();
    // A positive key that matches nothing is an error, unlike a key of 0. Going on would quietly
    // use connection 0 for a target that does not exist.
    if (rows == 0) {
      LastError = L"The specified target could not be found.";
      return false;
    }
  }

  // Runs without a target too, on an empty attribute text.
  ParseTargetAttributes(target.attributes);
  // Without a target the connection key stays 0: the data-warehouse connection.
  if (!GetConnectionInfo(target.connection, false)) return false;
  // Comes after the parse, which may supply a temporary database of its own. A target with
  // database "SALES" and none named in its attributes uses "SALES"; without a target both stay
  // empty.
  if (target.attributes.tempDatabase.empty()) target.attributes.tempDatabase = target.database;
  return true;
}

// Reads a view from one of two tables, depending on the object type, and lets
// ClassifyViewDefinition work out what kind of definition it is. The fields cleared at the start
// stay cleared when the type is invalid or no row is found.
bool CKvlMetaCom::GetViewInfo(structKvlObject object, structKvlView& view, bool /*silent*/) {
  const MetadataSettings& settings = GetMetadataSettings();
  view.typeIndicator.clear();
  view.viewWhere.clear();
  view.definition.clear();
  view.lockMode.clear();
  view.isUserDefined = view.isCompleteStatement = view.replaceInPlace = view.isDistinct = 0;

  std::wstring text;
  // Both queries deliver the same seven columns in the same order, so a single set of readers
  // serves either table. A column added to one query needs a counterpart in the other.
  if (object.objectType == ObjectType::View) {
    text = L"SELECT vt_view_where,  vt_type_ind, vt_where, vt_attributes, vt_gen_spec, vt_post_fix, vt_lock_mode "
           L"FROM " +
           settings.schemaPrefix + Platform::Format(L"kv_view_tab WHERE vt_obj_key = %d ", object.objectKey);
  } else if (object.objectType == ObjectType::DimensionView) {
    // kv_dim_tab is read without a lock mode, so a typed NULL fills the seventh place and keeps
    // the column count equal.
    text = L"SELECT dt_view_where,  dt_type_ind, dt_where, dt_attributes, dt_gen_spec, dt_post_fix,CAST(NULL AS "
           L"CHAR) FROM " +
           settings.schemaPrefix + Platform::Format(L"kv_dim_tab WHERE dt_obj_key = %d ", object.objectKey);
  } else {
    // The message carries the number that was passed; no statement has been acquired at this
    // point.
    LastError = Platform::Format(L"Invalid object type (%d) passed to Get View Info", object.objectType);
    return false;
  }
  text += settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find view has failed!\n", kReaderCheck)) {
    return false;
  }
  TextColumn viewWhere(4000), typeIndicator(1), where(4000), attributes(4000), generation(4000), postFix(4000),
      lockMode(24);
  RowReader reader(statement.Handle(),
                   {&viewWhere, &typeIndicator, &where, &attributes, &generation, &postFix, &lockMode});
  int rows = 0;
  ViewDefinitionTexts texts;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read view info has failed!\n", kReaderCheck)) return false;
    ++rows;
    view.viewWhere = viewWhere.Value();
    view.typeIndicator = typeIndicator.Value();
    // The members are filled by place: generation text first, then where, attributes and post fix.
    // This differs from the order of the SELECT, where the generation text comes after the
    // attributes.
    texts = {generation.Value(), where.Value(), attributes.Value(), postFix.Value()};
    // The lock mode is trimmed on the right, so padding does not get in the way of comparing it.
    view.lockMode = Platform::TrimRight(lockMode.Value());
  }
  statement.Release();
  // The read loop succeeds on an empty result as well, so the row count is what shows that the key
  // has no view.
  if (rows == 0) {
    LastError = L"The Specified view could not be found";
    return false;
  }
  // Needs the type indicator and the where text already stored in the view. The collected texts
  // are moved into the call and must not be used after it.
  ClassifyViewDefinition(view, std::move(texts), object.objectType, object.databaseType);
  return true;
}

}  // namespace Kelvarin
