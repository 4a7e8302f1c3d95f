// Host-script tasks run by the real job runner against a tdlite repository: scripts stored in the
// repository's script lines run from their wrappers (or through the remote-execution program),
// their audit and error output becomes audit and error rows, and no password reaches a work file
// or an argument list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/OutputVolume.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kScriptPassword[] = "Scr1pt'pw";
constexpr char kRepositoryPassword[] = "Pa55'word";

class HostScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directory(Work());
    fixture_.AddWarehouseConnection();
    windowsHost_ = Seed().AddConnection({.name = "ScriptHost",
                                         .type = "W",
                                         .databaseId = "scripts_db",
                                         .adminUser = "script_admin",
                                         .adminPassword = kScriptPassword,
                                         .otherColumns = {{"dc_database_home", std::string("host1")}}});
    unixHost_ = Seed().AddConnection({.name = "UnixHost", .type = "U", .hostId = "unix1"});
    Seed().SetParameter("RUN_DATE", "2024-01-31");
    job_ = Seed().AddJob({.name = "Scripts"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }

  int AddScriptTask(const std::string& name, const std::string& type, int connection,
                    const std::vector<std::string>& lines) {
    const int script = Seed().AddScript({.name = name, .type = type, .connectionKey = connection, .lines = lines});
    return Seed().AddTask(job_, {.name = name,
                                 .objectKey = script,
                                 .objectType = ObjectType::HostScript,
                                 .actionType = ActionType::Execute,
                                 .order = ++order_});
  }

  // `dataSource` names the repository's data source; `jobName` is job_'s.
  void RunJob(const std::string& path, const std::string& dataSource = "kvrepo",
              const std::string& jobName = "Scripts") {
    auto words = WithOptionValue(fixture_.JobCommandLine(jobName, job_, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn", dataSource);
    auto runner = fixture_.StartJobRunner(words, {}, {"PATH=" + path});
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  }

  Rows Query(const std::string& sql) { return fixture_.Query(sql); }
  std::string Logs() {
    std::string text;
    for (const auto& item : std::filesystem::directory_iterator(fixture_.Folder())) {
      if (item.path().extension() == ".log") text += fixture_.LogText(item.path().filename().string());
    }
    return text;
  }
  Rows TaskOutcomes() {
    return Query(
        "SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_run "
        "UNION ALL SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log "
        "ORDER BY 1");
  }
  Rows AuditRows(const std::string& task) {
    return Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                 "' ORDER BY wa_time_stamp, rowid");
  }
  Rows ErrorRows(const std::string& task) {
    return Query("SELECT wd_status, wd_message FROM kv_wrk_error_log WHERE wd_task = '" + task +
                 "' ORDER BY wd_time_stamp, rowid");
  }

  // No password in any work file, nor in any argument list of the stand-ins.
  void ExpectNoPasswordLeft() {
    for (const auto& item : std::filesystem::recursive_directory_iterator(Work())) {
      if (!item.is_regular_file()) continue;
      const std::string text = FileText(item.path());
      for (const char* password : {kScriptPassword, kRepositoryPassword}) {
        EXPECT_EQ(text.find(password), std::string::npos) << item.path() << " holds " << password;
      }
    }
    for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
      for (const auto& argument : entry.arguments) {
        EXPECT_EQ(argument.find("Scr1pt"), std::string::npos) << entry.program << ": " << argument;
        EXPECT_EQ(argument.find("Pa55"), std::string::npos) << entry.program << ": " << argument;
      }
    }
  }

  JobRunnerFixture fixture_;
  int windowsHost_ = 0;
  int unixHost_ = 0;
  int job_ = 0;
  int order_ = 0;
};

