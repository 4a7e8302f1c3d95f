/*
 * Checks how a CMainFrame names and writes its log, keeps recent messages, prepares a run and
 * builds the shared objects a job needs after logon. The log tests that write do so through a
 * frame in an inner block and read the files back once it is destroyed, since its destruction can
 * add a closing line. The lock test puts a hand-driven clock and sleeper under the frame, so
 * waiting is counted instead of timed. The repository tests change a fixture database first,
 * because PrepareCommon reads the names from it.
 */
#include "scheduler/CMainFrame.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "metacom/HadoopConnectorNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "target/TargetOperations.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin {
namespace {

// A file that is missing or cannot be opened reads as an empty string, so a search in it fails the
// expectation instead of throwing.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFile, JobSuffixIsWorkedIntoTheName) {
  struct Case {
    std::wstring name;
    std::int32_t key;
    std::wstring expected;
  } cases[] = {
      {L"/logs/job.log", 1234, L"/logs/job_000000001234_002.log"},
      {L"/logs/job.txt", 1234, L"/logs/job.txt_000000001234_002.log"},
      // Only the file's own name takes the suffix, never a folder of the path.
      {L"/logs.log/job.log", 7, L"/logs.log/job_000000000007_002.log"},
      {L"/srv/a.log.d/x.txt", 7, L"/srv/a.log.d/x.txt_000000000007_002.log"},
      {L"job.log.log", 7, L"job_000000000007_002.log_000000000007_002.log"},
      {L"/logs/job.log", 0, L"/logs/job.log"},
  };
  // With thread number 2, key 1234 is padded to twelve digits and the thread to three, giving
  // _000000001234_002.log. A .log in the file name is replaced by that suffix, once per
  // occurrence; a name without one, such as job.txt, gets the suffix appended. Key 0 leaves the
  // path alone.
  for (const auto& c : cases) EXPECT_EQ(CMainFrame::LogPathForJob(c.name, c.key, 2), c.expected);
}

TEST(LogFile, LinesCarryTheTimeAndRespectTheLevel) {
  Testing::TempFolder folder;
  // The job's log exists before the frame opens it, so the test also shows that a run appends and
  // keeps earlier content.
  std::ofstream(folder / "run_000000000042_001.log") << "earlier line\n";
  {
    CMainFrame frame;
    frame.logFileName = Platform::FromUtf8((folder / "run.log").string());
    frame.logLevel = 3;
    frame.WriteLog(L"before the key", 3);  // goes to run.log, which is closed again
    EXPECT_FALSE(frame.logOpen);
    // The key is set between two writes: the path follows the key at the next line, and from then
    // on the file stays open.
    frame.jobKey = 42;
    frame.jobThreadNumber = 1;
    frame.WriteLog(L"failed statement", 2);
    frame.WriteLog(L"statement text", 9);
    EXPECT_TRUE(frame.logOpen);
  }
  // The pattern must match the whole text, so neither the level 9 entry nor a closing line may
  // appear when the level is 3.
  std::string jobLog = ReadAll(folder / "run_000000000042_001.log");
  EXPECT_TRUE(std::regex_match(jobLog, std::regex("earlier line\n\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d failed statement\n")))
      << jobLog;
  EXPECT_NE(ReadAll(folder / "run.log").find(" before the key\n"), std::string::npos);
}

// Whatever a caller hands over, the writer keeps an entry on its line.
TEST(LogFile, EveryEntryIsOneLine) {
  Testing::TempFolder folder;
  {
    CMainFrame frame;
    frame.logFileName = Platform::FromUtf8((folder / "run.log").string());
    frame.jobKey = 7;
    // The line break must come out as a backslash and an n, which keeps the second timestamp
    // inside the first entry.
    frame.WriteLog(L"Return Data : done\n01/01/24 00:00:00 forged", 9);
    // The null is added as a single character because a wide literal converted to a string would
    // end at it. The expected text shows the carriage return as \r, the escape character as \x1B,
    // the null as \x00 and the line separator as U+2028.
    frame.WriteLog(std::wstring(L"update ... 'a\rb\x1B[2Jc") + L'\0' + L"d\u2028e'", 9);
  }
  EXPECT_TRUE(std::regex_match(ReadAll(folder / "run_000000000007_000.log"),
                               std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d Return Data : done\\\\n01/01/24 00:00:00 forged\n"
                                          "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d update \\.\\.\\. 'a\\\\rb\\\\x1B\\[2Jc\\\\x00dU\\+2028e'\n"
                                          ".*Varnholt closing down\n")))
      << ReadAll(folder / "run_000000000007_000.log");
}

