#include "loads/FileLoadSettings.h"

#include "metacom/AttributeOptions.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kLongestParameterValue = 1000;
// The command word and its blank in front of every parameters-file line ("set ").
constexpr std::size_t kParameterLinePrefix = 4;

void ReadValuedOption(std::wstring_view text, std::wstring_view keyword, std::size_t lengthDigits,
                      std::wstring& field) {
  if (auto value = GetFixedWidthValue(text, keyword, lengthDigits, ReadAttributeNumber)) field = std::move(*value);
}

// The four characters after the keyword read as the number; below 1 keeps one instance.
void ReadInstances(std::wstring_view text, std::wstring_view keyword, std::int32_t& field) {
  const std::size_t at = text.find(keyword);
  if (at == std::wstring_view::npos) return;
  const std::int32_t instances = ReadAttributeNumber(text.substr(at + keyword.size(), 4));
  if (instances >= 1) field = instances;
}

}  // namespace

FileLoadOptions ParseFileLoadOptions(std::wstring_view text) {
  FileLoadOptions o;
  ReadValuedOption(text, L"ROUTINE=", 4, o.routine);
  ReadValuedOption(text, L"OPTIONS=", 4, o.options);
  ReadValuedOption(text, L"CHARSET=", 4, o.characterSet);
  o.failIncompleteLoad = HasAttributeText(text, L"FAIL_INCOMPLETE_LOAD;");
  ReadValuedOption(text, L"MINSESSION=", 4, o.minSessions);
  ReadValuedOption(text, L"MAXSESSION=", 4, o.maxSessions);
  ReadInstances(text, L"INST_READ=", o.readInstances);
  ReadInstances(text, L"INST_WRITE=", o.writeInstances);
  ReadValuedOption(text, L"MEM_SIZE=", 2, o.memorySize);
  o.logDetail = HasAttributeText(text, L"LOG_DETAIL;");
  return o;
}

std::vector<std::pair<std::wstring, std::wstring>> ReadLoadParameters(const std::filesystem::path& file) {
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
  Platform::TextFileReader reader;
  if (!reader.Open(file)) return parameters;
  for (std::wstring line; reader.ReadLine(line);) {
    line = Platform::Trim(line);
    if (line.empty()) continue;
    const std::wstring rest = Platform::Trim(line.size() > kParameterLinePrefix ? line.substr(kParameterLinePrefix) : L"");
    const std::size_t equals = rest.find(L'=');
    if (equals == std::wstring::npos) {
      parameters.emplace_back(rest, L"");
    } else {
      parameters.emplace_back(rest.substr(0, equals), rest.substr(equals + 1, kLongestParameterValue));
    }
  }
  return parameters;
}

std::wstring LoadParametersFilePath(const std::wstring& schedulerLog, const std::wstring& workDirectory) {
  const std::wstring log = Platform::Trim(schedulerLog);
  if (log.empty()) return workDirectory + L"parameters.sh";
  return Platform::FromUtf8(std::filesystem::path(Platform::ToUtf8(log)).replace_extension(".sh").string());
}

std::int32_t MapTptLoaderMode(std::wstring_view routine) {
  if (routine == L"Load TPT") return 0;
  if (routine == L"Update TPT") return 1;
  if (routine == L"Stream TPT") return 2;
  return 3;
}

UtilityOutcome MapUtilityExitCode(std::int32_t exitCode, std::wstring_view utility) {
  const std::wstring name(utility);
  if (exitCode == 0) return {1, L"Load Completed Normally."};
  // Signed: codes below 0 count as warnings too.
  if (exitCode <= 4) return {-1, L"Load Completed Normally, with warnings from " + name + L"."};
  switch (exitCode) {
    case 8: return {-3, L"Load Failed.  A user error occurred in " + name + L"."};
    case 12: return {-3, L"Load Failed.  A fatal error occurred in " + name + L"."};
    case 16: return {-3, L"Load Failed.  No message destination available from " + name + L"."};
    default: return {-3, L"No result returned from " + name + L"."};
  }
}

}  // namespace Kelvarin
