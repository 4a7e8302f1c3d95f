#include "loads/PreparedColumnCheck.h"

#include <utility>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// A column's name that no table is taken to have: where the source prepares it, its prepare checks
// nothing of the columns.
constexpr wchar_t kNoSuchColumn[] = L"kvl_check_no_such_column";

}  // namespace

Platform::Lookup<Platform::Present> SourcePrepares(KvOdbcHandle environment, KvOdbcHandle connection,
                                                   const std::wstring& text) {
  using Answer = Platform::Lookup<Platform::Present>;
  KvOdbcHandle statement;
  if (!Succeeded(SQLAllocStmt(connection, &statement))) {
    return Answer::Failed(ReadFirstDiagnostic(environment, connection, statement).message);
  }
  auto drop = Platform::MakeScopeExitThatSwallowsExceptions([statement] { SQLFreeStmt(statement, SQL_DROP); });
  const std::u16string wide = Platform::ToSqlWide(text);
  if (Succeeded(SQLPrepareW(statement, AsSqlWChar(wide), static_cast<SQLINTEGER>(wide.size())))) {
    return Answer::Found({});
  }
  return Answer::Absent();
}

PreparedColumnCheck::PreparedColumnCheck(Prepare prepare, std::wstring selectTail)
    : prepare_(std::move(prepare)), selectTail_(std::move(selectTail)) {}

Platform::Lookup<bool> PreparedColumnCheck::Tells(const std::wstring& qualifier) {
  using Told = Platform::Lookup<bool>;
  if (!preparesWithout_) {
    const Platform::Lookup<Platform::Present> without = prepare_(L"Select 1" + selectTail_);
    if (without.IsFailed()) return Told::FailedAs(without);
    preparesWithout_ = without.IsFound();
  }
  if (!*preparesWithout_) return Told::Found(false);
  auto known = refusesNone_.find(qualifier);
  if (known == refusesNone_.end()) {
    const Platform::Lookup<Platform::Present> none = prepare_(L"Select " + qualifier + kNoSuchColumn + selectTail_);
    if (none.IsFailed()) return Told::FailedAs(none);
    known = refusesNone_.emplace(qualifier, none.IsAbsent()).first;
  }
  return Told::Found(known->second);
}

Platform::Lookup<Platform::Present> PreparedColumnCheck::Confirm(const std::wstring& present,
                                                                 const std::wstring& qualifier,
                                                                 const std::wstring& column,
                                                                 const std::wstring& asked) {
  using Answer = Platform::Lookup<Platform::Present>;
  const Platform::Lookup<bool> tells = Tells(qualifier);
  if (tells.IsFailed()) return Answer::FailedAs(tells);
  if (!tells.Value()) return Answer::Absent();
  const Answer read = prepare_(L"Select " + present + selectTail_);
  if (!read.IsFound()) return read;
  return Answer::Failed(
      L"The source's catalog holds no column " + Platform::EscapeControlCharacters(column) + L" in " +
      Platform::EscapeControlCharacters(asked) + L", but the source prepares the load's select reading it (" +
      Platform::EscapeControlCharacters(present) +
      L") through its From: the check read another table than the select reads; name the column's table as the "
      L"From names it (with its schema, or by its alias in a list or join of tables' names), or load without the "
      L"check (lt_non_mandatory_ind other than Y).");
}

}  // namespace Kelvarin
