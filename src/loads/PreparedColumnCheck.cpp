#include "loads/PreparedColumnCheck.h"

#include <utility>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// A column's name that no table is taken to have: where the source prepares it, its prepare checks
// nothing of the columns.
constexpr wchar_t kNoSuchColumn[] = L"kvl_check_no_such_column";

}  // namespace

PreparedColumnCheck::PreparedColumnCheck(KvOdbcHandle environment, KvOdbcHandle connection, std::wstring selectTail)
    : environment_(environment), connection_(connection), selectTail_(std::move(selectTail)) {}

PreparedColumnCheck::~PreparedColumnCheck() {
  if (!statement_.IsNull()) SQLFreeStmt(statement_, SQL_DROP);
}

Platform::Lookup<Platform::Present> PreparedColumnCheck::Prepares(const std::wstring& items) {
  using Answer = Platform::Lookup<Platform::Present>;
  if (statement_.IsNull() && !Succeeded(SQLAllocStmt(connection_, &statement_))) {
    return Answer::Failed(ReadFirstDiagnostic(environment_, connection_, statement_).message);
  }
  const std::u16string text = Platform::ToSqlWide(L"Select " + items + selectTail_);
  if (Succeeded(SQLPrepareW(statement_, AsSqlWChar(text), static_cast<SQLINTEGER>(text.size())))) {
    return Answer::Found({});
  }
  return Answer::Absent();
}

Platform::Lookup<bool> PreparedColumnCheck::Tells(const std::wstring& qualifier) {
  using Told = Platform::Lookup<bool>;
  if (!preparesWithout_) {
    const Platform::Lookup<Platform::Present> without = Prepares(L"1");
    if (without.IsFailed()) return Told::FailedAs(without);
    preparesWithout_ = without.IsFound();
  }
  if (!*preparesWithout_) return Told::Found(false);
  auto known = refusesNone_.find(qualifier);
  if (known == refusesNone_.end()) {
    const Platform::Lookup<Platform::Present> none = Prepares(qualifier + kNoSuchColumn);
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
  const Answer read = Prepares(present);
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
