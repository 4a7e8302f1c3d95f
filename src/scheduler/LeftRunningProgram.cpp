// kvl-left-running: lists, or ends, what runners of a job that are gone left running, as the next
// start of the job would end it (JobMark, Platform::EndWhatGoneRunnersLeft): for an operator who
// must stop a dead run's programs before checking and undoing what its task did.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "metacom/EnvironmentToken.h"
#include "platform/Process.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"
#include "platform/Text.h"
#include "scheduler/JobMark.h"

namespace {

using namespace Kelvarin;

constexpr char kUsage[] =
    "Usage: kvl-left-running --job-name NAME --meta-database DATABASE --meta-dsn DSN [--end]\n"
    "Lists the processes that runners of the job that are gone left running, one a line: the process,\n"
    "the gone runner, its sequence and job thread, the command line. With --end, ends them as a start\n"
    "of the job would, and says of each whether it was ended. Run it as the runners' user (or root),\n"
    "in their PID namespace, with ODBCINI and ODBCSYSINI as the runners had them. A database or data\n"
    "source given as KVENV~NAME~ is taken from the variable NAME, as the runner takes it.\n";

// A reason may quote what it was given.
int Refuse(const std::string& reason) {
  std::cerr << "kvl-left-running: " << Platform::ToUtf8(Platform::EscapeControlCharacters(Platform::FromUtf8(reason)))
            << "\n" << kUsage;
  return 2;
}

// The exit code of output that could not be written, said on standard error: a listing or report
// cut short must not pass for the whole one.
constexpr int kOutputUnwritten = 3;
// The exit code of a look that could not reach every process, said on standard error after what
// it found: an empty or short listing must not pass for "nothing left".
constexpr int kProcessesUnlooked = 4;

// Why the first output that failed did (an errno), 0 while none has.
int theOutputError = 0;

void Say(const std::string& text) {
  std::cout << text;
  if (!std::cout && theOutputError == 0) theOutputError = errno;
}

// `exitCode`, or kOutputUnwritten once what was left of the output could not be written either.
int Finish(int exitCode) {
  if (std::cout) {
    std::cout.flush();
    if (!std::cout) theOutputError = errno;
  }
  if (theOutputError == 0) return exitCode;
  std::cerr << "kvl-left-running: cannot write to standard output: " << std::strerror(theOutputError) << "\n";
  return kOutputUnwritten;
}

int Run(int argc, char** argv) {
  std::map<std::string, std::string> values{{"--job-name", ""}, {"--meta-database", ""}, {"--meta-dsn", ""}};
  bool end = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    std::optional<std::string> value;
    if (const auto equals = word.find('='); equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.resize(equals);
    }
    if (word == "--end" || word == "--help") {
      if (value) return Refuse("the option '" + word + "' takes no value");
      if (word == "--help") {
        Say(kUsage);
        return 0;
      }
      end = true;
      continue;
    }
    const auto option = values.find(word);
    if (option == values.end()) return Refuse("unknown option '" + word + "'");
    if (!value) {
      if (i + 1 == argc) return Refuse("the option '" + word + "' needs a value");
      value = argv[++i];
    }
    option->second = *value;
  }
  // As the runner takes them: the repository's database and data source may name a variable that
  // holds them, the job's name and the database are taken without trailing blanks.
  std::wstring jobName = Platform::FromUtf8(values["--job-name"]);
  std::wstring database = Platform::FromUtf8(values["--meta-database"]);
  std::wstring dataSource = Platform::FromUtf8(values["--meta-dsn"]);
  for (std::wstring* named : {&database, &dataSource}) {
    const EnvironmentTokenUse token = TranslateEnvironmentToken(*named);
    if (!token.name.empty() && !token.found) {
      return Refuse(Platform::ToUtf8(Platform::Format(L"The environment variable %s named on the command line by %s is not set",
                                                      token.name, MakeEnvironmentToken(token.name))));
    }
  }
  jobName = Platform::TrimRight(jobName);
  database = Platform::TrimRight(database);
  for (const auto& [option, value] : {std::pair{"--job-name", &jobName}, {"--meta-database", &database},
                                      {"--meta-dsn", &dataSource}}) {
    if (value->empty()) return Refuse("the option '" + std::string(option) + "' is missing or empty");
  }

  const JobMark job(jobName, database, dataSource);
  if (job.Failure()) {
    std::cerr << "kvl-left-running: the job's mark cannot name the ODBC configuration, so no process can be judged "
                 "by it: "
              << Platform::ToUtf8(*job.Failure()) << "\n";
    return kProcessesUnlooked;
  }
  const auto isOfJob = [&](const Platform::RunMark& mark, uid_t owner) { return job.IsOfJob(mark, owner); };
  int exitCode = 0;
  std::wstring unlooked;
  if (end) {
    for (const Platform::LeftProcess& left : Platform::EndWhatGoneRunnersLeft(isOfJob, &unlooked)) {
      Say(Platform::ToUtf8(JobMark::EndingReport(left)) + "\n");
      if (left.error != 0) exitCode = 1;
    }
  } else {
    for (const Platform::LeftProcess& left : Platform::FindWhatGoneRunnersLeft(isOfJob, &unlooked)) {
      Say(std::to_string(left.pid) + " " + std::to_string(left.mark.runner) + " " +
          Platform::ToUtf8(JobMark::RunOf(left.mark)) + " " + Platform::ToUtf8(left.command) + "\n");
    }
  }
  // A list that may lack some is not the whole list.
  if (!unlooked.empty()) {
    std::cerr << "kvl-left-running: " << Platform::ToUtf8(JobMark::UnlookedReport(unlooked)) << "\n";
    // A process that could not be ended is the more pressing news.
    if (exitCode == 0) exitCode = kProcessesUnlooked;
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // A listing into a file past the file-size limit is output that fails, told as such.
  Platform::IgnoreFileSizeLimitSignal();
  // Names are upper-cased as the runner does, by the rules of UTF-8 text.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Platform::ShortenEndingLimitForTests();
  return Finish(Run(argc, argv));
}
