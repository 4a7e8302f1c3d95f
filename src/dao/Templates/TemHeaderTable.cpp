/*
 * Reads, changes, locks and versions the template headers, and finds the objects that use a
 * template. The header queries go through Select, which takes its columns from the row type, and
 * name searches ignore case by applying UPPER to both sides. The update methods leave th_updated
 * alone, so a caller that wants the new time stored has to call MarkUpdated as well. The
 * current-time expression differs by database, so InsertHeader and MarkUpdatedAt take it as SQL
 * text from the per-database classes filled in by the macro at the end.
 */
#include "dao/Templates/TemHeaderTable.h"

#include <array>

#include "dao/SqlText.h"
#include "metacom/ObjectTypes.h"

namespace Kelvarin::Dao {
namespace {

// The number of ta_ind_n and ta_val_n pairs in a link row. The SELECT in GetObjectsUsingTemplate
// also writes out its columns and NULLs for twelve slots, so both have to change together.
constexpr int kTemplateUserSlots = 12;

// A template-link row of an object, or a source mapping's two template keys as slots 1 and 2.
struct TemplateUsersInfo {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType typeKey;
  // Index 0 holds ta_ind_1, and the template key at the same index belongs to that code.
  std::array<Rdbms::WideTextDataType, kTemplateUserSlots> codes;
  std::array<Rdbms::IntegerDataType, kTemplateUserSlots> templateKeys;

