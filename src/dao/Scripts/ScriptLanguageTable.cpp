/*
 * Keeps the list of script languages and reports which templates and host scripts use them. Reads
 * share one SELECT head to which each method adds its condition or order, and the inserts share
 * one builder that differs only in the key text a flavour passes. Deleting a language also clears
 * references in two other tables, so this code depends on columns of kv_scr_header and
 * kv_tem_header as well as its own.
 */
#include "dao/Scripts/ScriptLanguageTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ScriptLanguageTableRow::GetColumnBindings() {
  return {{L"sl_key", &key, 1, 0},
          {L"sl_name", &name, 64, 0},
          {L"sl_description", &description, 4000, 0},
          {L"sl_file_extension", &fileExtension, 64, 0},
          {L"sl_command", &command, 256, 0}};
}

// The language's own columns come first and are bound to the embedded language member, so one
// fetched row fills both parts. The three usage names have to match the aliases in the subquery of
// ScriptLanguageUsageJoin::GetAll.
ColumnBindings ScriptLanguageUsageJoinRow::GetColumnBindings() {
  ColumnBindings columns = language.GetColumnBindings();
  columns.push_back({L"usage_obj_key", &usageObjKey, 1, 0});
  columns.push_back({L"usage_obj_type", &usageObjType, 1, 0});
  columns.push_back({L"usage_obj_name", &usageObjName, 64, 0});
  return columns;
}

// Ends with a line break, so callers can append WHERE or ORDER BY directly.
std::wstring ScriptLanguageTable::SelectFromTable() const {
  return L"SELECT " + SelectList<ScriptLanguageTableRow>() + L"\n  FROM " + TableQualifier() + L"kv_script_language\n";
}

std::shared_ptr<IRowSet<ScriptLanguageTableRow>> ScriptLanguageTable::GetAll() {
  return Query<ScriptLanguageTableRow>(SelectFromTable() + L"ORDER BY sl_name\n" + StatementTerminator());
}

std::optional<ScriptLanguageTableRow> ScriptLanguageTable::GetByKey(std::int32_t key) {
  return QuerySingle<ScriptLanguageTableRow>(SelectFromTable() + L" WHERE sl_key = " + std::to_wstring(key) + L"\n" +
                                             StatementTerminator());
}

// The database upper-cases both sides, so a search for "perl" also finds "Perl".
std::optional<ScriptLanguageTableRow> ScriptLanguageTable::GetByName(const std::wstring& name) {
  return QuerySingle<ScriptLanguageTableRow>(SelectFromTable() + L" WHERE UPPER(sl_name) = UPPER(" +
                                             QuoteSqlString(name) + L")\n" + StatementTerminator());
}

// The key is put into the statement as raw SQL, unlike the four texts, which are quoted. That lets
// a flavour pass an expression such as a sequence call, so it must be SQL text chosen by the code
// and not a value from outside.
void ScriptLanguageTable::InsertLanguage(std::wstring_view key, const std::wstring& name,
                                         const std::wstring& description, const std::wstring& fileExtension,
                                         const std::wstring& command) {
  std::wostringstream sql;
  // The column list and the value list must shrink together: with an empty key there are four
  // columns and four values, otherwise five of each with sl_key first.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_script_language\n(" << (key.empty() ? L"" : L"sl_key, ")
      << L"sl_name, sl_description, sl_file_extension, sl_command)\nVALUES (\n";
  if (!key.empty()) sql << key << L",\n";
  sql << QuoteSqlString(name) << L",\n"
      << QuoteSqlString(description) << L",\n"
      << QuoteSqlString(fileExtension) << L",\n"
      << QuoteSqlString(command) << L"\n)" << StatementTerminator();
  Execute(sql.str());
}

// All four texts are overwritten, so a caller that changes one must pass the present values of the
// others.
void ScriptLanguageTable::Update(std::int32_t key, const std::wstring& name, const std::wstring& description,
                                 const std::wstring& fileExtension, const std::wstring& command) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_script_language\n   SET sl_name = " << QuoteSqlString(name)
      << L",\n       sl_description = " << QuoteSqlString(description) << L",\n       sl_file_extension = "
      << QuoteSqlString(fileExtension) << L",\n       sl_command = " << QuoteSqlString(command) << L"\n WHERE sl_key = "
      << key << StatementTerminator();
  Execute(sql.str());
}