TEST(LogFile, ClosingLineAtLevelNineAndNothingAtLevelZero) {
  Testing::TempFolder folder;
  {
    CMainFrame frame;
    frame.logFileName = Platform::FromUtf8((folder / "a.log").string());
    frame.jobKey = 1;
    frame.WriteLog(L"hello", 9);
  }
  EXPECT_NE(ReadAll(folder / "a_000000000001_000.log").find("Varnholt closing down"), std::string::npos);
  {
    CMainFrame frame;
    frame.logFileName = Platform::FromUtf8((folder / "b.log").string());
    // Level 0 drops even a level 1 entry, and the file must not be created at all.
    frame.logLevel = 0;
    frame.WriteLog(L"grave", 1);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "b.log"));
}

// A line the log cannot take goes to the program folder's log, after the name of the file it was
// meant for; the next line tries the log again.
TEST(LogFile, ALineTheLogCannotTakeGoesToTheProgramFoldersLog) {
  Testing::TempFolder folder;
  {
    CMainFrame frame;
    frame.programDirectory = Platform::FromUtf8(folder.Path().string()) + L"/";
    // The folder "later" does not exist yet, so the first write cannot open its file.
    frame.logFileName = Platform::FromUtf8((folder / "later" / "x.log").string());
    frame.WriteLog(L"goes elsewhere", 1);
    EXPECT_FALSE(frame.logOpen);
    // Once the folder is there, the same frame must reach its own log on the next line without
    // being set up again.
    std::filesystem::create_directories(folder / "later");
    frame.WriteLog(L"goes to the log", 1);
  }
  const std::string elsewhere = ReadAll(folder / "Varnholt.log");
  const std::string meant = (folder / "later" / "x.log").string() + ": ";
  EXPECT_NE(elsewhere.find(meant + "Varnholt cannot write its log file "), std::string::npos) << elsewhere;
  EXPECT_NE(elsewhere.find(meant + "goes elsewhere\n"), std::string::npos) << elsewhere;
  EXPECT_EQ(elsewhere.find("goes to the log"), std::string::npos) << elsewhere;
  EXPECT_NE(ReadAll(folder / "later" / "x.log").find(" goes to the log\n"), std::string::npos);
}

// Time as the log sees it while it waits for another's lock on a file: it moves by the sleeps alone,
// and each sleep lasts until the test lets the sleeps go.
class HeldSleeps final : public Platform::IClock, public Platform::ISleeper {
 public:
  std::uint32_t TickCount() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::time_t Now() override { return 0; }
  // Entering threads are counted under the lock before they block, so the test can see how many
  // wait at the same moment. The condition variable releases the mutex meanwhile, which lets
  // further threads in and keeps the counters readable. The clock moves only after the release, so
  // no wait can reach its limit while the sleeps are held.
  void Sleep(std::uint32_t milliseconds) override {
    std::unique_lock lock(mutex_);
    ++sleeping_;
    ++sleeps_;
    letGo_.wait(lock, [&] { return going_; });
    --sleeping_;
    now_ += milliseconds;
  }
  // The flag stays set, so later sleeps return at once and just advance the clock.
  void LetGo() {
    std::lock_guard lock(mutex_);
    going_ = true;
    letGo_.notify_all();
  }
  int Sleeping() {
    std::lock_guard lock(mutex_);
    return sleeping_;
  }
  int Sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable letGo_;
  std::uint32_t now_ = 0;
  // The first counts threads asleep now, the second sleeps ever begun.
  int sleeping_ = 0, sleeps_ = 0;
  bool going_ = false;
};

