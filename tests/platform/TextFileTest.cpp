#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "tests/support/AnsweredSystemCalls.h"
#include "tests/support/PrivateSharedMemoryFolder.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnwrittenFifo.h"
#include "tests/support/WithoutFileRights.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Platform {
namespace {

std::vector<std::wstring> ReadAll(const std::filesystem::path& path) {
  TextFileReader reader;
  EXPECT_TRUE(reader.Open(path).IsFound()) << path;
  std::vector<std::wstring> lines;
  std::wstring line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextFile, CrLfAndLfFilesReadTheSame) {
  Testing::TempFolder folder;
  std::ofstream(folder / "lf.txt", std::ios::binary) << "eins\nzwei \xC3\xBC\n\nlast";
  std::ofstream(folder / "crlf.txt", std::ios::binary) << "eins\r\nzwei \xC3\xBC\r\n\r\nlast";
  std::vector<std::wstring> expected{L"eins", L"zwei \u00fc", L"", L"last"};
  EXPECT_EQ(ReadAll(folder / "lf.txt"), expected);
  EXPECT_EQ(ReadAll(folder / "crlf.txt"), expected);
}

TEST(TextFile, WriterUsesTheChosenLineEndAndAppends) {
  Testing::TempFolder folder;
  {
    TextFileWriter writer(folder / "a.txt", TextFileWriter::Mode::Create, LineEnd::CrLf);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.WriteLine(L"one"));
    EXPECT_TRUE(writer.Write(L"two\n\u00e9"));
  }
  EXPECT_EQ(Bytes(folder / "a.txt"), "one\r\ntwo\r\n\xC3\xA9");
  {
    TextFileWriter writer(folder / "a.txt", TextFileWriter::Mode::Append);
    EXPECT_TRUE(writer.WriteLine(L"x"));
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(Bytes(folder / "a.txt"), "one\r\ntwo\r\n\xC3\xA9x\n");
}

TEST(TextFile, NoChildProgramInheritsAnOpenFile) {
  Testing::TempFolder folder;
  TextFileWriter writer(folder / "work.txt", TextFileWriter::Mode::Append);
  TextFileAppender appender;
  ASSERT_TRUE(writer.IsOpen());
  ASSERT_TRUE(appender.Open(folder / "job.log"));
  for (const char* name : {"work.txt", "job.log"}) {
    SCOPED_TRACE(name);
    int descriptors = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path(), error) != folder / name) continue;
      ++descriptors;
      const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
      EXPECT_NE(flags & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(descriptors, 1);
  }
}

// Time as an appender sees it while it waits for the lock: each of its sleeps is told through the
// pipe `told` (when there is one), and the clock moves by the sleeps alone, or, when it `stands`,
// not at all while the sleeps are real.
class LockWaitTime final : public IClock, public ISleeper {
 public:
  explicit LockWaitTime(bool stands, int told = -1) : stands_(stands), told_(told) {}
  std::uint32_t TickCount() override { return now; }
  std::time_t Now() override { return 0; }
  void Sleep(std::uint32_t milliseconds) override {
    [[maybe_unused]] const ssize_t told = told_ >= 0 ? ::write(told_, "s", 1) : 0;
    if (stands_) {
      SystemSleeper().Sleep(milliseconds);
    } else {
      now += milliseconds;
    }
  }
  std::uint32_t now = 0;

 private:
  bool stands_;
  int told_;
};

// A second descriptor of the file at `path`, made when missing, to append to it as another does;
// holding its lock when `locked`.
FileDescriptor AnotherAppender(const std::filesystem::path& path, bool locked) {
  FileDescriptor other(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  EXPECT_TRUE(other.IsOpen());
  if (locked) {
    EXPECT_EQ(::flock(other.Get(), LOCK_EX), 0);
  }
  return other;
}

// Fills the file system of `filler` but for one page: room for one page more than a file's first,
// less than a text of two pages, and some of it. False when it cannot be filled.
bool LeaveRoomOfOnePage(const std::filesystem::path& filler, std::size_t page) {
  if (!Testing::FillFileSystem(filler.string())) return false;
  std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - page);
  return true;
}