TEST_F(HostScriptTest, ScriptsRunFromTheRepositoryAndReportThroughTheirAuditAndErrorFiles) {
  AddScriptTask("COPY_FILES", "W", windowsHost_,
                {"echo \"$KVL_TASK_NAME $KVL_JOB_NAME $KVL_SEQUENCE $PRUN_DATE$ $KVL_META_DSN\" > "
                 "\"$KVL_WORKDIR/copied.txt\"",
                 // The password, spelled so that the script text does not hold it.
                 "[ \"$KVL_PWD\" = \"Scr1pt\"\"'\"\"pw\" ] && [ \"$KVL_USER\" = script_admin ] && "
                 "echo credentials arrived >> \"$KVL_WORKDIR/copied.txt\"",
                 "echo 1", "echo \"Copied the files of $PRUN_DATE$\"", "echo second information line",
                 "echo a note on the error stream >&2"});
  AddScriptTask("WARN_EXIT", "W", windowsHost_, {"echo -1", "echo Some rows were skipped", "exit 1"});
  AddScriptTask("CRASH", "W", windowsHost_, {"echo 1", "kill -SEGV $$"});
  // A script that fails as a "set -e" script does: its error lines are its reason.
  AddScriptTask("FAILING", "W", windowsHost_,
                {"echo 1", "echo 'cannot open /data/in.csv' >&2", "echo 'giving up' >&2", "exit 3"});
  // A result code without a message: the task still says that it failed.
  AddScriptTask("NO_REASON", "W", windowsHost_, {"echo 2"});
  AddScriptTask("SILENT", "W", windowsHost_, {"true"});
  AddScriptTask("UNIX_REMOTE", "U", unixHost_, {"echo 1", "echo ran on the remote host", "echo remote note >&2"});
  AddScriptTask("POWERSHELL", "P", windowsHost_, {"Write-Output '1'"});

  // No pwsh on the runner's PATH.
  RunJob("/usr/bin:/bin");

  // The script's shell was ended by the signal; the interpreter that ran it exited with 139.
  const std::string crashMessage = "The command exited with return value 139";
  const std::string failingMessage = "The command exited with return value 3";
  const std::string noReasonMessage = "The host script run of task NO_REASON failed and reported no reason.";
  const std::string silentMessage =
      "The script wrote no result into its audit file " + (Work() / "kvla_SILENT1a.aud").string() + ".";
  const std::string powerShellMessage =
      "PowerShell scripts need the program pwsh, which is not on the PATH of the job runner.";
  EXPECT_EQ(TaskOutcomes(), (Rows{{"COPY_FILES", "S", "C", "Copied the files of 2024-01-31"},
                                  {"CRASH", "E", "E", crashMessage},
                                  {"FAILING", "E", "E", failingMessage},
                                  {"NO_REASON", "E", "E", noReasonMessage},
                                  {"POWERSHELL", "E", "E", powerShellMessage},
                                  {"SILENT", "E", "E", silentMessage},
                                  {"UNIX_REMOTE", "S", "C", "ran on the remote host"},
                                  {"WARN_EXIT", "W", "C", "Some rows were skipped"}}))
      << Logs();
  EXPECT_EQ(FileText(Work() / "copied.txt"), "COPY_FILES Scripts 1 2024-01-31 kvdw\ncredentials arrived\n");
  EXPECT_EQ(AuditRows("COPY_FILES"), (Rows{{"S", "Copied the files of 2024-01-31"}, {"I", "second information line"}}));
  EXPECT_EQ(ErrorRows("COPY_FILES"), (Rows{{"I", "a note on the error stream"}}));
  EXPECT_EQ(AuditRows("WARN_EXIT"), (Rows{{"W", "Some rows were skipped"}}));
  EXPECT_EQ(AuditRows("CRASH"), (Rows{{"F", crashMessage}}));
  EXPECT_EQ(AuditRows("FAILING"), (Rows{{"F", failingMessage}}));
  EXPECT_EQ(ErrorRows("FAILING"), (Rows{{"E", "cannot open /data/in.csv"}, {"E", "giving up"}}));
  EXPECT_NE(Logs().find(noReasonMessage), std::string::npos);
  EXPECT_EQ(ErrorRows("NO_REASON"), (Rows{{"E", noReasonMessage}}));
  EXPECT_EQ(AuditRows("SILENT"), (Rows{{"F", silentMessage}}));
  EXPECT_EQ(AuditRows("POWERSHELL"), (Rows{{"F", powerShellMessage}}));
  EXPECT_EQ(AuditRows("UNIX_REMOTE"), (Rows{{"S", "ran on the remote host"}}));
  EXPECT_EQ(ErrorRows("UNIX_REMOTE"), (Rows{{"I", "remote note"}}));
  // The wrapper of each Windows-kind script and the line that runs it with its redirections.
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvla_COPY_FILES1a.sh"));
  const std::string wrapper = (Work() / "kvla_COPY_FILES1a").string();
  EXPECT_EQ(FileText(Work() / "kvl_COPY_FILES1.sh"),
            "#!/bin/sh\n'" + wrapper + ".sh'  >'" + wrapper + ".aud' 2>'" + wrapper + ".err'\n");
  EXPECT_FALSE(std::filesystem::exists(Work() / "kvla_POWERSHELL1a.ps1"));

  // The remote-execution program was told the repository only by references to its environment.
  const auto journal = StandIns::ReadJournal(fixture_.JournalFolder());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, "KvlOdl");
  const std::string scriptKey = Query("SELECT oo_obj_key FROM kv_obj_object WHERE oo_name = 'UNIX_REMOTE'")[0][0];
  const std::string taskKey = Query("SELECT wtc_task_key FROM kv_wrk_task_ctrl WHERE wtc_name = 'UNIX_REMOTE'")[0][0];
  EXPECT_EQ(journal[0].arguments,
            (std::vector<std::string>{"KVENV~ORV_META_DSN~", "KVENV~ORV_META_USER~", "KVENV~ORV_META_PWD~",
                                      "KVENV~ORV_META_SCHEMA~", "0", scriptKey, "UNIX_REMOTE", "ScriptExec", "1", "9",
                                      std::to_string(job_), taskKey, "", "KVENV~ORV_META_DSN_ARCH~"}));
  EXPECT_EQ(journal[0].environment.count("KVL_PWD"), 0u);
  ExpectNoPasswordLeft();
}

