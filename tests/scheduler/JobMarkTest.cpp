// What the run's mark says of a job, and which marks read from processes are of that job: this
// build's, and those of the builds before it, which named no ODBC configuration whose variable was
// not set and, before namespaces were named, wrote their values otherwise.

#include "scheduler/JobMark.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "odbc_client/OdbcConfiguration.h"
#include "platform/Environment.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

// ODBCINI and ODBCSYSINI as a test sets them, for the job thread's reads; as they were after it.
class OdbcVariables {
 public:
  ~OdbcVariables() {
    Platform::ResetChildEnvironmentVariable(L"ODBCINI");
    Platform::ResetChildEnvironmentVariable(L"ODBCSYSINI");
  }
  // An empty value: not set.
  void Set(const std::string& odbcIni, const std::string& odbcSysIni) {
    Platform::SetChildEnvironmentVariable(L"ODBCINI", Platform::FromUtf8(odbcIni));
    Platform::SetChildEnvironmentVariable(L"ODBCSYSINI", Platform::FromUtf8(odbcSysIni));
  }
};

std::string HomeOdbcIni() {
  const passwd* user = ::getpwuid(::getuid());
  return std::filesystem::weakly_canonical(std::string(user->pw_dir) + "/.odbc.ini").string();
}

Platform::RunMark Mark(const std::string& run, bool earlierBuild = false) {
  Platform::RunMark mark;
  mark.runner = 4242;
  mark.runnerStart = 99;
  if (!earlierBuild) mark.pidNamespace = 4026531836ull;
  mark.run = run;
  return mark;
}

// Where a variable is not set, the mark names the configuration the driver manager reads then,
// as `odbcinst -j` shows it: a RESTART with ODBCINI unset (from cron, say) and a run that set it
// to the user's own file are of one repository.
TEST(JobMark, TheConfigurationIsNamedAsTheDriverManagerFindsItSetOrNot) {
  OdbcVariables variables;
  variables.Set("", "");
  const std::wstring unset = JobMark(L"Nightly ", L"kvrepo ", L"repo_dsn").Text();
  EXPECT_EQ(Platform::ToUtf8(unset), "job=NIGHTLY repository=KVREPO@REPO_DSN odbcini=" +
                                         Platform::MarkValue(HomeOdbcIni()) + " odbcsysini=/etc");
  variables.Set(HomeOdbcIni(), "/etc/");
  EXPECT_EQ(JobMark(L"Nightly", L"kvrepo", L"repo_dsn").Text(), unset);
}

