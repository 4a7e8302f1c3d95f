// The file load's options, its parameters file, its loader choice and the outcomes of a loader
// utility's exit codes.

#include <gtest/gtest.h>

#include <fstream>

#include "loads/FileLoadSettings.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnwrittenFifo.h"
#include "tests/support/WithoutFileRights.h"

namespace Kelvarin {
namespace {

TEST(FileLoadSettingsTest, ReadsTheLengthPrefixedOptions) {
  struct Case {
    std::wstring text;
    std::wstring routine;
    std::int32_t readInstances;
    std::int32_t writeInstances;
  };
  for (const Case& c : {Case{L"ROUTINE=0008 FastLoad", L"FastLoad", 1, 1},
                        Case{L"ROUTINE=0008:fastload;", L"fastload", 1, 1},
                        Case{L"ROUTINE=0010 Stream TPTINST_READ=0003INST_WRITE=0002", L"Stream TPT", 3, 2},
                        Case{L"INST_READ=0000INST_WRITE=-001ROUTINE=0000 FastLoad", L"", 1, 1},
                        Case{L"ROUTINE=00x8 FastLoad", L"", 1, 1}}) {
    const FileLoadOptions options = ParseFileLoadOptions(c.text);
    EXPECT_EQ(options.routine, c.routine);
    EXPECT_EQ(options.readInstances, c.readInstances);
    EXPECT_EQ(options.writeInstances, c.writeInstances);
  }
  const FileLoadOptions all = ParseFileLoadOptions(
      L"OPTIONS=0011 SESSIONS 4;CHARSET=0004 UTF8;LOG_DETAIL;FAIL_INCOMPLETE_LOAD;MINSESSION=0001 2MAXSESSION=0001 "
      L"8MEM_SIZE=03 128");
  EXPECT_EQ(all.options, L"SESSIONS 4;");
  EXPECT_EQ(all.characterSet, L"UTF8");
  EXPECT_TRUE(all.logDetail);
  EXPECT_TRUE(all.failIncompleteLoad);
  EXPECT_EQ(all.minSessions, L"2");
  EXPECT_EQ(all.maxSessions, L"8");
  EXPECT_EQ(all.memorySize, L"128");
  const FileLoadOptions none = ParseFileLoadOptions(L"");
  EXPECT_EQ(none.minSessions, L"1");
  EXPECT_EQ(none.maxSessions, L"4");
  EXPECT_FALSE(none.logDetail);
}

TEST(FileLoadSettingsTest, FindsTheParametersFileByTheLogsExtensionOnly) {
  EXPECT_EQ(LoadParametersFilePath(L" /var/logs/catalog/job.log ", L"/work/"), L"/var/logs/catalog/job.sh");
  EXPECT_EQ(LoadParametersFilePath(L"/var/logs/nightly", L"/work/"), L"/var/logs/nightly.sh");
  EXPECT_EQ(LoadParametersFilePath(L"", L"/work/"), L"/work/parameters.sh");
  EXPECT_EQ(LoadParametersFilePath(L"", L""), L"parameters.sh");
}

// Only a parameters file that is not there is none: one there that cannot be opened, or is no
// regular file, is refused with the system's reason or what it is, and a FIFO is refused without
// waiting for a writer. Beside them a file that is read, and two that are not there (no such
// file, and a folder of the path that is a file).
TEST(FileLoadSettingsTest, OnlyAParametersFileThatIsNotThereIsNone) {
  Testing::TempFolder folder;
  std::ofstream(folder / "job.sh") << "set FILES=/data/in\n";
  std::ofstream(folder / "locked.sh") << "set FILES=/data/in\n";
  std::filesystem::permissions(folder / "locked.sh", std::filesystem::perms::none);
  std::filesystem::create_directory(folder / "folder.sh");
  std::filesystem::create_symlink("loop.sh", folder / "loop.sh");
  ASSERT_TRUE(Testing::MakeFifo(folder / "fifo.sh"));
  struct Case {
    std::string name;
    std::size_t parameters;
    std::optional<std::wstring> reason;  // why it is refused
  } cases[] = {
      {"job.sh", 1, std::nullopt},
      {"missing.sh", 0, std::nullopt},
      {"job.sh/job.sh", 0, std::nullopt},
      {"folder.sh", 0, L"it is a folder, not a regular file"},
      {"loop.sh", 0, L"Too many levels of symbolic links"},
      {"fifo.sh", 0, L"it is a FIFO, not a regular file"},
      {"locked.sh", 0, L"Permission denied"},
  };
  for (const Case& c : cases) {
    std::optional<std::wstring> refusal;
    std::vector<std::pair<std::wstring, std::wstring>> parameters;
    ASSERT_TRUE(Testing::EndsWithoutAWriter(folder / "fifo.sh", [&] {
      const Testing::WithoutFileRights asAnOperator;
      parameters = ReadLoadParameters(folder / c.name, refusal);
    })) << c.name << " waited for a writer";
    EXPECT_EQ(parameters.size(), c.parameters) << c.name;
    EXPECT_EQ(refusal, c.reason ? std::optional(L"The parameters file " + Platform::FromUtf8((folder / c.name).string()) +
                                                L" could not be opened (" + *c.reason + L"): nothing is loaded.")
                                : std::nullopt)
        << c.name;
  }
}

// The scheduler's parameter file in the command interpreter's form or a shell's: every
// assignment counts, every other line is skipped whole.
TEST(FileLoadSettingsTest, ReadsEveryFormOfAssignmentAndSkipsOtherLines) {
  Testing::TempFolder folder;
  std::ofstream(folder / "job.sh") << "#!/bin/sh\n"
                                      "# set by the scheduler\n"
                                      "set DATAERROR_DIR=/data/errors/ \n\n"
                                      "  set RUN = 2024 \r\n"
                                      "SET EMPTY\n"
                                      "export LOAD_DIR=/data/in\n"
                                      "export QUOTED='/data/with blank'\n"
                                      "PLAIN=\"x=y\"\n"
                                      "echo NOT=this\n"
                                      "cd /data; RUN_DAY=1\n"
                                      "exported=1\n"
                                      "setting=2\n";
  std::optional<std::wstring> refusal;
  EXPECT_EQ(ReadLoadParameters(folder / "job.sh", refusal),
            (std::vector<std::pair<std::wstring, std::wstring>>{{L"DATAERROR_DIR", L"/data/errors/"},
                                                                {L"RUN ", L" 2024"},
                                                                {L"LOAD_DIR", L"/data/in"},
                                                                {L"QUOTED", L"/data/with blank"},
                                                                {L"PLAIN", L"x=y"},
                                                                {L"exported", L"1"},
                                                                {L"setting", L"2"}}));
  EXPECT_FALSE(refusal);
}

// A value is taken whole or not at all: one longer than the file's values may be, or one that holds
// a byte that is not UTF-8, is refused by its name with its length or the byte's place; the
// longest value and any byte of a skipped line are read as ever.
TEST(FileLoadSettingsTest, RefusesAValueItWouldTakeInPartOrAltered) {
  Testing::TempFolder folder;
  const std::string longest(kLongestLoadParameterValue, 'd');
  const std::string file = (folder / "job.sh").string();
  struct Case {
    std::string line;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"set FILES=" + longest, std::nullopt},
      {"# caf\xE9 \xFF", std::nullopt},
      {"set FILES=" + longest + "/", L"The value of FILES in the parameters file " + Platform::FromUtf8(file) +
                                         L" is 1001 characters long, more than the 1000 a value of that file may have: "
                                         L"nothing is loaded."},
      {"export FILES='/data/caf\xE9'", L"The value of FILES in the parameters file " + Platform::FromUtf8(file) +
                                           L" holds the byte 0xE9 at its byte 10, which is not UTF-8, so that it cannot "
                                           L"be carried as it stands: nothing is loaded."},
  };
  for (const Case& c : cases) {
    std::ofstream(folder / "job.sh") << "set RUN=7\n" << c.line << "\nset AFTER=1\n";
    std::optional<std::wstring> refusal;
    const auto parameters = ReadLoadParameters(folder / "job.sh", refusal);
    EXPECT_EQ(refusal, c.refusal) << c.line.substr(0, 40);
    EXPECT_EQ(parameters.size(), c.refusal ? 1u : c.line.starts_with("#") ? 2u : 3u) << c.line.substr(0, 40);
    if (!c.refusal && !c.line.starts_with("#")) {
      EXPECT_EQ(parameters[1].second, Platform::FromUtf8(longest));
    }
  }
}

TEST(FileLoadSettingsTest, MapsRoutinesAndExitCodes) {
  EXPECT_EQ(MapTptLoaderMode(L"Load TPT"), 0);
  EXPECT_EQ(MapTptLoaderMode(L"Update TPT"), 1);
  EXPECT_EQ(MapTptLoaderMode(L"Stream TPT"), 2);
  EXPECT_EQ(MapTptLoaderMode(L"Stream tpt"), 3);
  struct Case {
    std::int32_t exitCode;
    std::int32_t resultCode;
    std::wstring text;
  };
  for (const Case& c : {Case{0, 1, L"Load Completed Normally."},
                        Case{4, -1, L"Load Completed Normally, with warnings from fastload."},
                        Case{-7, -1, L"Load Completed Normally, with warnings from fastload."},
                        Case{8, -3, L"Load Failed.  A user error occurred in fastload."},
                        Case{12, -3, L"Load Failed.  A fatal error occurred in fastload."},
                        Case{16, -3, L"Load Failed.  No message destination available from fastload."},
                        Case{5, -3, L"No result returned from fastload."}}) {
    const UtilityOutcome outcome = MapUtilityExitCode(c.exitCode, L"fastload");
    EXPECT_EQ(outcome.resultCode, c.resultCode) << c.exitCode;
    EXPECT_EQ(outcome.text, c.text) << c.exitCode;
  }
}

}  // namespace
}  // namespace Kelvarin