TEST_F(HostScriptTest, ATaskWhoseMessageTheRepositoryCannotTakeStillEndsAndTheJobCompletes) {
  // A repository that refuses one message, as a database refuses a character it cannot store.
  std::ofstream(fixture_.Folder() / "answers.txt")
      << "match contains wtr_return_msg = 'refused\nerror 22000 6706 The string contains an untranslatable "
         "character.\nend\n";
  fixture_.AddDataSource("refusing", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string()},
                                      {"LogonUser", "kvuser"},
                                      {"LogonPassword", kRepositoryPassword},
                                      {"Answers", (fixture_.Folder() / "answers.txt").string()}});
  const int nul = AddScriptTask("NUL_BYTE", "W", windowsHost_, {"echo 1", "printf 'before\\000after\\n'"});
  const int refused = AddScriptTask("REFUSED", "W", windowsHost_, {"echo -1", "echo refused message"});
  const int after = AddScriptTask("AFTER", "W", windowsHost_, {"echo 1", "echo ran after both"});
  Seed().AddDependency(job_, nul, after);
  Seed().AddDependency(job_, refused, after);

  RunJob("/usr/bin:/bin", "refusing");

  EXPECT_EQ(TaskOutcomes(),
            (Rows{{"AFTER", "S", "C", "ran after both"},
                  {"NUL_BYTE", "S", "C", "before\xEF\xBF\xBD" "after"},
                  {"REFUSED", "W", "C",
                   "The task ended, but its return message could not be stored: the audit log says why."}}))
      << Logs();
  EXPECT_EQ(AuditRows("NUL_BYTE"), (Rows{{"S", "before\xEF\xBF\xBD" "after"}}));
  EXPECT_EQ(AuditRows("REFUSED"),
            (Rows{{"W", "refused message"},
                  {"F", "Attempt to update final task status (JT0100) has failed!\nThe string contains an "
                        "untranslatable character."}}));
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}})) << Logs();
}

TEST_F(HostScriptTest, PowerShellScriptsRunWithPwshFromThePath) {
  AddScriptTask("POWERSHELL", "P", windowsHost_,
                {"Write-Output '1'", "Write-Output ${env:KVL_TASK_NAME}", "Write-Error 'a note'"});

  RunJob(std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");

  EXPECT_EQ(TaskOutcomes(), (Rows{{"POWERSHELL", "S", "C", "POWERSHELL"}})) << Logs();
  EXPECT_EQ(ErrorRows("POWERSHELL"), (Rows{{"I", "a note"}}));
  const auto journal = StandIns::ReadJournal(fixture_.JournalFolder());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, "pwsh");
  EXPECT_EQ(journal[0].arguments, (std::vector<std::string>{"-ExecutionPolicy", "Bypass", "-File",
                                                            (Work() / "kvla_POWERSHELL1a.ps1").string()}));
  // The secret reached pwsh in its environment only.
  EXPECT_EQ(journal[0].environment.at("KVL_PWD"), kScriptPassword);
  ExpectNoPasswordLeft();
}

