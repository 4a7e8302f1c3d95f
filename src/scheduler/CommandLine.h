#pragma once
// The command line the outside scheduler starts a job thread with: long options and the older
// two-letter switches, case-insensitive.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvarin::Scheduler {

struct CommandLineOptions {
  bool help = false;
  std::wstring metaDsn;
  std::wstring metaDsnArch;
  std::wstring metaUserName;
  std::wstring metaPassword;
  std::wstring metaDatabase;
  std::wstring logFileName;
  std::wstring workDir;
  std::int32_t threadNo = 0;
  std::int32_t jobKey = 0;
  std::int32_t jobSequence = 0;
  std::int32_t jobThreadNo = 0;
  std::int32_t logLevel = 3;
  std::wstring jobName;
  std::wstring taskName;
  std::wstring flag;
};

// A command line that cannot be parsed; the text names the option concerned.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// (long option name, legacy code) in option order.
using LegacySwitchTable = std::vector<std::pair<std::wstring, std::wstring>>;
const LegacySwitchTable& LegacySwitches();

// The whole command line as one text, the program's path first. Throws CommandLineError.
CommandLineOptions ParseCommandLine(std::wstring_view commandLine);
// The same over words already split (argv), the program's path first.
CommandLineOptions ParseCommandLine(const std::vector<std::wstring>& words);

std::vector<std::wstring> SplitCommandLineWide(std::wstring_view commandLine);
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
std::wstring StripSwitchPrefix(const std::wstring& word);
std::vector<std::wstring> TranslateLegacySwitches(const std::vector<std::wstring>& words,
                                                  const LegacySwitchTable& table);

// The option set described for a reader ("General Arguments" and one line per option).
std::string DescribeCommandLineOptions();

// The words as one text for the log, quoted where needed, with the value of the repository
// password (long or legacy form, separate or attached) replaced by "********" and control
// characters written out.
std::wstring CommandLineForLog(const std::vector<std::wstring>& words);

// Overwrites the repository password in the process's own argument words (argv, the program's
// path first) with "*" characters, so that the process list shows it to no one. Call it once
// the words are copied.
void HidePasswordArguments(int argc, char** argv);

}  // namespace Kelvarin::Scheduler