// The appenders of a file take turns across processes: one appends only once another has written
// its text whole, after it, however long that takes.
TEST(TextFile, AnAppenderWaitsUntilAnotherProcessHasAppended) {
  Testing::TempFolder folder;
  const std::filesystem::path path = folder / "shared.log";
  const FileDescriptor other = AnotherAppender(path, true);
  int sleeps[2];
  ASSERT_EQ(::pipe2(sleeps, O_CLOEXEC | O_NONBLOCK), 0);
  const FileDescriptor sleepsRead(sleeps[0]), sleepsWrite(sleeps[1]);
  const pid_t appending = ::fork();
  ASSERT_GE(appending, 0);
  if (appending == 0) {
    LockWaitTime time(true, sleepsWrite.Get());
    AppendLockWait wait(time, time);
    TextFileAppender appender(wait);
    ::_exit(appender.Open(path) && appender.Append(L"second\n") ? 0 : 1);
  }
  // It sleeps once it has found the lock taken.
  char sleep;
  const bool waited = Testing::WaitFor([&] { return ::read(sleepsRead.Get(), &sleep, 1) == 1; });
  const std::string first = "first\n";
  EXPECT_EQ(::write(other.Get(), first.data(), first.size()), static_cast<ssize_t>(first.size()));
  ::flock(other.Get(), LOCK_UN);
  int status = 0;
  ASSERT_EQ(::waitpid(appending, &status, 0), appending);
  EXPECT_TRUE(waited) << "the appender did not wait for the lock";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Bytes(path), "first\nsecond\n");
}

// A process stopped while it holds the lock (or frozen) holds an appender up no longer than the
// limit: the text is then appended without the lock.
TEST(TextFile, AnAppenderWaitsForAStoppedHolderOfTheLockNoLongerThanItsLimit) {
  Testing::TempFolder folder;
  const std::filesystem::path path = folder / "shared.log";
  const pid_t holder = Testing::ForkEndingWithThisProcess();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int held = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  const auto reap = MakeScopeExitThatSwallowsExceptions([&] {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  });
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the holder could not take the lock";
  LockWaitTime time(false);
  AppendLockWait wait(time, time);
  TextFileAppender appender(wait);
  ASSERT_TRUE(appender.Open(path));
  std::atomic<bool> returned = false;
  FileWritten appended{L"not appended"};
  std::thread appending([&] {
    appended = appender.Append(L"text\n");
    returned = true;
  });
  const bool inTime = Testing::WaitFor([&] { return returned.load(); });
  // An appender that waits on lets go once the holder is gone.
  if (!inTime) ::kill(holder, SIGKILL);
  appending.join();
  EXPECT_TRUE(inTime) << "the appender waited for the lock without a limit";
  EXPECT_TRUE(appended) << ToUtf8(appended.failure);
  EXPECT_EQ(time.now, kAppendLockLimitMilliseconds);
  EXPECT_EQ(Bytes(path), "text\n");
}

// A holder that keeps the lock costs one wait, not one per text, also to an appender opened anew for
// each text (as the program folder's log is); once the lock is seen free, a later hold is waited for
// again.
TEST(TextFile, AHolderThatKeepsTheLockCostsOneWaitUntilTheLockIsSeenFree) {
  Testing::TempFolder folder;
  const std::filesystem::path path = folder / "shared.log";
  const FileDescriptor holder = AnotherAppender(path, true);
  LockWaitTime time(false);
  AppendLockWait wait(time, time);
  TextFileAppender appender(wait);
  ASSERT_TRUE(appender.Open(path));
  EXPECT_TRUE(appender.Append(L"one\n"));
  EXPECT_EQ(time.now, kAppendLockLimitMilliseconds);
  EXPECT_TRUE(appender.Append(L"two\n"));
  {
    TextFileAppender anew(wait);
    ASSERT_TRUE(anew.Open(path));
    EXPECT_TRUE(anew.Append(L"three\n"));
  }
  EXPECT_EQ(time.now, kAppendLockLimitMilliseconds) << "a text waited again for the holder that was waited for";
  ASSERT_EQ(::flock(holder.Get(), LOCK_UN), 0);
  EXPECT_TRUE(appender.Append(L"four\n"));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0) << "the appender kept the lock";
  EXPECT_TRUE(appender.Append(L"five\n"));
  EXPECT_EQ(time.now, 2 * kAppendLockLimitMilliseconds) << "a new hold was not waited for";
  EXPECT_EQ(Bytes(path), "one\ntwo\nthree\nfour\nfive\n");
}