// Killed with SIGKILL in the middle of a script: the script, what it left in the background and
// what escaped into a session of its own all end with the runner; none of them writes a file
// afterwards, and the task stays running for the operator to see.
TEST_F(HostScriptTest, AKilledRunnerTakesTheScriptAndAllItStartedWithIt) {
  // Each writes its file once the test releases it, after the kill.
  const std::string released = "until [ -e \"$KVL_WORKDIR/release\" ]; do sleep 0.05; done; ";
  AddScriptTask("SLOW", "W", windowsHost_,
                {"(" + released + "echo late > \"$KVL_WORKDIR/late_background\") &",
                 "setsid sh -c '" + released + "echo late > \"$KVL_WORKDIR/late_escaped\"' &", "sleep 400 &",
                 "echo started > \"$KVL_WORKDIR/started\"", released + "echo late > \"$KVL_WORKDIR/late_script\"",
                 "echo 1"});
  const std::string mark = "KV_E2E_RUN=" + fixture_.Folder().string();
  auto runner = fixture_.StartJobRunner(
      WithOptionValue(fixture_.JobCommandLine("Scripts", job_, 1, 0), "--work-dir", Work().string()), {}, {mark});
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Work() / "started"); }, std::chrono::minutes(2))) << Logs();
  ASSERT_GE(ProcessesWithEnvironmentEntry(mark).size(), 5u);  // runner, supervisor, shells, sleeps

  ::kill(runner->Id(), SIGKILL);
  ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
  ASSERT_TRUE(NoProcessLeftWith(mark, 60000)) << ProcessesWithEnvironmentEntry(mark).size() << " left";
  std::ofstream(Work() / "release").close();
  for (const char* file : {"late_background", "late_escaped", "late_script"}) {
    EXPECT_FALSE(std::filesystem::exists(Work() / file)) << file;
  }
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_run"), (Rows{{"SLOW", "R"}}));
  ExpectNoPasswordLeft();
}

// The supervising process of a script is killed while the script waits: the script dies with it,
// and what it left in the background and what escaped into a session of its own come back to the
// runner, which ends them before the task's outcome is written; none of them writes a file after.
TEST_F(HostScriptTest, AScriptWhoseSupervisingProcessIsKilledLeavesNothingRunningAtItsOutcome) {
  const std::string released = "until [ -e \"$KVL_WORKDIR/release\" ]; do sleep 0.05; done; ";
  AddScriptTask("SLOW", "W", windowsHost_,
                {"(" + released + "echo late > \"$KVL_WORKDIR/late_background\") &",
                 "echo $! > \"$KVL_WORKDIR/background.pid\"",
                 "setsid sh -c 'echo $$ > \"$KVL_WORKDIR/escaped.pid\"; " + released +
                     "echo late > \"$KVL_WORKDIR/late_escaped\"' &",
                 "echo $$ > \"$KVL_WORKDIR/script.pid\"",
                 "until [ -s \"$KVL_WORKDIR/escaped.pid\" ]; do sleep 0.01; done",
                 "echo started > \"$KVL_WORKDIR/started\"", released + "echo late > \"$KVL_WORKDIR/late_script\"",
                 "echo 1"});
  auto runner = fixture_.StartJobRunner(
      WithOptionValue(fixture_.JobCommandLine("Scripts", job_, 1, 0), "--work-dir", Work().string()));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Work() / "started"); }, std::chrono::minutes(2))) << Logs();
  std::vector<Platform::FileDescriptor> ends;
  for (const char* file : {"script.pid", "background.pid", "escaped.pid"}) {
    const pid_t pid = static_cast<pid_t>(std::stoi(FileText(Work() / file)));
    ends.emplace_back(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ASSERT_TRUE(ends.back().IsOpen()) << file;
  }
  pid_t supervisor = static_cast<pid_t>(std::stoi(FileText(Work() / "script.pid")));
  while (supervisor > 1 && ParentOf(supervisor) != runner->Id()) supervisor = ParentOf(supervisor);
  ASSERT_GT(supervisor, 1);
  ::kill(supervisor, SIGKILL);

  ASSERT_TRUE(WaitFor([&] { return Query("SELECT wtr_run_status FROM kv_wrk_task_run") != Rows{{"R"}}; },
                      std::chrono::minutes(2)));
  for (const Platform::FileDescriptor& end : ends) {
    pollfd ended{end.Get(), POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 1) << "a process of the script still runs after its task's outcome was written";
  }
  std::ofstream(Work() / "release").close();
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  for (const char* file : {"late_background", "late_escaped", "late_script"}) {
    EXPECT_FALSE(std::filesystem::exists(Work() / file)) << file;
  }
  EXPECT_EQ(TaskOutcomes(), (Rows{{"SLOW", "E", "E", "The command exited with return value 137 (signal 9: Killed)"}}))
      << Logs();
}

