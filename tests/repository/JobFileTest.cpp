// Job files: a malformed file is refused with the line of its fault and nothing is made; a good one
// becomes a fresh repository folder; the report reads the runs back from the log tables.

#include "testing/repository/JobFile.h"
#include "testing/repository/JobFileSeed.h"
#include "testing/repository/JobRunReport.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace Kelvarin::Testing::Repository {
namespace {

// A valid file of 16 lines; cases append their fault from line 17 on.
const std::string kValidJob =
    "[data source repo]\n"
    "databases = kvrepo, dw\n"
    "[repository]\n"
    "data source = repo\n"
    "database = kvrepo\n"
    "[connection Host]\n"
    "type = windows\n"
    "[script HELLO]\n"
    "kind = windows\n"
    "connection = Host\n"
    "text:\n"
    "  echo 1\n"
    "  echo hello\n"
    "[job J]\n"
    "[task HELLO]\n"
    "action = execute\n";

// The name given here is not opened as a file; it only becomes the prefix of the fault messages,
// as in "job.txt:17: ...".
JobFile ParseText(const std::string& text) {
  std::istringstream in(text);
  return ParseJobFile(in, "job.txt");
}

// Turns the outcome of a parse into text that can be compared. A file that parses gives "no fault
// found", which matches no expected fault, so a case that is wrongly accepted fails its check.
// Exceptions other than JobFileError pass through and fail the test.
std::string FaultOf(const std::string& text) {
  try {
    ParseText(text);
  } catch (const JobFileError& error) {
    return error.what();
  }
  return "no fault found";
}

// Runs one query on a database file and returns a string per row, with columns joined by "|" and
// SQL NULL written as the word NULL. A row of 1, NULL and x becomes "1|NULL|x". Rows keep the
// query's order, so queries with several rows need an ORDER BY for a stable comparison.
std::vector<std::string> RowsOf(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* raw = nullptr;
  sqlite3_open(file.c_str(), &raw);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  // Declared after db and so destroyed before it. The order matters because sqlite3_close refuses
  // to close a connection that still has unfinalized statements.
  SqliteStatement statement(raw, sql);
  std::vector<std::string> rows;
  while (statement.Step()) {
    std::string row;
    for (int i = 0; i < statement.ColumnCount(); ++i)
      row += (i ? "|" : "") + statement.OptionalText(i).value_or("NULL");
    rows.push_back(row);
  }
  return rows;
}

TEST(JobFileTest, AMalformedFileIsRefusedWithTheLineOfItsFault) {
  // The text is a whole job file; the fault is only the beginning of the expected message, so it
  // may stop before a long list of choices.
  struct Case {
    std::string text;
    std::string fault;
  };
  const std::vector<Case> cases{
      {kValidJob + "[jobs X]\n", "job.txt:17: unknown section [jobs X]"},
      {"databases = a\n" + kValidJob, "job.txt:1: a setting before the first section"},
      {kValidJob + "  echo stray\n", "job.txt:17: an indented line outside a text block"},
      {kValidJob + "[task T2]\naction = execute\nobject = HELLO\nretries = 3\n",
       "job.txt:20: unknown key \"retries\" in [task T2]"},
      {kValidJob + "action = execute\n", "job.txt:17: \"action\" is given twice in [task HELLO]"},
      {kValidJob + "after = NOBODY\n", "job.txt:17: no task NOBODY is defined in this file"},
      {kValidJob + "[task GONE]\naction = execute\n",
       "job.txt:17: no script, procedure or table GONE is defined in this file"},
      {kValidJob + "[task T2]\naction = build indexes\nobject = HELLO\n",
       "job.txt:19: \"build indexes\" works on a table"},
      {kValidJob + "[task T2]\naction = run\n", "job.txt:18: unknown action \"run\""},
      {kValidJob + "[procedure P1]\ntype = P\nresult:\n  SELECT 'done', 1\n[task T2]\naction = execute\nobject = P1\n",
       "job.txt:23: the task of procedure P1 carries the procedure's name"},
      {kValidJob + "[procedure B1]\ntype = B\n", "job.txt:17: [procedure B1] of type B needs the SQL block"},
      {kValidJob + "[procedure T1]\ntype = T\ntext:\n  SELECT 1;\n",
       "job.txt:17: [procedure T1] needs a value for \"connection\""},
      {kValidJob + "[procedure T1]\ntype = T\nconnection = Host\ntext:\n  SELECT 1;\n",
       "job.txt:19: the connection Host of a procedure of type T must be a database connection"},
      {kValidJob + "[procedure T1]\ntype = T\nconnection = Nowhere\ntext:\n  SELECT 1;\n",
       "job.txt:19: no connection Nowhere is defined in this file"},
      {kValidJob + "[procedure T1]\ntype = T\nconnection = Host\n",
       "job.txt:17: [procedure T1] of type T needs the BTEQ text"},
      {kValidJob + "[procedure B1]\ntype = B\nconnection = Host\ntext:\n  SELECT 1;\n",
       "job.txt:19: only a procedure of type T runs on a \"connection\""},
      {kValidJob + "[job K]\n", "job.txt:17: a second [job] section"},
      {kValidJob + "[table hello]\nconnection = Host\ndatabase = dw\n",
       "job.txt:17: the name hello is given to the script of line 8 already"},
      {kValidJob + "[table t1]\nconnection = Host\ndatabase = dw\nindex = ix_a (a, )\n",
       "job.txt:20: an index is \"index = NAME (column, column)\""},
      {kValidJob + "[table t1]\nconnection = Host\ndatabase = dw\n",
       "job.txt:18: the connection Host of a table must be a database connection"},
      {kValidJob + "[connection C2]\ntype = ftp\n", "job.txt:18: [connection C2] needs \"type\" to be one of"},
      {kValidJob + "[script S2]\nkind = windows\nconnection = Host\ntext:\n\n[task S2]\naction = execute\n",
       "job.txt:20: the text block \"text\" has no lines"},
      {kValidJob + "[data source other]\ndatabases = a, A\n", "job.txt:18: the database a is listed twice"},
      {kValidJob + "[data source other]\ndatabases = a, b, c, d, e, f, g, h, i, j\n",
       "job.txt:18: a data source holds at most 9 databases, as the test data source attaches ten files and its own "
       "file is one of them"},
      {"[job J]\nthreads = two\n", "job.txt:2: \"threads\" takes a whole number of at least 1"},
      {kValidJob + "[load table L1]\ntype = xml\n", "job.txt:18: [load table L1] needs \"type\" to be one of: file, odbc"},
      {kValidJob + "[load table L1]\ntype = file\nconnection = Host\ndatabase = dw\nfile = a.csv\nsource table = t\n",
       "job.txt:22: \"source table\" is not a setting of a load of type file"},
      {kValidJob + "[load table L1]\ntype = file\nconnection = Host\ndatabase = dw\nfile = a.csv\n",
       "job.txt:17: [load table L1] needs its columns"},
      {kValidJob +
           "[load table L1]\ntype = odbc\nconnection = Host\ndatabase = dw\nsource table = s\ncolumn = a INTEGER from t\n",
       "job.txt:22: a column is \"column = NAME TYPE\", then \"from TABLE.COLUMN\""},
      {kValidJob +
           "[load table L1]\ntype = file\nconnection = Host\ndatabase = dw\nfile = a.csv\ncolumn = a INTEGER from t.a\n",
       "job.txt:22: a column of a file load is \"column = NAME TYPE\", then \"from FIELD\""},
      {kValidJob + "[load table L1]\ntype = odbc\nconnection = Host\ndatabase = dw\nsource table = t\ncolumn = a\n",
       "job.txt:19: the connection Host of a load of type odbc must be an odbc connection"},
      {kValidJob + "[load table L1]\ntype = file\nconnection = Host\ndatabase = dw\nfile = a\ncolumn = a\n"
                   "[task T2]\naction = load\nobject = L1\n",
       "job.txt:25: the task of load table L1 carries the load table's name"},
      {kValidJob + "[task T2]\naction = load\nobject = HELLO\n", "job.txt:19: \"load\" loads a load table"},
      {kValidJob + "[connection C2]\ntype = odbc\n", "job.txt:17: [connection C2] needs a value for \"data source\""},
      {"[job J]\n[data source repo]\ndatabases = kvrepo\n[task T]\naction = execute\n",
       "job.txt:4: no script, procedure or table T"},
      {"[data source repo]\ndatabases = dw\n[repository]\ndata source = repo\ndatabase = kvrepo\n[job J]\n",
       "job.txt: the job has no [task] section"},
      {"[data source repo]\ndatabases = dw\n[job J]\n", "job.txt: the file has no [repository] section"},
  };
  // rfind with position 0 can match only at the start, which makes this a prefix test. EXPECT_EQ
  // lets the loop go on after a mismatch, and the streamed fault and job text show which case it
  // was.
  for (const auto& c : cases) EXPECT_EQ(FaultOf(c.text).rfind(c.fault, 0), 0u) << FaultOf(c.text) << "\n" << c.text;
  // The repository's database must be one its data source attaches.
  std::string elsewhere = kValidJob;
  elsewhere.replace(elsewhere.find("database = kvrepo"), 17, "database = meta");
  EXPECT_EQ(FaultOf(elsewhere), "job.txt:5: the data source repo has no database meta");
}

TEST(JobFileTest, AGoodFileBecomesAFreshRepositoryFolder) {
  // Several spellings differ on purpose from the definitions they refer to: KVREPO for kvrepo,
  // "after = copy" for COPY, and task copied for object COPIED. The quotes in the passwords test
  // the escaping in the SQL and in the written files. Changing this text means changing the
  // expected rows below, since they list its objects in full.
  const std::string text = R"(# A job of every kind of object.
[data source repo]
databases = kvrepo, dw
user = runner
password = It's secret

[repository]
data source = repo
database = KVREPO

[parameters]
RUN_DATE = 2024-01-31

[connection Warehouse]
type = database
data source = repo
database = dw
user = runner
password = It's secret
attributes = DataWarehouse;
work folder = ../work

[connection Host]
type = windows
work folder = /srv/files

[connection Source]
type = odbc
data source = repo
user = reader
password = Read'er

[table orders]
connection = Warehouse
database = dw
index = ix_day (day)
index = ux_id (id, day) unique

[script COPY]
kind = windows
connection = Host
text:
  echo 1

  echo "copied"

[load table LOAD_ORDERS]
type = file
connection = Host
database = dw
options = ROUTINE=0008 FastLoad;
file = orders_*.csv
folder = %FILES%/inbox
delimiter = ,
header = yes
column = id INTEGER from id_field
column = day DATE

[load table COPIED]
type = odbc
connection = Source
database = dw
source table = load_orders
column = id from LOAD_ORDERS.id
column = amount DECIMAL(10, 2) FROM load_orders.amount

[procedure SUM_UP]
type = P
sql:
  INSERT INTO dw.totals VALUES (?1)
result:
  SELECT 'summed', 1

[procedure BLOCK]
type = B
text:
  CREATE TABLE dw.t (k INTEGER);

[procedure BTEQ_TEXT]
type = T
connection = Warehouse
text:
  DELETE FROM dw.t;
  INSERT INTO dw.t VALUES (1);

[job Nightly]
threads = 3
idle wait = 2

[task COPY]
action = execute
[task SUM_UP]
action = execute
after = COPY
abort level = 5
[task BLOCK]
action = execute
after = copy, SUM_UP
enabled = no
[task INDEXES]
action = build indexes
object = orders
after = BLOCK
[task LOAD_ORDERS]
action = load
[task copied]
action = load
object = COPIED
after = LOAD_ORDERS
[task BTEQ_TEXT]
action = execute
)";
  TempFolder folder;
  // Neither sub nor repo is made by the test, so seeding has to create the parent folder too.
  const auto repository = folder / "sub" / "repo";
  // The returned job key is used below for both the job's row and JOB_KEY in job.env, which must
  // agree.
  const int job = SeedJobFileRepository(ParseText(text), repository, "/drivers/libtdliteodbc.so");