// What is known of a held lock is known of each file apart, as one wait serves the appenders of a
// log whose name changes: holders that keep the locks of two files cost one wait each, however the
// texts of the two take turns, and the wait given up on one file spares none on the other.
TEST(TextFile, AHeldLockIsWaitedForOnceOnEachFileApart) {
  Testing::TempFolder folder;
  const std::filesystem::path first = folder / "first.log", second = folder / "second.log";
  const FileDescriptor firstHolder = AnotherAppender(first, true), secondHolder = AnotherAppender(second, true);
  LockWaitTime time(false);
  AppendLockWait wait(time, time);
  TextFileAppender toFirst(wait), toSecond(wait);
  ASSERT_TRUE(toFirst.Open(first));
  ASSERT_TRUE(toSecond.Open(second));
  EXPECT_TRUE(toFirst.Append(L"one\n"));
  EXPECT_TRUE(toSecond.Append(L"one\n"));
  EXPECT_EQ(time.now, 2 * kAppendLockLimitMilliseconds) << "the second file's holder was not waited for";
  EXPECT_TRUE(toFirst.Append(L"two\n"));
  EXPECT_TRUE(toSecond.Append(L"two\n"));
  EXPECT_EQ(time.now, 2 * kAppendLockLimitMilliseconds) << "a holder was waited for again";
  EXPECT_EQ(Bytes(first), "one\ntwo\n");
  EXPECT_EQ(Bytes(second), "one\ntwo\n");
}

// An appender lets go of the lock once its text is written: a second appender's text arrives at
// once while the first stays open, and the first's next text after it.
TEST(TextFile, ASecondAppendersTextArrivesAtOnceWhileTheFirstStaysOpen) {
  Testing::TempFolder folder;
  const std::filesystem::path path = folder / "shared.log";
  LockWaitTime firstTime(false), secondTime(false);
  AppendLockWait firstWait(firstTime, firstTime), secondWait(secondTime, secondTime);
  TextFileAppender first(firstWait), second(secondWait);
  ASSERT_TRUE(first.Open(path));
  ASSERT_TRUE(second.Open(path));
  EXPECT_TRUE(first.Append(L"first\n"));
  EXPECT_TRUE(second.Append(L"second\n"));
  EXPECT_TRUE(first.Append(L"third\n"));
  EXPECT_EQ(secondTime.now, 0u) << "the second appender waited for the first's lock";
  EXPECT_EQ(firstTime.now, 0u) << "the first appender waited for the second's lock";
  EXPECT_EQ(Bytes(path), "first\nsecond\nthird\n");
}

// Runs `work` on a thread of its own on which the system refuses to reserve room in a file
// (fallocate), as a file system that cannot do it does; false when the refusal cannot be set up.
bool OnAThreadThatCannotReserveRoom(const std::function<void()>& work) {
  bool refused = false;
  std::thread thread([&] {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // For this thread alone, which ends with the work.
    refused = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
    if (refused) work();
  });
  thread.join();
  return refused;
}

// A folder on a small disk of the test's own, for a text the disk takes only in part.
class TextFileOnASmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Testing::MountPrivateFolder(folder_.Path().string(), "64k")) {
      GTEST_SKIP() << "needs root, to make a mount namespace";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }

  Testing::TempFolder folder_;
  const std::size_t page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

 private:
  bool mounted_ = false;
};

// The disk (a small one of the test's own) fills part-way through a text, whether the appender has
// the lock or another holds it past the limit, and whether the file system reserves room or not:
// nothing of the text stays readable as a line (the part written, where the room could not be
// reserved, is a line of spaces), what another appender wrote before stays, and the next text,
// once there is room, is a line of its own.
TEST_F(TextFileOnASmallDisk, ATextTheDiskTakesOnlyInPartIsNotInTheFileHoweverTheLockWent) {
  const std::string other = "another's line\n";
  for (const bool held : {false, true}) {
    for (const bool reserving : {true, false}) {
      SCOPED_TRACE(std::string(held ? "the lock held by another" : "the lock free") + ", " +
                   (reserving ? "room reserved" : "no room reserved"));
      const std::filesystem::path path = folder_ / "shared.log", filler = folder_ / "filler";
      std::filesystem::remove(path);
      std::filesystem::remove(filler);
      const FileDescriptor holder = AnotherAppender(path, held);
      ASSERT_EQ(::write(holder.Get(), other.data(), other.size()), static_cast<ssize_t>(other.size()));
      ASSERT_TRUE(LeaveRoomOfOnePage(filler, page_));
      LockWaitTime time(false);
      AppendLockWait wait(time, time);
      TextFileAppender appender(wait);
      ASSERT_TRUE(appender.Open(path));
      const std::wstring text(2 * page_, L'x');
      FileWritten appended;
      const auto append = [&] { appended = appender.Append(text + L"\n"); };
      if (reserving) {
        append();
      } else if (!OnAThreadThatCannotReserveRoom(append)) {
        GTEST_SKIP() << "a thread cannot be kept from reserving room (seccomp)";
      }
      EXPECT_EQ(appended.failure, L"No space left on device");
      EXPECT_EQ(time.now, held ? kAppendLockLimitMilliseconds : 0u);
      const std::string left = Bytes(path);
      ASSERT_TRUE(left.starts_with(other)) << left.substr(0, 100);
      EXPECT_EQ(left.substr(other.size()),
                reserving ? "" : std::string(page_ * 2 - other.size() - 1, ' ') + "\n");
      std::filesystem::remove(filler);
      EXPECT_TRUE(appender.Append(L"next\n"));
      EXPECT_EQ(Bytes(path), left + "next\n");
    }
  }
}