  ColumnBindings GetColumnBindings() {
    ColumnBindings columns{{L"ta_obj_key", &objKey, 1, 0}, {L"oo_type_key", &typeKey, 1, 0}};
    // The final 1 is the number of the first column, so array indexes 0 to 11 pair with ta_ind_1
    // to ta_ind_12.
    AppendNumberedColumns(columns, L"ta_ind_", codes, 1);
    AppendNumberedColumns(columns, L"ta_val_", templateKeys, 1);
    return columns;
  }
};

// Used by the updates, where an absent key has to clear the column: 12 gives the text 12, and no
// value gives the SQL word NULL.
std::wstring LanguageKeyOrNull(std::optional<std::int32_t> scriptLanguageKey) {
  return scriptLanguageKey ? std::to_wstring(*scriptLanguageKey) : L"NULL";
}

}  // namespace

ColumnBindings TemHeaderTableRow::GetColumnBindings() {
  // CopyToVersion takes its columns from this row type too, so a column added here must also exist
  // in kv_tem_header_v.
  return {{L"th_obj_key", &objKey, 1, 0},      {L"th_name", &name, 64, 0},
          {L"th_purpose", &purpose, 4000, 0},  {L"th_type", &type, 1, 0},
          {L"th_created", &created, 1, 0},     {L"th_updated", &updated, 1, 0},
          {L"th_author", &author, 64, 0},      {L"th_user_key", &userKey, 1, 0},
          {L"th_status", &status, 64, 0},      {L"th_script_language_key", &scriptLanguageKey, 1, 0}};
}

// The condition goes into the SQL as it is, so callers escape their texts first; an empty one
// reads the whole table. There is no ORDER BY, so the order of the rows is up to the database.
std::shared_ptr<IRowSet<TemHeaderTableRow>> TemHeaderTable::Select(const std::wstring& condition) {
  return Query<TemHeaderTableRow>(L"SELECT " + SelectList<TemHeaderTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_tem_header\n" + condition + StatementTerminator());
}

std::shared_ptr<IRowSet<TemHeaderTableRow>> TemHeaderTable::GetAll() { return Select({}); }

std::shared_ptr<IRowSet<TemHeaderTableRow>> TemHeaderTable::GetByKey(std::int32_t key) {
  return Select(L"WHERE th_obj_key = " + std::to_wstring(key));
}

std::shared_ptr<IRowSet<TemHeaderTableRow>> TemHeaderTable::GetByName(const std::wstring& name) {
  // A quote in the name is doubled so that it does not end the SQL text early: it's becomes it''s.
  return Select(L"WHERE UPPER(th_name) = UPPER('" + EscapeQuotes(name) + L"')");
}

std::shared_ptr<IRowSet<TemHeaderTableRow>> TemHeaderTable::GetByUserKey(std::int32_t userKey) {
  // Finds the headers that carry this user's key, which is the key SetEditLock writes.
  return Select(L"WHERE th_user_key = " + std::to_wstring(userKey));
}

// Looks in both places that hold template links, the 'L' rows of kv_table_attributes and the two
// key columns of kv_source_mapping_att, with one UNION ALL. The database finds rows with the
// template in some slot, and the loop then finds which slots. An object that uses the template for
// two operations is listed twice, once for each.
std::vector<ITemHeaderTable::ObjectInfo> TemHeaderTable::GetObjectsUsingTemplate(std::int32_t templateKey) {
  const std::wstring k = std::to_wstring(templateKey);
  std::wstring slots;
  for (int slot = 1; slot <= kTemplateUserSlots; ++slot) {
    slots += L"ta_val_" + std::to_wstring(slot) + L" = " + k;
    // No OR after the last slot. Template 7 gives ta_val_1 = 7 OR ta_val_2 = 7 and so on up to
    // ta_val_12 = 7.
    if (slot < kTemplateUserSlots) slots += L" OR ";
  }
  // Source mappings store no codes, so constants stand in: '1' beside the update key and '2'
  // beside the custom key, as in the slots of a table object.
  std::wstring codes = L", '1', '2'";
  // Pads slots 3 to 12, because both halves of the UNION ALL need the same 26 columns: two keys,
  // twelve codes and twelve template keys. The CAST gives the NULLs a character type to match the
  // codes of the first half.
  for (int slot = 3; slot <= kTemplateUserSlots; ++slot) codes += L", CAST(NULL AS CHAR(1))";
  const std::wstring& q = TableQualifier();
  // The parentheses around the slot tests are needed because AND binds tighter than OR; without
  // them, rows of another ta_type would pass on any slot but the first. The first half also
  // supplies the column names the row type is bound to.
  const std::wstring sql =
      L"SELECT ta_obj_key, oo_type_key"
      L", ta_ind_1, ta_ind_2, ta_ind_3, ta_ind_4, ta_ind_5, ta_ind_6, ta_ind_7, ta_ind_8, ta_ind_9, ta_ind_10, "
      L"ta_ind_11, ta_ind_12"
      L", ta_val_1, ta_val_2, ta_val_3, ta_val_4, ta_val_5, ta_val_6, ta_val_7, ta_val_8, ta_val_9, ta_val_10, "
      L"ta_val_11, ta_val_12" +
      (L" FROM " + q + L"kv_table_attributes") + (L" JOIN " + q + L"kv_obj_object") + L" ON ta_obj_key = oo_obj_key" +
      L" WHERE ta_type = 'L' AND (" + slots + L")" + L" UNION ALL " + L"SELECT sma_source_mapping_key, " +
      std::to_wstring(ObjectType::SourceMapping) + codes +
      L", sma_update_template_key, sma_custom_template_key, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      L"NULL" +
      L" FROM " + q + L"kv_source_mapping_att" + L" WHERE sma_update_template_key = " + k +
      L" OR sma_custom_template_key = " + k + StatementTerminator();

  std::vector<ObjectInfo> users;
  for (auto rows = Query<TemplateUsersInfo>(sql); !rows->IsEnd(); rows->MoveNext()) {
    const TemplateUsersInfo& row = rows->Current();
    users.reserve(users.size() + kTemplateUserSlots);
    for (int slot = 0; slot < kTemplateUserSlots; ++slot) {
      const Rdbms::IntegerDataType& linked = row.templateKeys[slot];
      // The row matched through at least one slot, but the others may be empty or name other
      // templates. For template 7, a row with 7 in slot 1 and 9 in slot 2 goes on with slot 1
      // only. The NULL test comes before Value is read.
      if (linked.IsNull() || linked.Value() != templateKey) continue;
      const std::int32_t objectType = row.typeKey.Value();
      const std::int32_t objectKey = row.objKey.Value();
      // The group depends on the object type and is passed along with the code, so the same
      // character can be classified by the kind of object.
      const auto group = static_cast<std::uint16_t>(GetTemplateGroup(objectType));
      const std::wstring code = Rdbms::ToWString(row.codes[slot]);
      // A slot with a template key but no code says nothing about the operation, so it is left
      // out.
      if (code.empty()) continue;
      // Only the first character of the code decides the operation.
      const auto [classified, classifiedGroup] = ClassifyTemplateCode(static_cast<char16_t>(code[0]), group);
      const TemplateEngine::OperationType operation(classified, classifiedGroup);
      // A code that classifies as no operation is not reported as a use.
      if (operation == TemplateEngine::OperationType::None) continue;
      users.push_back({objectKey, objectType, operation});
    }
  }
  return users;
}

// The argument now is an SQL expression that goes in without quotes or escaping, so it must be a
// constant of the program and not a caller's text. The creation and update times get the same
// expression.
bool TemHeaderTable::InsertHeader(const wchar_t* now, std::int32_t key, const std::wstring& name,
                                  const std::wstring& purpose, const std::wstring& type, const std::wstring& author,
                                  std::optional<std::int32_t> scriptLanguageKey) {
  std::wstring sql = L"INSERT INTO " + TableQualifier() + L"kv_tem_header " +
                     L"(th_obj_key, th_name, th_purpose, th_type, th_author, th_user_key, th_created, th_updated";
  // The language column is named only when a key is given, and its value is added under the same
  // test below. The two tests must stay alike, or the column and value counts differ.
  if (scriptLanguageKey) sql += L", th_script_language_key";
  // The values follow the column order above. The 0 falls on th_user_key, so a new header starts
  // with user key 0 and not with the NULL that ClearEditLock writes.
  sql += L") VALUES (" + std::to_wstring(key) + L", '" + EscapeQuotes(name) + L"', '" + EscapeQuotes(purpose) +
         L"', '" + EscapeQuotes(type) + L"', '" + EscapeQuotes(author) + L"', 0" + L", " + now + L", " + now;
  if (scriptLanguageKey) sql += L", " + std::to_wstring(*scriptLanguageKey);
  return ExecuteChange(sql + L")" + StatementTerminator());
}

void TemHeaderTable::MarkUpdatedAt(const wchar_t* now, std::int32_t key) {
  // Touches the update time only; an unknown key changes no row, and the caller is not told.
  Execute(L"UPDATE " + TableQualifier() + L"kv_tem_header " + L"SET th_updated = " + now + L" " +
          L"WHERE th_obj_key = " + std::to_wstring(key) + StatementTerminator());
}

bool TemHeaderTable::UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& purpose,
                                 const std::wstring& type, const std::wstring& author,
                                 std::optional<std::int32_t> scriptLanguageKey) {
  // Overwrites all of these columns, so the caller must pass the current value of anything it
  // wants to keep. An absent language key sets the column to NULL.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_header " + L"SET th_name = '" + EscapeQuotes(name) +
                       L"'" + L", th_purpose = '" + EscapeQuotes(purpose) + L"'" + L", th_type = '" +
                       EscapeQuotes(type) + L"'" + L", th_author = '" + EscapeQuotes(author) + L"'" +
                       L", th_script_language_key = " + LanguageKeyOrNull(scriptLanguageKey) +
                       L" WHERE th_obj_key = " + std::to_wstring(key) + StatementTerminator());
}

