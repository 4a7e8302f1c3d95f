/*
 * Fills a repository database with rows for tests, from connections and load tables to jobs and
 * their tasks. Every row goes through Insert, which checks the table and column names against the
 * repository schema, binds the values and returns the new row id. Connections, load tables, stage
 * tables, scripts and procedures get a row in kv_obj_object first, and its key ties their detail
 * rows together. Keys returned by one call are arguments of later ones, so seeding runs from the
 * bottom up: a job before its tasks, and the tasks before a dependency between them.
 */
#include "testing/repository/RepositorySeed.h"

#include "testing/repository/RepositorySchema.h"

#include <stdexcept>

namespace Kelvarin::Testing::Repository {

namespace {

// Empty text becomes NULL, so a seed field left blank is stored as not set. Object names and
// script or procedure lines bypass this helper and are passed on as given, even when empty.
SqlValue TextOrNull(const std::string& text) { return text.empty() ? SqlValue{nullptr} : SqlValue{text}; }
SqlValue Number(std::int64_t value) { return SqlValue{value}; }
// Keeps a missing number apart from zero: no value gives NULL, while 0 is stored as 0.
SqlValue OptionalNumber(const std::optional<int>& value) { return value ? SqlValue{std::int64_t{*value}} : SqlValue{nullptr}; }

// Appends in order without looking for duplicates, so a column present in both lists would be
// named twice in the INSERT. Extra columns must therefore be ones that the fixed list does not
// already set.
ColumnValues Concat(ColumnValues values, const ColumnValues& more) {
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

}  // namespace

RepositorySeed::RepositorySeed(sqlite3* db, std::string database) : db_(db), database_(std::move(database)) {}

// Builds one parameterised INSERT from the column list. Columns left out become NULL, since the
// schema's DDL declares no defaults, and an INTEGER PRIMARY KEY left out takes the next number. An
// unknown table or column throws std::invalid_argument before any SQL runs. The list needs at
// least one entry, because SQLite does not accept empty parentheses here.
std::int64_t RepositorySeed::Insert(const std::string& table, const ColumnValues& values) {
  const TableDefinition* definition = FindRepositoryTable(table);
  if (!definition) throw std::invalid_argument("Not a repository table: " + table);
  std::string columns;
  std::string markers;
  for (const auto& [column, value] : values) {
    if (!definition->HasColumn(column)) throw std::invalid_argument("No column " + column + " in " + table);
    // Names and markers grow together, so three entries give three names and "?, ?, ?", and the
    // n-th marker belongs to the n-th entry.
    columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column);
    markers += markers.empty() ? "?" : ", ?";
  }
  SqliteStatement statement(db_, "INSERT INTO " + QualifiedName(database_, table) + " (" + columns + ") VALUES (" +
                                     markers + ")");
  int parameter = 1;
  // SQLite numbers parameters from 1. Walking the same list in the same order as above is what
  // brings each value to its column.
  for (const auto& entry : values) statement.Bind(parameter++, entry.second);
  statement.Run();
  // This is the id of the last insert on the connection, so it must be read before another one
  // runs. For a table with an INTEGER PRIMARY KEY it equals the new key.
  return sqlite3_last_insert_rowid(db_);
}

// Writes the shared object row, marked active, and returns its key. The methods that call this
// store that key in the obj_key column of their own rows.
int RepositorySeed::AddObject(const std::string& name, int objectType, int targetKey) {
  return static_cast<int>(Insert("kv_obj_object", {{"oo_name", name},
                                                   {"oo_type_key", Number(objectType)},
                                                   {"oo_active", std::string("Y")},
                                                   {"oo_target_key", Number(targetKey)}}));
}

int RepositorySeed::AddConnection(const ConnectionSeed& connection) {
  // No target is passed, so the declared default applies; load tables, stage tables, scripts and
  // procedures pass theirs.
  const int key = AddObject(connection.name, ObjectType::Connection);
  Insert("kv_dbc_connect", Concat({{"dc_obj_key", Number(key)},
                                   {"dc_name", connection.name},
                                   {"dc_type", TextOrNull(connection.type)},
                                   {"dc_db_type_ind", Number(connection.databaseType)},
                                   {"dc_odbc_source", TextOrNull(connection.odbcSource)},
                                   {"dc_database_id", TextOrNull(connection.databaseId)},
                                   {"dc_host_id", TextOrNull(connection.hostId)},
                                   {"dc_work_dir", TextOrNull(connection.workDir)},
                                   {"dc_extract_userid", TextOrNull(connection.extractUser)},
                                   {"dc_extract_pwd", TextOrNull(connection.extractPassword)},
                                   {"dc_admin_userid", TextOrNull(connection.adminUser)},
                                   {"dc_admin_pwd", TextOrNull(connection.adminPassword)},
                                   {"dc_attributes", TextOrNull(connection.attributes)},
                                   {"dc_authentication", TextOrNull(connection.authentication)},
                                   {"dc_connect_string", TextOrNull(connection.connectString)}},
                                  connection.otherColumns));
  // The object's key is returned, not the row id of kv_dbc_connect, which Insert also reported and
  // which is dropped.
  return key;
}

// A target gets no object row, so the key returned is the row id in kv_dbc_target. The connection
// key is stored as given, without a check here that such a connection exists.
int RepositorySeed::AddTarget(const TargetSeed& target) {
  return static_cast<int>(Insert("kv_dbc_target", {{"dt_name", target.name},
                                                   {"dt_connect_key", Number(target.connectionKey)},
                                                   {"dt_database", TextOrNull(target.database)},
                                                   {"dt_schema", TextOrNull(target.schema)},
                                                   {"dt_work_dir", TextOrNull(target.workDir)},
                                                   {"dt_tgt_attributes", TextOrNull(target.attributes)}}));
}

// Writes the object row, the kv_load_tab row and then one kv_load_col row per column, all under
// the object's key. The connection, script and procedure keys are plain numbers, so a 0 is stored
// as 0 and not as NULL.
int RepositorySeed::AddLoadTable(const LoadTableSeed& loadTable) {
  const int key = AddObject(loadTable.name, ObjectType::LoadTable, loadTable.targetKey);
  // The short name is the first 22 characters of the name: a name of 30 loses its last 8, and one
  // of 10 is kept whole.
  Insert("kv_load_tab", Concat({{"lt_obj_key", Number(key)},
                                {"lt_table_name", loadTable.name},
                                {"lt_short_name", TextOrNull(loadTable.name.substr(0, 22))},
                                {"lt_tablespace", TextOrNull(loadTable.database)},
                                {"lt_type", TextOrNull(loadTable.loadType)},
                                {"lt_connect_key", Number(loadTable.connectionKey)},
                                {"lt_script_key", Number(loadTable.scriptKey)},
                                {"lt_procedure_key", Number(loadTable.procedureKey)},
                                {"lt_source_schema", TextOrNull(loadTable.sourceSchema)},
                                {"lt_source_table", TextOrNull(loadTable.sourceTable)},
                                {"lt_source_columns", TextOrNull(loadTable.sourceColumns)},
                                {"lt_where_clause", TextOrNull(loadTable.whereClause)},
                                {"lt_load_statement", TextOrNull(loadTable.loadStatement)},
                                {"lt_load_options", TextOrNull(loadTable.loadOptions)},
                                {"lt_file_name", TextOrNull(loadTable.fileName)},
                                {"lt_file_path", TextOrNull(loadTable.filePath)},
                                {"lt_file_delimiter", TextOrNull(loadTable.fileDelimiter)},
                                {"lt_file_wait", Number(loadTable.fileWait)},
                                {"lt_wait_action", TextOrNull(loadTable.waitAction)}},
                               loadTable.otherColumns));
  // Raised before use, so the columns are numbered 1, 2, 3 in the order the seed lists them. That
  // order is data: rearranging the seed's columns changes lc_order.
  int order = 0;
  for (const auto& column : loadTable.columns) {
    Insert("kv_load_col", {{"lc_obj_key", Number(key)},
                           {"lc_col_name", column.name},
                           {"lc_data_type", TextOrNull(column.dataType)},
                           {"lc_src_table", TextOrNull(column.sourceTable)},
                           {"lc_src_column", TextOrNull(column.sourceColumn)},
                           {"lc_transform_type", TextOrNull(column.transformType)},
                           {"lc_transform_code", TextOrNull(column.transformCode)},
                           {"lc_format", TextOrNull(column.format)},
                           {"lc_attributes", TextOrNull(column.attributes)},
                           {"lc_order", Number(++order)}});
  }
  return key;
}

// Writes only the object row and the table row; unlike a load table, no column rows are added. The
// short name is cut at 22 characters in the same way.
int RepositorySeed::AddStageTable(const std::string& name, int targetKey) {
  const int key = AddObject(name, ObjectType::StageTable, targetKey);
  Insert("kv_stage_tab",
         {{"st_obj_key", Number(key)}, {"st_table_name", name}, {"st_short_name", TextOrNull(name.substr(0, 22))}});
  return key;
}

// The index belongs to the table whose object key is passed in, but has no object row of its own;
// its key is the row id of the header. The column rows carry both keys.
int RepositorySeed::AddIndex(int tableKey, const IndexSeed& index) {
  ColumnValues values{{"ih_obj_key", Number(tableKey)},
                      {"ih_index_name", index.name},
                      {"ih_rebuild_freq", std::string("Daily")}};
  // A non-unique index leaves ih_unique out, which stores NULL rather than an "N".
  if (index.unique) values.emplace_back("ih_unique", std::string("Y"));
  bool activeGiven = false;
  // An ih_active among the extra columns replaces the default "Y", so a test can seed an inactive
  // index. Without this check the column would be named twice, as Concat does not merge. The
  // comparison is exact, so the name must be in lower case, which HasColumn demands as well.
  for (const auto& column : index.otherColumns) activeGiven = activeGiven || column.first == "ih_active";
  if (!activeGiven) values.emplace_back("ih_active", std::string("Y"));
  const int key = static_cast<int>(Insert("kv_index_header", Concat(values, index.otherColumns)));
  // Index columns are numbered from 1 in seed order, so the columns a and b get positions 1 and 2.
  int position = 0;
  for (const auto& column : index.columns) {
    Insert("kv_index_col", {{"ic_obj_key", Number(tableKey)},
                            {"ic_index_key", Number(key)},
                            {"ic_column_no", Number(++position)},
                            {"ic_column", column}});
  }
  return key;
}

// Languages have no object row; the row id returned is the key to put in a script's languageKey.
// The sl_ prefix is also used by the columns of kv_scr_line, so only the table name tells the two
// apart.
int RepositorySeed::AddScriptLanguage(const ScriptLanguageSeed& language) {
  return static_cast<int>(Insert("kv_script_language", {{"sl_name", language.name},
                                                        {"sl_description", TextOrNull(language.description)},
                                                        {"sl_file_extension", TextOrNull(language.fileExtension)},
                                                        {"sl_command", TextOrNull(language.command)}}));
}

// Writes the object row, the header and the source lines under one object key. The creation time
// is a constant and not the clock, so it is the same in each run. A script without a language key
// gets NULL there, not 0.
int RepositorySeed::AddScript(const ScriptSeed& script) {
  const int key = AddObject(script.name, ObjectType::HostScript, script.targetKey);
  Insert("kv_scr_header", {{"sh_obj_key", Number(key)},
                           {"sh_name", script.name},
                           {"sh_purpose", TextOrNull(script.purpose)},
                           {"sh_type", TextOrNull(script.type)},
                           {"sh_user_key", Number(0)},
                           {"sh_connect_key", Number(script.connectionKey)},
                           {"sh_created", std::string("2000-01-01 00:00:00.000000")},
                           {"sh_script_language_key", OptionalNumber(script.languageKey)}});
  // Lines are numbered from 1, and an empty line still gets its own row and number, so the
  // numbering matches the position in the seed.
  int lineNumber = 0;
  for (const auto& line : script.lines) {
    Insert("kv_scr_line", {{"sl_obj_key", Number(key)}, {"sl_line_no", Number(++lineNumber)}, {"sl_line", line}});
  }
  return key;
}

// Follows the same pattern as a script, with its own header and line tables: the object key links
// all rows, the creation time is fixed, and a missing template key is stored as NULL.
int RepositorySeed::AddProcedure(const ProcedureSeed& procedure) {
  const int key = AddObject(procedure.name, ObjectType::Procedure, procedure.targetKey);
  Insert("kv_pro_header", {{"ph_obj_key", Number(key)},
                           {"ph_name", procedure.name},
                           {"ph_purpose", TextOrNull(procedure.purpose)},
                           {"ph_type", TextOrNull(procedure.type)},
                           {"ph_user_key", Number(0)},
                           {"ph_created", std::string("2000-01-01 00:00:00.000000")},
                           {"ph_template_key", OptionalNumber(procedure.templateKey)},
                           {"ph_connect_key", Number(procedure.connectionKey)}});
  // The same counting as for scripts: the first line is number 1, and blank lines are counted too.
  int lineNumber = 0;
  for (const auto& line : procedure.lines) {
    Insert("kv_pro_line", {{"pl_obj_key", Number(key)}, {"pl_line_no", Number(++lineNumber)}, {"pl_line", line}});
  }
  return key;
}

// A job has no object row, so its key is the row id in kv_wrk_job_ctrl, which AddTask and
// AddDependency take as their job key. Start hour, start minute and idle thread wait are optional:
// an hour of 0 is stored as 0, and an hour not given as NULL.
int RepositorySeed::AddJob(const JobSeed& job) {
  return static_cast<int>(Insert("kv_wrk_job_ctrl", Concat({{"wjc_name", job.name},
                                                             {"wjc_description", TextOrNull(job.description)},
                                                             {"wjc_sequence", Number(job.sequence)},
                                                             {"wjc_status", TextOrNull(job.status)},
                                                             {"wjc_type", TextOrNull(job.type)},
                                                             {"wjc_user_key", Number(0)},
                                                             {"wjc_start_hour", OptionalNumber(job.startHour)},
                                                             {"wjc_start_minute", OptionalNumber(job.startMinute)},
                                                             {"wjc_avg_count", Number(job.avgCount)},
                                                             {"wjc_publish_okay", TextOrNull(job.publishOkay)},
                                                             {"wjc_publish_fail", TextOrNull(job.publishFail)},
                                                             {"wjc_max_threads", Number(job.maxThreads)},
                                                             {"wjc_scheduler", TextOrNull(job.scheduler)},
                                                             {"wjc_idle_thread_wait", OptionalNumber(job.idleThreadWait)}},
                                                            job.otherColumns)));
}

// Ties a task to its job and to the object it works on. Neither key is looked up here, and the
// object type is taken from the seed rather than from the object row, so the caller must keep the
// two in step. The checkpoint number starts at 0.
int RepositorySeed::AddTask(int jobKey, const TaskSeed& task) {
  return static_cast<int>(Insert("kv_wrk_task_ctrl", {{"wtc_job_key", Number(jobKey)},
                                                      {"wtc_obj_key", Number(task.objectKey)},
                                                      {"wtc_name", task.name},
                                                      {"wtc_type", TextOrNull(task.type)},
                                                      {"wtc_obj_type", Number(task.objectType)},
                                                      {"wtc_action_type", Number(task.actionType)},
                                                      {"wtc_order", Number(task.order)},
                                                      {"wtc_chkp_number", Number(0)},
                                                      {"wtc_abort_level", Number(task.abortLevel)},
                                                      {"wtc_action_ind", TextOrNull(task.actionIndicator)}}));
}

// Both task keys are row ids returned by AddTask. Nothing here checks that the tasks belong to the
// given job or that the dependencies form no cycle, and swapping the two arguments reverses the
// dependency.
void RepositorySeed::AddDependency(int jobKey, int parentTaskKey, int childTaskKey) {
  Insert("kv_wrk_dependency", {{"wdp_job_key", Number(jobKey)},
                               {"wdp_parent_task_key", Number(parentTaskKey)},
                               {"wdp_child_task_key", Number(childTaskKey)}});
}

// Despite the name this is a plain INSERT: it does not look for or update an existing row of that
// name. The value is stored as given, while an empty comment becomes NULL.
void RepositorySeed::SetParameter(const std::string& name, const std::string& value, const std::string& comments) {
  Insert("dw_parameter",
         {{"dw_parameter_name", name}, {"dw_parameter_value", value}, {"dw_parameter_comments", TextOrNull(comments)}});
}

// A secret is stored as an attribute row of type "Z" under object key 0, so it is tied to no
// seeded object; the id in ta_val_1 tells one secret from another.
void RepositorySeed::AddSharedSecret(int id, const std::string& secret) {
  AddTableAttributes(0, "Z", {{"ta_val_1", Number(id)}, {"ta_text_1", secret}});
}

// The object key and type are set here, so the values passed in must not name ta_obj_key or
// ta_type again. Each call adds a new row, and a misspelt column throws in Insert.
void RepositorySeed::AddTableAttributes(int objectKey, const std::string& type, const ColumnValues& values) {
  Insert("kv_table_attributes", Concat({{"ta_obj_key", Number(objectKey)}, {"ta_type", type}}, values));
}

}  // namespace Kelvarin::Testing::Repository