// The user, password and database id of a script's connection reach the script in its environment
// (KVL_USER, KVL_PWD) or its wrapper (KVL_DATABASE), where a NUL would cut them: cut there, the
// script got the part before it. Such a value fails the task with the connection named and the
// password never shown, before the wrapper is written or anything runs.
TEST_F(HostScriptTest, AScriptWhoseConnectionHoldsANulFailsBeforeItsWrapperIsWritten) {
  const std::string nul(1, '\0');
  const std::string cut = " holds a control character (U+0000), which would cut the value short: nothing is "
                          "written, run or connected.";
  struct Case {
    std::string name;
    std::string user;
    std::string password;
    std::string databaseId;
    std::string refusal;
  };
  const Case cases[] = {
      {"NUL_USER", "script" + nul + "admin", kScriptPassword, "scripts_db",
       "The user \"script\\x00admin\" of the script's connection \"Host_NUL_USER\"" + cut},
      {"NUL_PASSWORD", "script_admin", "Scr1pt" + nul + "Hidden9", "scripts_db",
       "The password of the script's connection \"Host_NUL_PASSWORD\"" + cut},
      {"NUL_DATABASE_ID", "script_admin", kScriptPassword, "scripts" + nul + "db",
       "The database id \"scripts\\x00db\" of the script's connection \"Host_NUL_DATABASE_ID\"" + cut},
  };
  for (const Case& c : cases) {
    const int host = Seed().AddConnection({.name = "Host_" + c.name, .type = "W", .databaseId = c.databaseId,
                                           .adminUser = c.user, .adminPassword = c.password});
    AddScriptTask(c.name, "W", host, {"echo ran > \"$KVL_WORKDIR/ran.txt\"", "echo 1", "echo ran"});
  }

  RunJob("/usr/bin:/bin");

  for (const Case& c : cases) {
    EXPECT_EQ(AuditRows(c.name), (Rows{{"F", c.refusal}})) << c.name;
  }
  EXPECT_EQ(TaskOutcomes(), (Rows{{"NUL_DATABASE_ID", "E", "E", cases[2].refusal},
                                  {"NUL_PASSWORD", "E", "E", cases[1].refusal},
                                  {"NUL_USER", "E", "E", cases[0].refusal}}))
      << Logs();
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_EQ(Logs().find("Hidden9"), std::string::npos);
}

// A script whose environment cannot be made whole does not start: its task fails with the reason,
// the data-warehouse connection named. Run with the server and database it could not be told, the
// script succeeded; so did one whose data-warehouse connection names no data source to ask.
TEST_F(HostScriptTest, AScriptWhoseEnvironmentCannotBeMadeDoesNotStart) {
  const std::string warehouse = Query("SELECT dc_obj_key FROM kv_dbc_connect WHERE dc_name = 'DataWarehouse'")[0][0];
  struct Case {
    std::string job;
    std::string change;  // of the warehouse connection's row
    std::string reason;  // the task's message begins with it
  } cases[] = {
      {"Nameless", "dc_odbc_source = NULL",
       "The script's environment could not be made: the data-warehouse connection \"DataWarehouse\" (key " +
           warehouse + "), which tells its server and database, names no data source."},
      // The repository's data source takes no logon without a password.
      {"Refused", "dc_odbc_source = 'kvrepo'",
       "The script's environment could not be made: the data-warehouse connection \"DataWarehouse\" (key " +
           warehouse + "), which tells its server and database, could not be reached. ODBC Tgt Connection failed. "
                       "The error returned from the odbc connection attempt is:\n [unixODBC][tdlite]"},
      {"Unread", "dc_db_type_ind = 'abc'",
       "Failed to find meta-repository connection. The data-warehouse connection could not be read: Attempt to read "
       "connection info has failed!\n [tdlite]"},
  };
  for (const Case& c : cases) {
    Query("UPDATE kv_dbc_connect SET " + c.change + " WHERE dc_obj_key = " + warehouse);
    job_ = Seed().AddJob({.name = c.job});
    const std::string task = c.job + "_SCRIPT";
    AddScriptTask(task, "W", windowsHost_, {"touch \"$KVL_WORKDIR/" + c.job + ".ran\"", "echo 1", "echo ran"});
    RunJob("/usr/bin:/bin", "kvrepo", c.job);
    Rows outcome;
    for (const Rows::value_type& row : TaskOutcomes()) {
      if (row[0] == task) outcome.push_back({row[1], row[2], row[3]});
    }
    EXPECT_THAT(outcome, ElementsAre(ElementsAre("E", "E", StartsWith(c.reason)))) << c.job << Logs();
    // An audit row holds the start of the reason.
    EXPECT_THAT(AuditRows(task), Contains(ElementsAre("F", StartsWith(c.reason.substr(0, 80))))) << c.job;
    EXPECT_FALSE(std::filesystem::exists(Work() / (c.job + ".ran"))) << c.job;
    EXPECT_FALSE(std::filesystem::exists(Work() / ("kvla_" + task + "1a.sh"))) << c.job;
  }
}

