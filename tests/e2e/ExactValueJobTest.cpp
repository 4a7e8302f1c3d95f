// What a load reads arrives as its source holds it, run by the real job runner: an XML record's
// value or a trigger file's value that holds a byte that is not UTF-8 (once stored as U+FFFD), a
// trigger value longer than a repository parameter holds (once stored cut to 4,000 characters) and
// an XML file whose name is too long to open (once "The root element of the xml file could not be
// found", after the pre-load action) each fail their task naming the value, the byte's place or
// the system's reason, before the pre-load action: the target keeps its row. Beside them the
// control, whose values are well-formed and of the longest length a parameter holds, loads its
// records and stores its trigger's values whole.
//
// A file a load looks for that is there but cannot be used, tried by the runner without the rights
// that let root past file modes, as an operator's runner runs, is no missing file: a data or
// trigger file that may not be opened, an inbox that may not be listed, a link that leads to
// itself, a folder, a FIFO (which would hold the runner for ever) and a parameters file of those
// kinds each fail the task naming the file and why, before the pre-load action, although the wait
// action "S" ends a load whose file is missing complete. Beside them loads that load, one whose
// name with wildcards also matches a folder, which is passed over.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/UnwrittenFifo.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::_;
using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

const std::string kLoaded = "Load Completed Normally. 2 rows inserted.";

class ExactValueJobTest : public ::testing::Test {
 protected:
  ExactValueJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(fixture_.Folder() / "work");
    fixture_.AddWarehouseConnection();
    fileHost_ = Repository::RepositorySeed(fixture_.Repository(), "main")
                    .AddConnection({.name = "FileHost", .type = "W", .workDir = (fixture_.Folder() / "work").string()});
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
  }

  // The folder of a task's files.
  std::filesystem::path Folder(const std::string& task) const {
    const std::filesystem::path folder = fixture_.Folder() / "data" / task;
    std::filesystem::create_directories(folder);
    return folder;
  }
  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // A load of dw.<task> (CODE), which holds the row "kept" that its pre-load action deletes: of type
  // "X" from the XML file `dataFile`, or "F" through the loader `routine` names from `dataFile`,
  // with a trigger (`triggerName`) of values split at "|" whose parameters are named after the
  // task, when `trigger` is set.
  JobRunnerFixture::JobTask Load(const std::string& task, const std::string& type, const std::string& dataFile,
                                 bool trigger, const std::string& waitAction = "E",
                                 const std::string& routine = "ROUTINE=0008 FastLoad;",
                                 const std::string& triggerName = "go.trg") {
    fixture_.Warehouse("CREATE TABLE dw." + task + " (CODE VARCHAR(40))");
    fixture_.Warehouse("INSERT INTO dw." + task + " VALUES ('kept')");
    Repository::ColumnValues more = {{"lt_pre_action", std::string("E")}, {"lt_pre_sql", "DELETE FROM dw." + task}};
    if (trigger) {
      more.insert(more.end(), {{"lt_trig_name", triggerName},
                               {"lt_trig_path", Folder(task).string()},
                               {"lt_trig_delimiter", std::string("|")},
                               {"lt_trig_prefix", task}});
    }
    const int key = Repository::RepositorySeed(fixture_.Repository(), "main")
                        .AddLoadTable({.name = task,
                                       .loadType = type,
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .loadOptions = routine,
                                       .fileName = dataFile,
                                       .filePath = Folder(task).string(),
                                       .fileDelimiter = "|",
                                       .waitAction = waitAction,
                                       .columns = {{.name = "CODE", .dataType = "VARCHAR(40)", .sourceColumn = "c"}},
                                       .otherColumns = more});
    return {task, key, ObjectType::LoadTable, ActionType::Load};
  }

  std::string Path(const std::string& task, const std::string& file) const { return (Folder(task) / file).string(); }

  // One job of the tasks, run by one job thread without the rights that let root past file modes
  // (root is given them anew when it starts a program, so the runner is started without them);
  // false when the thread did not end in time (a runner that waits for a FIFO's writer is ended
  // with the test).
  bool RunJobWithoutFileRights(const std::string& job, const std::vector<JobRunnerFixture::JobTask>& tasks) {
    std::filesystem::path runner;
    if (::geteuid() == 0) {
      runner = fixture_.Folder() / "runner-without-file-rights";
      std::ofstream(runner) << "#!/bin/sh\nexec setpriv --inh-caps=-dac_override,-dac_read_search "
                               "--bounding-set=-dac_override,-dac_read_search '"
                            << (JobRunnerFixture::RunnerFolder() / "varnholt-td-runner").string() << "' \"$@\"\n";
      std::filesystem::permissions(runner, std::filesystem::perms::owner_all);
    }
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    const int key = seed.AddJob({.name = job});
    int order = 0;
    for (const auto& task : tasks) {
      seed.AddTask(key, {.name = task.name, .objectKey = task.objectKey, .objectType = task.objectType,
                         .actionType = task.actionType, .order = order += 10});
    }
    auto started = fixture_.StartJobRunner(fixture_.JobCommandLine(job, key, 1, 0), runner, {}, job);
    return started->Wait(120000) == Platform::WaitResult::Exited;
  }

  // The task failed with `message` and its target kept its row, or, for kLoaded, it loaded rows.dat's
  // two rows.
  void ExpectOutcome(const std::string& task, const std::string& message) {
    EXPECT_THAT(fixture_.TaskOutcome(task), ElementsAre(ElementsAre(message == kLoaded ? "C" : "E", message, _)))
        << task;
    EXPECT_EQ(fixture_.Warehouse("SELECT CODE FROM dw." + task + " ORDER BY 1"),
              (message == kLoaded ? Rows{{"1"}, {"2"}} : Rows{{"kept"}}))
        << task;
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
};

