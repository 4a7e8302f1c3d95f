// The system a utility logs on to is the database id of the connection marked as the data
// warehouse, and a script is told of that connection: the last one read whose attributes hold the
// item "DataWarehouse;" by the list's grammar, case-sensitively. Run by the real job runner, a
// FastLoad task and a script beside a second connection whose row is read after the warehouse's.
// A second connection whose own item merely ends so ("NotDataWarehouse;"), whose note holds the
// mark's text, or whose mark is in lower case marks nothing: FastLoad logs on to the warehouse and
// loads, and the script is told of the warehouse (taken by a pattern, they went to the second one's
// system and the load failed). The warehouse's own mark right after a counted value is its mark
// (taken for none, the script found no warehouse connection). One that holds the item whole is the
// warehouse by the order of the rows: FastLoad logs on to its system, which does not exist, and fails.
// A note's length counts UTF-16 units, as the product wrote it: a note of an emoji and a letter
// before the mark leaves the mark an item, and a note of an emoji alone before a value that holds the
// mark's text leaves that text the value's (counted by characters, the first found no warehouse and
// the second was taken for it). A count of 0 or of no digits is the key's empty value: the mark
// after it is an item. A count ending inside the emoji damages the list: the mark after it is no
// item, whereas the emoji counted whole leaves it one; so does text before a "~=" that holds the
// emoji, which is no key. A key the list does not know whose counted reading ends inside a note's
// key is no key: the note's count, honoured, says the mark is its text (each of these was taken for
// the warehouse).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

struct Connections {
  std::string name;
  std::string warehouse;  // the attributes of the warehouse's connection, database id "kvrepo"
  std::string second;     // those of the connection read after it, database id "decoydb"
  // The database id of the connection taken: FastLoad logs on to it and the script is told of it.
  std::string taken;
  friend void PrintTo(const Connections& connections, std::ostream* out) { *out << connections.name; }
};

// A connection to the warehouse's data source named `name`, its database id `id`.
void AddWarehouseConnection(Repository::RepositorySeed& seed, const std::string& name, const std::string& id,
                            const std::string& attributes) {
  seed.AddConnection({.name = name,
                      .odbcSource = JobRunnerFixture::kWarehouseDataSource,
                      .databaseId = id,
                      .attributes = attributes});
}

// A job "Warehouse" whose task SALES (order 10) loads two records of `data`/sales_1.dat with
// FastLoad through the host connection `fileHost`, into dw.SALES: the job's key and the load
// table's.
std::pair<int, int> AddSalesJob(JobRunnerFixture& fixture, Repository::RepositorySeed& seed, int fileHost,
                                const std::filesystem::path& data) {
  std::ofstream(data / "sales_1.dat") << "1|2.50\n2|3.75\n";
  const int sales = fixture.AddSalesFastLoad(fileHost, data);
  const int job = seed.AddJob({.name = "Warehouse"});
  seed.AddTask(job, {.name = "SALES", .objectKey = sales, .objectType = ObjectType::LoadTable,
                     .actionType = ActionType::Load, .order = 10});
  return {job, sales};
}