bool TemHeaderTable::UpdateByName(const std::wstring& name, const std::wstring& purpose, const std::wstring& type,
                                  const std::wstring& author, std::optional<std::int32_t> scriptLanguageKey) {
  // The name only finds the header and is not written, so the stored spelling keeps its case.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_header " + L"SET th_purpose = '" +
                       EscapeQuotes(purpose) + L"'" + L", th_type = '" + EscapeQuotes(type) + L"'" +
                       L", th_author = '" + EscapeQuotes(author) + L"'" + L", th_script_language_key = " +
                       LanguageKeyOrNull(scriptLanguageKey) + L" WHERE UPPER(th_name) = UPPER('" +
                       EscapeQuotes(name) + L"')" + StatementTerminator());
}

bool TemHeaderTable::UpdateByUserKey(std::int32_t userKey, const std::wstring& name, const std::wstring& purpose,
                                     const std::wstring& type, const std::wstring& author) {
  // Gives the same texts to each header with this user key. The script language is not among the
  // arguments and keeps its value.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_header SET " + L"    th_name = '" +
                       EscapeQuotes(name) + L"', " + L"    th_purpose = '" + EscapeQuotes(purpose) + L"', " +
                       L"    th_type = '" + EscapeQuotes(type) + L"', " + L"    th_author = '" + EscapeQuotes(author) +
                       L"' " + L"WHERE th_user_key = " + std::to_wstring(userKey) + StatementTerminator());
}

