#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <fstream>
#include <optional>

#include "platform/Text.h"
#include "tests/support/AnsweredSystemCalls.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WithoutFileRights.h"

namespace Kelvarin::Platform {
namespace {

TEST(Files, WildcardSearchWithLastWriteTimes) {
  Testing::TempFolder folder;
  for (const char* name : {"load_1.csv", "load_2.csv", "load_1.txt", ".hidden.csv"}) std::ofstream(folder / name) << "x";
  utimbuf times{1000000000, 1000000000};
  ::utime((folder / "load_2.csv").c_str(), &times);

  const auto search = FindFiles(folder.Path(), L"load_*.csv");
  ASSERT_TRUE(search.IsFound());
  const std::vector<FoundFile>& found = search.Value();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, L"load_1.csv");
  EXPECT_EQ(found[1].name, L"load_2.csv");
  EXPECT_EQ(found[1].lastWriteTime, 1000000000);
  EXPECT_EQ(found[1].path, folder / "load_2.csv");
  EXPECT_EQ(found[1].kind, FileKind::Regular);

  EXPECT_EQ(FindFiles(FromUtf8((folder / "load_?.txt").string())).Value().size(), 1u);
  EXPECT_TRUE(FindFiles(folder / "missing", L"*").IsAbsent());
  EXPECT_TRUE(FindFiles(folder.Path(), L"none_*").IsAbsent());
}

// A stored file name's only wildcards are "*" and "?": a bracket or a backslash stands for itself,
// so that "orders[1].csv" never finds the "orders1.csv" beside it. Beside them the wildcards at
// work, a "*" that must give back what it took or take nothing, and what a name that begins with
// "." needs.
TEST(Files, AFileNameTakesOnlyStarAndQuestionMarkAsWildcards) {
  const struct {
    std::wstring name, pattern;
    bool matches;
  } cases[] = {
      {L"orders[1].csv", L"orders[1].csv", true},
      {L"orders1.csv", L"orders[1].csv", false},
      {L"go1.trg", L"go[1].trg", false},
      {L"ordersa.csv", L"orders[a-z].csv", false},
      {L"orders!.csv", L"orders[!1].csv", false},
      {L"orders\\q.csv", L"orders\\q.csv", true},
      {L"ordersq.csv", L"orders\\q.csv", false},
      {L"orders*.csv", L"orders\\*.csv", false},
      {L"orders[1].csv", L"orders?1?.csv", true},
      {L"orders_1.csv", L"orders_*.csv", true},
      {L"orders_.csv", L"orders_*.csv", true},
      // A "*" matches the empty text at the end of the pattern too.
      {L"orders", L"orders*", true},
      {L"order", L"orders*", false},
      {L"orders_12.csv", L"orders_?.csv", false},
      {L"Gr\u00fc\u00dfe.csv", L"Gr??e.csv", true},
      {L"orders.csv.bak", L"*.csv", false},
      {L"abcabd", L"*abd", true},
      {L"aaab", L"a*a*b", true},
      {L"ab", L"a*a*b", false},
      {L"ORDERS.csv", L"orders.csv", false},
      {L".hidden.csv", L"*.csv", false},
      {L".hidden.csv", L"?hidden.csv", false},
      {L".hidden.csv", L".*.csv", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNameMatches(c.name, c.pattern), c.matches) << ToUtf8(c.name) << " by " << ToUtf8(c.pattern);
  }
  for (const auto& [pattern, wild] : {std::pair{L"orders[1].csv", false}, std::pair{L"orders\\q.csv", false},
                                      std::pair{L"orders_*.csv", true}, std::pair{L"orders_?.csv", true}}) {
    EXPECT_EQ(IsFilePattern(pattern), wild) << ToUtf8(pattern);
  }

  // A search finds the file of the name alone; a byte of a name that is not UTF-8 is one character
  // to "?" and no character of the pattern's.
  Testing::TempFolder folder;
  for (const char* name : {"orders[1].csv", "orders1.csv", "a\xFF.csv"}) std::ofstream(folder / name) << "x";
  const auto names = [&](std::wstring_view pattern) {
    std::vector<std::wstring> found;
    const auto search = FindFiles(folder.Path(), pattern);
    if (search.IsFound()) {
      for (const FoundFile& file : search.Value()) found.push_back(file.name);
    }
    return found;
  };
  EXPECT_EQ(names(L"orders[1].csv"), std::vector<std::wstring>{L"orders[1].csv"});
  EXPECT_EQ(names(L"a?.csv"), std::vector<std::wstring>{L"a\uFFFD.csv"});
  EXPECT_EQ(names(L"a\uFFFD.csv"), std::vector<std::wstring>{});
}

// Only "no such file" is absent: a path that names nothing, or goes through a file as if it were a
// folder. A path the system cannot look at (a link that leads to itself, a folder this process may
// not search or list) is a failure with the system's reason, never "not there"; what a path names
// is told by its kind.
TEST(Files, ALookupTellsWhatIsNotThereFromWhatCannotBeLookedAt) {
  Testing::TempFolder folder;
  std::ofstream(folder / "file") << "x";
  std::filesystem::create_directory(folder / "in");
  std::ofstream(folder / "in" / "sales_1.dat") << "x";
  std::filesystem::create_symlink("loop", folder / "loop");
  std::filesystem::create_directory(folder / "closed");
  std::ofstream(folder / "closed" / "sales_1.dat") << "x";
  std::filesystem::permissions(folder / "closed", static_cast<std::filesystem::perms>(0311));
  std::filesystem::create_directory(folder / "shut");
  std::filesystem::create_directory(folder / "shut" / "inner");
  std::filesystem::permissions(folder / "shut", std::filesystem::perms::none);
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
  const Testing::WithoutFileRights asAnOperator;

  const auto status = [&](const std::string& name) { return StatusOfPath(folder / name); };
  EXPECT_EQ(status("file").Value().kind, FileKind::Regular);
  EXPECT_EQ(status("in").Value().kind, FileKind::Directory);
  EXPECT_EQ(status("fifo").Value().kind, FileKind::Fifo);
  EXPECT_EQ(StatusOfPath("/dev/null").Value().kind, FileKind::CharacterDevice);
  EXPECT_TRUE(status("missing").IsAbsent());
  EXPECT_TRUE(status("file/missing").IsAbsent());
  EXPECT_EQ(status("loop").Failure(), L"Too many levels of symbolic links");
  EXPECT_EQ(status("shut/inner").Failure(), L"Permission denied");
  EXPECT_EQ(NotRegularFileText(FileKind::Fifo), L"it is a FIFO, not a regular file");

  const auto failure = [](const Lookup<std::vector<FoundFile>>& search) {
    return search.IsFailed() ? ToUtf8(search.Failure()) : std::string("(not failed)");
  };
  EXPECT_TRUE(FindFiles(folder / "in", L"sales_*").IsFound());
  EXPECT_TRUE(FindFiles(folder / "missing", L"sales_*").IsAbsent());
  EXPECT_TRUE(FindFiles(folder / "file", L"sales_*").IsAbsent());
  // A folder that may be searched but not listed holds what it holds all the same.
  EXPECT_EQ(failure(FindFiles(folder / "closed", L"sales_1.dat")), (folder / "closed").string() + ": Permission denied");
  EXPECT_EQ(failure(FindFiles(folder.Path(), L"lo*")), (folder / "loop").string() + ": Too many levels of symbolic links");
  // A link that leads nowhere names nothing, and is passed over.
  std::filesystem::create_symlink("nowhere", folder / "in" / "sales_2.dat");
  const auto found = FindFiles(folder / "in", L"sales_*");
  ASSERT_TRUE(found.IsFound());
  EXPECT_EQ(found.Value().size(), 1u);
}

// A listing that breaks off part-way (the disk's read error on the folder's second read) is no
// listing: the search fails naming the folder and the system's reason, never finding only the
// names read before, nor none. Beside it the control, listed whole.
TEST(Files, AListingThatBreaksOffPartWayFailsTheSearch) {
  Testing::TempFolder folder;
  const std::string padding(40, 'p');
  for (int i = 0; i < 3000; ++i) std::ofstream(folder / ("entry_" + std::to_string(i) + padding)) << "x";
  for (const bool breaksOff : {true, false}) {
    SCOPED_TRACE(breaksOff ? "the second read of the folder fails" : "every read succeeds");
    std::optional<Lookup<std::vector<FoundFile>>> search;
    const std::vector<long> listings{SYS_getdents64};
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(
        listings, breaksOff ? Testing::FailingAfter(1, EIO) : Testing::SystemCallAnswer([](const seccomp_data&) { return 0; }),
        [&] { search = FindFiles(folder.Path(), L"entry_*"); }))
        << "a thread's system calls cannot be handed to the test (seccomp)";
    if (breaksOff) {
      ASSERT_TRUE(search->IsFailed());
      EXPECT_EQ(search->Failure(), FromUtf8(folder.Path().string()) + L": Input/output error");
    } else {
      ASSERT_TRUE(search->IsFound());
      EXPECT_EQ(search->Value().size(), 3000u);
    }
  }
}

