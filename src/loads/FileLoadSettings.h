#pragma once
// What a file load reads before it runs its loader: the loader options of the load table's option
// text, the name-value pairs of the parameters file beside the job's log, the loader a routine
// name chooses, and the outcome a loader utility's exit code stands for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metacom/RepositoryParameters.h"

namespace Kelvarin {

struct FileLoadOptions {
  std::wstring routine;
  std::wstring options;  // passed on to the utility's script
  std::wstring characterSet;
  bool failIncompleteLoad = false;
  std::wstring minSessions = L"1";
  std::wstring maxSessions = L"4";
  std::int32_t readInstances = 1;
  std::int32_t writeInstances = 1;
  std::wstring memorySize;
  bool logDetail = false;
};

// One column of a load table as the loaders write it into their scripts.
struct LoadColumn {
  std::wstring name{};
  std::wstring dataType{};
  std::wstring transformCode{};  // comments removed, trimmed
  std::wstring sourceColumn{};
  std::wstring nullIf{};  // the "NULLIF=" value of the column's attributes
  std::wstring format{};
  std::wstring transformType{};
};

// Valued options are the keyword, a length of four digits (two for "MEM_SIZE="), one separator
// and a value of that length; a length that is not above 0 leaves the default. Flags are the
// keyword alone. Each keyword counts at its first occurrence, case-sensitively.
FileLoadOptions ParseFileLoadOptions(std::wstring_view text);

// The parameters file: each line, trimmed, is "set NAME=value", "export NAME=value" or
// "NAME=value" (a shell's quotes around the value of the last two taken off). Every other line
// (blank, a comment, a command) is skipped. A file that is not there gives none; one that is there
// but cannot be opened (nor one that is no regular file, which is not opened) is refused with the
// system's reason, or what it is. A value
// longer than kLongestLoadParameterValue, or one that holds a byte that is not UTF-8, is never
// taken in part or altered: `refusal` then names the first such value (its name and length, or the
// byte and its place), and the pairs before it are all that is returned. A file that could not be
// read to its end is refused too, with the system's reason.
std::vector<std::pair<std::wstring, std::wstring>> ReadLoadParameters(const std::filesystem::path& file,
                                                                      std::optional<std::wstring>& refusal);

// The parameters file of a job: the scheduler log's name with its extension changed, else the
// work folder's "parameters" file.
std::wstring LoadParametersFilePath(const std::wstring& schedulerLog, const std::wstring& workDirectory);

// 0 "Load TPT", 1 "Update TPT", 2 "Stream TPT", 3 any other name (compared exactly).
std::int32_t MapTptLoaderMode(std::wstring_view routine);

// The loader of a file load: tbuild for a TPT mode's name, then "FastLoad", "TPump" (which no
// loader runs) and "MultiLoad" (compared exactly); None for any other name.
enum class FileLoader { Tpt, FastLoad, TPump, MultiLoad, None };
FileLoader ChooseFileLoader(std::wstring_view routine);

struct UtilityOutcome {
  std::int32_t resultCode = -3;
  std::wstring text;
};
// The result a loader utility's exit code stands for; `utility` names it in the texts
// ("fastload", "multiload", "TPT"). An exit code of -1 (no run) is the caller's to handle.
UtilityOutcome MapUtilityExitCode(std::int32_t exitCode, std::wstring_view utility);

}  // namespace Kelvarin
