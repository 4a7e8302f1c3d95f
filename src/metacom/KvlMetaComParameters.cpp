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

// Reads name and value rows from dw_parameter and puts the values in place of tokens in text. The
// single and the LIKE lookup build their SQL through one function, then take a pooled statement,
// run it, and fetch through bound columns. Their answers keep found, absent and failed apart, so a
// database error is not mistaken for a missing parameter. Substitution hands the single lookup to
// the token replacer as a callback, and the length-limited form changes the caller's text only
// when everything has succeeded.
constexpr std::wstring_view kTokenStart = L"$P";

// "... FROM dw_parameter WHERE" + the name compared trimmed and upper-cased on both sides.
std::wstring ParameterStatement(const std::wstring& columns, const std::wstring& comparison, const std::wstring& name) {
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = L"SELECT " + columns + L" FROM " + settings.schemaPrefix + L"dw_parameter WHERE ";
  // Teradata gets TRIM(BOTH FROM ...), other repositories the nested LTRIM(RTRIM(...)). Either way
  // a name given as " load_dt " matches a stored "LOAD_DT".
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

Platform::Lookup<std::wstring> CKvlMetaCom::GetParameterValue(const std::wstring& name) {
  using Value = Platform::Lookup<std::wstring>;
  if (name.empty()) return Value::Absent();
  // A read that fails is no answer: the token would stand in the text as if the parameter did not
  // exist.
  const auto failed = [&] {
    // LastError is read when the lambda is called, so call it straight after the step that failed.
    return Value::Failed(L"The repository parameter \"" + name + L"\" could not be read: " + LastError);
  };
  PooledStatement statement(*this);
  if (!statement.Acquire()) return failed();
  const std::wstring text = ParameterStatement(L"dw_parameter_value", L"=", name);
  const std::wstring failure = L"Attempt to read parameter has failed!\n";
  if (statement.Failed(statement.Execute(text), text, failure, kReasonedReaderCheck)) return failed();
  TextColumn value(kParameterValueLength);
  RowReader reader(statement.Handle(), {&value});
  const SQLRETURN fetched = reader.Fetch();
  // Tested before the error check, so that a missing row is reported as absent and not as a failed
  // read.
  if (fetched == SQL_NO_DATA) return Value::Absent();
  if (statement.Failed(fetched, text, failure, kReasonedReaderCheck)) return failed();
  return Value::Found(value.Value());
}

Platform::Lookup<std::map<std::wstring, std::wstring>> CKvlMetaCom::GetParametersLike(const std::wstring& pattern) {
  using Parameters = Platform::Lookup<std::map<std::wstring, std::wstring>>;
  // An empty pattern is answered with an empty map and no query, where an empty name in
  // GetParameterValue is absent.
  if (pattern.empty()) return Parameters::Found({});
  // A read that fails is no answer: the caller would go on as if no parameter matched.
  const auto failed = [&] {
    return Parameters::Failed(L"The repository parameters named like \"" + pattern +
                              L"\" could not be read: " + LastError);
  };
  PooledStatement statement(*this);
  if (!statement.Acquire()) return failed();
  const std::wstring text = ParameterStatement(L"dw_parameter_name, dw_parameter_value", L"LIKE", pattern);
  const std::wstring failure = L"Attempt to read parameters has failed!\n";
  if (statement.Failed(statement.Execute(text), text, failure, kReasonedReaderCheck)) return failed();
  TextColumn name(kParameterNameLength);
  TextColumn value(kParameterValueLength);
  RowReader reader(statement.Handle(), {&name, &value});
  // Keys compare exactly here although the SQL ignores case: "A" and "a" become two entries, while
  // a repeated identical name keeps the value fetched last.
  std::map<std::wstring, std::wstring> parameters;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, failure, kReasonedReaderCheck)) return failed();
    if (name.IsNull()) continue;
    // Whole: a script's environment refuses a value that holds a NUL instead of carrying the part
    // before it.
    parameters[name.Value()] = value.Value();
  }
  return Parameters::Found(std::move(parameters));
}

Platform::Lookup<std::wstring> CKvlMetaCom::SubstituteParameters(const std::wstring& text) {
  return ReplaceDollarTokens(text, kTokenStart, [this](const std::wstring& name) { return GetParameterValue(name); });
}

bool CKvlMetaCom::SubstituteParametersWithin(std::wstring& text, int limit) {
  Platform::Lookup<std::wstring> substituted = SubstituteParameters(text);
  if (substituted.IsFailed()) {
    LastError = substituted.Failure();
    return false;
  }
  // The size is widened to a signed type, so a negative limit refuses any text instead of turning
  // into a huge unsigned number. With a limit of 10, a result of 10 characters passes and 11 is
  // refused.
  if (static_cast<long long>(substituted.Value().size()) > limit) {
    LastError = SubstitutionTooLongText(limit);
    return false;
  }
  // Assigned after both checks, so a false return leaves the caller's text as it was.
  text = std::move(substituted).Value();
  return true;
}

std::wstring CKvlMetaCom::SubstitutionTooLongText(int limit) {
  return Format(L"Parameter substitution would have exceeded %d characters.", limit);
}

}  // namespace Kelvarin