// A user and password longer than the texts they were once read into (64 characters for a host
// script's connection, 66 for a script load's file actions) reach the script whole, as stored: cut
// there, a long password reached the script short by its end.
TEST_F(HostScriptTest, LongUsersAndPasswordsReachTheScriptWhole) {
  const std::string user = "u" + std::string(98, 'x') + "z";
  const std::string password = "P" + std::string(98, 'w') + "9";
  const int longHost = Seed().AddConnection({.name = "LongHost", .type = "W", .databaseId = "scripts_db",
                                             .adminUser = user, .adminPassword = password});
  AddScriptTask("LONG_ADMIN", "W", longHost, {"echo 1", "echo \"$KVL_USER ${#KVL_PWD}\""});
  const int files = Seed().AddConnection({.name = "LongFiles", .type = "U", .hostId = "files1",
                                          .extractUser = user, .extractPassword = password});
  const int script = Seed().AddScript({.name = "long_remote", .type = "W", .connectionKey = windowsHost_,
                                       .lines = {"echo 1", "echo \"$KVL_REMOTEUSER1 ${#KVL_REMOTEPWD1}\""}});
  const int load = Seed().AddLoadTable({.name = "LONG_REMOTE", .loadType = "S", .connectionKey = windowsHost_,
                                        .database = "dw", .scriptKey = script});
  Seed().Insert("kv_load_act", {{"la_obj_key", Repository::SqlValue{std::int64_t{load}}},
                                {"la_act_number", Repository::SqlValue{std::int64_t{1}}},
                                {"la_type", std::string("A")},
                                {"la_program", std::string("copy")},
                                {"la_connect_key", Repository::SqlValue{std::int64_t{files}}}});
  Seed().AddTask(job_, {.name = "LONG_REMOTE", .objectKey = load, .objectType = ObjectType::LoadTable,
                        .actionType = ActionType::Load, .order = ++order_});

  RunJob("/usr/bin:/bin");

  EXPECT_EQ(TaskOutcomes(), (Rows{{"LONG_ADMIN", "S", "C", user + " 100"}, {"LONG_REMOTE", "S", "C", user + " 100"}}))
      << Logs();
}

// Stored script lines whose read breaks off after its first rows (the execute succeeded) are no
// script: a host-script task and a script load whose lines' fetch fails end with the driver's
// reason and run nothing, neither wrapper written. Beside them the same scripts read whole run.
TEST_F(HostScriptTest, AScriptWhoseLinesCannotBeReadWholeDoesNotRun) {
  const auto lines = [](const std::string& name) {
    return std::vector<std::string>{"touch \"$KVL_WORKDIR/" + name + ".ran\"", "echo 1", "echo " + name + " ran"};
  };
  const auto addScriptLoad = [&](const std::string& name) {
    const int script = Seed().AddScript(
        {.name = name + "_lines", .type = "W", .connectionKey = windowsHost_, .lines = lines(name)});
    const int load = Seed().AddLoadTable(
        {.name = name, .loadType = "S", .connectionKey = windowsHost_, .database = "dw", .scriptKey = script});
    Seed().AddTask(job_, {.name = name, .objectKey = load, .objectType = ObjectType::LoadTable,
                          .actionType = ActionType::Load, .order = ++order_});
    return script;
  };
  const auto scriptKeyOf = [&](const std::string& name) {
    return Query("SELECT oo_obj_key FROM kv_obj_object WHERE oo_name = '" + name + "'")[0][0];
  };
  AddScriptTask("TASK_WHOLE", "W", windowsHost_, lines("TASK_WHOLE"));
  addScriptLoad("LOAD_WHOLE");
  // Added last, their scripts have the highest keys: no other script's key begins with theirs.
  AddScriptTask("TASK_CUT", "W", windowsHost_, lines("TASK_CUT"));
  const int cutLoadScript = addScriptLoad("LOAD_CUT");
  std::string answers;
  for (const std::string& key : {scriptKeyOf("TASK_CUT"), std::to_string(cutLoadScript)}) {
    answers += "match contains sl_obj_key = " + key +
               "\nengine\nfetchfails 2 08S01 0 Link lost while reading the script\nend\n";
  }
  std::ofstream(fixture_.Folder() / "answers.txt") << answers;
  fixture_.AddDataSource("cutting", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string()},
                                     {"LogonUser", "kvuser"},
                                     {"LogonPassword", kRepositoryPassword},
                                     {"Answers", (fixture_.Folder() / "answers.txt").string()}});

  RunJob("/usr/bin:/bin", "cutting");

  EXPECT_THAT(TaskOutcomes(),
              ElementsAre(ElementsAre("LOAD_CUT", "E", "E", HasSubstr("Link lost while reading the script")),
                          ElementsAre("LOAD_WHOLE", "S", "C", "LOAD_WHOLE ran"),
                          ElementsAre("TASK_CUT", "E", "E", HasSubstr("Link lost while reading the script")),
                          ElementsAre("TASK_WHOLE", "S", "C", "TASK_WHOLE ran")))
      << Logs();
  for (const std::string name : {"TASK_WHOLE", "LOAD_WHOLE"}) {
    EXPECT_TRUE(std::filesystem::exists(Work() / (name + ".ran"))) << name;
  }
  for (const std::string name : {"TASK_CUT", "LOAD_CUT"}) {
    EXPECT_FALSE(std::filesystem::exists(Work() / (name + ".ran"))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(Work() / "kvla_TASK_CUT1a.sh"));
}

