// Repository parameters (dw_parameter) and the "$P" name "$" tokens that stand for them.

#include "metacom/RowReader.h"
#include "metacom/DollarTokens.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RepositoryParameters.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::wstring_view kTokenStart = L"$P";

// "... FROM dw_parameter WHERE" + the name compared trimmed and upper-cased on both sides.
std::wstring ParameterStatement(const std::wstring& columns, const std::wstring& comparison, const std::wstring& name) {
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = L"SELECT " + columns + L" FROM " + settings.schemaPrefix + L"dw_parameter WHERE ";
  if (settings.repositoryType == DatabaseType::Teradata) {
    text += L"UPPER(TRIM(BOTH FROM dw_parameter_name)) " + comparison + L" " +
            Format(L"UPPER(TRIM(BOTH FROM '%s')) ", DoubleSingleQuotesInData(name));
  } else {
    text += L"UPPER(LTRIM(RTRIM(dw_parameter_name))) " + comparison + L" " +
            Format(L"UPPER(LTRIM(RTRIM('%s'))) ", DoubleSingleQuotesInData(name));
  }
  return text + settings.statementTerminator;
}

}  // namespace

std::wstring CKvlMetaCom::GetParameterValue(std::wstring name, int& found) {
  found = 0;
  if (name.empty()) return {};
  PooledStatement statement(*this);
  if (!statement.Acquire()) return {};
  // A failure here reads as "not found" and reports nothing.
  if (!Succeeded(statement.Execute(ParameterStatement(L"dw_parameter_value", L"=", name)))) return {};
  TextColumn value(kParameterValueLength);
  RowReader reader(statement.Handle(), {&value});
  const SQLRETURN fetched = reader.Fetch();
  statement.Release();
  if (!Succeeded(fetched)) return {};
  found = 1;
  return value.Value();
}

std::map<std::wstring, std::wstring> CKvlMetaCom::GetParametersLike(const std::wstring& pattern) {
  if (pattern.empty()) return {};
  PooledStatement statement(*this);
  if (!statement.Acquire()) return {};
  const std::wstring text = ParameterStatement(L"dw_parameter_name, dw_parameter_value", L"LIKE", pattern);
  const std::wstring failure = L"Attempt to read parameters has failed!\n";
  const OdbcErrorCheck check{true, true, true, false, true};
  if (statement.Failed(statement.Execute(text), text, failure, check)) return {};
  TextColumn name(kParameterNameLength);
  TextColumn value(kParameterValueLength);
  RowReader reader(statement.Handle(), {&name, &value});
  std::map<std::wstring, std::wstring> parameters;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, failure, check)) return {};
    if (name.IsNull()) continue;
    // Whole: a script's environment refuses a value that holds a NUL instead of carrying the part
    // before it.
    parameters[name.Value()] = value.Value();
  }
  return parameters;
}

std::wstring CKvlMetaCom::SubstituteParameters(const std::wstring& text) {
  return ReplaceDollarTokens(text, kTokenStart, [this](const std::wstring& name) -> std::optional<std::wstring> {
    int found = 0;
    std::wstring value = GetParameterValue(name, found);
    if (!found) return std::nullopt;
    return value;
  });
}

bool CKvlMetaCom::SubstituteParametersWithin(std::wstring& text, int limit) {
  std::wstring substituted = SubstituteParameters(text);
  if (static_cast<long long>(substituted.size()) > limit) {
    LastError = Format(L"Parameter substitution would have exceeded %d characters.", limit);
    return false;
  }
  text = std::move(substituted);
  return true;
}

}  // namespace Kelvarin