TEST_F(ExactValueJobTest, AValueThatCannotBeCarriedAsItStandsFailsItsTaskNamingIt) {
  const std::string records = "<codes>\n  <code><c>Gr\xC3\xBC\xC3\x9F" "e</c></code>\n  <code><c>ok</c></code>\n</codes>\n";
  const std::string longest(4000, 'v');
  const std::string tooLong = std::string(70097, 'w') + "x";
  const std::string longName(300, 'n');
  struct Case {
    std::string task;
    std::string type;
    std::string dataFile;
    std::string data;              // the data file's bytes
    std::optional<std::string> trigger;  // go.trg's bytes
    std::string message;           // the task's return message
    Rows target;                   // dw.<task> after the run
    Rows parameters;               // the trigger's parameters after the run
    std::string folder = {};       // a file of the task made a folder
  } cases[] = {
      {"XML_ED_A0_80", "X", "codes.xml",
       "<codes><code><c>ok</c></code><code><c>a\xED\xA0\x80</c></code></codes>\n", std::nullopt,
       "The value of CODE in record 2 of the xml file " + Path("XML_ED_A0_80", "codes.xml") +
           " holds the byte 0xED at its byte 2, which is not UTF-8, so that it cannot be carried as it stands: "
           "nothing is loaded.",
       {{"kept"}}, {}},
      {"XML_FF", "X", "codes.xml", "<codes><code><c>b\xFF" "c</c></code></codes>\n", std::nullopt,
       "The value of CODE in record 1 of the xml file " + Path("XML_FF", "codes.xml") +
           " holds the byte 0xFF at its byte 2, which is not UTF-8, so that it cannot be carried as it stands: "
           "nothing is loaded.",
       {{"kept"}}, {}},
      {"XML_TRIGGER_FF", "X", "codes.xml", records, "2024|b\xFF" "c\n",
       "The value of the parameter XML_TRIGGER_FF_1 of the trigger file " + Path("XML_TRIGGER_FF", "go.trg") +
           " holds the byte 0xFF at its byte 2, which is not UTF-8, so that it cannot be carried as it stands: "
           "nothing is loaded.",
       {{"kept"}}, {}},
      {"XML_TRIGGER_LONG", "X", "codes.xml", records, "2024|" + tooLong + "\n",
       "The value of the parameter XML_TRIGGER_LONG_1 of the trigger file " + Path("XML_TRIGGER_LONG", "go.trg") +
           " is 70098 characters long, more than the 4000 a repository parameter holds: nothing is loaded.",
       {{"kept"}}, {}},
      // A file load's trigger that is there before the pre-load action is judged then.
      {"FILE_TRIGGER_LONG", "F", "rows.dat", "1\n2\n", "2024|" + tooLong + "\n",
       "The value of the parameter FILE_TRIGGER_LONG_1 of the trigger file " + Path("FILE_TRIGGER_LONG", "go.trg") +
           " is 70098 characters long, more than the 4000 a repository parameter holds: nothing is loaded.",
       {{"kept"}}, {}},
      {"XML_NAME", "X", longName + ".xml", "", std::nullopt,
       "The xml file " + Path("XML_NAME", longName + ".xml") +
           " could not be opened (File name too long): nothing is loaded.",
       {{"kept"}}, {}},
      // A file there that is no regular file (a folder) is no empty file.
      {"XML_FOLDER", "X", "codes.xml", "", std::nullopt,
       "The xml file " + Path("XML_FOLDER", "codes.xml") +
           " could not be opened (it is a folder, not a regular file): nothing is loaded.",
       {{"kept"}}, {}, "codes.xml"},
      {"XML_TRIGGER_FOLDER", "X", "codes.xml", records, "",
       "The trigger file " + Path("XML_TRIGGER_FOLDER", "go.trg") +
           " could not be opened (it is a folder, not a regular file): nothing is loaded.",
       {{"kept"}}, {}, "go.trg"},
      {"XML_OK", "X", "codes.xml", records, "2024|" + longest + "\n", kLoaded, {{"Gr\xC3\xBC\xC3\x9F" "e"}, {"ok"}},
       {{"XML_OK_0", "2024"}, {"XML_OK_1", longest}}},
      {"FILE_OK", "F", "rows.dat", "1\n2\n", "2024|" + longest + "\n", kLoaded, {{"1"}, {"2"}},
       {{"FILE_OK_0", "2024"}, {"FILE_OK_1", longest}}},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    if (!c.folder.empty()) std::filesystem::create_directory(Folder(c.task) / c.folder);
    if (!c.data.empty()) Write(Folder(c.task) / c.dataFile, c.data);
    if (c.trigger && c.folder != "go.trg") Write(Folder(c.task) / "go.trg", *c.trigger);
    tasks.push_back(Load(c.task, c.type, c.dataFile, c.trigger.has_value()));
  }

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exact", tasks));

  for (const Case& c : cases) {
    EXPECT_THAT(fixture_.TaskOutcome(c.task), ElementsAre(ElementsAre(c.message == kLoaded ? "C" : "E", c.message, _)))
        << c.task;
    EXPECT_EQ(fixture_.Warehouse("SELECT CODE FROM dw." + c.task + " ORDER BY 1"), c.target) << c.task;
    EXPECT_EQ(fixture_.Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE "
                             "dw_parameter_name LIKE '" + c.task + "\\_%' ESCAPE '\\' ORDER BY 1"),
              c.parameters)
        << c.task;
  }
}

