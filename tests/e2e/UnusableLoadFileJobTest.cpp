// A file a load looks for that is there but cannot be used, run by the real job runner without the
// rights that let root past file modes, as an operator's runner runs: a data or trigger file that
// may not be opened, an inbox that may not be listed, a link that leads to itself, a folder, a FIFO
// (which would hold the runner for ever) and a parameters file of those kinds each fail the task
// naming the file and why, before the pre-load action, although the wait action "S" ends a load
// whose file is missing complete. Beside them loads that load: one whose name with wildcards also
// matches a folder, which is passed over, and one with its trigger.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/UnwrittenFifo.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

const std::string kBothRowsLoaded = "Load Completed Normally. 2 rows inserted.";

class UnusableLoadFileJobTest : public ::testing::Test {
 protected:
  UnusableLoadFileJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(fixture_.Folder() / "work");
    fixture_.AddWarehouseConnection();
    fileHost_ = Repository::RepositorySeed(fixture_.Repository(), "main")
                    .AddConnection({.name = "FileHost", .type = "W", .workDir = (fixture_.Folder() / "work").string()});
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
    // Root is given its rights anew when it starts a program: the runner is started without them.
    if (::geteuid() == 0) {
      runner_ = fixture_.Folder() / "runner-without-file-rights";
      std::ofstream(runner_) << "#!/bin/sh\nexec setpriv --inh-caps=-dac_override,-dac_read_search "
                                "--bounding-set=-dac_override,-dac_read_search '"
                             << (JobRunnerFixture::RunnerFolder() / "varnholt-td-runner").string() << "' \"$@\"\n";
      std::filesystem::permissions(runner_, std::filesystem::perms::owner_all);
    }
  }

  std::filesystem::path Folder(const std::string& task) const {
    const std::filesystem::path folder = fixture_.Folder() / "data" / task;
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::string Path(const std::string& task, const std::string& file) const { return (Folder(task) / file).string(); }

  // A load of dw.<task> (CODE), which holds the row "kept" that its pre-load action deletes, with
  // the wait action "S": of type `type` from `dataFile` in the task's folder, with the trigger
  // go.trg there when `trigger` is set.
  JobRunnerFixture::JobTask Load(const std::string& task, const std::string& type, const std::string& dataFile,
                                 bool trigger) {
    fixture_.Warehouse("CREATE TABLE dw." + task + " (CODE VARCHAR(40))");
    fixture_.Warehouse("INSERT INTO dw." + task + " VALUES ('kept')");
    Repository::ColumnValues more = {{"lt_pre_action", std::string("E")}, {"lt_pre_sql", "DELETE FROM dw." + task}};
    if (trigger) {
      more.insert(more.end(), {{"lt_trig_name", std::string("go.trg")}, {"lt_trig_path", Folder(task).string()}});
    }
    const int key = Repository::RepositorySeed(fixture_.Repository(), "main")
                        .AddLoadTable({.name = task,
                                       .loadType = type,
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .loadOptions = "ROUTINE=0008 FastLoad;",
                                       .fileName = dataFile,
                                       .filePath = Folder(task).string(),
                                       .fileDelimiter = "|",
                                       .waitAction = "S",
                                       .columns = {{.name = "CODE", .dataType = "VARCHAR(40)", .sourceColumn = "c"}},
                                       .otherColumns = more});
    return {task, key, ObjectType::LoadTable, ActionType::Load};
  }

  // One job of the tasks, run by one job thread without the rights to pass file modes; false when
  // the thread did not end in time (a runner that waits for a FIFO's writer is ended with the test).
  bool RunJob(const std::string& job, const std::vector<JobRunnerFixture::JobTask>& tasks) {
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    const int key = seed.AddJob({.name = job});
    int order = 0;
    for (const auto& task : tasks) {
      seed.AddTask(key, {.name = task.name, .objectKey = task.objectKey, .objectType = task.objectType,
                         .actionType = task.actionType, .order = order += 10});
    }
    auto runner = fixture_.StartJobRunner(fixture_.JobCommandLine(job, key, 1, 0), runner_, {}, job);
    return runner->Wait(120000) == Platform::WaitResult::Exited;
  }

  void ExpectOutcome(const std::string& task, const std::string& message) {
    const Rows outcome = fixture_.TaskOutcome(task);
    ASSERT_EQ(outcome.size(), 1u) << task;
    EXPECT_EQ(outcome[0][0], message == kBothRowsLoaded ? "C" : "E") << task;
    EXPECT_EQ(outcome[0][1], message) << task;
    EXPECT_EQ(fixture_.Warehouse("SELECT CODE FROM dw." + task + " ORDER BY 1"),
              (message == kBothRowsLoaded ? Rows{{"1"}, {"2"}} : Rows{{"kept"}}))
        << task;
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
  std::filesystem::path runner_;  // empty: the build's own
};

TEST_F(UnusableLoadFileJobTest, AFileThereThatCannotBeUsedFailsTheLoadBeforeItsPreLoadAction) {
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
       .message = "The data file " + Path("DATA_LOOP", "rows.dat") + " could not be looked for (" +
                  Path("DATA_LOOP", "rows.dat") + ": Too many levels of symbolic links): nothing is loaded."},
      {.task = "TRIGGER_LOCKED", .trigger = true,
       .message = "The trigger file " + Path("TRIGGER_LOCKED", "go.trg") +
                  " could not be opened (Permission denied): nothing is loaded."},
      {.task = "TRIGGER_LOOP", .trigger = true,
       .message = "The trigger file " + Path("TRIGGER_LOOP", "go.trg") +
                  " could not be opened (Too many levels of symbolic links): nothing is loaded."},
      {.task = "TRIGGER_FIFO", .trigger = true,
       .message = "The trigger file " + triggerFifo + " could not be opened (it is a FIFO, not a regular file): nothing "
                  "is loaded."},
      {.task = "XML_FIFO", .type = "X", .dataFile = "codes.xml",
       .message = "The xml file " + Path("XML_FIFO", "codes.xml") +
                  " could not be opened (it is a FIFO, not a regular file): nothing is loaded."},
      {.task = "WILDCARD_OK", .dataFile = "rows_*.dat", .message = kBothRowsLoaded},
      {.task = "TRIGGER_OK", .trigger = true, .message = kBothRowsLoaded},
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
  for (const Case& c : cases) tasks.push_back(Load(c.task, c.type, c.dataFile, c.trigger));

  ASSERT_TRUE(RunJob("Unusable", tasks)) << "the job thread waited for a FIFO's writer";

  for (const Case& c : cases) ExpectOutcome(c.task, c.message);
  std::filesystem::permissions(Folder("INBOX_CLOSED"), std::filesystem::perms::owner_all);
}

// The job's parameters file, beside its log, names the folders of its loads: one there that cannot
// be read leaves the job's loads nothing to load and is no file without parameters. The control,
// one that is read, gives the folder its files are in.
TEST_F(UnusableLoadFileJobTest, AParametersFileThereThatCannotBeReadFailsTheLoadBeforeItsPreLoadAction) {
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
    JobRunnerFixture::JobTask task = Load(c.task, "F", "rows.dat", false);
    fixture_.Query("UPDATE kv_load_tab SET lt_file_path = '%FILES%' WHERE lt_obj_key = " + std::to_string(task.objectKey));

    ASSERT_TRUE(RunJob("Parameters" + c.task, {task})) << c.task << ": the job thread waited for a FIFO's writer";

    ExpectOutcome(c.task, c.reason.empty() ? kBothRowsLoaded
                                           : "The parameters file " + parameters.string() + " could not be opened (" +
                                                 c.reason + "): nothing is loaded.");
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