  // The file takes its spelling from the data source's list, kvrepo, and not from the KVREPO of
  // the [repository] section.
  const auto db = repository / "kvrepo.db";
  EXPECT_EQ(RowsOf(db, "SELECT wjc_job_key, wjc_name, wjc_max_threads, wjc_idle_thread_wait FROM kv_wrk_job_ctrl"),
            (std::vector<std::string>{std::to_string(job) + "|Nightly|3|2"}));
  // Tasks are numbered in file order in steps of ten, so the third, BLOCK, gets 30. The object
  // type is 3 for the script, 1 for procedures, 7 for the table and 8 for load tables; the action
  // is 7 for execute, 9 for build indexes and 5 for load. An abort level that is not given becomes
  // 0. The last column shows the object's own name, which differs from the task's for INDEXES and
  // copied.
  EXPECT_EQ(RowsOf(db,
                   "SELECT wtc_name, wtc_obj_type, wtc_action_type, wtc_order, wtc_abort_level, "
                   "COALESCE(wtc_action_ind, ''), oo_name FROM kv_wrk_task_ctrl JOIN kv_obj_object "
                   "ON oo_obj_key = wtc_obj_key ORDER BY wtc_order"),
            (std::vector<std::string>{"COPY|3|7|10|0||COPY", "SUM_UP|1|7|20|5||SUM_UP", "BLOCK|1|7|30|0|B|BLOCK",
                                      "INDEXES|7|9|40|0||orders", "LOAD_ORDERS|8|5|50|0||LOAD_ORDERS",
                                      "copied|8|5|60|0||COPIED", "BTEQ_TEXT|1|7|70|0||BTEQ_TEXT"}));
  // Each name in an "after" list becomes one parent and child pair: "after = copy, SUM_UP" on
  // BLOCK gives COPY>BLOCK and SUM_UP>BLOCK. The rows are sorted by the joined text, not by task
  // order.
  EXPECT_EQ(RowsOf(db,
                   "SELECT p.wtc_name || '>' || c.wtc_name FROM kv_wrk_dependency JOIN kv_wrk_task_ctrl p "
                   "ON p.wtc_task_key = wdp_parent_task_key JOIN kv_wrk_task_ctrl c ON c.wtc_task_key = "
                   "wdp_child_task_key ORDER BY 1"),
            (std::vector<std::string>{"BLOCK>INDEXES", "COPY>BLOCK", "COPY>SUM_UP", "LOAD_ORDERS>copied",
                                      "SUM_UP>BLOCK"}));
  // The indentation of the block is removed and the empty line between the two commands is kept as
  // a line, but the empty line before the next section is not part of the script.
  EXPECT_EQ(RowsOf(db, "SELECT sl_line FROM kv_scr_line ORDER BY sl_line_no"),
            (std::vector<std::string>{"echo 1", "", "echo \"copied\""}));
  // BTEQ text runs on the connection it names, and its lines keep their line ends.
  EXPECT_EQ(RowsOf(db,
                   "SELECT ph_name, ph_type, COALESCE(dc_name, ''), pl_line FROM kv_pro_header JOIN kv_pro_line "
                   "ON pl_obj_key = ph_obj_key LEFT JOIN kv_dbc_connect ON dc_obj_key = ph_template_key "
                   "ORDER BY ph_obj_key, pl_line_no"),
            (std::vector<std::string>{"BLOCK|B||CREATE TABLE dw.t (k INTEGER);",
                                      "BTEQ_TEXT|T|Warehouse|DELETE FROM dw.t;\n",
                                      "BTEQ_TEXT|T|Warehouse|INSERT INTO dw.t VALUES (1);\n"}));
  // Settings that a section leaves out are stored as NULL, not as empty text. The relative work
  // folder ../work is resolved from the repository folder sub/repo and so becomes sub/work, while
  // the absolute /srv/files stays as written.
  EXPECT_EQ(RowsOf(db,
                   "SELECT dc_name, dc_type, dc_odbc_source, dc_database_id, dc_extract_userid, dc_extract_pwd, "
                   "dc_attributes, dc_work_dir FROM kv_dbc_connect ORDER BY dc_name"),
            (std::vector<std::string>{"Host|W|NULL|NULL|NULL|NULL|NULL|/srv/files",
                                      "Source|O|repo|NULL|reader|Read'er|NULL|NULL",
                                      "Warehouse|D|repo|dw|runner|It's secret|DataWarehouse;|" +
                                          (folder / "sub" / "work").string()}));
  // The load tables with their connections and columns, as the loads read them.
  EXPECT_EQ(RowsOf(db,
                   "SELECT lt_table_name, lt_type, dc_name, lt_tablespace, lt_load_options, lt_file_name, "
                   "lt_file_path, lt_file_delimiter, lt_file_header_line, lt_from_table, lt_transform_ind "
                   "FROM kv_load_tab JOIN kv_dbc_connect ON dc_obj_key = lt_connect_key ORDER BY lt_obj_key"),
            (std::vector<std::string>{
                "LOAD_ORDERS|F|Host|dw|ROUTINE=0008 FastLoad;|orders_*.csv|%FILES%/inbox|,|Y|NULL|NULL",
                "COPIED|O|Source|dw|NULL|NULL|NULL|NULL|NULL|load_orders|Y"}));
  // Column numbers start again at 1 for each load table. "from LOAD_ORDERS.id" is split at the dot
  // into table and column, whereas a file's "from id_field" fills only the column. The type may be
  // missing, as for COPIED's id, or contain a comma and a space, as in DECIMAL(10, 2). The keyword
  // is accepted as from or FROM.
  EXPECT_EQ(RowsOf(db,
                   "SELECT lt_table_name, lc_order, lc_col_name, lc_data_type, lc_src_table, lc_src_column FROM "
                   "kv_load_col JOIN kv_load_tab ON lt_obj_key = lc_obj_key ORDER BY lc_obj_key, lc_order"),
            (std::vector<std::string>{"LOAD_ORDERS|1|id|INTEGER|NULL|id_field", "LOAD_ORDERS|2|day|DATE|NULL|NULL",
                                      "COPIED|1|id|NULL|LOAD_ORDERS|id",
                                      "COPIED|2|amount|DECIMAL(10, 2)|load_orders|amount"}));
  // The joins give one row per indexed column, so ux_id appears twice, with its columns in the
  // order written. COALESCE reads a missing unique mark as N.
  EXPECT_EQ(
      RowsOf(db,
             "SELECT dt_database, st_table_name, ih_index_name, COALESCE(ih_unique, 'N'), ic_column_no, "
             "ic_column FROM kv_stage_tab JOIN kv_obj_object ON oo_obj_key = st_obj_key JOIN kv_dbc_target "
             "ON dt_target_key = oo_target_key JOIN kv_index_header ON ih_obj_key = st_obj_key JOIN "
             "kv_index_col ON ic_index_key = ih_index_key ORDER BY ih_index_key, ic_column_no"),
      (std::vector<std::string>{"dw|orders|ix_day|N|1|day", "dw|orders|ux_id|Y|1|id", "dw|orders|ux_id|Y|2|day"}));
  EXPECT_EQ(RowsOf(db, "SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter"),
            (std::vector<std::string>{"RUN_DATE|2024-01-31"}));
  // A procedure of type P is stored for the test engine, under the repository's database kvrepo:
  // its sql block as sql_text and its result block as outputs_sql. The single expected row also
  // shows that BLOCK and BTEQ_TEXT, of types B and T, are not registered there.
  EXPECT_EQ(RowsOf(repository / "tdlite_system.db",
                   "SELECT database_name, procedure_name, sql_text, outputs_sql FROM user_procedure"),
            (std::vector<std::string>{"kvrepo|SUM_UP|INSERT INTO dw.totals VALUES (?1)|SELECT 'summed', 1"}));
  // No object is stored in dw.db, yet the file must exist, because the data source below lists it
  // among its databases.
  EXPECT_TRUE(std::filesystem::exists(repository / "dw.db"));