void ScriptLanguageTable::DeleteByKey(std::int32_t key) {
  // Three statements, no transaction: what ran before a failure stays done.
  const std::wstring where = std::to_wstring(key) + StatementTerminator();
  // The same tail, key plus terminator, closes all three statements because each ends in a
  // comparison with the language key.
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_script_language\n WHERE sl_key = " + where);
  // Scripts keep their header and lose only the reference. The version twin of this table is not
  // touched, so copied versions may still hold the deleted key.
  Execute(L"UPDATE " + TableQualifier() +
          L"kv_scr_header\n   SET sh_script_language_key = NULL\n WHERE sh_script_language_key = " + where);
  Execute(L"UPDATE " + TableQualifier() +
          L"kv_tem_header\n   SET th_script_language_key = NULL\n WHERE th_script_language_key = " + where);
}

// The empty key leaves sl_key out of the statement, and the database fills it.
void ScriptLanguageTableSqlServer::Insert(const std::wstring& name, const std::wstring& description,
                                          const std::wstring& fileExtension, const std::wstring& command) {
  InsertLanguage({}, name, description, fileExtension, command);
}

void ScriptLanguageTableDb2::Insert(const std::wstring& name, const std::wstring& description,
                                    const std::wstring& fileExtension, const std::wstring& command) {
  InsertLanguage({}, name, description, fileExtension, command);
}

// The text NULL is not empty, so here sl_key is named and given an explicit NULL, in contrast to
// SQL Server and Db2.
void ScriptLanguageTableTeradata::Insert(const std::wstring& name, const std::wstring& description,
                                         const std::wstring& fileExtension, const std::wstring& command) {
  InsertLanguage(L"NULL", name, description, fileExtension, command);
}

void ScriptLanguageTableOracle::Insert(const std::wstring& name, const std::wstring& description,
                                       const std::wstring& fileExtension, const std::wstring& command) {
  // The sequence is qualified like the tables.
  InsertLanguage(TableQualifier() + L"kv_script_language_seq.nextval", name, description, fileExtension, command);
}

std::shared_ptr<IRowSet<ScriptLanguageUsageJoinRow>> ScriptLanguageUsageJoin::GetAll() {
  // 21 blanks are the 14 before the inner SELECT plus the 7 of "SELECT ", so the subquery's
  // columns line up.
  const std::wstring indent(21, L' ');
  std::wostringstream sql;
  // The left join keeps languages without users: one used by two templates and a host script gives
  // three rows, an unused one gives a single row with NULL usage columns. The constants 4 and 3
  // tell the sources apart, and they also stop UNION from merging a template and a script that
  // share key, name and language.
  sql << L"SELECT " << SelectList<ScriptLanguageUsageJoinRow>() << L"\n"
      << L"  FROM " << TableQualifier() << L"kv_script_language\n"
      << L"  LEFT JOIN (\n"
      << L"              SELECT th_obj_key usage_obj_key,\n"
      << indent << 4 << L" usage_obj_type,\n"
      << indent << L"th_name usage_obj_name,\n"
      << indent << L"th_script_language_key usage_script_language_key\n"
      << L"                FROM " << TableQualifier() << L"kv_tem_header\n"
      << L"              UNION\n"
      << L"              SELECT sh_obj_key usage_obj_key,\n"
      << indent << 3 << L" usage_obj_type,\n"
      << indent << L"sh_name usage_obj_name,\n"
      << indent << L"sh_script_language_key usage_script_language_key\n"
      << L"                FROM " << TableQualifier() << L"kv_scr_header\n"
      << L"            ) usage\n"
      << L"         ON usage_script_language_key = sl_key\n"
      << L"ORDER BY sl_key\n"
      << StatementTerminator();
  return Query<ScriptLanguageUsageJoinRow>(sql.str());
}

}  // namespace Kelvarin::Dao
