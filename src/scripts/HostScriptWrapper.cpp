#include "scripts/HostScriptWrapper.h"

#include <cwctype>
#include <optional>
#include <regex>
#include <stdexcept>

#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

using Platform::QuoteForShell;

constexpr std::size_t kObjectNameLength = 255;
constexpr std::int32_t kHostScriptObjectType = 3;

std::string Narrow(const std::wstring& text) { return Platform::ToUtf8(text); }

// The name as a script line can assign it: outside text (parameter and property names) may hold
// characters that would end the name or start a command, so each such character becomes "_".
std::wstring VariableName(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : name) out.push_back(Platform::IsAsciiWordCharacter(c) ? c : L'_');
  if (out.empty() || std::iswdigit(out.front())) out.insert(out.begin(), L'_');
  return out;
}

// A PowerShell single-quoted literal: its lexer also ends such a string at the typographic single
// quotes, so those are doubled as well.
std::wstring QuoteForPowerShell(const std::wstring& value) {
  std::wstring out = L"'";
  for (wchar_t c : value) {
    out.push_back(c);
    if (c == L'\'' || c == L'\u2018' || c == L'\u2019' || c == L'\u201A' || c == L'\u201B') out.push_back(c);
  }
  return out + L"'";
}

// A file of the wrapper: its failure is "An attempt to create the file <path> has failed: " and the
// reason.
MadeFile WrapperFile(const std::wstring& path, const std::wstring& text) {
  return {path, text, L"An attempt to create the file " + path + L" has failed: ", true};
}

class WrapperWriter {
 public:
  WrapperWriter(const std::wstring& workDirectory, const std::wstring& baseName, const ScriptEnvironment& environment,
                CKvlMetaCom& metadataAccess, bool sourceConfigTokens, const std::vector<UiConfigProperty>& properties,
                std::vector<MadeFile>& files)
      : files_(files),
        work_(Platform::Trim(workDirectory)),
        base_(baseName),
        environment_(environment),
        metadataAccess_(metadataAccess),
        sourceConfigTokens_(sourceConfigTokens),
        properties_(properties) {
    if (!work_.empty() && work_.back() != L'/') work_.push_back(L'/');
  }

  std::wstring Path(const std::wstring& name) const { return Platform::WorkFilePath(work_, name); }

  // The variable lines, in list order; the last entry of a name wins at run time.
  std::wstring VariableLines(bool powerShell, std::map<std::wstring, std::wstring>& childEnvironment) const {
    std::wstring lines;
    for (const ScriptEnvironmentVariable& entry : environment_.Variables()) {
      const std::wstring name = VariableName(entry.name);
      const std::wstring value = Platform::Trim(entry.value);
      const bool secret = entry.passViaEnvironment && !value.empty();
      if (secret) {
        // The child could not be started with a longer entry: refused before anything is written,
        // the value's length kept as secret as the value.
        if (Narrow(name).size() + 1 + Narrow(value).size() > Platform::LongestEnvironmentEntry()) {
          throw std::runtime_error(Narrow(L"The value of the variable " + name +
                                          L" is longer than a program's environment carries (" +
                                          std::to_wstring(Platform::LongestEnvironmentEntry()) +
                                          L" bytes with its name): the script is not written and does not run."));
        }
        childEnvironment[name] = value;
      }
      std::wstring line;
      if (powerShell) {
        line = L"${env:" + name + L"} = " + (secret ? L"${env:" + name + L"}" : QuoteForPowerShell(value));
        if (!entry.overwrite) line = L"if (-not (Test-Path \"env:" + name + L"\")) { " + line + L" }";
      } else {
        line = L"export " + name + (secret ? L"" : L"=" + QuoteForShell(value));
        if (!entry.overwrite) line = L"[ -n \"${" + name + L":-}\" ] || " + line;
      }
      lines += line + L"\n";
    }
    return lines;
  }

  // The script lines with their tokens replaced, each ending in "\n".
  std::wstring ScriptLines(const ScriptLineSource& source) {
    Dao::RowSet<std::wstring> rows = source();
    const std::wstring loadTable = environment_.LastValue(L"KVL_LOAD_TABLE");
    const std::wstring exportName = environment_.LastValue(L"KVL_EXP_NAME");
    const std::wstring objectName =
        loadTable.empty() || !exportName.empty() ? environment_.LastValue(L"KVL_TASK_NAME") : loadTable;
    std::wstring text;
    long long number = 0;
    for (; !rows.IsEnd(); rows.MoveNext()) {
      std::wstring line = rows.Current();
      ++number;
      while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
      line = ReplaceInlineScriptTokens(line);
      if (sourceConfigTokens_) line = ReplaceSourceConfigTokens(line);
      // A property or parameter that cannot be read is never written as its token.
      Platform::Lookup<std::wstring> expanded = metadataAccess_.ExpandPropertyAndParameterTokens(line, objectName);
      if (expanded.IsFailed()) throw std::runtime_error(Narrow(expanded.Failure()));
      line = std::move(expanded).Value();
      // The shell would drop the NUL, or end the line there: named by the script's own line, which
      // a token (a parameter, a property) may have filled; the value itself is never shown.
      if (const auto refusal = Platform::NulRefusal(Platform::Format(L"script's line %d", number), line, false,
                                                    L"the script is not written and does not run.")) {
        throw std::runtime_error(Narrow(*refusal));
      }
      text += line + L"\n";
    }
    return text;
  }