// Another appender's text lands between a write that ran out of room part-way and the blanking of
// that part (the disk has room again by then): the part is blanked where its write ended, so that
// the other's text stays whole after it, and the appender appends again, its next text at the
// file's end, after the other's.
TEST_F(TextFileOnASmallDisk, APartBlankedOutIsWhereItsWriteEndedAndTheNextTextFollowsAnothers) {
  const std::filesystem::path path = folder_ / "shared.log", filler = folder_ / "filler";
  const std::string other = "another's line\n", between = "another's line in between\n";
  const FileDescriptor holder = AnotherAppender(path, false);
  ASSERT_EQ(::write(holder.Get(), other.data(), other.size()), static_cast<ssize_t>(other.size()));
  ASSERT_TRUE(LeaveRoomOfOnePage(filler, page_));
  LockWaitTime time(false);
  AppendLockWait wait(time, time);
  TextFileAppender appender(wait);
  ASSERT_TRUE(appender.Open(path));
  const std::wstring text = std::wstring(2 * page_, L'x') + L"\n";
  // The file system reserves no room; once the text's write has returned, the other appends before
  // the appender's next call.
  bool written = false, appendedBetween = false;
  const auto answer = [&](const seccomp_data& call) {
    if (call.nr == SYS_fallocate) return EOPNOTSUPP;
    if (call.nr == SYS_write && call.args[2] == text.size()) {
      written = true;
    } else if (written && !appendedBetween) {
      std::filesystem::remove(filler);
      appendedBetween = ::write(holder.Get(), between.data(), between.size()) == static_cast<ssize_t>(between.size());
    }
    return 0;
  };
  FileWritten appended;
  if (!Testing::RunWithSystemCallsAnswered(
          {SYS_write, SYS_fallocate, SYS_lseek, SYS_fstat, SYS_newfstatat, SYS_fcntl, SYS_pwrite64}, answer,
          [&] { appended = appender.Append(text); })) {
    GTEST_SKIP() << "a thread's system calls cannot be handed to the test (seccomp)";
  }
  ASSERT_TRUE(appendedBetween) << "the text's write was never followed by another call";
  EXPECT_EQ(appended.failure, L"No space left on device");
  EXPECT_TRUE(appender.Append(L"next\n"));
  EXPECT_EQ(Bytes(path), other + std::string(page_ * 2 - other.size() - 1, ' ') + "\n" + between + "next\n");
}

TEST(TextFile, MissingFilesAndFoldersFailCleanly) {
  Testing::TempFolder folder;
  TextFileReader reader;
  EXPECT_TRUE(reader.Open(folder / "none.txt").IsAbsent());
  EXPECT_FALSE(reader.IsOpen());
  std::wstring line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_FALSE(WriteTextFile(folder / "no/such/folder.txt", L"x"));
  EXPECT_TRUE(ReadTextFile(folder / "none.txt").IsAbsent());
  EXPECT_TRUE(ForEachOutputLine(FromUtf8((folder / "none.txt").string()), [](const std::wstring&) {}).IsAbsent());
}