TEST_F(ExactValueJobTest, AFileThereThatCannotBeUsedFailsTheLoadBeforeItsPreLoadAction) {
  const std::string rows = "1\n2\n";
  const std::string triggerFifo = Path("TRIGGER_FIFO", "go.trg");
  struct Case {
    std::string task;
    std::string type = "F";
    std::string dataFile = "rows.dat";
    bool trigger = false;
    std::string message;
  } cases[] = {
      {.task = "INBOX_CLOSED",
       .message = "The data file " + Path("INBOX_CLOSED", "rows.dat") + " could not be looked for (" +
                  Folder("INBOX_CLOSED").string() + "/: Permission denied): nothing is loaded."},
      {.task = "DATA_LOCKED",
       .message = "The data file " + Path("DATA_LOCKED", "rows.dat") +
                  " could not be opened (Permission denied): nothing is loaded."},
      {.task = "DATA_FOLDER",
       .message = "The data file " + Path("DATA_FOLDER", "rows.dat") +
                  " cannot be used (it is a folder, not a regular file): nothing is loaded."},
      {.task = "DATA_LOOP",
       .message = "The data file " + Path("DATA_LOOP", "rows.dat") +
                  " could not be opened (Too many levels of symbolic links): nothing is loaded."},
      {.task = "TRIGGER_LOCKED", .trigger = true,
       .message = "The trigger file " + Path("TRIGGER_LOCKED", "go.trg") +
                  " could not be opened (Permission denied): nothing is loaded."},
      {.task = "TRIGGER_LOOP", .trigger = true,
       .message = "The trigger file " + Path("TRIGGER_LOOP", "go.trg") +
                  " could not be opened (Too many levels of symbolic links): nothing is loaded."},
      {.task = "TRIGGER_FIFO", .trigger = true,
       .message = "The trigger file " + triggerFifo +
                  " could not be opened (it is a FIFO, not a regular file): nothing is loaded."},
      {.task = "XML_FIFO", .type = "X", .dataFile = "codes.xml",
       .message = "The xml file " + Path("XML_FIFO", "codes.xml") +
                  " could not be opened (it is a FIFO, not a regular file): nothing is loaded."},
      {.task = "WILDCARD_OK", .dataFile = "rows_*.dat", .message = kLoaded},
      {.task = "TRIGGER_OK", .trigger = true, .message = kLoaded},
  };
  std::ofstream(Folder("INBOX_CLOSED") / "rows.dat") << rows;
  std::filesystem::permissions(Folder("INBOX_CLOSED"), static_cast<std::filesystem::perms>(0311));
  std::ofstream(Folder("DATA_LOCKED") / "rows.dat") << rows;
  std::filesystem::permissions(Folder("DATA_LOCKED") / "rows.dat", std::filesystem::perms::none);
  std::filesystem::create_directory(Folder("DATA_FOLDER") / "rows.dat");
  std::filesystem::create_symlink("rows.dat", Folder("DATA_LOOP") / "rows.dat");
  for (const std::string task : {"TRIGGER_LOCKED", "TRIGGER_LOOP", "TRIGGER_FIFO", "TRIGGER_OK"}) {
    std::ofstream(Folder(task) / "rows.dat") << rows;
  }
  std::ofstream(Folder("TRIGGER_LOCKED") / "go.trg") << "go\n";
  std::filesystem::permissions(Folder("TRIGGER_LOCKED") / "go.trg", std::filesystem::perms::none);
  std::filesystem::create_symlink("go.trg", Folder("TRIGGER_LOOP") / "go.trg");
  ASSERT_TRUE(MakeFifo(triggerFifo));
  ASSERT_TRUE(MakeFifo(Folder("XML_FIFO") / "codes.xml"));
  std::filesystem::create_directory(Folder("WILDCARD_OK") / "rows_archive.dat");
  std::ofstream(Folder("WILDCARD_OK") / "rows_1.dat") << rows;
  std::ofstream(Folder("TRIGGER_OK") / "go.trg") << "go\n";
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) tasks.push_back(Load(c.task, c.type, c.dataFile, c.trigger, "S"));

  ASSERT_TRUE(RunJobWithoutFileRights("Unusable", tasks)) << "the job thread waited for a FIFO's writer";

  for (const Case& c : cases) ExpectOutcome(c.task, c.message);
  std::filesystem::permissions(Folder("INBOX_CLOSED"), std::filesystem::perms::owner_all);
}

