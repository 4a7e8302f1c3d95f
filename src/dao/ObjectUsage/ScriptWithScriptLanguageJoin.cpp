/*
 * Reads script headers together with their script language: both queries start from one shared
 * SELECT and then either end it at once or add a name condition.
 */
#include "dao/ObjectUsage/ScriptWithScriptLanguageJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ScriptWithScriptLanguageJoinRow::GetColumnBindings() {
  // These names also form the select list and carry no table qualifier, so none of them may exist
  // in both joined tables. The sh_ and sl_ prefixes keep them apart.
  return {{L"sh_obj_key", &scriptKey, 1, 0},
          {L"sh_name", &scriptName, 64, 0},
          {L"sh_purpose", &purpose, 4000, 0},
          {L"sh_type", &scriptType, 1, 0},
          {L"sh_user_key", &userKey, 1, 0},
          {L"sh_connect_key", &connectionKey, 1, 0},
          {L"sh_author", &author, 64, 0},
          {L"sh_status", &status, 64, 0},
          {L"sh_lock_ind", &lockIndicator, 1, 0},
          {L"sh_template_type", &templateType, 1, 0},
          {L"sh_template_key", &templateKey, 1, 0},
          {L"sh_script_language_key", &scriptLanguageKey, 1, 0},
          {L"sl_key", &languageKey, 1, 0},
          {L"sl_name", &languageName, 64, 0},
          {L"sl_description", &languageDescription, 4000, 0},
          {L"sl_file_extension", &fileExtension, 64, 0},
          {L"sl_command", &command, 256, 0}};
}

std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> ScriptWithScriptLanguageJoin::GetAll() {
  return Query<ScriptWithScriptLanguageJoinRow>(SelectWithLanguage() + StatementTerminator());
}

std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> ScriptWithScriptLanguageJoin::GetByScriptName(
    std::wstring scriptName) {
  // Compared with = and not LIKE, so % and _ in the name are ordinary characters.
  return Query<ScriptWithScriptLanguageJoinRow>(SelectWithLanguage() + L"WHERE UPPER(sh_name) = UPPER('" +
                                                EscapeQuotes(scriptName) + L"')" + StatementTerminator());
}

std::wstring ScriptWithScriptLanguageJoin::SelectWithLanguage() const {
  const std::wstring& q = TableQualifier();
  // An inner join would drop scripts without a matching language. The text ends in a newline so
  // that a WHERE clause can be appended directly.
  return L"SELECT " + SelectList<ScriptWithScriptLanguageJoinRow>() + L"\n" L"FROM " + q + L"kv_scr_header\n"
         L"LEFT OUTER JOIN " + q + L"kv_script_language ON sl_key = sh_script_language_key\n";
}

}  // namespace Kelvarin::Dao
