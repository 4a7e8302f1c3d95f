#include "target/TabularToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Text.h"
#include "target/TargetOperations.h"
#include "tests/support/FileText.h"
#include "tests/support/OutputVolume.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"
#include "tests/target/SilentView.h"

namespace Kelvarin {
namespace {

// The tool's log files go to the temporary directory, here the test's own: in the shared one, a
// test running beside this one could write a file of the same name (object name and tick count).
class OwnTemporaryDirectory {
 public:
  explicit OwnTemporaryDirectory(const std::filesystem::path& folder) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~OwnTemporaryDirectory() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  OwnTemporaryDirectory(const OwnTemporaryDirectory&) = delete;
  OwnTemporaryDirectory& operator=(const OwnTemporaryDirectory&) = delete;

 private:
  std::optional<std::string> previous_;
};

// A tool of that name in `folder`: a shell script of `body`.
void WriteTool(const std::filesystem::path& folder, const std::string& name, const std::string& body) {
  std::ofstream(folder / name) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

// A runner of the tools in `folder` for `object`, with its repository settings.
TabularToolRunner RunnerOfToolsIn(const std::filesystem::path& folder, const structKvlObject& object,
                                  const structKvlTarget& target) {
  TabularToolRunner runner(object, target);
  runner.programDirectory = Platform::Lookup<std::wstring>::Found(Platform::FromUtf8(folder.string()) + L"/");
  runner.dataSource = L"kvrepo";
  runner.repositoryType = 4;
  return runner;
}

TEST(TabularToolRunner, CommandLineNamesVariablesAndQuotesEveryValue) {
  structKvlObject object;
  object.name = L"../it's\n$(rm -rf x)";
  structKvlTarget target;
  target.connection.attributeValues.msasClientVersion = L"2016";
  TabularToolRunner runner(object, target);
  runner.repositoryType = 4;
  runner.password = L"se'cret";
  EXPECT_EQ(runner.ToolFileName(), L"KvlTab13");
  std::wstring detail, audit;
  const std::wstring line = runner.BuildCommandLine(detail, audit).Value();
  EXPECT_EQ(line.find(L"se'cret"), std::wstring::npos);
  EXPECT_NE(line.find(L"--meta-password='KVENV~ORV_META_PWD~' "), std::wstring::npos) << Platform::ToUtf8(line);
  EXPECT_EQ(line.find(L"--meta-user"), std::wstring::npos);
  EXPECT_NE(line.find(L"--meta-dsn-arch='KVENV~ORV_META_DSN_ARCH~' "), std::wstring::npos);
  // The log files stay in the temporary directory whatever the object's name.
  const auto folder = std::filesystem::temp_directory_path();
  for (const std::wstring& log : {detail, audit}) {
    EXPECT_EQ(std::filesystem::path(Platform::ToUtf8(log)).parent_path(), folder) << Platform::ToUtf8(log);
  }
  target.connection.attributeValues.msasClientVersion.clear();
  EXPECT_EQ(runner.ToolFileName(), L"KvlTab11");
}

// Without a temporary directory the tool's log files have no folder: the tool is not started, and
// the job is told why, rather than its files going to the current folder.
TEST(TabularToolRunner, NoTemporaryDirectoryStartsNoTool) {
  Testing::TempFolder folder;
  const OwnTemporaryDirectory temporary(folder.Path() / "gone");
  WriteTool(folder.Path(), "KvlTab11", "touch \"$0.ran\"\n");
  structKvlObject object;
  object.name = L"sales";
  structKvlTarget target;
  TabularToolRunner runner = RunnerOfToolsIn(folder.Path(), object, target);
  std::wstring detail, audit;
  EXPECT_TRUE(runner.BuildCommandLine(detail, audit).IsFailed());
  EXPECT_EQ(runner.Run(L"--create-or-recreate-table", 10000), TabularToolOutcome::NotRun);
  EXPECT_NE(runner.NotRunMessage().find(L"its log files have no folder, as the temporary folder could not be found: "),
            std::wstring::npos)
      << Platform::ToUtf8(runner.NotRunMessage());
  EXPECT_FALSE(std::filesystem::exists(folder / "KvlTab11.ran"));
}

// What a run of the tool comes to, and how the target operations word it for the job: a runner
// without its repository settings or an object name starts nothing; a tool that leaves no audit
// file has not run as far as the job can tell, and its exit code is said; a tool that writes its
// audit file ran, with its status, closing text, results and detail log.
TEST(TabularToolRunner, EachOutcomeAndHowTheJobIsToldOfIt) {
  Testing::TempFolder folder;
  const OwnTemporaryDirectory temporary(folder.Path());
  const auto tool = [&](const std::string& name, const std::string& body) { WriteTool(folder.Path(), name, body); };
  // The 2014 tool ends without an audit file; the 2016 one writes its files.
  tool("KvlTab12", "echo 'no audit' >&2\nexit 3\n");
  tool("KvlTab13",
       "for a in \"$@\"; do case \"$a\" in\n"
       "  --audit-log=*) printf '1\\nTable created\\nfirst result\\n' > \"${a#--audit-log=}\" ;;\n"
       "  --detail-log=*) echo 'reading the model' > \"${a#--detail-log=}\" ;;\n"
       "esac; done\n");
  const std::wstring directory = Platform::FromUtf8(folder.Path().string()) + L"/";
  const std::wstring notConfigured =
      L"Unable to extract tabular metadata from the Data Warehouse due to a missing required parameter.";
  struct Case {
    std::string name;
    std::wstring objectName;
    std::wstring dataSource;
    std::int32_t repositoryType;
    std::wstring year;
    TabularToolOutcome outcome;
    std::wstring lastError;
  } cases[] = {
      {"no data source", L"sales", L"", 4, L"2016", TabularToolOutcome::NotConfigured, notConfigured},
      {"no repository type", L"sales", L"kvrepo", -1, L"2016", TabularToolOutcome::NotConfigured, notConfigured},
      {"no name", L"", L"kvrepo", 4, L"2016", TabularToolOutcome::NotConfigured, notConfigured},
      {"missing", L"sales", L"kvrepo", 4, L"2019", TabularToolOutcome::Missing,
       L"The Kelvarin MSAS Tabular executable was not found. Looked in the " + directory + L" directory."},
      {"no audit file", L"sales", L"kvrepo", 4, L"2014", TabularToolOutcome::NotRun,
       L"The Kelvarin MSAS Tabular executable exited with the code 3. Wait error code 0."},
      {"ran", L"sales", L"kvrepo", 4, L"2016", TabularToolOutcome::Ran, L""},
  };
  for (const Case& c : cases) {
    structKvlObject object;
    object.name = c.objectName;
    structKvlTarget target;
    target.connection.attributeValues.msasClientVersion = c.year;
    TabularToolRunner runner(object, target);
    runner.programDirectory = Platform::Lookup<std::wstring>::Found(directory);
    runner.dataSource = c.dataSource;
    runner.repositoryType = c.repositoryType;
    const TabularToolOutcome outcome = runner.Run(L"--create-or-recreate-table", 10000);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    TargetAccess::SilentView view;
    TargetAccess::TargetOperations operations(view);
    operations.ApplyTabularResult(outcome, runner);
    EXPECT_EQ(operations.LastError, c.lastError) << c.name;
    EXPECT_EQ(operations.lastReturnCode, outcome == TabularToolOutcome::Ran ? 0 : -1) << c.name;
    if (outcome == TabularToolOutcome::NotRun) {
      EXPECT_EQ(runner.exitCode, 3u);
      ASSERT_EQ(runner.resultLines.size(), 1u);
      EXPECT_TRUE(runner.resultLines[0].starts_with(L"Unable to open the audit file \"")) << c.name;
    }
    if (outcome == TabularToolOutcome::Ran) {
      EXPECT_EQ(runner.status, 1);
      EXPECT_EQ(runner.closingText, L"Table created");
      EXPECT_EQ(runner.resultLines, std::vector<std::wstring>{L"first result"});
      EXPECT_EQ(runner.logLines, std::vector<std::wstring>{L"reading the model"});
    }
  }
}

// A program folder that could not be read is no folder: the tool is not looked for in the current
// one, where a program of its name would run instead.
TEST(TabularToolRunner, AProgramFolderThatCouldNotBeReadRunsNoTool) {
  Testing::TempFolder folder;
  const OwnTemporaryDirectory temporary(folder.Path());
  const std::filesystem::path ran = folder / "ran";
  std::ofstream(folder / "KvlTab11") << "#!/bin/sh\ntouch '" << ran.string() << "'\n";
  std::filesystem::permissions(folder / "KvlTab11", std::filesystem::perms::owner_all);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  structKvlObject object;
  object.name = L"sales";
  structKvlTarget target;
  TabularToolRunner runner(object, target);
  runner.programDirectory = Platform::Lookup<std::wstring>::Failed(L"The program's own path could not be read.");
  runner.dataSource = L"kvrepo";
  runner.repositoryType = 4;
  const TabularToolOutcome outcome = runner.Run(L"--drop-table", TabularToolRunner::kTimeoutMilliseconds);
  std::filesystem::current_path(before);
  EXPECT_EQ(outcome, TabularToolOutcome::NotRun);
  EXPECT_EQ(runner.NotRunMessage(),
            L"The Kelvarin MSAS Tabular executable could not be looked for: The program's own path could not be read.");
  EXPECT_FALSE(std::filesystem::exists(ran));
}

// A tool that exits with 130 was not interrupted: its code is said, no signal is named; what it
// left running is ended with its run.
TEST(TabularToolRunner, AnExitCodeAbove128NamesNoSignalAndTheToolsLeftoversEndWithItsRun) {
  Testing::TempFolder folder;
  const OwnTemporaryDirectory temporary(folder.Path());
  const std::filesystem::path pid = folder / "pid";
  WriteTool(folder.Path(), "KvlTab11", "sleep 60 & echo $! > '" + pid.string() + "'\nexit 130\n");
  structKvlObject object;
  object.name = L"sales";
  structKvlTarget target;
  TabularToolRunner runner = RunnerOfToolsIn(folder.Path(), object, target);
  const TabularToolOutcome outcome = runner.Run(L"--drop-table", TabularToolRunner::kTimeoutMilliseconds);
  EXPECT_TRUE(Testing::ProcessGone(static_cast<pid_t>(std::stoi(Testing::FileText(pid)))));
  ASSERT_EQ(outcome, TabularToolOutcome::NotRun);
  EXPECT_EQ(runner.exitCode, 130u);
  EXPECT_EQ(runner.signal, std::nullopt);
  TargetAccess::SilentView view;
  TargetAccess::TargetOperations operations(view);
  operations.ApplyTabularResult(outcome, runner);
  EXPECT_EQ(operations.LastError, L"The Kelvarin MSAS Tabular executable exited with the code 130. Wait error code 0.");
  EXPECT_EQ(operations.MessageText().find(L"Interrupt"), std::wstring::npos)
      << Platform::ToUtf8(operations.MessageText());
}

// A tool that writes more than a job can use: its files are read a line at a time, and of each
// the runner keeps the first lines up to its limit, each cut to what a row holds, and says how many
// more lines the file holds.
TEST(TabularToolRunner, KeepsAToolsLinesUpToItsLimits) {
  Testing::TempFolder folder;
  const OwnTemporaryDirectory temporary(folder.Path());
  std::ofstream(folder / "KvlTab13")
      << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in\n"
         "  --audit-log=*) { printf '1\\nTable created\\n'; yes 'a result' | head -n 2500; }"
         " > \"${a#--audit-log=}\" ;;\n"
         "  --detail-log=*) " + Testing::MegabyteLinesCommand(32) + " > \"${a#--detail-log=}\" ;;\n"
         "esac; done\n";
  std::filesystem::permissions(folder / "KvlTab13", std::filesystem::perms::owner_all);
  structKvlObject object;
  object.name = L"sales";
  structKvlTarget target;
  target.connection.attributeValues.msasClientVersion = L"2016";
  TabularToolRunner runner(object, target);
  runner.programDirectory = Platform::Lookup<std::wstring>::Found(Platform::FromUtf8(folder.Path().string()) + L"/");
  runner.dataSource = L"kvrepo";
  runner.repositoryType = 4;
  const long before = Testing::PeakKilobytes();
  const TabularToolOutcome outcome = runner.Run(L"--create-or-recreate-table", 60000);
  const long grown = Testing::PeakKilobytes() - before;
  ASSERT_EQ(outcome, TabularToolOutcome::Ran);
  EXPECT_EQ(runner.closingText, L"Table created");
  ASSERT_EQ(runner.resultLines.size(), TabularToolRunner::kMostKeptLines + 1);
  EXPECT_EQ(runner.resultLines[TabularToolRunner::kMostKeptLines - 1], L"a result");
  const std::wstring auditFile = Platform::FromUtf8(folder.Path().string()) + L"/kvl_tabular_sales_";
  EXPECT_TRUE(runner.resultLines.back().starts_with(L"1500 more lines are in the file \"" + auditFile))
      << Platform::ToUtf8(runner.resultLines.back());
  ASSERT_EQ(runner.logLines.size(), 32u);
  const std::wstring cut(TabularToolRunner::kLongestKeptLine, L'x');
  for (const std::wstring& line : runner.logLines) EXPECT_EQ(line, cut);
  EXPECT_LT(grown, 8192) << "KB more at the peak";
}

}  // namespace
}  // namespace Kelvarin