 private:
  // "$KVL_SCRIPT_" name "_CODE$" becomes the path of a file holding that host script's code. With
  // several tokens on a line the name runs from the first to the last.
  std::wstring ReplaceInlineScriptTokens(const std::wstring& line) {
    static const std::wregex token(LR"((\$KVL_SCRIPT_)(.*)(_CODE)(\$))");
    std::wsmatch match;
    if (!std::regex_search(line, match, token)) return line;
    const std::wstring name = match[2].str();
    // A host script of that name, its kind or its code that cannot be read fails the script: the
    // token never stays in its line as if no script had that name, nor is a cut code written.
    const Platform::Lookup<std::int32_t> scriptKey = FindInlineScript(name);
    if (scriptKey.IsFailed()) throw std::runtime_error(Narrow(scriptKey.Failure()));
    if (scriptKey.IsAbsent()) return line;
    const Platform::Lookup<std::wstring> extension = metadataAccess_.GetScriptFileKind(scriptKey.Value());
    if (extension.IsFailed()) throw std::runtime_error(Narrow(extension.Failure()));
    const Platform::Lookup<std::wstring> code = metadataAccess_.GetScriptLines(scriptKey.Value());
    if (code.IsFailed()) throw std::runtime_error(Narrow(code.Failure()));
    const std::wstring path = AddInlineScriptFile(name, extension.ValueOr(L""), code.Value());
    // The path is taken as it is: a "$" in it is no back-reference.
    return std::regex_replace(line, token, Platform::Replace(path, L"$", L"$$"));
  }

  // The key of the host script of exactly that name (the last one when several match); absent when
  // none has it, failed with the read's reason.
  Platform::Lookup<std::int32_t> FindInlineScript(const std::wstring& name) {
    using Key = Platform::Lookup<std::int32_t>;
    const MetadataSettings& settings = GetMetadataSettings();
    const std::wstring text =
        ApplySqlDialect(L"SELECT * FROM " + settings.schemaPrefix + L"kv_obj_object where oo_type_key = " +
                        std::to_wstring(kHostScriptObjectType)) +
        settings.statementTerminator;
    const auto failed = [&] {
      return Key::Failed(L"The host script \"" + name + L"\" of the token $KVL_SCRIPT_" + name +
                         L"_CODE$ could not be looked up: " + metadataAccess_.LastError);
    };
    const std::wstring failure = L"Attempt to find host script has failed!\n";
    CKvlMetaCom::PooledStatement statement(metadataAccess_);
    if (!statement.Acquire()) return failed();
    if (statement.Failed(statement.Execute(text), text, failure, kReasonedReaderCheck)) return failed();
    std::optional<std::int32_t> found;
    IntegerColumn key;
    TextColumn objectName(kObjectNameLength);
    RowReader reader(statement.Handle(), {&key, &objectName});
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, text, failure, kReasonedReaderCheck)) return failed();
      if (!objectName.IsNull() && objectName.Value() == name) found = key.Value();
    }
    return found ? Key::Found(*found) : Key::Absent();
  }

  // The inlined script's file, written before the wrapper.
  std::wstring AddInlineScriptFile(const std::wstring& name, const std::wstring& extension, const std::wstring& code) {
    // A generated base loses its task part, so that every task shares the inlined file.
    static const std::wregex generatedBase(LR"((kvl\d*j\d*)(t\d*h\d*)([^ ]*))");
    const std::wstring base = std::regex_replace(base_, generatedBase, L"$1");
    const std::wstring path = Path(base + L"_" + name + (extension.empty() ? L"" : L"." + extension));
    files_.push_back(WrapperFile(path, Platform::Replace(code, L"{KV_EOL}", L"\n")));
    return path;
  }

  // Each property's token becomes its stored value; a second pass resolves values that hold
  // tokens themselves.
  std::wstring ReplaceSourceConfigTokens(std::wstring line) const {
    for (int pass = 0; pass < 2; ++pass) {
      for (const UiConfigProperty& property : properties_) {
        line = Platform::Replace(line, L"$KVL_SRCCFG_" + property.name + L"$", property.value);
      }
    }
    return line;
  }

  std::vector<MadeFile>& files_;
  std::wstring work_;
  std::wstring base_;
  const ScriptEnvironment& environment_;
  CKvlMetaCom& metadataAccess_;
  bool sourceConfigTokens_;
  const std::vector<UiConfigProperty>& properties_;
};

}  // namespace

