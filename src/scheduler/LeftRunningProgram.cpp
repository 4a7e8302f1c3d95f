// kvl-left-running: lists, or ends, what runners of a job that are gone left running, as the next
// start of the job would end it (JobMark, Platform::EndWhatGoneRunnersLeft): for an operator who
// must stop a dead run's programs before checking and undoing what its task did.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "platform/ProcessReports.h"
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
    "in their PID namespace, with ODBCINI and ODBCSYSINI as the runners had them.\n";

int Refuse(const std::string& reason) {
  std::cerr << "kvl-left-running: " << reason << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Names are upper-cased as the runner does, by the rules of UTF-8 text.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::map<std::string, std::string> values{{"--job-name", ""}, {"--meta-database", ""}, {"--meta-dsn", ""}};
  bool end = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--end") {
      end = true;
      continue;
    }
    if (word == "--help") {
      std::cout << kUsage;
      return 0;
    }
    std::string value;
    if (const auto equals = word.find('='); equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.resize(equals);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Refuse("the option '" + word + "' needs a value");
    }
    const auto option = values.find(word);
    if (option == values.end()) return Refuse("unknown option '" + word + "'");
    option->second = value;
  }
  for (const auto& [option, value] : values) {
    if (value.empty()) return Refuse("the option '" + option + "' is missing or empty");
  }

  const JobMark job(Platform::FromUtf8(values["--job-name"]), Platform::FromUtf8(values["--meta-database"]),
                    Platform::FromUtf8(values["--meta-dsn"]));
  const auto isOfJob = [&](const Platform::RunMark& mark, uid_t owner) { return job.IsOfJob(mark, owner); };
  int exitCode = 0;
  if (end) {
    for (const Platform::LeftProcess& left : Platform::EndWhatGoneRunnersLeft(isOfJob)) {
      std::cout << Platform::ToUtf8(Platform::EscapeControlCharacters(JobMark::EndingReport(left))) << "\n";
      if (left.error != 0) exitCode = 1;
    }
  } else {
    for (const Platform::LeftProcess& left : Platform::FindWhatGoneRunnersLeft(isOfJob)) {
      std::cout << left.pid << " " << left.mark.runner << " " << Platform::ToUtf8(JobMark::RunOf(left.mark)) << " "
                << Platform::ToUtf8(Platform::EscapeControlCharacters(left.command)) << "\n";
    }
  }
  return exitCode;
}