  const std::string dbPath = repository.string();
  // The section name tdlite is what "Driver=tdlite" in odbc.ini refers to, so the two files must
  // keep the same name.
  EXPECT_EQ(FileText(repository / "odbc" / "odbcinst.ini"),
            "[tdlite]\nDriver=/drivers/libtdliteodbc.so\nThreading=0\n\n");
  EXPECT_EQ(FileText(repository / "odbc" / "odbc.ini"),
            "[repo]\nDriver=tdlite\nDatabases=kvrepo=" + dbPath + "/kvrepo.db;dw=" + dbPath +
                "/dw.db\nLogonUser=runner\nLogonPassword=It's secret\n\n");
  // The values are quoted for a shell. A quote inside one closes the string, adds an escaped quote
  // and opens it again, so It's secret becomes 'It'\''s secret'; odbc.ini above keeps the same
  // password unescaped. ODBCSYSINI names the folder that holds odbcinst.ini, whereas ODBCINI names
  // the odbc.ini file itself.
  EXPECT_EQ(FileText(repository / "job.env"),
            "# The job of the repository in this folder and how its threads reach the repository.\n"
            "JOB_NAME='Nightly'\nJOB_KEY='" +
                std::to_string(job) +
                "'\nJOB_THREADS='3'\nMETA_DSN='repo'\n"
                "META_DATABASE='kvrepo'\nMETA_USER='runner'\nMETA_PASSWORD='It'\\''s secret'\n"
                "ODBCSYSINI='" +
                dbPath + "/odbc'\nODBCINI='" + dbPath + "/odbc/odbc.ini'\n");
  // The file holds the password in plain text, so only its owner may read or write it. The mask
  // leaves the nine read, write and execute bits, which must be exactly owner read and write.
  EXPECT_EQ(std::filesystem::status(repository / "job.env").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Only the folder itself was made beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "sub"), {}), 1);

  // A folder that exists is never seeded over.
  try {
    // The same text was accepted a moment ago, so the existing folder is the only thing left to
    // refuse.
    SeedJobFileRepository(ParseText(text), repository, "/drivers/libtdliteodbc.so");
    FAIL() << "an existing folder was seeded";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), dbPath + " exists already");
  }
}

