/*
 * Serves many record tables with one set of statements, relying on their columns having the same
 * suffixes after a prefix that differs by table. The caller's prefix, given without its
 * underscore, shapes the column list as well as the conditions. Reads by object key go through
 * SelectByObjectKey to Select, and the read by table name goes to Select directly. The three
 * updates differ only in the suffixes they pass to UpdateKeys, which writes the statement.
 */
#include "dao/Objects/ObjTableTable.h"

#include <sstream>

#include "dao/Objects/ObjColumnsTable.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The comparison is case-sensitive: "st" gives true, "ST" false. The column map below depends on
// this answer to decide whether it may name a display_name column.
bool IsTablePrefixWithoutDisplayName(const std::wstring& prefix) {
  return prefix == L"et" || prefix == L"lt" || prefix == L"st" || prefix == L"smt";
}

ColumnBindings ObjTableTableRow::GetColumnBindings(const std::wstring& prefix) {
  const std::wstring p = prefix + L"_";
  // Load and export tables have no procedures, type indicator, generation text or where
  // text; source-mapping tables no schema, active flag, author, type indicator or comments.
  const bool loadOrExport = prefix == L"et" || prefix == L"lt";
  const bool sourceMapping = prefix == L"smt";
  // These constants stand where a column name would, so each member keeps its place in the map
  // whatever the prefix. For "lt" the display name becomes the NULL text and both procedure keys
  // become 0, while lt_schema and lt_author are read as real columns. For "smt" it is the other
  // way round: smt_build_key is read, and the schema and author are not.
  const std::wstring null(kNullTextColumn);
  const std::wstring zero = L"0";
  ColumnBindings columns = {
      {p + L"obj_key", &objKey, 1, 0},
      {p + L"table_name", &tableName, 64, 0},
      {IsTablePrefixWithoutDisplayName(prefix) ? null : p + L"display_name", &displayName, 256, 0},
      {p + L"short_name", &shortName, 22, 0},
      {sourceMapping ? null : p + L"schema", &schema, 64, 0},
      {p + L"description", &description, 4000, 0},
      {sourceMapping ? null : p + L"active", &active, 1, 0},
      {loadOrExport ? zero : p + L"build_key", &buildKey, 1, 0},
      {loadOrExport ? zero : p + L"update_key", &updateKey, 1, 0},
      {sourceMapping ? null : p + L"author", &author, 64, 0},
      {loadOrExport || sourceMapping ? null : p + L"type_ind", &typeInd, 1, 0},
      {loadOrExport ? null : p + L"gen_spec", &genSpec, 4000, 0},
      {p + L"attributes", &attributes, 4000, 0}};
  // The sixteen doc columns are appended here, between the attributes and the where text, so the
  // map follows the order of the members in the struct.
  AppendNumberedColumns(columns, p + L"doc_", docs, 4000);
  columns.push_back({loadOrExport ? null : p + L"where", &where, 4000, 0});
  columns.push_back({sourceMapping ? null : p + L"comments", &comments, 256, 0});
  return columns;
}

// There are no placeholders here, unlike in the full record: the prefix must belong to a table
// that really has all three columns.
ColumnBindings ObjTableScriptKeyProcedureKeyRow::GetColumnBindings(const std::wstring& prefix) {
  return {{prefix + L"_obj_key", &objKey, 1, 0},
          {prefix + L"_script_key", &scriptKey, 1, 0},
          {prefix + L"_procedure_key", &procedureKey, 1, 0}};
}

// By the full record's map, load and export tables have no build or update key, so the prefixes lt
// and et do not fit this row.
ColumnBindings ObjTableBuildKeyUpdateKeyRow::GetColumnBindings(const std::wstring& prefix) {
  return {{prefix + L"_obj_key", &objKey, 1, 0},
          {prefix + L"_build_key", &buildKey, 1, 0},
          {prefix + L"_update_key", &updateKey, 1, 0}};
}

// The get key is read only through this row, as the full record has no member for it.
ColumnBindings ObjTableBuildKeyUpdateKeyGetKeyRow::GetColumnBindings(const std::wstring& prefix) {
  return {{prefix + L"_obj_key", &objKey, 1, 0},
          {prefix + L"_build_key", &buildKey, 1, 0},
          {prefix + L"_update_key", &updateKey, 1, 0},
          {prefix + L"_get_key", &getKey, 1, 0}};
}

// The prefix goes to both SelectList and Query, so that the selected columns and the row's
// bindings are made for the same names. The condition comes without WHERE. The template is private
// and is used only by the methods below, which is why its definition can stay out of the header.
template <typename Row>
std::shared_ptr<IRowSet<Row>> ObjTableTable::Select(const std::wstring& table, const std::wstring& prefix,
                                                    const std::wstring& where) {
  return Query<Row>(L"SELECT " + SelectList<Row>(prefix) + L"\nFROM " + TableQualifier() + table + L"\nWHERE " + where +
                        StatementTerminator(),
                    prefix);
}