// A shell or a utility would take a NUL for an end: a line that holds one is refused, naming its
// line, and so is every later write and the close, so that the file is never used; a name that
// holds one would open the file of the part before it, and is refused before anything is made.
TEST(TextFile, ANulInALineOrANameIsRefusedWithWhereItStood) {
  Testing::TempFolder folder;
  const std::wstring nul(1, L'\0');
  TextFileWriter writer(folder / "run.sh", TextFileWriter::Mode::Create);
  EXPECT_TRUE(writer.Write(L"#!/bin/sh\n"));
  EXPECT_FALSE(writer.Write(L"echo one\nv='abc" + nul + L"def'\n"));
  EXPECT_FALSE(writer.WriteLine(L"echo later"));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.Failure(),
            L"The file's line 3 holds a NUL (U+0000), which would cut it short: the file was not written.");
  EXPECT_EQ(Bytes(folder / "run.sh"), "#!/bin/sh\n");
  // A caller that judges a file it made before it writes it is told the same.
  EXPECT_EQ(TextFileRefusal(folder / "run.sh", L"#!/bin/sh\necho one\nv='abc" + nul + L"def'\n"), writer.Failure());

  const FileWritten cut = WriteTextFile(folder / ("a" + std::string(1, '\0') + "b.sh"), L"echo");
  EXPECT_FALSE(cut);
  EXPECT_EQ(TextFileRefusal(folder / ("a" + std::string(1, '\0') + "b.sh"), L"echo"), cut.failure);
  EXPECT_EQ(cut.failure, L"The file name \"" + FromUtf8((folder / "a").string()) + L"\\x00b.sh\" holds a NUL (U+0000) "
                         L"at character " + std::to_wstring((folder / "a").string().size() + 1) +
                         L", which would cut it short: the file was not written.");
  EXPECT_FALSE(std::filesystem::exists(folder / "a"));
  EXPECT_EQ(WriteTextFile(folder / "no/such/folder.txt", L"x").failure, L"No such file or directory");

  // A whole file that could not be written whole is not left for anyone to run.
  const FileWritten unwritten = WriteTextFile(folder / "run2.sh", L"#!/bin/sh\nv='abc" + nul + L"def'\n");
  EXPECT_EQ(unwritten.failure,
            L"The file's line 2 holds a NUL (U+0000), which would cut it short: the file was not written.");
  EXPECT_FALSE(std::filesystem::exists(folder / "run2.sh"));
}

// A name that holds a NUL would open the file named by the part before it, which is there: each
// reader refuses it, naming it, and reads nothing.
TEST(TextFile, AReaderRefusesANameThatHoldsANulAndReadsNothing) {
  Testing::TempFolder folder;
  std::ofstream(folder / "codes.xml") << "<codes/>\n";
  const std::filesystem::path named = folder / ("codes.xml" + std::string(1, '\0') + "junk");
  const std::string cut = (folder / "codes.xml").string();
  const std::wstring refusal = L"The file name \"" + FromUtf8(cut) + L"\\x00junk\" holds a NUL (U+0000) at character " +
                               std::to_wstring(cut.size() + 1) + L", which would cut it short: nothing was read.";
  TextFileReader reader;
  const Lookup<Present> opened = reader.Open(named);
  ASSERT_TRUE(opened.IsFailed());
  EXPECT_EQ(opened.Failure(), refusal);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.Open(folder / "codes.xml").IsFound());

  const Lookup<std::wstring> content = ReadTextFile(named);
  ASSERT_TRUE(content.IsFailed());
  EXPECT_EQ(content.Failure(), refusal);
  const auto lines = ForEachOutputLine(FromUtf8(named.string()), [](const std::wstring&) { ADD_FAILURE(); });
  ASSERT_TRUE(lines.IsFailed());
  EXPECT_EQ(lines.Failure(), refusal);
}

// A reader opens regular files alone: what is no regular file is refused by its kind without being
// opened (a FIFO no one writes would hold the reader for ever), and a file it may not open is a
// failure with the system's reason, never a file that is not there. Beside them a file it reads.
TEST(TextFile, AReaderOpensRegularFilesAloneAndTellsWhyItCannotOpenOne) {
  Testing::TempFolder folder;
  std::ofstream(folder / "plain.txt") << "line\n";
  std::ofstream(folder / "locked.txt") << "line\n";
  std::filesystem::permissions(folder / "locked.txt", std::filesystem::perms::none);
  std::filesystem::create_directory(folder / "folder.txt");
  ASSERT_TRUE(Testing::MakeFifo(folder / "fifo.txt"));
  const std::pair<std::string, std::wstring> cases[] = {
      {"plain.txt", L""},
      {"folder.txt", L"it is a folder, not a regular file"},
      {"fifo.txt", L"it is a FIFO, not a regular file"},
      {"locked.txt", L"Permission denied"},
  };
  for (const auto& [name, reason] : cases) {
    const auto failure = [](const auto& lookup) { return lookup.IsFailed() ? lookup.Failure() : L""; };
    TextFileReader reader;
    std::wstring opened, whole, lines;
    ASSERT_TRUE(Testing::EndsWithoutAWriter(folder / "fifo.txt", [&] {
      const Testing::WithoutFileRights asAnOperator;
      opened = failure(reader.Open(folder / name));
      whole = failure(ReadTextFile(folder / name));
      lines = failure(ForEachOutputLine(FromUtf8((folder / name).string()), [](const std::wstring&) {}));
    })) << name << " waited for a writer";
    EXPECT_EQ(opened, reason) << name;
    EXPECT_EQ(reader.IsOpen(), reason.empty()) << name;
    EXPECT_EQ(whole, reason) << name;
    EXPECT_EQ(lines, reason) << name;
  }
}