std::wstring HostScriptWrapper::RunLine() const { return QuoteForShell(program) + L" " + arguments; }

std::vector<std::string> HostScriptWrapper::ChildEnvironment() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : childEnvironment) entries.push_back(Narrow(name) + "=" + Narrow(value));
  return entries;
}

MadeHostScriptWrapper MakeHostScriptWrapper(const std::wstring& workDirectory, const std::wstring& baseName,
                                            const ScriptType& kind, const ScriptEnvironment& environment,
                                            const ScriptLineSource& lines, Dao::IScriptLanguageTable& languages,
                                            CKvlMetaCom& metadataAccess, bool sourceConfigTokens,
                                            const std::vector<UiConfigProperty>& properties) {
  // A script is never started without the environment it is promised, nor with a value cut short.
  if (const std::optional<std::wstring>& refusal = environment.Refusal()) throw std::runtime_error(Narrow(*refusal));
  MadeHostScriptWrapper made;
  WrapperWriter writer(workDirectory, baseName, environment, metadataAccess, sourceConfigTokens, properties,
                       made.files);
  HostScriptWrapper& wrapper = made.wrapper;
  wrapper.isPowerShell = kind == ScriptType::PowerShell();
  // What the run needs is checked before any file is written: the program that runs it and its
  // script language.
  std::optional<Dao::ScriptLanguageTableRow> language;
  if (wrapper.isPowerShell) {
    const auto pwsh = FindProgramOnPath(L"pwsh");
    if (const auto missing = ProgramNotFound(pwsh, L"pwsh", L"PowerShell scripts need")) {
      throw std::runtime_error(Narrow(*missing));
    }
    wrapper.program = Platform::FromUtf8(pwsh.Value().string());
  } else if (kind.IsUserDefined()) {
    const std::int32_t key = kind.LanguageKey().value_or(0);
    language = languages.GetByKey(key);
    if (!language) {
      throw std::runtime_error(
          Narrow(L"Script language \"" + kind.DisplayName() + L"\" (" + std::to_wstring(key) + L") not found!"));
    }
  }
  wrapper.wrapperPath = writer.Path(baseName + (wrapper.isPowerShell ? L"a.ps1" : L"a.sh"));
  wrapper.auditPath = writer.Path(baseName + L"a.aud");
  wrapper.errorPath = writer.Path(baseName + L"a.err");

  std::wstring text = wrapper.isPowerShell ? L"" : L"#!/bin/sh\n";
  text += writer.VariableLines(wrapper.isPowerShell, wrapper.childEnvironment);
  std::wstring body;
  if (language) {
    wrapper.bodyPath = writer.Path(baseName + L"x." + Rdbms::ToWString(language->fileExtension));
    text += Platform::Replace(Rdbms::ToWString(language->command), L"$SCRIPT_NAME$", QuoteForShell(wrapper.bodyPath)) +
            L"\n";
    body = writer.ScriptLines(lines);
  } else {
    text += writer.ScriptLines(lines);
  }
  made.files.push_back(WrapperFile(wrapper.wrapperPath, text));
  if (language) {
    made.files.push_back(
        {wrapper.bodyPath, body, L"An attempt to create the file\n" + wrapper.bodyPath + L"\nHas Failed!\n", true});
  }
  for (const MadeFile& file : made.files) {
    if (const std::optional<std::wstring> refusal = file.Refusal()) throw std::runtime_error(Narrow(*refusal));
  }

  const std::wstring redirections =
      L" >" + QuoteForShell(wrapper.auditPath) + L" 2>" + QuoteForShell(wrapper.errorPath);
  if (wrapper.isPowerShell) {
    wrapper.arguments = L"-ExecutionPolicy Bypass -File " + QuoteForShell(wrapper.wrapperPath) + redirections;
  } else {
    wrapper.program = wrapper.wrapperPath;
    wrapper.arguments = redirections;
  }
  return made;
}

void WriteHostScriptFiles(const MadeHostScriptWrapper& made) {
  for (const MadeFile& file : made.files) {
    if (const std::optional<std::wstring> failure = file.Write()) throw std::runtime_error(Narrow(*failure));
  }
}

HostScriptWrapper WriteHostScriptWrapper(const std::wstring& workDirectory, const std::wstring& baseName,
                                         const ScriptType& kind, const ScriptEnvironment& environment,
                                         const ScriptLineSource& lines, Dao::IScriptLanguageTable& languages,
                                         CKvlMetaCom& metadataAccess, bool sourceConfigTokens,
                                         const std::vector<UiConfigProperty>& properties) {
  const MadeHostScriptWrapper made = MakeHostScriptWrapper(workDirectory, baseName, kind, environment, lines, languages,
                                                           metadataAccess, sourceConfigTokens, properties);
  WriteHostScriptFiles(made);
  return made.wrapper;
}

}  // namespace Kelvarin