// Prefix "st" and key 42 give the condition st_obj_key = 42.
template <typename Row>
std::shared_ptr<IRowSet<Row>> ObjTableTable::SelectByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                               const std::wstring& prefix) {
  return Select<Row>(table, prefix, prefix + L"_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<ObjTableScriptKeyProcedureKeyRow>> ObjTableTable::GetScriptKeyProcedureKey(
    std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) {
  return SelectByObjectKey<ObjTableScriptKeyProcedureKeyRow>(objKey, table, prefix);
}

std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyRow>> ObjTableTable::GetBuildKeyUpdateKey(std::int32_t objKey,
                                                                                           const std::wstring& table,
                                                                                           const std::wstring& prefix) {
  return SelectByObjectKey<ObjTableBuildKeyUpdateKeyRow>(objKey, table, prefix);
}

std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyGetKeyRow>> ObjTableTable::GetBuildKeyUpdateKeyGetKey(
    std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) {
  return SelectByObjectKey<ObjTableBuildKeyUpdateKeyGetKeyRow>(objKey, table, prefix);
}

std::shared_ptr<IRowSet<ObjTableTableRow>> ObjTableTable::GetByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                                         const std::wstring& prefix) {
  return SelectByObjectKey<ObjTableTableRow>(objKey, table, prefix);
}

std::shared_ptr<IRowSet<ObjTableTableRow>> ObjTableTable::GetByTableName(const std::wstring& tableName,
                                                                         const std::wstring& table,
                                                                         const std::wstring& prefix) {
  // The stored name and the given name are both folded by the database. More than one record may
  // match, so callers should expect a set rather than a single row.
  return Select<ObjTableTableRow>(table, prefix,
                                  L"UPPER(" + prefix + L"_table_name) = UPPER(" + QuoteSqlString(tableName) + L")");
}

// For prefix "st", object 5, a build key of 12 and no update key, the statement sets st_build_key
// = 12 where st_obj_key = 5, and st_update_key keeps its stored value.
void ObjTableTable::UpdateKeys(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                               std::initializer_list<std::pair<const wchar_t*, std::optional<std::int32_t>>> keys) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << table << L" ";
  bool anyGiven = false;
  for (const auto& [suffix, value] : keys) {
    // Only an absent value is skipped; a key of 0 counts as given and is written.
    if (!value.has_value()) continue;
    // The first key written opens with SET and later ones with a comma. The choice follows what
    // has been written, not the position in the list, so skipping the first key leaves no stray
    // comma. The line break after each assignment also separates the last one from WHERE.
    sql << (anyGiven ? L", " : L"SET ") << prefix << suffix << L" = " << *value << L"\n";
    anyGiven = true;
  }
  // An UPDATE without a SET part is not valid SQL, so the half-built text is dropped.
  if (!anyGiven) return;
  sql << L"WHERE " << prefix << L"_obj_key = " << objKey << StatementTerminator();
  Execute(sql.str());
}

void ObjTableTable::UpdateScriptKeyProcedureKey(std::int32_t objKey, const std::wstring& table,
                                                const std::wstring& prefix, std::optional<std::int32_t> scriptKey,
                                                std::optional<std::int32_t> procedureKey) {
  // Each suffix carries its own leading underscore because UpdateKeys puts it straight after the
  // prefix: "st" and "_script_key" make st_script_key.
  UpdateKeys(objKey, table, prefix, {{L"_script_key", scriptKey}, {L"_procedure_key", procedureKey}});
}

void ObjTableTable::UpdateBuildKeyUpdateKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                            std::optional<std::int32_t> buildKey,
                                            std::optional<std::int32_t> updateKey) {
  UpdateKeys(objKey, table, prefix, {{L"_build_key", buildKey}, {L"_update_key", updateKey}});
}

void ObjTableTable::UpdateBuildKeyUpdateKeyGetKey(std::int32_t objKey, const std::wstring& table,
                                                  const std::wstring& prefix, std::optional<std::int32_t> buildKey,
                                                  std::optional<std::int32_t> updateKey,
                                                  std::optional<std::int32_t> getKey) {
  // Any combination of the three may be given; with only the get key present, it becomes the
  // single assignment after SET.
  UpdateKeys(objKey, table, prefix, {{L"_build_key", buildKey}, {L"_update_key", updateKey}, {L"_get_key", getKey}});
}

}  // namespace Kelvarin::Dao