// The WHERE clause tests the template key alone, so an earlier holder is replaced. A caller that
// must respect that holder has to read the user key first.
bool TemHeaderTable::SetEditLock(std::int32_t key, std::int32_t userKey) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_header SET " + L"    th_user_key = " +
                       std::to_wstring(userKey) + L" " + L"WHERE th_obj_key = " + std::to_wstring(key) +
                       StatementTerminator());
}

bool TemHeaderTable::ClearEditLock(std::int32_t key) {
  // NULL is the value that the edit-lock query reports as held by nobody.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_header SET " + L"    th_user_key = NULL " +
                       L"WHERE th_obj_key = " + std::to_wstring(key) + StatementTerminator());
}

bool TemHeaderTable::DeleteByKey(std::int32_t key) {
  // Removes the header only; copies in kv_tem_header_v stay.
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_tem_header " + L"WHERE th_obj_key = " +
                       std::to_wstring(key) + StatementTerminator());
}

bool TemHeaderTable::DeleteByName(const std::wstring& name) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_tem_header " + L"WHERE UPPER(th_name) = UPPER('" +
                       EscapeQuotes(name) + L"')" + StatementTerminator());
}

bool TemHeaderTable::DeleteByUserKey(std::int32_t userKey) {
  // Works on each header that carries the user key, so one call can remove several templates.
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_tem_header " + L"WHERE th_user_key = " +
                       std::to_wstring(userKey) + StatementTerminator());
}

void TemHeaderTable::CopyToVersion(std::int32_t versionNo, std::int32_t key) {
  // The same list names the target and the source columns, which keeps them paired; the version
  // number comes first in both. Version 4 of template 9 is a copy of its current header with
  // th_version_no 4, so the copy has to be made before the header is changed or deleted.
  const std::wstring columns = SelectList<TemHeaderTableRow>();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_tem_header_v " + L"(th_version_no, " + columns + L") " +
          L"SELECT " + std::to_wstring(versionNo) + L", " + columns + L" " + L"FROM " + TableQualifier() +
          L"kv_tem_header " + L"WHERE th_obj_key = " + std::to_wstring(key) + StatementTerminator());
}

// Each use defines Insert and MarkUpdated for one class whose name is joined from the two parts,
// so SqlServer gives TemHeaderTableSqlServer. Both methods only add the time expression and pass
// the rest on to the shared code.
#define KV_TEM_HEADER_FLAVOUR_NOW(Name, now)                                                                       \
  bool TemHeaderTable##Name::Insert(std::int32_t key, const std::wstring& name, const std::wstring& purpose,         \
                                    const std::wstring& type, const std::wstring& author,                            \
                                    std::optional<std::int32_t> scriptLanguageKey) {                                 \
    return InsertHeader(now, key, name, purpose, type, author, scriptLanguageKey);                                   \
  }                                                                                                                  \
  void TemHeaderTable##Name::MarkUpdated(std::int32_t key) { MarkUpdatedAt(now, key); }
// The database evaluates these expressions, so the stored times come from its clock and not from
// this machine's. Another flavour needs its own line here and a declared class of the matching
// name.
KV_TEM_HEADER_FLAVOUR_NOW(SqlServer, L"GETDATE()")
KV_TEM_HEADER_FLAVOUR_NOW(Db2, L"CURRENT TIMESTAMP")
KV_TEM_HEADER_FLAVOUR_NOW(Teradata, L"CURRENT_TIMESTAMP")
KV_TEM_HEADER_FLAVOUR_NOW(Oracle, L"SYSDATE")
#undef KV_TEM_HEADER_FLAVOUR_NOW

}  // namespace Kelvarin::Dao
