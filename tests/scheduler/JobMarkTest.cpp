// What the run's mark says of a job, and which marks read from processes are of that job: this
// build's, and those of the builds before it, which named no ODBC configuration whose variable was
// not set and, before namespaces were named, wrote their values otherwise.

#include "scheduler/JobMark.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
  EXPECT_FALSE(unsetJob.IsOfJob(Mark("sequence=3 thread=1 " + named), 54321)) << "a user without a home folder";
  std::filesystem::current_path(here);
}

TEST(JobMark, ARunIsItsSequenceAndThread) {
  EXPECT_EQ(JobMark::RunOf(Mark("sequence=12 thread=3 job=A repository=B@C")), L"sequence=12 thread=3");
}

}  // namespace
}  // namespace Kelvarin