TEST(Files, MoveNeverReplacesAndCopyRespectsOverwrite) {
  Testing::TempFolder folder;
  std::ofstream(folder / "a") << "A";
  std::ofstream(folder / "b") << "B";
  EXPECT_EQ(MoveFileNoReplace(folder / "a", folder / "b"), EEXIST);
  EXPECT_TRUE(std::filesystem::exists(folder / "a"));
  EXPECT_EQ(MoveFileNoReplace(folder / "a", folder / "c"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "a"));

  EXPECT_EQ(CopyFile(folder / "c", folder / "b", false), EEXIST);
  EXPECT_EQ(CopyFile(folder / "c", folder / "b", true), 0);
  std::string content;
  std::ifstream(folder / "b") >> content;
  EXPECT_EQ(content, "A");
  EXPECT_EQ(DeleteFile(folder / "b"), 0);
  EXPECT_EQ(DeleteFile(folder / "b"), ENOENT);
  EXPECT_EQ(MoveFileNoReplace(folder / "none", folder / "x"), ENOENT);

  EXPECT_EQ(ReplaceFile(folder / "c", folder / "e"), 0);
  EXPECT_EQ(ReplaceFile(folder / "e", folder / "c"), 0);
  EXPECT_EQ(ReplaceFile(folder / "none", folder / "c"), ENOENT);
}

