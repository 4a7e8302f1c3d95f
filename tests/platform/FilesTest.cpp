#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <fstream>

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Platform {
namespace {

TEST(Files, WildcardSearchWithLastWriteTimes) {
  Testing::TempFolder folder;
  for (const char* name : {"load_1.csv", "load_2.csv", "load_1.txt", ".hidden.csv"}) std::ofstream(folder / name) << "x";
  utimbuf times{1000000000, 1000000000};
  ::utime((folder / "load_2.csv").c_str(), &times);

  auto found = FindFiles(folder.Path(), L"load_*.csv");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, L"load_1.csv");
  EXPECT_EQ(found[1].name, L"load_2.csv");
  EXPECT_EQ(found[1].lastWriteTime, 1000000000);
  EXPECT_EQ(found[1].path, folder / "load_2.csv");

  EXPECT_EQ(FindFiles(FromUtf8((folder / "load_?.txt").string())).size(), 1u);
  EXPECT_TRUE(FindFiles(folder / "missing", L"*").empty());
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
  EXPECT_FALSE(StatusOfPath(c, &why));
  EXPECT_EQ(why, refusal("c", L"nothing was looked at."));
  ASSERT_TRUE(StatusOfPath(folder / "c"));
  EXPECT_TRUE(StatusOfPath(folder / "c")->isRegularFile);
  // A search refuses a pattern or a folder that holds one alike.
  EXPECT_TRUE(FindFiles(folder.Path(), L"c" + std::wstring(1, L'\0') + L"x", &why).empty());
  EXPECT_EQ(why, refusal("c", L"no file was looked for."));
  why.clear();
  EXPECT_TRUE(FindFiles(FromUtf8(c.string()), &why).empty());
  EXPECT_EQ(why, refusal("c", L"no file was looked for."));
  EXPECT_TRUE(FindFiles(folder / ("c" + nul + "x"), L"*", &why).empty());
  EXPECT_EQ(why, Replace(refusal("c", L"no file was looked for."), L"x\"", L"x/*\""));
  EXPECT_EQ(CanonicalPath(c.string()), c.string());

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