// Each mark a process may carry, in this build's form or an earlier build's, against the job
// "Night's job=1 100%" of KVREPO@REPO_DSN in the configuration of a test's own files.
TEST(JobMark, AMarkIsOfTheJobInEveryBuildsFormAndOfNoOtherJobOrConfiguration) {
  Testing::TempFolder folder;
  std::filesystem::create_directories(folder / "odbc");
  std::ofstream(folder / "odbc" / "odbc.ini").close();
  const std::string odbcIni = (folder / "odbc" / "odbc.ini").string();
  const std::string sysIni = (folder / "odbc").string();
  OdbcVariables variables;
  variables.Set(odbcIni, sysIni);
  const JobMark job(L"Night's job=1 100%", L"kvrepo", L"repo_dsn");
  const std::string own = Platform::ToUtf8(job.Text());
  const std::string named = "job=NIGHT%27S%20JOB%3D1%20100%25 repository=KVREPO@REPO_DSN";
  // The earlier build wrote "'" as it is and took the variables as they were spelled.
  const std::string earlierNamed = "job=NIGHT'S%20JOB%3D1%20100%25 repository=KVREPO@REPO_DSN";
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  struct Case {
    const char* what;
    Platform::RunMark mark;
    uid_t owner;
    bool ofJob;
  };
  const Case cases[] = {
      {"this build's", Mark("sequence=3 thread=1 " + own), ::getuid(), true},
      {"another job's", Mark("sequence=3 thread=1 job=NIGHT" + own.substr(own.find(' '))), ::getuid(), false},
      {"a job whose name ends alike", Mark("sequence=3 thread=1 job=X" + own.substr(4)), ::getuid(), false},
      {"another repository's", Mark("sequence=3 thread=1 job=NIGHT%27S%20JOB%3D1%20100%25 repository=KVREPO@OTHER" +
                                    own.substr(own.find(" odbcini="))),
       ::getuid(), false},
      {"another configuration's", Mark("sequence=3 thread=1 " + named + " odbcini=/srv/other.ini odbcsysini=" + sysIni),
       ::getuid(), false},
      {"the last build's, with both variables set",
       Mark("sequence=3 thread=1 " + named + " odbcini=" + Platform::MarkValue(odbcIni) + " odbcsysini=" +
            Platform::MarkValue(sysIni)),
       ::getuid(), true},
      {"the last build's, with ODBCINI unset", Mark("sequence=3 thread=1 " + named + " odbcsysini=" + sysIni), ::getuid(),
       false},
      {"the earlier build's, relative spellings",
       Mark("sequence=3 thread=1 " + earlierNamed + " odbcini=./odbc/../odbc/odbc.ini odbcsysini=odbc", true),
       ::getuid(), true},
      {"the earlier build's, another configuration",
       Mark("sequence=3 thread=1 " + earlierNamed + " odbcini=/srv/odbc.ini odbcsysini=odbc", true), ::getuid(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(job.IsOfJob(c.mark, c.owner), c.ofJob) << c.what;

  // With the variables unset, a mark that names neither is of the defaults of the user whose
  // process carries it.
  variables.Set("", "");
  const JobMark unsetJob(L"Night's job=1 100%", L"kvrepo", L"repo_dsn");
  EXPECT_TRUE(unsetJob.IsOfJob(Mark("sequence=3 thread=1 " + named), ::getuid()));
  EXPECT_TRUE(unsetJob.IsOfJob(Mark("sequence=3 thread=1 " + earlierNamed, true), ::getuid()));
  EXPECT_TRUE(unsetJob.IsOfJob(Mark("sequence=3 thread=1 " + named + " odbcini=" + Platform::MarkValue(HomeOdbcIni())),
                               ::getuid()));
  EXPECT_FALSE(unsetJob.IsOfJob(Mark("sequence=3 thread=1 " + named), 54321)) << "another user's defaults";
  std::filesystem::current_path(here);
}

// A configuration's path stands in the mark as one word that no other path gives: a path with a
// blank, "@" or "é" is of its own job, and not of the one whose path spells that character as
// the mark writes it.
TEST(JobMark, AConfigurationPathOfAnyCharactersNamesItsOwnConfigurationAlone) {
  Testing::TempFolder folder;
  const std::pair<const char*, const char*> cases[] = {
      {"odbc dir", "odbc%20dir"}, {"odbc@dir", "odbc%40dir"}, {"odbc\u00E9dir", "odbc%C3%A9dir"}};
  OdbcVariables variables;
  for (const auto& [path, spelled] : cases) {
    const auto jobIn = [&](const std::string& name) {
      std::filesystem::create_directories(folder / name);
      std::ofstream(folder / name / "odbc.ini").close();
      variables.Set((folder / name / "odbc.ini").string(), (folder / name).string());
      return JobMark(L"Nightly", L"kvrepo", L"repo_dsn");
    };
    const JobMark own = jobIn(path), other = jobIn(spelled);
    const Platform::RunMark mark = Mark("sequence=1 thread=0 " + Platform::ToUtf8(own.Text()));
    EXPECT_TRUE(own.IsOfJob(mark, ::getuid())) << path;
    EXPECT_FALSE(other.IsOfJob(mark, ::getuid())) << path;
    EXPECT_FALSE(own.IsOfJob(Mark("sequence=1 thread=0 " + Platform::ToUtf8(other.Text())), ::getuid())) << path;
  }
}

// Any program may set a mark: its sequence and thread are written out as the log writes text, in
// the listing and in what a start reports.
TEST(JobMark, ARunIsItsSequenceAndThreadWrittenAsTheLogWritesThem) {
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"sequence=12 thread=3 job=A repository=B@C", L"sequence=12 thread=3"},
      {"sequence=1\x1B]0;x\x07 thread=\t0\r job=A", L"sequence=1\\x1B]0;x\\x07 thread=\\t0\\r"},
  };
  for (const auto& [run, written] : cases) {
    EXPECT_EQ(JobMark::RunOf(Mark(run)), written) << run;
    Platform::LeftProcess left;
    left.mark = Mark(run);
    EXPECT_NE(JobMark::EndingReport(left).find(written), std::wstring::npos) << run;
  }
}

// Asks, in a process of its own, as `user` (a process of a mount namespace of its own, where
// `passwd` stands for the password database), for the file of user data sources when ODBCINI is
// not set: as the driver manager's installer library names it, and as DefaultUserDataSourcesFile
// does. Empty answers when they cannot be had.
std::pair<std::string, std::string> UserDataSourcesFiles(uid_t user, const std::filesystem::path& passwd) {
  int answers[2];
  if (::pipe(answers) != 0) return {};
  const pid_t asking = ::fork();
  if (asking == 0) {
    ::close(answers[0]);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(1);
    }
    ::unsetenv("ODBCINI");
    const std::string ours = DefaultUserDataSourcesFile(user).Value();
    if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) ::_exit(2);
    using UserFile = int (*)(char*, int);
    void* library = ::dlopen("libodbcinst.so.2", RTLD_NOW);
    const auto userFile = library != nullptr ? reinterpret_cast<UserFile>(::dlsym(library, "_odbcinst_UserINI")) : nullptr;
    char theirs[4097] = {};
    if (userFile == nullptr || userFile(theirs, 0) == 0) ::_exit(3);
    const std::string text = std::string(theirs) + '\n' + ours;
    ::_exit(::write(answers[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  ::close(answers[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(answers[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(answers[0]);
  ::waitpid(asking, nullptr, 0);
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::pair<std::string, std::string>{} : std::pair{text.substr(0, end), text.substr(end + 1)};
}

// Where ODBCINI is not set, the mark names the file the driver manager reads for the runner's
// user, whatever the password database says of it: its home folder's, also an empty one, and
// "/home"'s for a user it does not know (a container's arbitrary user). A mark that names no file
// (a build before this one) is judged by the same file for the user whose process carries it.
TEST(JobMark, TheUsersDataSourcesAreTheFileTheDriverManagerReadsForThatUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to ask as another user";
  Testing::TempFolder folder;
  std::filesystem::copy_file("/etc/passwd", folder / "passwd");
  std::ofstream(folder / "passwd", std::ios::app) << "kvemptyhome:x:54322:54322:::/bin/sh\n";
  const std::pair<const char*, uid_t> users[] = {
      {"this user", ::getuid()}, {"a user the password database does not know", 54321}, {"a user with an empty home folder", 54322}};
  OdbcVariables variables;
  for (const auto& [who, user] : users) {
    const auto [theirs, ours] = UserDataSourcesFiles(user, folder / "passwd");
    ASSERT_FALSE(theirs.empty()) << who << ": the driver manager could not be asked";
    EXPECT_EQ(ours, theirs) << who;
  }
  variables.Set("/home/.odbc.ini", "/etc");
  const std::string named = "job=NIGHTLY repository=KVREPO@REPO_DSN";
  EXPECT_TRUE(JobMark(L"Nightly", L"kvrepo", L"repo_dsn").IsOfJob(Mark("sequence=1 thread=0 " + named + " odbcsysini=/etc"), 54321));
}

// A password database that cannot be read (here: no file may be opened any more, as under too low
// a limit of open files) names no configuration: the user's data sources fail with the reason, and
// so does the mark, by which neither a start nor a listing then judges; "/home" would name another.
TEST(JobMark, APasswordDatabaseThatCannotBeReadNamesNoConfiguration) {
  int answers[2];
  ASSERT_EQ(::pipe(answers), 0);
  const pid_t asking = ::fork();
  if (asking == 0) {
    ::close(answers[0]);
    ::unsetenv("ODBCINI");
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    // The free numbers below it taken too, so that no number is left for a file.
    for (int fd = 0; fd < highest; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1 && ::dup2(answers[1], fd) != fd) ::_exit(3);
    }
    const rlimit none{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(1);
    const Platform::Lookup<std::string> file = DefaultUserDataSourcesFile(::getuid());
    const JobMark mark(L"Nightly", L"kvrepo", L"kvrepo");
    const std::string text = (file.IsFailed() ? Platform::ToUtf8(file.Failure()) : "found") + "\n" +
                             (mark.Failure() ? Platform::ToUtf8(*mark.Failure()) : "none");
    ::_exit(::write(answers[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 2);
  }
  ::close(answers[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(answers[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(answers[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(asking, &status, 0), asking);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string failure = "the password database could not be read for the user " + std::to_string(::getuid()) +
                              ": Too many open files";
  EXPECT_EQ(text, failure + "\n" + failure);
}

}  // namespace
}  // namespace Kelvarin
