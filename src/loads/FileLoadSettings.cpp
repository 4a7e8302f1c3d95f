#include "loads/FileLoadSettings.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "loads/LoadTexts.h"
#include "metacom/AttributeOptions.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace Kelvarin {
namespace {

// The rest of `line` after the command word `word` and the blanks behind it, when it starts so.
std::optional<std::wstring> AfterCommandWord(const std::wstring& line, std::wstring_view word) {
  if (line.size() <= word.size() || !Platform::EqualsNoCase(line.substr(0, word.size()), word) ||
      !std::iswspace(line[word.size()])) {
    return std::nullopt;
  }
  return Platform::Trim(line.substr(word.size()));
}

// A name a shell variable may have: a letter or "_", then letters, digits and "_".
bool IsShellName(std::wstring_view name) {
  auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; };
  return !name.empty() && letter(name.front()) &&
         std::all_of(name.begin(), name.end(), [&](wchar_t c) { return letter(c) || (c >= L'0' && c <= L'9'); });
}

// A value as a shell reads it when a pair of quotes of one kind encloses it.
std::wstring Unquoted(const std::wstring& value) {
  if (value.size() >= 2 && (value.front() == L'\'' || value.front() == L'"') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The name and value a line assigns, when it is an assignment.
std::optional<std::pair<std::wstring, std::wstring>> Assignment(const std::wstring& line) {
  if (auto assignment = AfterCommandWord(line, L"set")) {
    // As the command interpreter reads it: the name is all before the "=", the value all after.
    const std::size_t equals = assignment->find(L'=');
    if (equals == std::wstring::npos || equals == 0) return std::nullopt;
    return std::pair(assignment->substr(0, equals), assignment->substr(equals + 1));
  }
  // As a shell reads "export NAME=value" or "NAME=value"; any other line (a comment, a command,
  // a blank line) sets nothing.
  const std::wstring assignment = AfterCommandWord(line, L"export").value_or(line);
  const std::size_t equals = assignment.find(L'=');
  if (equals == std::wstring::npos || !IsShellName(assignment.substr(0, equals))) return std::nullopt;
  return std::pair(assignment.substr(0, equals), Unquoted(assignment.substr(equals + 1)));
}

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

std::vector<std::pair<std::wstring, std::wstring>> ReadLoadParameters(const std::filesystem::path& file,
                                                                      std::optional<std::wstring>& refusal) {
  refusal.reset();
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
  Platform::TextFileReader reader;
  const Platform::Lookup<Platform::Present> opened = reader.Open(file, Platform::NonUtf8Bytes::Kept);
  // Only a file that is not there is no parameters file: one there that cannot be read would leave
  // its tokens in the load's folder and file names.
  if (opened.IsAbsent()) return parameters;
  if (opened.IsFailed()) {
    refusal = UnopenedLoadFileText(L"parameters file", Platform::FromUtf8(file.string()), opened.Failure());
    return parameters;
  }
  const std::wstring where = L" in the parameters file " + Platform::FromUtf8(file.string());
  for (std::wstring line; reader.ReadLine(line);) {
    auto assignment = Assignment(Platform::Trim(line));
    if (!assignment) continue;
    const auto& [name, value] = *assignment;
    const std::wstring what = L"value of " + Platform::EscapeControlCharacters(name) + where;
    refusal = Platform::NonUtf8ByteRefusal(what, value, L"nothing is loaded.");
    if (!refusal && value.size() > kLongestLoadParameterValue) {
      refusal = Platform::Format(L"The %s is %d characters long, more than the %d a value of that file may have: "
                                 L"nothing is loaded.",
                                 what, static_cast<long long>(value.size()),
                                 static_cast<long long>(kLongestLoadParameterValue));
    }
    if (refusal) return parameters;
    parameters.push_back(std::move(*assignment));
  }
  if (const std::wstring failure = reader.ReadFailure(); !failure.empty()) {
    refusal = L"The parameters file " + Platform::FromUtf8(file.string()) + L" could not be read (" + failure +
              L"): nothing is loaded.";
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

FileLoader ChooseFileLoader(std::wstring_view routine) {
  if (MapTptLoaderMode(routine) != 3) return FileLoader::Tpt;
  if (routine == L"FastLoad") return FileLoader::FastLoad;
  if (routine == L"TPump") return FileLoader::TPump;
  if (routine == L"MultiLoad") return FileLoader::MultiLoad;
  return FileLoader::None;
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