TEST(JobFileTest, TheReportGivesEachRunsTasksAndCompletesOnlyWhenEveryRunCompleted) {
  TempFolder folder;
  SeedJobFileRepository(ParseText(kValidJob), folder / "repo", "/drivers/libtdliteodbc.so");
  const auto db = folder / "repo" / "kvrepo.db";
  // With nothing recorded the report says so and does not count as completed, so a job that never
  // started cannot pass for a successful one.
  EXPECT_EQ(ReportJobRuns(db).text, "No run of a job is recorded in " + db.string() + ".\n");
  EXPECT_FALSE(ReportJobRuns(db).allCompleted);
  {
    // The inner scope closes this connection before ReportJobRuns reads the file again.
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> session(raw, sqlite3_close);
    // Sequence 1 goes into the two log tables and sequence 2 into the two run tables, so the
    // report has to read both pairs. The second task row has no start, end or message, which
    // leaves them NULL.
    ExecuteSql(raw,
               "INSERT INTO kv_wrk_job_log (wjr_job_key, wjr_name, wjr_sequence, wjr_status, wjr_started) "
               "VALUES (1, 'J', 1, 'C', '2024-01-31 10:00:00.000000');"
               "INSERT INTO kv_wrk_task_log (wtr_task_key, wtr_job_key, wtr_sequence, wtr_name, wtr_run_status, "
               "wtr_audit_status, wtr_thread, wtr_started, wtr_completed, wtr_return_msg, wtr_order) VALUES "
               "(1, 1, 1, 'HELLO', 'C', 'W', 1, '2024-01-31 10:00:01.000000', '2024-01-31 10:00:03.250000', "
               "'two' || char(10) || 'lines', 10);"
               "INSERT INTO kv_wrk_job_run (wjr_job_key, wjr_name, wjr_sequence, wjr_status, wjr_started) "
               "VALUES (1, 'J', 2, 'F', '2024-02-01 10:00:00.000000');"
               "INSERT INTO kv_wrk_task_run (wtr_task_key, wtr_job_key, wtr_sequence, wtr_name, wtr_run_status, "
               "wtr_thread, wtr_order) VALUES (1, 1, 2, 'HELLO', 'H', 10, 10)");
  }
  // The first task took 03.250 minus 01.000, so 2.250 s. Its run status C with audit status W is
  // shown as warning, and the line feed in its message becomes a space to keep the row on one
  // line. The halted task shows a dash for its thread although the row holds 10, and another for
  // the elapsed time. Column widths are set for each run: Status is one character wider in the
  // first, for "warning".
  const JobRunReport report = ReportJobRuns(db);
  EXPECT_EQ(report.text,
            "Job J, sequence 1: completed\n"
            "  Task   Status   Thread  Elapsed  Message\n"
            "  HELLO  warning       1  2.250 s  two lines\n"
            "Job J, sequence 2: failed\n"
            "  Task   Status  Thread  Elapsed  Message\n"
            "  HELLO  halted       -        -  \n");
  // Sequence 1 completed in spite of its task's warning, so it is the failed sequence 2 that makes
  // the whole report incomplete.
  EXPECT_FALSE(report.allCompleted);
}

}  // namespace
}  // namespace Kelvarin::Testing::Repository