// A stored file name's only wildcards are "*" and "?". A data file named with a bracket or a
// backslash, on the FastLoad road and on the TPT road, and a trigger so named, are the files of
// that name, never the decoy beside them that the name would find as a pattern (which once loaded
// its one row and ended "1 rows inserted", or gave the parameters its values). Beside them the
// control, whose "?" stands for each bracket and finds the file, not the decoy.
TEST_F(ExactValueJobTest, AStoredFileNameTakesOnlyStarAndQuestionMarkAsWildcards) {
  const std::string fastLoad = "ROUTINE=0008 FastLoad;", tpt = "ROUTINE=0008 Load TPT;";
  const struct Case {
    std::string task, routine, dataFile, file, decoy;
    std::string trigger = {};  // the trigger's name, when the decoy is a trigger
  } cases[] = {
      {"FAST_BRACKET", fastLoad, "rows[1].dat", "rows[1].dat", "rows1.dat"},
      {"FAST_BACKSLASH", fastLoad, "rows\\q.dat", "rows\\q.dat", "rowsq.dat"},
      {"TPT_BRACKET", tpt, "rows[1].dat", "rows[1].dat", "rows1.dat"},
      {"TPT_BACKSLASH", tpt, "rows\\q.dat", "rows\\q.dat", "rowsq.dat"},
      {"TRIGGER_BRACKET", fastLoad, "rows.dat", "rows.dat", "go1.trg", "go[1].trg"},
      {"FAST_QUESTION", fastLoad, "rows?1?.dat", "rows[1].dat", "rows1.dat"},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    Write(Folder(c.task) / c.file, "1\n2\n");
    if (!c.trigger.empty()) Write(Folder(c.task) / c.trigger, "2024|named\n");
    Write(Folder(c.task) / c.decoy, c.trigger.empty() ? "9\n" : "1999|decoy\n");
    tasks.push_back(Load(c.task, "F", c.dataFile, !c.trigger.empty(), "E", c.routine, c.trigger));
  }

  ASSERT_TRUE(fixture_.RunJobOfTasks("Names", tasks));

  for (const Case& c : cases) {
    EXPECT_THAT(fixture_.TaskOutcome(c.task),
                ElementsAre(ElementsAre(
                    "C", c.routine == tpt ? "Load Completed Normally. 2 rows sent. 2 rows inserted." : kLoaded, _)))
        << c.task;
    EXPECT_EQ(fixture_.Warehouse("SELECT CODE FROM dw." + c.task + " ORDER BY 1"), (Rows{{"1"}, {"2"}})) << c.task;
  }
  EXPECT_EQ(fixture_.Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE "
                           "dw_parameter_name LIKE 'TRIGGER\\_BRACKET\\_%' ESCAPE '\\' ORDER BY 1"),
            (Rows{{"TRIGGER_BRACKET_0", "2024"}, {"TRIGGER_BRACKET_1", "named"}}));
}

