/*
 * Writes and reads the header rows of scripts in kv_scr_header. The shared methods build complete
 * statements, and the flavour classes generated at the end supply only the time expressions of
 * their database, which InsertHeader and SetUpdatedTo splice in. Reads start from one common
 * SELECT and fill a ScrHeaderTableRow through its column bindings. Text values are quoted through
 * QuoteSqlString, and keys go in as plain numbers.
 */
#include "dao/Scripts/ScrHeaderTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Pairs each column with the member that receives it. The entries must stay in select order,
// because a result is bound by this map. The INSERT in InsertHeader names its own columns in
// another order, with sh_connect_key near the end, so a new column has to be considered in both
// places.
ColumnBindings ScrHeaderTableRow::GetColumnBindings() {
  return {{L"sh_obj_key", &objKey, 1, 0},
          {L"sh_name", &name, 64, 0},
          {L"sh_purpose", &purpose, 4000, 0},
          {L"sh_type", &type, 1, 0},
          {L"sh_user_key", &userKey, 1, 0},
          {L"sh_connect_key", &connectKey, 1, 0},
          {L"sh_created", &created, 1, 0},
          {L"sh_updated", &updated, 1, 0},
          {L"sh_compiled", &compiled, 1, 0},
          {L"sh_author", &author, 64, 0},
          {L"sh_status", &status, 64, 0},
          {L"sh_doc_1", &doc1, 4000, 0},
          {L"sh_doc_2", &doc2, 4000, 0},
          {L"sh_doc_3", &doc3, 4000, 0},
          {L"sh_lock_ind", &lockInd, 1, 0},
          {L"sh_checkout_by", &checkoutBy, 1, 0},
          {L"sh_checkout_till", &checkoutTill, 1, 0},
          {L"sh_checkout_reason", &checkoutReason, 4000, 0},
          {L"sh_modified", &modified, 1, 0},
          {L"sh_created_by", &createdBy, 64, 0},
          {L"sh_last_modify_by", &lastModifyBy, 64, 0},
          {L"sh_modify_history", &modifyHistory, 4000, 0},
          {L"sh_template_type", &templateType, 1, 0},
          {L"sh_template_key", &templateKey, 1, 0},
          {L"sh_script_language_key", &scriptLanguageKey, 1, 0}};
}

// The text ends with a newline, so callers append their WHERE or ORDER BY clause directly, without
// a leading space.
std::wstring ScrHeaderTable::SelectFromTable() const {
  return L"SELECT " + SelectList<ScrHeaderTableRow>() + L"\nFROM " + TableQualifier() + L"kv_scr_header\n";
}

// The column list and the VALUES list are written separately and must stay in step. The literal 0
// fills sh_user_key, and sh_compiled is given the NULL timestamp, whatever the arguments. With
// setUpdated on SQL Server, sh_created gets GETDATE(), sh_updated gets GETDATE() - 1 and
// sh_compiled gets NULL; without it, sh_updated is NULL too.
bool ScrHeaderTable::InsertHeader(const TimeFunctions& times, std::int32_t objKey, const std::wstring& name,
                                  const std::wstring& purpose, const std::wstring& type, const std::wstring& author,
                                  const std::wstring& status, bool setUpdated,
                                  std::optional<std::int32_t> scriptLanguageKey, std::int32_t connectKey) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier()
      << L"kv_scr_header (sh_obj_key, sh_name, sh_purpose, sh_type, sh_user_key, sh_created, sh_updated, "
         L"sh_compiled, sh_author, sh_status, sh_connect_key"
      << (scriptLanguageKey.has_value() ? L", sh_script_language_key" : L"") << L")\nVALUES (" << objKey << L", "
      << QuoteSqlString(name) << L", " << QuoteSqlString(purpose) << L", " << QuoteSqlString(type) << L", 0, "
      << times.now << L", " << (setUpdated ? times.beforeNow : times.noTime) << L", " << times.noTime << L", "
      << QuoteSqlString(author) << L", " << QuoteSqlString(status) << L", " << connectKey;
  // Comes last because its column was also added last, under the same condition. Without a key
  // neither is written, and the column takes its database default.
  if (scriptLanguageKey.has_value()) sql << L", " << *scriptLanguageKey;
  sql << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

// The time expression is streamed unquoted so that the database evaluates it; quoted, it would be
// a plain string.
void ScrHeaderTable::SetUpdatedTo(std::wstring_view now, std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_scr_header SET sh_updated = " << now << L" WHERE sh_obj_key = "
      << objKey << StatementTerminator();
  Execute(sql.str());
}

void ScrHeaderTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  Execute(VersionCopyStatement<ScrHeaderTableRow>(TableQualifier(), L"kv_scr_header", L"sh_version_no", L"sh_obj_key",
                                                  version, objKey) +
          StatementTerminator());
}

std::shared_ptr<IRowSet<ScrHeaderTableRow>> ScrHeaderTable::GetByKey(std::int32_t objKey) {
  return Query<ScrHeaderTableRow>(SelectFromTable() + L"WHERE sh_obj_key = " + std::to_wstring(objKey) +
                                  StatementTerminator());
}

// Sorting by the upper-cased name puts "alpha" before "Beta" even where the database compares by
// character code.
std::shared_ptr<IRowSet<ScrHeaderTableRow>> ScrHeaderTable::GetAll() {
  return Query<ScrHeaderTableRow>(SelectFromTable() + L"ORDER BY UPPER(sh_name)" + StatementTerminator());
}

// Both sides are upper-cased by the database, so "Load" also finds "LOAD", and the two conversions
// follow the same rules.
std::optional<ScrHeaderTableRow> ScrHeaderTable::GetByName(const std::wstring& name) {
  return QuerySingle<ScrHeaderTableRow>(SelectFromTable() + L"WHERE UPPER(sh_name) = UPPER(" + QuoteSqlString(name) +
                                        L")" + StatementTerminator());
}

// Both columns are written on every call. An absent language key therefore clears the stored one,
// so a caller who changes only the type must pass the current key again.
void ScrHeaderTable::SetTypeAndScriptLanguage(std::int32_t objKey, const std::wstring& type,
                                              std::optional<std::int32_t> scriptLanguageKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_scr_header SET sh_type = " << QuoteSqlString(type)
      << L", sh_script_language_key = ";
  if (scriptLanguageKey.has_value()) {
    sql << *scriptLanguageKey;
  } else {
    sql << L"NULL";
  }
  sql << L" WHERE sh_obj_key = " << objKey << StatementTerminator();
  Execute(sql.str());
}

void ScrHeaderTable::DeleteByKey(std::int32_t objKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_scr_header WHERE sh_obj_key = " + std::to_wstring(objKey) +
          StatementTerminator());
}

// Generates Insert and SetUpdated for one flavour. Now serves both methods, while BeforeNow and
// NoTime reach only the insert. The arguments are SQL text passed by position, so swapping two
// would still compile but store wrong times. On Oracle, for instance, an insert with setUpdated
// stores SYSDATE - 1, one day back, whereas SetUpdated stores SYSDATE itself; Teradata steps back
// one second instead of a day.
#define KV_SCR_HEADER_FLAVOUR_OPERATIONS(Name, Now, BeforeNow, NoTime)                                                \
  bool ScrHeaderTable##Name::Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose,       \
                                    const std::wstring& type, const std::wstring& author, const std::wstring& status, \
                                    bool setUpdated, std::optional<std::int32_t> scriptLanguageKey,                   \
                                    std::int32_t connectKey) {                                                        \
    return InsertHeader({Now, BeforeNow, NoTime}, objKey, name, purpose, type, author, status, setUpdated,            \
                        scriptLanguageKey, connectKey);                                                               \
  }                                                                                                                   \
  void ScrHeaderTable##Name::SetUpdated(std::int32_t objKey) { SetUpdatedTo(Now, objKey); }

// Current time, the time that marks an updated header, a NULL timestamp.
KV_SCR_HEADER_FLAVOUR_OPERATIONS(SqlServer, L"GETDATE()", L"GETDATE() - 1", L"NULL")
KV_SCR_HEADER_FLAVOUR_OPERATIONS(Db2, L"CURRENT TIMESTAMP", L"CURRENT TIMESTAMP - 1 DAY", L"CAST(NULL AS TIMESTAMP)")
KV_SCR_HEADER_FLAVOUR_OPERATIONS(Teradata, L"CURRENT_TIMESTAMP", L"CURRENT_TIMESTAMP - INTERVAL '1' SECOND", L"NULL")
KV_SCR_HEADER_FLAVOUR_OPERATIONS(Oracle, L"SYSDATE", L"SYSDATE - 1", L"NULL")
#undef KV_SCR_HEADER_FLAVOUR_OPERATIONS

}  // namespace Kelvarin::Dao