// A script is told the data-source architecture of the warehouse's connection by the item
// "OdbcDsnArch~" of its attributes; the same text in the connection's note is the note's, and the
// architecture stays the one the list gives without it. After an empty note ("Notes~=0;") the item
// is read (it was lost, and the script told 32); after a note whose length ends inside a character
// nothing is.
TEST_F(HostScriptTest, AScriptIsToldTheWarehousesArchitectureByItsItemNeverByANotesText) {
  struct Case {
    std::string name, attributes, told;
  } cases[] = {{"ITEM", "DataWarehouse;OdbcDsnArch~=2;64", "64"},
               {"NOTE", "DataWarehouse;Notes~=17;OdbcDsnArch~=2;64", "32"},
               {"AFTER_EMPTY_NOTE", "DataWarehouse;Notes~=0;OdbcDsnArch~=2;64;", "64"},
               {"AFTER_DAMAGE", "DataWarehouse;Notes~=1;\xF0\x9F\x98\x80" "OdbcDsnArch~=2;64;", "32"}};
  for (const Case& c : cases) {
    Query("UPDATE kv_dbc_connect SET dc_attributes = '" + c.attributes + "' WHERE dc_name = 'DataWarehouse'");
    job_ = Seed().AddJob({.name = "Told_" + c.name});
    AddScriptTask("TOLD_" + c.name, "W", windowsHost_,
                  {"printf '%s' \"$KVL_META_DSN_ARCH\" > \"$KVL_WORKDIR/" + c.name + ".txt\"", "echo 1", "echo told"});
    RunJob("/usr/bin:/bin", "kvrepo", "Told_" + c.name);
    EXPECT_EQ(FileText(Work() / (c.name + ".txt")), c.told) << ::testing::PrintToString(TaskOutcomes()) << Logs();
  }
}

// The variable the runner took its password from is not handed on to the programs it starts.
TEST_F(HostScriptTest, TheRepositoryPasswordsVariableStaysWithTheRunner) {
  AddScriptTask("SHOW_ENV", "W", windowsHost_, {"env > \"$KVL_WORKDIR/environment.txt\"", "echo 1", "echo shown"});
  auto words = WithOptionValue(fixture_.JobCommandLine("Scripts", job_, 1, 0), "--work-dir", Work().string());
  words = WithOptionValue(words, "--meta-password", "KVENV~KV_REPO_PWD~");
  auto runner = fixture_.StartJobRunner(words, {}, {std::string("KV_REPO_PWD=") + kRepositoryPassword});
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(TaskOutcomes(), (Rows{{"SHOW_ENV", "S", "C", "shown"}})) << Logs();
  const std::string environment = FileText(Work() / "environment.txt");
  EXPECT_NE(environment.find("KVL_TASK_NAME=SHOW_ENV"), std::string::npos);
  EXPECT_EQ(environment.find("KV_REPO_PWD"), std::string::npos);
}