// A read that breaks off part-way (the disk's read error on the read after the first) is no end of
// the file: the reader hands on the whole lines before it, never the line it cut, and it, the
// whole-file read and the output reader fail with the system's reason. Beside them the control,
// read whole.
TEST(TextFile, AReadThatBreaksOffPartWayFailsWithItsReason) {
  Testing::TempFolder folder;
  const std::filesystem::path path = folder / "out.txt";
  std::vector<std::wstring> written;
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4000; ++i) {
      written.push_back(L"line " + std::to_wstring(i) + std::wstring(40, L'.'));
      out << ToUtf8(written.back()) << "\n";
    }
  }
  // Each reads the file on a thread of its own, handing on its lines and telling its failure.
  using Reader = std::function<std::wstring(std::vector<std::wstring>&)>;
  const std::pair<const char*, Reader> readers[] = {
      {"the line reader",
       [&](std::vector<std::wstring>& lines) {
         TextFileReader reader;
         if (!reader.Open(path).IsFound()) return std::wstring(L"not opened");
         for (std::wstring line; reader.ReadLine(line);) lines.push_back(line);
         return reader.ReadFailure();
       }},
      {"the whole-file read",
       [&](std::vector<std::wstring>& lines) {
         const Lookup<std::wstring> whole = ReadTextFile(path);
         if (whole.IsFound()) {
           lines = Split(whole.Value(), L'\n');
           lines.pop_back();  // after the last line end
         }
         return whole.IsFailed() ? whole.Failure() : L"";
       }},
      {"the output reader",
       [&](std::vector<std::wstring>& lines) {
         const Lookup<Present> output =
             ForEachOutputLine(FromUtf8(path.string()), [&](const std::wstring& line) { lines.push_back(line); });
         return output.IsFailed() ? output.Failure() : L"";
       }},
  };
  for (const bool breaksOff : {true, false}) {
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(std::string(name) + (breaksOff ? ", the second read failing" : ", every read succeeding"));
      std::vector<std::wstring> lines;
      std::wstring failure = L"not run";
      const Testing::SystemCallAnswer answer =
          breaksOff ? Testing::FailingAfter(1, EIO) : [](const seccomp_data&) { return 0; };
      if (!Testing::RunWithSystemCallsAnswered({SYS_read}, answer, [&] { failure = read(lines); })) {
        GTEST_SKIP() << "a thread's system calls cannot be handed to the test (seccomp)";
      }
      EXPECT_EQ(failure, breaksOff ? L"Input/output error" : L"");
      // What the whole-file read could not read whole, it hands on none of.
      const bool handsOnPart = std::string(name) != "the whole-file read";
      if (breaksOff) {
        EXPECT_EQ(!lines.empty(), handsOnPart);
        EXPECT_LT(lines.size(), written.size());
      } else {
        EXPECT_EQ(lines.size(), written.size());
      }
      const std::vector<std::wstring> first(written.begin(), written.begin() + std::min(lines.size(), written.size()));
      EXPECT_EQ(lines, first) << "a line the read cut was handed on";
    }
  }
}

// A child's output reaches its reader a line at a time, each line cut to the longest kept.
TEST(TextFile, OutputLinesAreHandedOnCutToTheLongestKept) {
  Testing::TempFolder folder;
  std::ofstream(folder / "out.txt", std::ios::binary)
      << "first\r\n" << std::string(kLongestOutputLine + 5, 'x') << "\n\xC3\xA9nd";
  std::vector<std::wstring> lines;
  EXPECT_TRUE(ForEachOutputLine(FromUtf8((folder / "out.txt").string()),
                                [&](const std::wstring& line) { lines.push_back(line); })
                  .IsFound());
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"first", std::wstring(kLongestOutputLine, L'x'), L"\u00e9nd"}));
}

}  // namespace
}  // namespace Kelvarin::Platform