// The system takes a NUL for a path's end: every operation of the file layer refuses a path that
// holds one, naming it and where its NUL stands, and touches nothing, least of all the file the
// part before the NUL names ("c"), which is there, or would be made ("d").
TEST(Files, APathThatHoldsANulIsRefusedNamingItAndNothingIsTouched) {
  Testing::TempFolder folder;
  std::ofstream(folder / "c") << "C";
  ::chmod((folder / "c").c_str(), 0644);
  const std::string nul(1, '\0');
  const std::filesystem::path c = folder / ("c" + nul + "x");
  const std::filesystem::path d = folder / ("d" + nul + "x");
  // The refusal of the path named `name` and a NUL and "x" in the folder.
  const auto refusal = [&](const std::string& name, const std::wstring& outcome) {
    const std::string cut = (folder / name).string();
    return L"The file name \"" + FromUtf8(cut) + L"\\x00x\" holds a NUL (U+0000) at character " +
           std::to_wstring(cut.size() + 1) + L", which would cut it short: " + outcome;
  };
  std::wstring why;
  EXPECT_EQ(MoveFileNoReplace(folder / "c", d, &why), EINVAL);
  EXPECT_EQ(why, refusal("d", L"nothing was moved."));
  EXPECT_EQ(MoveFileNoReplace(c, folder / "d", &why), EINVAL);
  EXPECT_EQ(why, refusal("c", L"nothing was moved."));
  EXPECT_EQ(ReplaceFile(folder / "c", d, &why), EINVAL);
  EXPECT_EQ(why, refusal("d", L"nothing was moved."));
  EXPECT_EQ(CopyFile(folder / "c", d, true, &why), EINVAL);
  EXPECT_EQ(why, refusal("d", L"nothing was copied."));
  EXPECT_EQ(DeleteFile(c, &why), EINVAL);
  EXPECT_EQ(why, refusal("c", L"nothing was removed."));
  EXPECT_EQ(MakeRunnableByOwnerAlone(c, &why), EINVAL);
  EXPECT_EQ(why, refusal("c", L"its permissions were not changed."));
  ASSERT_TRUE(StatusOfPath(c).IsFailed());
  EXPECT_EQ(StatusOfPath(c).Failure(), refusal("c", L"nothing was looked at."));
  ASSERT_TRUE(StatusOfPath(folder / "c").IsFound());
  EXPECT_TRUE(StatusOfPath(folder / "c").Value().IsRegularFile());
  // A search refuses a pattern or a folder that holds one alike.
  const auto failure = [](const Lookup<std::vector<FoundFile>>& search) {
    return search.IsFailed() ? search.Failure() : L"(not failed)";
  };
  EXPECT_EQ(failure(FindFiles(folder.Path(), L"c" + std::wstring(1, L'\0') + L"x")),
            refusal("c", L"no file was looked for."));
  EXPECT_EQ(failure(FindFiles(FromUtf8(c.string()))), refusal("c", L"no file was looked for."));
  EXPECT_EQ(failure(FindFiles(folder / ("c" + nul + "x"), L"*")),
            Replace(refusal("c", L"no file was looked for."), L"x\"", L"x/*\""));
  ASSERT_TRUE(CanonicalPath(c.string()).IsFailed());
  EXPECT_EQ(CanonicalPath(c.string()).Failure(), refusal("c", L"it was not resolved."));

  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<std::filesystem::path>{folder / "c"});
  EXPECT_EQ(std::filesystem::status(folder / "c").permissions(), std::filesystem::perms(0644));
  std::string content;
  std::ifstream(folder / "c") >> content;
  EXPECT_EQ(content, "C");
}

