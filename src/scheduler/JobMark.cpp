#include "scheduler/JobMark.h"

#include <unistd.h>

#include <cwctype>
#include <optional>
#include <string_view>
#include <vector>

#include "odbc_client/OdbcConfiguration.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/ProcessReports.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// A name as the mark writes it: upper-cased, as the repository compares names, one word.
std::string MarkName(const std::wstring& text) { return Platform::MarkValue(Platform::ToUtf8(Platform::ToUpper(text))); }

// A name as the builds before namespaces were named wrote it: "%", "=", blanks and control
// characters as "%" and at least two hex digits of the character, the rest as it is.
std::string EarlierMarkName(const std::wstring& text) {
  std::wstring value;
  for (const wchar_t c : Platform::ToUpper(text)) {
    if (c == L'%' || c == L'=' || c == L' ' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || std::iswspace(c)) {
      value += Format(L"%%%02X", static_cast<unsigned>(c));
    } else {
      value += c;
    }
  }
  return Platform::ToUtf8(value);
}

// A value those builds wrote, read back ("%XX" as the character of code XX).
std::string EarlierMarkText(std::string_view value) {
  std::wstring text;
  const std::wstring wide = Platform::FromUtf8(value);
  for (std::size_t at = 0; at < wide.size(); ++at) {
    if (wide[at] == L'%' && at + 2 < wide.size() && std::iswxdigit(wide[at + 1]) && std::iswxdigit(wide[at + 2])) {
      text += static_cast<wchar_t>(std::stoul(Platform::ToUtf8(wide.substr(at + 1, 2)), nullptr, 16));
      at += 2;
    } else {
      text += wide[at];
    }
  }
  return Platform::ToUtf8(text);
}

// The value of the word "key=value" of a mark's run.
std::optional<std::string_view> MarkWord(std::string_view run, std::string_view key) {
  while (!run.empty()) {
    const std::size_t end = std::min(run.find(' '), run.size());
    const std::string_view word = run.substr(0, end);
    if (word.size() > key.size() && word.starts_with(key) && word[key.size()] == '=') return word.substr(key.size() + 1);
    run.remove_prefix(std::min(end + 1, run.size()));
  }
  return std::nullopt;
}

// The canonical path of `user`'s data sources where ODBCINI does not name them.
Platform::Lookup<std::string> DefaultCanonicalIni(uid_t user) {
  const Platform::Lookup<std::string> file = DefaultUserDataSourcesFile(user);
  return file.IsFound() ? Platform::CanonicalPath(file.Value()) : file;
}

}  // namespace

JobMark::JobMark(const std::wstring& jobName, const std::wstring& database, const std::wstring& dataSource)
    : jobName_(Platform::TrimRight(jobName)), database_(Platform::TrimRight(database)), dataSource_(dataSource) {
  // A data source's name holds only within the files that define it; where no variable names
  // them, they are the driver manager's defaults, named as such so that a run with the variable
  // unset and one that sets it to the default are of one repository.
  // An empty ODBCINI is the default file to the driver manager; an empty ODBCSYSINI is the root
  // folder ("/odbc.ini").
  const std::string odbcIni = Platform::ToUtf8(Platform::GetEnvironmentVariable(L"ODBCINI").value_or(L""));
  const std::optional<std::wstring> odbcSysIni = Platform::GetEnvironmentVariable(L"ODBCSYSINI");
  // The first path that could not be read is the mark's failure.
  const auto resolved = [&](const Platform::Lookup<std::string>& path) {
    if (path.IsFound()) return path.Value();
    if (!failure_) failure_ = path.Failure();
    return std::string();
  };
  odbcIni_ = odbcIni.empty() ? resolved(DefaultCanonicalIni(::getuid())) : resolved(Platform::CanonicalPath(odbcIni));
  defaultSysIni_ = resolved(Platform::CanonicalPath(DefaultSystemConfigurationFolder()));
  odbcSysIni_ = !odbcSysIni          ? defaultSysIni_
                : odbcSysIni->empty() ? "/"
                                      : resolved(Platform::CanonicalPath(Platform::ToUtf8(*odbcSysIni)));
  text_ = Platform::FromUtf8("job=" + MarkName(jobName_) + " repository=" + MarkName(database_) + "@" +
                             MarkName(dataSource_) + " odbcini=" + Platform::MarkValue(odbcIni_) +
                             " odbcsysini=" + Platform::MarkValue(odbcSysIni_));
}

bool JobMark::IsOfJob(const Platform::RunMark& mark, uid_t owner) const {
  const bool earlier = Platform::IsEarlierBuildsMark(mark);
  const auto name = [&](const std::wstring& text) { return earlier ? EarlierMarkName(text) : MarkName(text); };
  if (MarkWord(mark.run, "job") != name(jobName_) ||
      MarkWord(mark.run, "repository") != name(database_) + "@" + name(dataSource_)) {
    return false;
  }
  // A configuration the mark does not name was the driver manager's default for the runner's
  // user, which its programs run as.
  // A path that could not be read names no configuration: such a process is not judged of the job,
  // and so is left alone.
  const auto configuration = [&](std::string_view key, const auto& unnamed) -> Platform::Lookup<std::string> {
    const auto word = MarkWord(mark.run, key);
    if (!word) return unnamed();
    // The earlier builds wrote the variable as it was spelled.
    return earlier ? Platform::CanonicalPath(EarlierMarkText(*word))
                   : Platform::Lookup<std::string>::Found(Platform::MarkText(*word));
  };
  const auto named = [](const Platform::Lookup<std::string>& path, const std::string& ours) {
    return path.IsFound() && path.Value() == ours;
  };
  return named(configuration("odbcini", [&] { return DefaultCanonicalIni(owner); }), odbcIni_) &&
         named(configuration("odbcsysini", [&] { return Platform::Lookup<std::string>::Found(defaultSysIni_); }),
               odbcSysIni_);
}

std::wstring JobMark::RunOf(const Platform::RunMark& mark) {
  // Any program may have set the mark: its words are written as the log writes text.
  return Platform::EscapeControlCharacters(
      Platform::FromUtf8("sequence=" + std::string(MarkWord(mark.run, "sequence").value_or("")) +
                         " thread=" + std::string(MarkWord(mark.run, "thread").value_or(""))));
}

std::wstring JobMark::UnlookedReport(const std::wstring& unlooked) {
  return Format(L"Processes left running by a runner of this job that is gone may have been missed: not every "
                L"process could be looked at (%s)",
                unlooked);
}

std::wstring JobMark::EndingReport(const Platform::LeftProcess& left) {
  const std::wstring runner = Format(L"Process %d left running by a runner of this job that is gone (process %d, %s)",
                                     left.pid, left.mark.runner, RunOf(left.mark));
  return left.error == 0
             ? Format(L"%s was ended: %s", runner, left.command)
             : Format(L"%s could not be ended (%s): %s", runner, Platform::EndingFailureText(left.error), left.command);
}

}  // namespace Kelvarin
