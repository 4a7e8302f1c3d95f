/*
 * Seeds a fresh SQLite repository through RepositorySeed, then reads the rows back with raw SQL.
 * The Add calls return keys that later Add calls take, so connections, scripts and procedures are
 * seeded before the load table that refers to them, and tasks before their dependency. The checks
 * mostly join tables or concatenate columns into one string, so a wrong key or an unexpected NULL
 * shows as one failed comparison. The last test covers Insert directly, with names it must refuse.
 */
#include "testing/repository/RepositorySeed.h"

#include "tests/repository/RepositoryTestDatabase.h"

#include <gtest/gtest.h>

namespace Kelvarin::Testing::Repository {
namespace {

using Rows = std::vector<std::optional<std::string>>;

// GoogleTest builds a new fixture object for each test, so rows seeded by one test are not there
// in the next and keys must not be carried across.
class RepositorySeedTest : public ::testing::Test {
 protected:
  // Must stay declared before seed: members are built in declaration order and destroyed in
  // reverse, and seed is constructed from the connection that repository opens.
  RepositoryTestDatabase repository;
  RepositorySeed seed{repository.Db(), "kvrepo"};
};

TEST_F(RepositorySeedTest, AJobWithTasksAndDependenciesBecomesAWaitingRunAsANewStartMakesIt) {
  // The script comes first because its key becomes the objectKey of both tasks below.
  const int script = seed.AddScript({.name = "copy_files", .lines = {"cp a b"}});
  const int job = seed.AddJob({.name = "Nightly", .maxThreads = 2, .avgCount = 3});
  const int first = seed.AddTask(job, {.name = "copy_files", .objectKey = script,
                                       .objectType = ObjectType::HostScript, .actionType = ActionType::Execute,
                                       .order = 10});
  // Sets the abort level and action indicator that the first task leaves out, so the query below
  // sees both the given values and the defaults.
  const int second = seed.AddTask(job, {.name = "copy_more", .objectKey = script,
                                        .objectType = ObjectType::HostScript, .actionType = ActionType::Execute,
                                        .order = 20, .abortLevel = 5, .actionIndicator = "A"});
  // The parent comes before the child: the dependency query below expects first as the parent key
  // on the row whose child is second.
  seed.AddDependency(job, first, second);

  // The statements a NEW start and the task loop send, in SQLite's dialect.
  const std::string key = std::to_string(job);
  // Copies each control row of the job into a run row. Sequence 1, restart 0 and status 'W' are
  // literals, while names, types and keys come from the seeded task. wtc_order is selected twice
  // on purpose, filling both wtr_thread and wtr_order, so the two lists must stay aligned when a
  // column is added.
  ExecuteSql(repository.Db(),
             "INSERT INTO kvrepo.kv_wrk_task_run ( wtr_task_key, wtr_job_key, wtr_sequence, wtr_restart,"
             " wtr_run_status, wtr_audit_status, wtr_started, wtr_completed, wtr_elapsed_hh, wtr_elapsed_mi,"
             " wtr_info_count, wtr_warning_count, wtr_detail_count, wtr_return_msg, wtr_type, wtr_abort_level,"
             " wtr_chkp_number, wtr_name, wtr_obj_type, wtr_action_type, wtr_obj_key, wtr_thread, wtr_order,"
             " wtr_action_ind) Select wtc_task_key, wtc_job_key, 1, 0, 'W', NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL,"
             " wtc_type, wtc_abort_level, wtc_chkp_number, wtc_name, wtc_obj_type, wtc_action_type, wtc_obj_key,"
             " wtc_order, wtc_order, wtc_action_ind from kvrepo.kv_wrk_task_ctrl where wtc_job_key = " + key);
  // In SQL, NULL joined with || makes the whole string NULL, hence the COALESCE around the
  // indicator. The first task reads as object type 3, action type 7, abort level 0 and an empty
  // indicator: "copy_files/3/7/0/".
  EXPECT_EQ(repository.Column("Select wtr_name || '/' || wtr_obj_type || '/' || wtr_action_type || '/' ||"
                              " wtr_abort_level || '/' || COALESCE(wtr_action_ind, '') from kvrepo.kv_wrk_task_run"
                              " where wtr_job_key = " + key + " and wtr_run_status = 'W' ORDER BY wtr_order"),
            (Rows{"copy_files/3/7/0/", "copy_more/3/7/5/A"}));
  // Value throws unless exactly one row comes back, so this also proves that the second task has a
  // single parent.
  EXPECT_EQ(repository.Value("Select wdp_parent_task_key from kvrepo.kv_wrk_dependency where wdp_job_key = " + key +
                             " and wdp_child_task_key = " + std::to_string(second)),
            std::to_string(first));
  // The job was seeded as "Nightly" and is found by its upper-cased, right-trimmed name. Thread
  // count 2 and average 3 were given; the idle wait of 30 and status W were not, so they come from
  // the defaults or, for the wait, from the COALESCE.
  EXPECT_EQ(repository.Value("select wjc_max_threads || '/' || COALESCE(wjc_avg_count,0) || '/' ||"
                             " COALESCE(wjc_idle_thread_wait,30) || '/' || wjc_status from kvrepo.kv_wrk_job_ctrl"
                             " where RTRIM(UPPER(wjc_name)) = 'NIGHTLY'"),
            "2/3/30/W");
}

TEST_F(RepositorySeedTest, ALoadTableReadsWithItsConnectionScriptProcedureAndColumns) {
  const int windows = seed.AddConnection({.name = "Windows box", .type = "W", .databaseType = 0,
                                          .workDir = "/work", .extractUser = "loader",
                                          .extractPassword = "stored-scrambled-text"});
  // Only this connection gets the "DataWarehouse;" attribute, which the last query of the test
  // relies on to find one row.
  const int warehouse = seed.AddConnection({.name = "DataWarehouse", .odbcSource = "tdlite",
                                            .attributes = "DataWarehouse;"});
  // The target hangs on the warehouse connection while the load table below reads from the Windows
  // one, so mixing up the two keys would change the expected text.
  const int target = seed.AddTarget({.name = "load", .connectionKey = warehouse, .database = "dwload"});
  const int language = seed.AddScriptLanguage({.name = "Python", .fileExtension = "py", .command = "python3 $SCRIPT_NAME$"});
  const int script = seed.AddScript({.name = "fetch", .type = "X", .connectionKey = windows, .languageKey = language,
                                     .lines = {"print('a')", "print('b')"}});
  const int procedure = seed.AddProcedure({.name = "after_load", .type = "B", .lines = {"select 1;"}});
  // Ties together the keys made above. otherColumns sets a column by its database name, here
  // lt_trig_prefix, beside the named fields.
  const int load = seed.AddLoadTable({.name = "load_orders", .connectionKey = windows, .targetKey = target,
                                      .fileName = "orders*.csv", .scriptKey = script, .procedureKey = procedure,
                                      .columns = {{.name = "order_id", .dataType = "INTEGER"},
                                                  {.name = "amount", .dataType = "DECIMAL(12,2)"}},
                                      .otherColumns = {{"lt_trig_prefix", std::string("P")}}});

  // The outer joins keep the load row even if a key matches nothing, but the missing name would
  // then turn the whole string into NULL and fail the comparison. The password must come back
  // exactly as it was seeded. Type F was not given to AddLoadTable.
  EXPECT_EQ(repository.Value("SELECT lt_type || '|' || srcCon.dc_name || '|' || srcCon.dc_extract_pwd || '|' ||"
                             " dc_type || '|' || sh_name || '|' || sh_type || '|' || ph_name || '|' || sl_name || '|' ||"
                             " lt_file_name || '|' || lt_trig_prefix"
                             " FROM kvrepo.kv_load_tab LEFT OUTER JOIN kvrepo.kv_dbc_connect srcCon"
                             " ON lt_connect_key = srcCon.dc_obj_key LEFT OUTER JOIN kvrepo.kv_scr_header"
                             " ON lt_script_key = sh_obj_key LEFT OUTER JOIN kvrepo.kv_pro_header"
                             " ON lt_procedure_key = ph_obj_key LEFT OUTER JOIN kvrepo.kv_script_language"
                             " ON sh_script_language_key = sl_key WHERE lt_obj_key = " + std::to_string(load)),
            "F|Windows box|stored-scrambled-text|W|fetch|X|after_load|Python|orders*.csv|P");
  // Sorting by lc_order checks that the columns keep the order of the list passed in.
  EXPECT_EQ(repository.Column("Select lc_col_name || ' ' || lc_data_type from kvrepo.kv_load_col where lc_obj_key = " +
                              std::to_string(load) + " order by lc_order"),
            (Rows{"order_id INTEGER", "amount DECIMAL(12,2)"}));
  // The load table also has a row in kv_obj_object, with type key 8. Following its target key
  // leads to database dwload and on to the warehouse's source tdlite, not to the Windows
  // connection.
  EXPECT_EQ(repository.Value("SELECT oo_type_key || '/' || dt_database || '/' || dc_odbc_source FROM kvrepo.kv_obj_object"
                             " LEFT JOIN kvrepo.kv_dbc_target ON dt_target_key = oo_target_key"
                             " LEFT JOIN kvrepo.kv_dbc_connect ON dc_obj_key = dt_connect_key"
                             " WHERE UPPER(oo_name) = 'LOAD_ORDERS'"),
            "8/dwload/tdlite");
  // Each script line is a row of its own, and sl_line_no restores the order.
  EXPECT_EQ(repository.Column("SELECT sl_line FROM kvrepo.kv_scr_line WHERE sl_obj_key = " + std::to_string(script) +
                              " ORDER BY sl_line_no"),
            (Rows{"print('a')", "print('b')"}));
  EXPECT_EQ(repository.Value("Select dc_name from kvrepo.kv_dbc_connect where dc_attributes LIKE '%DataWarehouse;%'"),
            "DataWarehouse");
}

TEST_F(RepositorySeedTest, ParametersSecretsAndTableAttributes) {
  seed.SetParameter("Region", "EU", "where we are");
  seed.AddSharedSecret(3, "s3cr3t");
  // Both sides are trimmed and upper-cased, so ' region ' finds the parameter stored as "Region".
  EXPECT_EQ(repository.Value("SELECT dw_parameter_value FROM kvrepo.dw_parameter"
                             " WHERE UPPER(TRIM(dw_parameter_name)) = UPPER(TRIM(' region '))"),
            "EU");
  // A shared secret is kept as an attribute row of type 'Z' under object key 0, its number in
  // ta_val_1 and its text in ta_text_1.
  EXPECT_EQ(repository.Value("SELECT ta_val_1 || ':' || ta_text_1 FROM kvrepo.kv_table_attributes"
                             " WHERE ta_type = 'Z' AND ta_obj_key = 0"),
            "3:s3cr3t");
}

TEST_F(RepositorySeedTest, InsertRefusesUnknownTablesAndColumns) {
  EXPECT_THROW(seed.Insert("kv_nothing", {}), std::invalid_argument);
  // The table exists but the column name does not; its quote and bracket would end a quoted
  // identifier if it were pasted into the statement.
  EXPECT_THROW(seed.Insert("kv_wrk_job_ctrl", {{"wjc_name\" ) --", std::string("x")}}), std::invalid_argument);
  // An apostrophe is fine in a value; only table and column names are checked against the schema.
  EXPECT_EQ(seed.Insert("kv_wrk_job_ctrl", {{"wjc_name", std::string("O'Neil")}}), 1);
}

}  // namespace
}  // namespace Kelvarin::Testing::Repository