TEST(Files, MoveAcrossFileSystemsCopiesAndRemoves) {
  // /dev/shm is a separate tmpfs on Linux hosts; skip where it is not.
  std::filesystem::path shm = "/dev/shm";
  Testing::TempFolder folder;
  struct stat a {}, b {};
  if (::stat(shm.c_str(), &a) != 0 || ::stat(folder.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system";
  }
  auto source = shm / ("kvtest-move-" + std::to_string(::getpid()));
  std::ofstream(source) << "moved";
  EXPECT_EQ(MoveFileNoReplace(source, folder / "moved"), 0);
  EXPECT_FALSE(std::filesystem::exists(source));
  std::string content;
  std::ifstream(folder / "moved") >> content;
  EXPECT_EQ(content, "moved");
}

TEST(Files, JoinPathAndProgramFolders) {
  EXPECT_EQ(JoinPath(L"/work/", L"/file.txt"), L"/work/file.txt");
  EXPECT_EQ(JoinPath(L"/work", L"file.txt"), L"/work/file.txt");
  EXPECT_EQ(JoinPath(L"/", L"x"), L"/x");
  EXPECT_EQ(JoinPath(L"", L"x"), L"x");
  EXPECT_EQ(ModulePath().Value().filename(), "platform_tests");
  EXPECT_EQ(ProgramFolder().Value(), ModulePath().Value().parent_path());
  EXPECT_EQ(CommonAppDataFolder(), "/var/lib");
}

TEST(Files, WorkFilePathStaysInItsFolder) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"kvla_LOAD1.aud", L"/work/kvla_LOAD1.aud"}, {L"../../etc/passwd", L"/work/.._.._etc_passwd"},
      {L"/etc/passwd", L"/work/_etc_passwd"},       {L"..", L"/work/_"},
      {L".", L"/work/_"},                           {L"", L"/work/_"},
      {std::wstring(L"a\0b", 3), L"/work/a_b"},     {L"..hidden", L"/work/..hidden"},
      {L"out\n.OS rm\t\x7f.txt", L"/work/out_.OS rm__.txt"},
  };
  for (const auto& [name, path] : cases) {
    EXPECT_EQ(WorkFilePath(L"/work/", name), path) << ToUtf8(name);
    EXPECT_EQ(std::filesystem::path(WorkFilePath(L"/work", name)).lexically_normal().parent_path(), "/work");
  }
}

}  // namespace
}  // namespace Kelvarin::Platform