// The job's parameters file, beside its log, names the folders of its loads: one there that cannot
// be read leaves the job's loads nothing to load and is no file without parameters. The control,
// one that is read, gives the folder its files are in.
TEST_F(ExactValueJobTest, AParametersFileThereThatCannotBeReadFailsTheLoadBeforeItsPreLoadAction) {
  const std::filesystem::path parameters = fixture_.Folder() / "job.sh";
  struct Case {
    std::string task;
    std::function<void()> make;
    std::string reason;  // empty: it loads
  } cases[] = {
      {"PARAMS_LOCKED",
       [&] {
         std::ofstream(parameters) << "set FILES=" << Folder("PARAMS_LOCKED").string() << "\n";
         std::filesystem::permissions(parameters, std::filesystem::perms::none);
       },
       "Permission denied"},
      {"PARAMS_LOOP", [&] { std::filesystem::create_symlink("job.sh", parameters); },
       "Too many levels of symbolic links"},
      {"PARAMS_FIFO", [&] { ASSERT_TRUE(MakeFifo(parameters)); }, "it is a FIFO, not a regular file"},
      {"PARAMS_OK", [&] { std::ofstream(parameters) << "set FILES=" << Folder("PARAMS_OK").string() << "\n"; }, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(parameters);
    c.make();
    std::ofstream(Folder(c.task) / "rows.dat") << "1\n2\n";
    // A file of the literal name, in the runner's folder, which a load that took the token for text
    // would load.
    std::filesystem::create_directories(fixture_.Folder() / "%FILES%");
    std::ofstream(fixture_.Folder() / "%FILES%" / "rows.dat") << "9\n";
    JobRunnerFixture::JobTask task = Load(c.task, "F", "rows.dat", false, "S");
    fixture_.Query("UPDATE kv_load_tab SET lt_file_path = '%FILES%' WHERE lt_obj_key = " +
                   std::to_string(task.objectKey));

    const bool ended = RunJobWithoutFileRights("Parameters" + c.task, {task});
    EXPECT_TRUE(ended) << c.task << ": the job thread waited for a FIFO's writer";
    if (!ended) continue;

    ExpectOutcome(c.task, c.reason.empty() ? kLoaded
                                           : "The parameters file " + parameters.string() + " could not be opened (" +
                                                 c.reason + "): nothing is loaded.");
  }
}

// An XML load takes its records and their columns by their elements' whole names. A record element
// whose name begins a column's (<order> beside <order_id>) once ended each record at that column's
// end tag: rows of NULLs were inserted after the pre-load action had emptied the target, and the
// task failed "Xml file load failed". So did a column whose name begins with the record's
// (<rowid_x> in <row>). Beside them the control of plain names, and a file whose record never
// ends, which is refused before the pre-load action, its target kept.
TEST_F(ExactValueJobTest, AnXmlLoadTakesItsRecordsAndColumnsByTheirWholeNames) {
  struct Case {
    std::string task;
    std::vector<std::string> elements;  // of ID, REGION and CODE
    std::string document;
    std::string status;
    std::string message;
    Rows target;
  } cases[] = {
      {"XML_ORDERS", {"order_id", "region", "region_code"},
       "<?xml version=\"1.0\"?>\n<orders>\n"
       "  <order><order_id>1</order_id><region_code>E1</region_code><region>EU</region></order>\n"
       "  <order id=\"2\"><order_id>2</order_id><region>US</region></order>\n</orders>\n",
       "C", kLoaded, {{"1", "EU", "E1"}, {"2", "US", "<NULL>"}}},
      {"XML_ROWS", {"id", "region", "rowid_x"},
       "<rows>\n  <row><rowid_x>A7</rowid_x><id>1</id><region>EU</region></row>\n"
       "  <row><id>2</id><region>US</region><rowid_x>B8</rowid_x></row>\n</rows>\n",
       "C", kLoaded, {{"1", "EU", "A7"}, {"2", "US", "B8"}}},
      {"XML_PLAIN", {"id", "region", "code"},
       "<items>\n  <item><id>1</id><region>EU</region><code>A7</code></item>\n"
       "  <item><id>2</id><region>US</region><code>B8</code></item>\n</items>\n",
       "C", kLoaded, {{"1", "EU", "A7"}, {"2", "US", "B8"}}},
      {"XML_UNENDED", {"order_id", "region", "region_code"},
       "<orders>\n  <order><order_id>1</order_id><region>EU</region>\n</orders>\n", "E",
       "Xml file load failed\nThe xml file " + (Folder("XML_UNENDED") / "orders.xml").string() +
           " does not end as an XML document (the record that begins at line 2 has no end tag before the root's end "
           "tag): nothing is loaded.",
       {{"99", "kept", "kept"}}},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    fixture_.Warehouse("CREATE TABLE dw." + c.task + " (ID INTEGER, REGION VARCHAR(10), CODE VARCHAR(10))");
    fixture_.Warehouse("INSERT INTO dw." + c.task + " VALUES (99, 'kept', 'kept')");
    Write(Folder(c.task) / "orders.xml", c.document);
    const int key = Repository::RepositorySeed(fixture_.Repository(), "main")
                        .AddLoadTable({.name = c.task,
                                       .loadType = "X",
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .fileName = "orders.xml",
                                       .filePath = Folder(c.task).string(),
                                       .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = c.elements[0]},
                                                   {.name = "REGION", .dataType = "VARCHAR(10)",
                                                    .sourceColumn = c.elements[1]},
                                                   {.name = "CODE", .dataType = "VARCHAR(10)",
                                                    .sourceColumn = c.elements[2]}},
                                       .otherColumns = {{"lt_pre_action", std::string("E")},
                                                        {"lt_pre_sql", "DELETE FROM dw." + c.task}}});
    tasks.push_back({c.task, key, ObjectType::LoadTable, ActionType::Load});
  }

  ASSERT_TRUE(fixture_.RunJobOfTasks("Names", tasks));

  for (const Case& c : cases) {
    EXPECT_THAT(fixture_.TaskOutcome(c.task), ElementsAre(ElementsAre(c.status, c.message, _))) << c.task;
    EXPECT_EQ(fixture_.Warehouse("SELECT ID, REGION, CODE FROM dw." + c.task + " ORDER BY 1"), c.target) << c.task;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