// Whether the job `job` of `fixture` ran to its end, its work folder `work` and the stand-ins of
// the utilities first on PATH.
bool RanToItsEnd(JobRunnerFixture& fixture, int job, const std::filesystem::path& work) {
  auto runner = fixture.StartJobRunner(
      WithOptionValue(fixture.JobCommandLine("Warehouse", job, 1, 0), "--work-dir", work.string()), {},
      {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"});
  return runner->Wait(180000) == Platform::WaitResult::Exited;
}

class WarehouseConnectionJobTest : public ::testing::TestWithParam<Connections> {
 protected:
  WarehouseConnectionJobTest() : fixture_({"dw"}) {}

  JobRunnerFixture fixture_;
};

TEST_P(WarehouseConnectionJobTest, TheUtilityAndTheScriptTakeTheConnectionMarkedByAnItemOfItsAttributes) {
  const Connections& connections = GetParam();
  fixture_.ShortenWaits(5);
  fixture_.WriteScenario("");
  const std::filesystem::path data = fixture_.MadeFolder("data");
  const std::filesystem::path work = fixture_.MadeFolder("work");
  Repository::RepositorySeed seed(fixture_.Repository(), "main");
  const struct {
    std::string name, attributes, id;
  } rows[] = {{"DataWarehouse", connections.warehouse, "kvrepo"}, {"Second", connections.second, "decoydb"}};
  for (const auto& row : rows) {
    AddWarehouseConnection(seed, row.name, row.id, row.attributes);
  }
  const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = work.string()});
  const int job = AddSalesJob(fixture_, seed, fileHost, data).first;
  const int script = seed.AddScript({.name = "TOLD",
                                     .type = "W",
                                     .connectionKey = fileHost,
                                     .lines = {"printf '%s' \"$KVL_META_DBID\" > \"$KVL_WORKDIR/told.txt\"", "echo 1",
                                               "echo told of $KVL_META_DBID"}});
  seed.AddTask(job, {.name = "TOLD", .objectKey = script, .objectType = ObjectType::HostScript,
                     .actionType = ActionType::Execute, .order = 20});

  ASSERT_TRUE(RanToItsEnd(fixture_, job, work));

  std::vector<std::string> logons;
  for (const StandIns::JournalEntry& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
    if (entry.program != "fastload" || !entry.standardInput) continue;
    const std::size_t at = entry.standardInput->find(".LOGON ");
    if (at != std::string::npos) logons.push_back(entry.standardInput->substr(at, entry.standardInput->find('/', at) - at));
  }
  EXPECT_EQ(logons, std::vector<std::string>{".LOGON " + connections.taken});
  const bool loads = connections.taken == "kvrepo";
  const auto outcome = [&](const std::string& task) {
    return fixture_.Query("SELECT wtr_run_status FROM kv_wrk_task_log WHERE wtr_name = '" + task +
                          "' UNION ALL SELECT wtr_run_status FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  };
  EXPECT_EQ(outcome("SALES"), (Rows{{loads ? "C" : "E"}}));
  EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw.SALES"), (Rows{{loads ? "2" : "0"}}));
  EXPECT_EQ(outcome("TOLD"), (Rows{{"C"}})) << ::testing::PrintToString(fixture_.AuditMessages("TOLD"));
  EXPECT_EQ(FileText(work / "told.txt"), connections.taken);
}

// Where no connection is marked, a script that needs the warehouse's connection fails, and the
// failure names each connection whose list holds the mark's text with why it is none: a damaged list
// tells the damage, a note its value. The control beside it, the same row with an empty note
// before the mark, runs (its count of 0 was taken for damage, and the script failed). The task's
// message holds the whole failure.
TEST(WarehouseConnectionFailureTest, WhereNoConnectionIsMarkedTheFailureNamesThoseHoldingTheMarksTextAndWhy) {
  struct Case {
    std::string name, warehouse;
    std::optional<std::string> failure;
  } cases[] = {
      {"DAMAGED", "Notes~=1;\xF0\x9F\x98\x80" "DataWarehouse;",
       "Failed to find meta-repository connection. The data-warehouse connection could not be read: The specified "
       "connection could not be found.\nNo connection's attribute list holds the item \"DataWarehouse;\" that marks "
       "the data warehouse's; where these hold its text, it is no item:\nThe connection \"DataWarehouse\" (key 1): "
       "\"DataWarehouse;\" at character 11 follows damage at character 10: the length of \"Notes~\" (the item at "
       "character 1) ends inside a character.\nThe connection \"Second\" (key 2): \"DataWarehouse;\" at character 13 "
       "stands inside the value of \"Notes~\" (the item at character 1)."},
      {"EMPTY_NOTE", "Notes~=0;DataWarehouse;", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobRunnerFixture fixture({"dw"});
    fixture.ShortenWaits(5);
    const std::filesystem::path work = fixture.MadeFolder("work");
    Repository::RepositorySeed seed(fixture.Repository(), "main");
    AddWarehouseConnection(seed, "DataWarehouse", "kvrepo", c.warehouse);
    AddWarehouseConnection(seed, "Second", "decoydb", "Notes~=16;x;DataWarehouse;");
    const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = work.string()});
    const int script = seed.AddScript(
        {.name = "TOLD", .type = "W", .connectionKey = fileHost, .lines = {"echo 1", "echo told of $KVL_META_DBID"}});
    const int job = seed.AddJob({.name = "Warehouse"});
    seed.AddTask(job, {.name = "TOLD", .objectKey = script, .objectType = ObjectType::HostScript,
                       .actionType = ActionType::Execute, .order = 10});
    ASSERT_TRUE(RanToItsEnd(fixture, job, work));
    const Rows outcome = fixture.TaskOutcome("TOLD");
    ASSERT_EQ(outcome.size(), 1u);
    if (!c.failure) {
      EXPECT_EQ(outcome[0][0], "C") << ::testing::PrintToString(fixture.AuditMessages("TOLD"));
      EXPECT_EQ(outcome[0][1], "told of kvrepo");
      continue;
    }
    EXPECT_EQ(outcome[0][0], "E");
    EXPECT_EQ(outcome[0][1], *c.failure);
    // The audit row holds its first 256 characters, the first line whole.
    EXPECT_EQ(fixture.AuditMessages("TOLD"), std::vector<std::string>{"F " + c.failure->substr(0, 256)});
  }
}

// Where no connection is marked but the warehouse's own list holds the mark's text (damaged, or in
// another letter case), the id the utilities log on to counts as not read, as a failed read does:
// the FastLoad task fails before its pre-load action (a truncate) and before fastload starts, its
// target keeps its row, its message names the connection and why, and the job's log says it once
// at its start (read empty, the table was emptied and fastload logged on to its default system).
// Beside them, a marked list loads, and a list without the text keeps the empty id: fastload, and
// bteq that copies its output, log on to their default system (none here), after the truncate. Of
// 25 connections holding the text the first ten read are named, and the others counted.
TEST(WarehouseIdNotReadTest, AListHoldingTheMarksTextWithoutTheMarkStartsNoUtility) {
  constexpr char kNotReadLine[] = "The data-warehouse database id, which names the system a utility logs on to, could "
                                  "not be read: ";
  const std::string notRead = std::string(kNotReadLine) +
                              "No connection's attribute list holds the item \"DataWarehouse;\" that marks the data "
                              "warehouse's; where these hold its text, it is no item:\nThe connection "
                              "\"DataWarehouse\" (key 1): ";
  constexpr int kNotedConnections = 24;
  constexpr char kNote[] = "Notes~=16;x;DataWarehouse;";
  std::string notedLines;  // of the nine named after the warehouse's, made right after it
  for (int key = 2; key <= 10; ++key) {
    notedLines += "\nThe connection \"Noted" + std::to_string(key) + "\" (key " + std::to_string(key) +
                  "): \"DataWarehouse;\" at character 13 stands inside the value of \"Notes~\" (the item at "
                  "character 1).";
  }
  struct Case {
    std::string name, warehouse;
    std::string status, message;      // the task's: its message whole where the id is not read, else its start
    Rows ids;                         // dw.SALES's, which held 99
    std::vector<std::string> logons;  // each utility run's program and system
    int noted = 0;                    // connections after the warehouse's whose notes hold the mark's text
  } cases[] = {
      {"DAMAGED", "Foo~=1;\xF0\x9F\x98\x80" "Notes~=14;DataWarehouse;", "E",
       notRead + "\"DataWarehouse;\" at character 19 follows damage at character 8: the text before the \"~=\" at "
                 "character 14 is no key: it holds U+1F600 (beyond ASCII) at character 8.",
       {{"99"}}, {}},
      {"LOWER_CASE", "datawarehouse;", "E",
       notRead + "\"datawarehouse;\" at character 1 is the mark in another letter case, which marks nothing.",
       {{"99"}}, {}},
      {"MARKED", "DataWarehouse;", "C", "Load Completed Normally. 2 rows inserted.", {{"1"}, {"2"}},
       {"fastload .LOGON kvrepo"}},
      {"NO_MARK_TEXT", "Port=1025;", "E", "Load Failed.", {}, {"fastload .LOGON ", "bteq .Logon "}},
      {"MANY_UNMARKED", "datawarehouse;", "E",
       notRead + "\"datawarehouse;\" at character 1 is the mark in another letter case, which marks nothing." +
           notedLines + "\n... and 15 more connections whose lists hold its text.",
       {{"99"}}, {}, kNotedConnections},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobRunnerFixture fixture({"dw"});
    fixture.ShortenWaits(5);
    fixture.WriteScenario("");
    const std::filesystem::path data = fixture.MadeFolder("data");
    const std::filesystem::path work = fixture.MadeFolder("work");
    Repository::RepositorySeed seed(fixture.Repository(), "main");
    AddWarehouseConnection(seed, "DataWarehouse", "kvrepo", c.warehouse);
    for (int key = 2; key <= c.noted + 1; ++key) {
      AddWarehouseConnection(seed, "Noted" + std::to_string(key), "decoydb", kNote);
    }
    const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = work.string()});
    const auto [job, sales] = AddSalesJob(fixture, seed, fileHost, data);
    fixture.Query("UPDATE kv_load_tab SET lt_pre_action = 'T' WHERE lt_obj_key = " + std::to_string(sales));
    fixture.Warehouse("INSERT INTO dw.SALES VALUES (99, 0)");

    ASSERT_TRUE(RanToItsEnd(fixture, job, work));

    std::vector<std::string> logons;
    for (const StandIns::JournalEntry& entry : StandIns::ReadJournal(fixture.JournalFolder())) {
      const std::string input = entry.standardInput.value_or("");
      logons.push_back(entry.program + " " + input.substr(0, input.find('/')));
    }
    EXPECT_EQ(logons, c.logons);
    EXPECT_EQ(fixture.Warehouse("SELECT ID FROM dw.SALES ORDER BY 1"), c.ids);
    const Rows outcome = fixture.TaskOutcome("SALES");
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0][0], c.status);
    const bool unread = c.message.starts_with(notRead);
    // The task's row holds the message's first 1,024 characters, the log all of it.
    EXPECT_TRUE(unread ? outcome[0][1] == c.message.substr(0, 1024) : outcome[0][1].starts_with(c.message))
        << outcome[0][1];
    const std::vector<std::string> audit = fixture.AuditMessages("SALES");
    if (unread) {
      // The audit row holds the message's first 256 characters.
      EXPECT_THAT(audit, Contains("E " + c.message.substr(0, 256)));
      EXPECT_THAT(audit, Not(Contains(HasSubstr("Truncated"))));
    } else {
      EXPECT_THAT(audit, Contains("I Truncated table dw.SALES. \n"));
    }
    // Said once before the job's first statement, its line break written out.
    const std::string log = fixture.JobLogText(job, 0);
    const std::string start = log.substr(0, log.find("New job: Warehouse"));
    std::size_t said = 0;
    for (std::size_t at = start.find(kNotReadLine); at != std::string::npos; at = start.find(kNotReadLine, at + 1)) {
      ++said;
    }
    EXPECT_EQ(said, unread ? 1u : 0u) << start;
    if (!unread) continue;
    std::string logged = c.message;
    for (std::size_t at = logged.find('\n'); at != std::string::npos; at = logged.find('\n', at)) {
      logged.replace(at, 1, "\\n");
    }
    EXPECT_NE(start.find(" " + logged + "\n"), std::string::npos) << start;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, WarehouseConnectionJobTest,
    ::testing::Values(Connections{"EndingAnItemOfItsOwn", "DataWarehouse;", "NotDataWarehouse;", "kvrepo"},
                      Connections{"HoldingTheItemWhole", "DataWarehouse;", "Port=1025;DataWarehouse;", "decoydb"},
                      Connections{"MarkedRightAfterACountedValue", "Notes~=2;abDataWarehouse;", "", "kvrepo"},
                      Connections{"ANoteHoldingTheMarksText", "DataWarehouse;", "Notes~=16;x;DataWarehouse;", "kvrepo"},
                      Connections{"AMarkInLowerCase", "DataWarehouse;", "datawarehouse;", "kvrepo"},
                      // A note's length counts UTF-16 units: the emoji counts 2.
                      Connections{"MarkedAfterANoteOfAnEmojiAndALetter",
                                  "Notes~=3;\xF0\x9F\x98\x80" "bDataWarehouse;", "", "kvrepo"},
                      Connections{"MarkedAfterANoteOfAnAccentAndALetter", "Notes~=2;\xC3\xA9" "bDataWarehouse;", "",
                                  "kvrepo"},
                      Connections{"AValueAfterANoteOfAnEmojiHoldingTheMarksText", "DataWarehouse;",
                                  "Notes~=2;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", "kvrepo"},
                      Connections{"ANoteWhoseCountEndsInsideAnEmoji", "DataWarehouse;",
                                  "Notes~=1;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", "kvrepo"},
                      // A length of 0 or of no digits is the key's empty value: the mark after it is an
                      // item (taken for none, the script found no warehouse and FastLoad never started).
                      Connections{"MarkedAfterAnEmptyNote", "Notes~=0;DataWarehouse;", "", "kvrepo"},
                      Connections{"MarkedAfterAnEmptyDefaultSchema", "DefSch~=0;DataWarehouse;", "", "kvrepo"},
                      Connections{"MarkedAfterANoteOfNoDigits", "Notes~=;DataWarehouse;", "", "kvrepo"},
                      Connections{"TextAfterAnEmptyNoteEndingInTheMark", "DataWarehouse;", "Notes~=0;xDataWarehouse;",
                                  "kvrepo"},
                      // Text before a "~=" that holds a character beyond ASCII is no key: the list is
                      // damaged there (after an unknown key's number, the second was taken for the
                      // warehouse, and FastLoad logged on to it).
                      Connections{"AKeyBeyondAsciiAfterAnEmptyNote", "DataWarehouse;",
                                  "Notes~=0;\xF0\x9F\x98\x80" "DefLoad~=15;;DataWarehouse;", "kvrepo"},
                      Connections{"AKeyBeyondAsciiAfterAnUnknownNumber", "DataWarehouse;",
                                  "Foo~=1;\xF0\x9F\x98\x80" "Notes~=14;DataWarehouse;", "kvrepo"},
                      Connections{"MarkedAfterANoteOfAnEmojiCountedWhole", "DataWarehouse;",
                                  "Notes~=2;\xF0\x9F\x98\x80;DataWarehouse;", "decoydb"},
                      Connections{"AnUnknownValueEndingInsideANotesKey", "DataWarehouse;",
                                  "Foo~=3;Notes~=14;DataWarehouse;", "kvrepo"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