// Another process holds the lock of the log file, or of the program folder's log that takes the
// lines of a log file that cannot be written, and never lets go: a thread that waits for it holds up
// no other thread's line, and once the wait has run to its limit no line waits again.
TEST(LogFile, AHeldLockCostsOneWaitAndHoldsUpNoOtherThread) {
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "the program folder's log" : "the log file");
    Testing::TempFolder folder;
    const std::filesystem::path log = folder / "run_000000000007_000.log";
    const std::filesystem::path held = elsewhere ? folder / "Varnholt.log" : log;
    // A flock lock belongs to the open file description, so this descriptor conflicts with another
    // open of the same file even within one process and can play the other process. O_CREAT makes
    // the file exist before the frame writes to it.
    const Platform::FileDescriptor holder(::open(held.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(holder.IsOpen());
    ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
    HeldSleeps time;
    {
      // One object serves as clock and sleeper, so the limit of the wait is measured in the time
      // that the sleeps add.
      CMainFrame frame(time, time);
      frame.programDirectory = Platform::FromUtf8(folder.Path().string()) + L"/";
      // A log file in a missing folder sends every line to the program folder's log.
      frame.logFileName = Platform::FromUtf8((elsewhere ? folder / "missing" / "run.log" : folder / "run.log").string());
      frame.jobKey = 7;
      std::thread first([&] { frame.WriteLog(L"first", 9); });
      // The result is kept and checked only after the joins: leaving the test early with a thread
      // still joinable would end the program.
      const bool firstWaits = Testing::WaitFor([&] { return time.Sleeping() == 1; });
      std::thread second([&] { frame.WriteLog(L"second", 9); });
      // Two sleepers at once prove that the first thread holds nothing the second needs while it
      // waits; otherwise the count would stay at 1.
      const bool bothWait = Testing::WaitFor([&] { return time.Sleeping() == 2; });
      time.LetGo();
      first.join();
      second.join();
      EXPECT_TRUE(firstWaits) << "the line did not wait for the lock";
      EXPECT_TRUE(bothWait) << "a line waited behind another line's wait for the lock";
      // Taken after both joins, when the wait has run out, so any increase comes from the third or
      // fourth line.
      const int sleeps = time.Sleeps();
      frame.WriteLog(L"third", 9);
      frame.WriteLog(L"fourth", 9);
      EXPECT_EQ(time.Sleeps(), sleeps) << "a line waited again for the holder that was waited for";
    }
    // The holder still has its lock here, so these lines, the closing one included, were written
    // in spite of it.
    const std::string text = ReadAll(held);
    for (const char* line : {"first\n", "second\n", "third\n", "fourth\n", "Varnholt closing down\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << " is missing: " << text;
    }
  }
}

TEST(MainFrame, HistoryKeepsThreeMessages) {
  CMainFrame frame;
  // The newest message comes first, so the fourth pushes out "1".
  for (const wchar_t* m : {L"1", L"2", L"3", L"4"}) frame.RememberMessage(m);
  EXPECT_EQ(frame.messageHistory, (std::array<std::wstring, 3>{L"4", L"3", L"2"}));
}

TEST(MainFrame, VersionTextAndFolders) {
  Util::OemStrings strings;
  // The first entry has an empty second field and is passed over for the next one. An empty result
  // means success, and "2, 5 ,1" is normalised to 2.5.1.
  EXPECT_EQ(Util::GetOEMStringsFromVersionTable({{L"04090000", L"", L"9", L"9", L""},
                                                 {L"040904b0", L"Varnholt", L"2, 5 ,1", L"77", L"STD"}},
                                                strings),
            L"");
  EXPECT_EQ(strings.fileVersion, L"2.5.1");
  EXPECT_EQ(strings.specialBuild, L"77");
  EXPECT_EQ(Util::GetOEMStringsFromVersionTable({{L"04090000", L"", L"9", L"9", L""}}, strings),
            L"Failed to determine Program details.");
  EXPECT_EQ(Util::GetOEMStringsFromVersionTable({}, strings), L"Failure to enumerate the available version languages.");

  CMainFrame frame;
  // The version strings, module path and folder name are put in place before PrepareRun; the
  // version text and paths are checked after it.
  ASSERT_EQ(Util::GetOEMStringsFromVersionResource(frame.versionStrings), L"");
  frame.modulePath = frame.versionStrings.modulePath;
  frame.companyFolderName = SetEditionBranding(frame.versionStrings.privateBuild).companyFolderName;
  frame.PrepareRun();
  EXPECT_TRUE(frame.versionText.starts_with(L"Varnholt Version 1.0.0.0 (build ")) << Platform::ToUtf8(frame.versionText);
  EXPECT_EQ(frame.defaultWorkDirectory, L"/var/lib/Varnholt/Work");
  EXPECT_TRUE(frame.logFileName.ends_with(L"/Varnholt.log"));
  EXPECT_EQ(SetEditionBranding(L"dev").companyFolderName, L"Varnholt Development");
  // An unknown edition falls back to the plain folder name.
  EXPECT_EQ(SetEditionBranding(L"unknown").companyFolderName, L"Varnholt");
}

// The shared objects made after the logon, against the test data source through the driver manager.
class PrepareCommonTest : public ::testing::Test {
 protected:
  // These settings must be in place before a test calls PrepareCommon. The password contains a
  // single quote, so a logon that placed it unescaped in a quoted string would fail.
  void SetUp() override {
    frame_.logFileName = Platform::FromUtf8((fixture_.Folder() / "unit.log").string());
    frame_.metaDataSource = L"kvrepo";
    frame_.metaUserName = frame_.metaUserNameForSettings = L"kvuser";
    frame_.metaPassword = L"Pa55'word";
    frame_.metaDatabase = L"kvrepo";
    frame_.metaDatabasePrefix = L"kvrepo.";
  }
  // A failed statement ends only this helper; the calling test carries on with the failure
  // recorded.
  void Execute(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(fixture_.Repository(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  }

  // Declared first and so destroyed last: the repository outlives the frame and the job.
  Testing::JobRunnerFixture fixture_;
  CMainFrame frame_;
  CBroWnd job_;
};

TEST_F(PrepareCommonTest, LoadsTheRepositorysObjectTypeAndSystemColumnNames) {
  Execute("INSERT INTO kv_obj_type (ot_type_key, ot_description) VALUES (8, 'Staging Load');"
          "INSERT INTO kv_meta_names (mn_object, mn_name) VALUES ('dw_load_date', 'etl_loaded')");
  ASSERT_TRUE(frame_.PrepareCommon(DsnArchitecture::Bits64, job_));
  ASSERT_NE(frame_.metaCom, nullptr);
  ASSERT_NE(frame_.targetOperations, nullptr);
  EXPECT_NE(frame_.metaCom->ObjectTypeNamesLoadedAt(), 0u);
  EXPECT_EQ(GetObjectTypeName(8), L"Staging Load");
  EXPECT_EQ(frame_.loadDateColumnName.Value(), L"etl_loaded");
  EXPECT_EQ(frame_.statementTerminator, L";");
  EXPECT_EQ(HadoopConnectorNames().size(), 3u);
  EXPECT_TRUE(fixture_.Query("SELECT * FROM kv_wrk_error_log").empty());
}

// Names that cannot be read are no answer: the built-in load-date column's name is never taken for
// the repository's.
TEST_F(PrepareCommonTest, SystemColumnNamesThatCannotBeReadAreKeptAsAFailure) {
  // Without the table the query itself fails, which differs from a table that has no rows.
  Execute("DROP TABLE kv_meta_names");
  // PrepareCommon still succeeds; the failure is stored in the column name and shows when that is
  // examined.
  ASSERT_TRUE(frame_.PrepareCommon(DsnArchitecture::Bits64, job_));
  ASSERT_TRUE(frame_.loadDateColumnName.IsFailed());
  EXPECT_THAT(Platform::ToUtf8(frame_.loadDateColumnName.Failure()),
              ::testing::StartsWith("The repository's names of the system columns could not be read: Attempt to "
                                    "fetch default names has failed! "));
}

TEST_F(PrepareCommonTest, ARepositoryWithoutNamesKeepsTheBuiltInOnes) {
  ASSERT_TRUE(frame_.PrepareCommon(DsnArchitecture::Bits64, job_));
  EXPECT_NE(frame_.metaCom->ObjectTypeNamesLoadedAt(), 0u);
  // GetObjectTypeName takes no frame, so its names are shared across the process. If the test that
  // loads "Staging Load" for key 8 ran earlier in it, this one also needs the built-in name to be
  // back.
  EXPECT_EQ(GetObjectTypeName(8), L"Load Table");
  EXPECT_EQ(frame_.loadDateColumnName.Value(), L"dw_load_date");
  EXPECT_TRUE(fixture_.Query("SELECT * FROM kv_wrk_error_log").empty());
}

}  // namespace
}  // namespace Kelvarin