// The runner's peak memory is the same whether a script writes 1 MB or 100 MB, on its standard
// output as a script that succeeds, or on its standard error as one that fails: its output is read
// a line at a time, each line cut to what a row can hold.
TEST_F(HostScriptTest, TheRunnersPeakMemoryDoesNotGrowWithAScriptsOutput) {
  // The warehouse too is reached in the runner's own process: no server program among the
  // children whose peak could hide the runner's.
  Query("UPDATE kv_dbc_connect SET dc_attributes = 'DataWarehouse;OdbcDsnArch~=2;64' WHERE dc_name = 'DataWarehouse'");
  struct Road {
    std::string name;
    bool fails;  // writes to its standard error and exits with 3
  } roads[] = {{"OUT", false}, {"ERR", true}};
  for (const Road& road : roads) {
    long peakKilobytes[2] = {0, 0};
    const int megabytes[2] = {1, 100};
    // A run that did not end, or whose peak could not be had, leaves its road nothing to compare;
    // the other road is measured all the same.
    bool measured = true;
    for (int i = 0; i < 2; ++i) {
      const std::string size = std::to_string(megabytes[i]);
      const std::string name = road.name + "_" + size + "_MB";
      const std::string output = MegabyteLinesCommand(megabytes[i]);
      const std::vector<std::string> lines =
          road.fails ? std::vector<std::string>{"echo 1", "(" + output + ") >&2", "exit 3"}
                     : std::vector<std::string>{"echo 1", "echo wrote " + size + " MB", output};
      const int job = Seed().AddJob({.name = "Output_" + name});
      const int script = Seed().AddScript({.name = name, .type = "W", .connectionKey = windowsHost_, .lines = lines});
      Seed().AddTask(job, {.name = name, .objectKey = script, .objectType = ObjectType::HostScript,
                           .actionType = ActionType::Execute, .order = 1});
      auto words =
          WithOptionValue(fixture_.JobCommandLine("Output_" + name, job, 1, 0), "--work-dir", Work().string());
      auto runner = fixture_.StartJobRunner(words, {}, {}, name, Platform::ChildLifetime::DirectChild);
      const Platform::WaitResult ended = runner->Wait(120000);
      EXPECT_EQ(ended, Platform::WaitResult::Exited) << name;
      if (ended != Platform::WaitResult::Exited) {
        measured = false;
        break;
      }
      // Reaped here, with its own peak (and that of the children it reaped, a few shells).
      rusage usage{};
      int status = 0;
      const pid_t reaped = ::wait4(runner->Id(), &status, 0, &usage);
      EXPECT_EQ(reaped, runner->Id()) << name;
      if (reaped != runner->Id()) {
        measured = false;
        break;
      }
      peakKilobytes[i] = usage.ru_maxrss;
      // A failed job's task stays in the run table, a completed one's is moved to the log.
      EXPECT_EQ(Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE wtr_name "
                      "= '" + name + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM "
                      "kv_wrk_task_run WHERE wtr_name = '" + name + "'"),
                (road.fails ? Rows{{"E", "E", "The command exited with return value 3"}}
                            : Rows{{"S", "C", "wrote " + size + " MB"}}));
      const auto read = Work() / ("kvla_" + name + "1a" + (road.fails ? ".err" : ".aud"));
      EXPECT_GE(std::filesystem::file_size(read), megabytes[i] * kMegabyte);
      // One row per line of a megabyte, cut to what its column holds.
      EXPECT_EQ(Query(road.fails ? "SELECT count(*), max(length(wd_message)) FROM kv_wrk_error_log WHERE wd_task = '" +
                                       name + "' AND wd_status = 'E' AND length(wd_message) > 100"
                                 : "SELECT count(*), max(length(wa_message)) FROM kv_wrk_audit_log WHERE wa_task = '" +
                                       name + "' AND wa_status = 'I'"),
                (Rows{{size, road.fails ? "1024" : "256"}}))
          << name;
    }
    if (!measured) continue;
    EXPECT_LT(peakKilobytes[1] - peakKilobytes[0], 4096) << road.name << ": " << peakKilobytes[0] << " KB, then "
                                                         << peakKilobytes[1];
    RecordProperty("peak_kilobytes_" + road.name + "_1_mb", std::to_string(peakKilobytes[0]));
    RecordProperty("peak_kilobytes_" + road.name + "_100_mb", std::to_string(peakKilobytes[1]));
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
