/*
 * Runs the repository procedures against a test database by handing them argument lists the way
 * the engine does, then reads the tables back with plain SQL. Calls go through CallOn, which finds
 * the procedure by name, lets it fill the output arguments in a private copy of the list and
 * returns that copy, so results are read by argument position. AddRun has to come first wherever a
 * test checks counters, because it inserts the run and task rows that hold them. Refused calls are
 * checked through the SQL state and native error of the ProcedureError they throw.
 */
#include "testing/repository/RepositoryProcedures.h"

#include "testing/repository/RepositorySeed.h"
#include "tests/repository/RepositoryTestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <regex>
#include <thread>

namespace Kelvarin::Testing::Repository {
namespace {

using TdLite::ProcedureArgument;
using TdLite::ProcedureError;

// The second member is true for an output and false for an input, so a null input and an output
// placeholder differ only in that flag.
ProcedureArgument In(std::string value) { return {std::move(value), false}; }
ProcedureArgument Null() { return {std::nullopt, false}; }
ProcedureArgument Out() { return {std::nullopt, true}; }

// GoogleTest constructs a new fixture object for each test, and the repository member with it, so
// the tests can count rows without cleaning up first.
class RepositoryProceduresTest : public ::testing::Test {
 protected:
  // Calls a procedure through the table as the engine does, by its upper-cased name.
  std::vector<ProcedureArgument> Call(const std::string& upperName, std::vector<ProcedureArgument> arguments,
                                      const std::string& database = "kvrepo") {
    return CallOn(repository.Db(), upperName, std::move(arguments), database);
  }

  // Static and given its connection, so that threads can call procedures on sessions of their own.
  // The list is taken by value: the caller's arguments stay unchanged and the outputs are found
  // only in the returned list.
  static std::vector<ProcedureArgument> CallOn(sqlite3* db, const std::string& upperName,
                                               std::vector<ProcedureArgument> arguments,
                                               const std::string& database = "kvrepo") {
    const auto& procedures = RepositoryProcedures();
    const auto procedure = procedures.find(upperName);
    // An unknown name is a std::runtime_error, not a ProcedureError, so a misspelt name in the
    // refusal cases cannot pass for a refusal.
    if (procedure == procedures.end()) throw std::runtime_error("No procedure " + upperName);
    procedure->second({db, database, 42, "dbc"}, arguments);
    return arguments;
  }

  // A run of job 7, sequence 3, with its task 11.
  void AddRun() {
    // The counters listed here start at 0, so their later values are exactly what the calls added.
    // Calls must pass the same keys (job 7, sequence 3, task 11) to reach these rows.
    ExecuteSql(repository.Db(),
               "INSERT INTO kvrepo.kv_wrk_job_run (wjr_job_key, wjr_sequence, wjr_status, wjr_info_count,"
               " wjr_warning_count, wjr_error_count, wjr_okay_count, wjr_detail_count) VALUES (7, 3, 'R', 0, 0, 0, 0, 0);"
               "INSERT INTO kvrepo.kv_wrk_task_run (wtr_task_key, wtr_job_key, wtr_sequence, wtr_run_status,"
               " wtr_info_count, wtr_warning_count, wtr_detail_count) VALUES (11, 7, 3, 'R', 0, 0, 0);");
  }

  RepositoryTestDatabase repository;
};

TEST_F(RepositoryProceduresTest, AreKeyedByTheirUpperCasedNames) {
  std::vector<std::string> names;
  for (const auto& entry : RepositoryProcedures()) names.push_back(entry.first);
  // Compares the iteration order too. Upper-case letters sort before the underscore in ASCII,
  // which puts KVWRKTASK ahead of KV_JOB_CLEAR_LOGS.
  EXPECT_EQ(names, (std::vector<std::string>{"KVPARAMETERWRITE", "KVWRKAUDIT", "KVWRKERROR", "KVWRKTASK",
                                             "KV_JOB_CLEAR_LOGS", "KV_JOB_GET_START"}));
}

TEST_F(RepositoryProceduresTest, KvWrkAuditWritesOneAuditRowAndCountsItInTheRunAndTask) {
  AddRun();
  // The task key comes before the job key at the end of this list, while KVWRKTASK takes the job
  // key first.
  Call("KVWRKAUDIT", {In("I"), In("Nightly"), In("LOAD_X"), In("3"), In("Rows loaded: 5 'ok'"), Null(), Null(),
                      In("11"), In("7")});
  Call("KVWRKAUDIT", {In("W"), In("Nightly"), In("LOAD_X"), In("3"), In(std::string(1500, 'm')), In("3807"),
                      In("detail"), In("11"), In("7")});

  // Sorting by status fixes the order of the two rows: 'I' is read first, then 'W'.
  SqliteStatement row(repository.Db(),
                      "SELECT wa_time_stamp, wa_sequence, wa_job, wa_task, wa_status, wa_message, wa_db_msg_code,"
                      " wa_db_msg_desc, wa_task_key, wa_job_key, wa_row_number FROM kvrepo.kv_wrk_audit_log"
                      " ORDER BY wa_status");
  ASSERT_TRUE(row.Step());
  EXPECT_TRUE(std::regex_match(row.Text(0), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6})"))) << row.Text(0);
  EXPECT_EQ(row.Integer(1), 3);
  EXPECT_EQ(row.Text(2), "Nightly");
  EXPECT_EQ(row.Text(3), "LOAD_X");
  EXPECT_EQ(row.Text(4), "I");
  EXPECT_EQ(row.Text(5), "Rows loaded: 5 'ok'");
  EXPECT_TRUE(row.IsNull(6));
  EXPECT_TRUE(row.IsNull(7));
  EXPECT_EQ(row.Integer(8), 11);
  EXPECT_EQ(row.Integer(9), 7);
  EXPECT_TRUE(row.IsNull(10));
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(row.Text(5), std::string(1024, 'm'));  // cut to the column's width
  EXPECT_EQ(row.Text(6), "3807");
  // A third step without a row proves that each call wrote exactly one.
  EXPECT_FALSE(row.Step());

  // The counters are joined as text: info 1, warning 1 and error 0 read as "110". The 'I' call
  // raised the first and the 'W' call the second.
  EXPECT_EQ(repository.Value("SELECT wjr_info_count || wjr_warning_count || wjr_error_count FROM kvrepo.kv_wrk_job_run"),
            "110");
  EXPECT_EQ(repository.Value("SELECT wtr_info_count || wtr_warning_count FROM kvrepo.kv_wrk_task_run"), "11");
}

TEST_F(RepositoryProceduresTest, KvWrkErrorWritesOneErrorRowAndCountsADetailLine) {
  AddRun();
  std::string message;
  for (int i = 0; i < 2000; ++i) message += "\u00e9";  // two bytes each: cut by characters, not bytes
  Call("KVWRKERROR", {In("I"), In("Nightly"), In("LOAD_X"), In("3"), In(message), In("0"),
                      In("it''s"), In("11"), In("7"), In("UTIL")});
  // SQLite's length() counts characters of a text value, so 1024 here stands for 2048 bytes; a cut
  // at 1024 bytes would have left 512 characters. The doubled quote in it''s must come back
  // doubled, as the argument is stored unchanged.
  EXPECT_EQ(repository.Value("SELECT wd_status || '|' || length(wd_message) || '|' || wd_msg_type_code || '|' ||"
                             " wd_db_msg_code || '|' || wd_db_msg_desc || '|' || wd_task_key || '|' || wd_job_key"
                             " FROM kvrepo.kv_wrk_error_log"),
            "I|1024|UTIL|0|it''s|11|7");
  // The status passed was 'I', yet it is the detail counters that must rise, in the run and in the
  // task.
  EXPECT_EQ(repository.Value("SELECT wjr_detail_count FROM kvrepo.kv_wrk_job_run"), "1");
  EXPECT_EQ(repository.Value("SELECT wtr_detail_count FROM kvrepo.kv_wrk_task_run"), "1");
}

TEST_F(RepositoryProceduresTest, KvWrkTaskAddsTheRowCountsToTheTasksRunRow) {
  AddRun();
  // Job key, task key and sequence come first, then the counts: 5 inserted, 2 updated and, in the
  // last place, 1 error.
  const std::vector<ProcedureArgument> counts = {In("7"), In("11"), In("3"), In("5"), In("2"),
                                                 In("0"), In("0"), In("0"), In("0"), In("1")};
  // The same call twice tells adding from overwriting: 5 + 5 gives 10 inserted, 2 + 2 gives 4
  // updated and 1 + 1 gives 2 errors. AddRun leaves these columns unset, so the sums must come out
  // as if they had started at 0.
  Call("KVWRKTASK", counts);
  Call("KVWRKTASK", counts);
  EXPECT_EQ(repository.Value("SELECT wtr_inserted || ',' || wtr_updated || ',' || wtr_replaced || ',' || wtr_errors"
                             " FROM kvrepo.kv_wrk_task_run"),
            "10,4,0,2");
}

TEST_F(RepositoryProceduresTest, KvJobClearLogsKeepsTheNewestRunsOfTheJobInTheLogs) {
  for (int sequence = 1; sequence <= 5; ++sequence) {
    // Job 8 gets the same sequences as job 7 and serves as the control: all 5 of its rows must
    // survive in the tables checked for it.
    for (int job : {7, 8}) {
      const std::string values = std::to_string(job) + ", " + std::to_string(sequence);
      ExecuteSql(repository.Db(),
                 "INSERT INTO kvrepo.kv_wrk_job_log (wjr_job_key, wjr_sequence) VALUES (" + values + ");"
                 "INSERT INTO kvrepo.kv_wrk_task_log (wtr_job_key, wtr_sequence) VALUES (" + values + ");"
                 "INSERT INTO kvrepo.kv_wrk_audit_log (wa_job_key, wa_sequence) VALUES (" + values + ");"
                 "INSERT INTO kvrepo.kv_wrk_error_log (wd_job_key, wd_sequence) VALUES (" + values + ");");
    }
  }
  // The running sequence 6 has audit rows but is not in the job log yet.
  ExecuteSql(repository.Db(), "INSERT INTO kvrepo.kv_wrk_audit_log (wa_job_key, wa_sequence) VALUES (7, 6)");

  // Asks to keep 2 runs of job 7. Of sequences 1 to 5, 4 and 5 stay and 1 to 3 go, hence the 3 in
  // the message. Sequence 6 must not use up one of the two places, or 4 would be cleared as well.
  const auto result = Call("KV_JOB_CLEAR_LOGS", {In("6"), In("Nightly"), In("Nightly"), In("7"), In("0"),
                                                 In("Nightly"), In("2"), Out(), Out(), Out()});

  EXPECT_EQ(result[7].value, "I");
  EXPECT_EQ(result[8].value, "Job Nightly: 3 old run(s) cleared from the logs, the latest 2 kept.");
  EXPECT_EQ(result[9].value, "1");
  // The audit log is left out of this loop because it must also still hold sequence 6.
  for (const auto& [table, prefix] : {std::pair{"kv_wrk_job_log", "wjr"}, std::pair{"kv_wrk_task_log", "wtr"},
                                      std::pair{"kv_wrk_error_log", "wd"}}) {
    const std::string p = prefix;
    EXPECT_EQ(repository.Column("SELECT " + p + "_sequence FROM kvrepo." + table + " WHERE " + p +
                                "_job_key = 7 ORDER BY 1"),
              (std::vector<std::optional<std::string>>{"4", "5"}))
        << table;
    EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM kvrepo." + std::string(table) + " WHERE " + p + "_job_key = 8"), 5);
  }
  EXPECT_EQ(repository.Column("SELECT wa_sequence FROM kvrepo.kv_wrk_audit_log WHERE wa_job_key = 7 ORDER BY 1"),
            (std::vector<std::optional<std::string>>{"4", "5", "6"}));
}

TEST_F(RepositoryProceduresTest, KvJobGetStartGivesTheNextDailyStartAndTheWaitingStatus) {
  RepositorySeed seed(repository.Db(), "kvrepo");
  const int job = seed.AddJob({.name = "Nightly", .startHour = 23, .startMinute = 45});
  // Taken before the call, so that the start time can be compared with a moment no later than the
  // one the procedure saw.
  const std::time_t before = std::time(nullptr);

  const auto result = Call("KV_JOB_GET_START", {In(std::to_string(job)), Out(), Out(), Out(), Out()});

  ASSERT_TRUE(result[1].value);
  // Zeroed first because strptime sets only the fields its format names. The format ends at the
  // seconds, so the fraction is left unparsed and is checked as text below.
  std::tm next{};
  ASSERT_TRUE(strptime(result[1].value->c_str(), "%Y-%m-%d %H:%M:%S", &next)) << *result[1].value;
  // Position 11 is just past the ten characters of the date and the space.
  EXPECT_EQ(result[1].value->substr(11), "23:45:00.000000");
  // A negative value makes mktime work out whether daylight saving time applies on that date; the
  // 0 from the initialisation would claim that it does not and could move the result by an hour.
  next.tm_isdst = -1;
  const std::time_t start = std::mktime(&next);
  EXPECT_GT(start, before);
  // The next daily start can be more than 24 hours away when the clocks go back in between, so the
  // limit is 25 hours.
  EXPECT_LE(start, before + 25 * 3600);
  EXPECT_EQ(result[2].value, "W");
  EXPECT_EQ(result[3].value, "1");
  EXPECT_EQ(result[4].value, "Job Nightly starts next after " + *result[1].value + ".");
}

TEST_F(RepositoryProceduresTest, KvJobGetStartOfAnUnknownJobGivesResultCodeZero) {
  // An unknown job is reported through the result code and message, not by an exception, and the
  // start time and status outputs stay null.
  const auto result = Call("KV_JOB_GET_START", {In("99"), Out(), Out(), Out(), Out()});
  EXPECT_FALSE(result[1].value);
  EXPECT_FALSE(result[2].value);
  EXPECT_EQ(result[3].value, "0");
  EXPECT_EQ(result[4].value, "Job 99 does not exist.");
}

TEST_F(RepositoryProceduresTest, KvParameterWriteStoresAndReplacesAParameterByItsName) {
  Call("KVPARAMETERWRITE", {In("P_0"), In("A"), In("load_x  loaded at 10:00:00")});
  // The name matches P_0 despite the spaces and the lower case, so this call replaces both value
  // and comment, and the row still reads P_0.
  Call("KVPARAMETERWRITE", {In(" p_0 "), In("B"), In("second")});
  Call("KVPARAMETERWRITE", {In("P_1"), In("C"), Null()});
  // Joining with a NULL gives NULL in SQL, so COALESCE is needed to make the missing comment of
  // P_1 visible as '-'.
  EXPECT_EQ(repository.Column("SELECT dw_parameter_name || '=' || dw_parameter_value || ':' ||"
                              " COALESCE(dw_parameter_comments, '-') FROM kvrepo.dw_parameter ORDER BY 1"),
            (std::vector<std::optional<std::string>>{"P_0=B:second", "P_1=C:-"}));
}

// A job's threads are processes of their own writing to one repository at once: every write
// waits for the others instead of failing, and a parameter is stored once.
TEST_F(RepositoryProceduresTest, SessionsWritingAtOnceWaitForEachOther) {
  constexpr int kCalls = 50;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int thread = 0; thread < 2; ++thread) {
    // The thread number is captured by value because the loop changes it while the thread runs.
    // The rest is captured by reference, which holds because both threads are joined before the
    // test ends.
    threads.emplace_back([&, thread] {
      const auto session = repository.OpenSession();
      try {
        for (int i = 0; i < kCalls; ++i) {
          // No run row was added in this test, so the audit row has to be written even though
          // there is no counter to raise.
          CallOn(session.get(), "KVWRKAUDIT", {In("I"), In("Nightly"), In("T" + std::to_string(thread)), In("1"),
                                               In("call " + std::to_string(i)), Null(), Null(), In("0"), In("7")});
          CallOn(session.get(), "KVPARAMETERWRITE", {In("shared"), In(std::to_string(i)), Null()});
        }
      } catch (const ProcedureError&) {
        // The catch lies outside the loop, so a thread stops at its first refused call and adds at
        // most 1.
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Two threads of 50 calls leave 100 audit rows, while their 100 writes to the one parameter name
  // leave a single row.
  EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM kvrepo.kv_wrk_audit_log"), 2 * kCalls);
  EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM kvrepo.dw_parameter"), 1);
}

TEST_F(RepositoryProceduresTest, RefusesCallsThatDoNotFitTheParameterList) {
  // The first three lists have the wrong shape: one argument too few, an input where an output
  // belongs, and an output where an input belongs. The others fit in shape but fail on a value:
  // text that is no number, a number too large, a null name, and a database without the parameter
  // table.
  const struct {
    const char* procedure;
    std::vector<ProcedureArgument> arguments;
    const char* database;
    const char* sqlState;
    int nativeError;
  } cases[] = {
      {"KVPARAMETERWRITE", {In("P"), In("V")}, "kvrepo", "42000", 3706},
      {"KV_JOB_GET_START", {In("1"), Out(), Out(), Out(), In("x")}, "kvrepo", "42000", 3706},
      {"KVWRKTASK", {In("7"), Out(), In("3"), In("1"), In("0"), In("0"), In("0"), In("0"), In("0"), In("0")}, "kvrepo", "42000", 3706},
      {"KVWRKAUDIT", {In("I"), In("J"), In("T"), In("three"), In("m"), Null(), Null(), In("1"), In("2")}, "kvrepo", "22018", 3535},
      {"KVWRKAUDIT", {In("I"), In("J"), In("T"), In("9999999999"), In("m"), Null(), Null(), In("1"), In("2")}, "kvrepo", "22003", 2616},
      {"KVPARAMETERWRITE", {Null(), In("V"), In("C")}, "kvrepo", "23000", 3604},
      {"KVPARAMETERWRITE", {In("P"), In("V"), In("C")}, "main", "42S02", 3807},
  };
  for (const auto& c : cases) {
    try {
      Call(c.procedure, c.arguments, c.database);
      // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << c.procedure << " accepted the call";
    } catch (const ProcedureError& error) {
      EXPECT_EQ(error.sqlState, c.sqlState) << c.procedure << ": " << error.what();
      EXPECT_EQ(error.nativeError, c.nativeError) << c.procedure << ": " << error.what();
    }
  }
  // A refused call must leave nothing behind, so the two bad audit calls wrote no row.
  EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM kvrepo.kv_wrk_audit_log"), 0);
}

}  // namespace
}  // namespace Kelvarin::Testing::Repository
