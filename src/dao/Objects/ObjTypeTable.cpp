/*
 * Builds the SQL text that reads and writes kv_obj_type and hands it to the inherited Query and
 * Execute. The filtered reads each compose a WHERE text and pass it to Select, which adds the
 * column list, the table name and the terminator; GetAll builds its statement without a filter.
 * Insert and Update both run the caller's optional columns through the one table from
 * ObjTypeOptionalColumnTable, so they agree on column names and on how a value is written. Values
 * stand in the statement as literals, so text has to pass through QuoteSqlString on its way in.
 */
#include "dao/Objects/ObjTypeTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

namespace {

// Each optional column starts a line of its own.
constexpr std::wstring_view kColumnLeadIn = L"\n    ";

// Gives the text entries of the column table a function to name as their formatter.
std::wstring QuoteText(const std::wstring& text) { return QuoteSqlString(text); }

}  // namespace

// The bindings hold the addresses of this row's own members, so they are of use only while the row
// stays alive and in place.
ColumnBindings ObjTypeTableRow::GetColumnBindings() {
  return {{L"ot_type_key", &typeKey, 1, 0},
          {L"ot_short_code", &shortCode, 1, 0},
          {L"ot_description", &description, 64, 0},
          {L"ot_class", &typeClass, 1, 0},
          {L"ot_pre_fix", &preFix, 12, 0},
          {L"ot_post_fix", &postFix, 12, 0},
          {L"ot_tablespace", &tablespace, 64, 0},
          {L"ot_index_tablespace", &indexTablespace, 64, 0},
          {L"ot_like_obj", &likeObj, 1, 0},
          {L"ot_sub_type", &subType, 1, 0},
          {L"ot_position", &position, 1, 0},
          {L"ot_end_user_visible", &endUserVisible, 1, 0},
          {L"ot_flags", &flags, 64, 0},
          {L"ot_index_options", &indexOptions, 4000, 0},
          {L"ot_storage_otions", &storageOptions, 4000, 0},
          {L"ot_options", &options, 4000, 0}};
}

const OptionalColumnTable<IObjTypeTable::OptionalColumns>& ObjTypeOptionalColumnTable() {
  using Record = IObjTypeTable::OptionalColumns;
  // Built once, on the first call, and then shared by reference. The three integer members carry
  // no formatter, while the text members go through QuoteText. ot_type_key is absent on purpose of
  // the statements below: Insert writes the key itself, and Update uses it only to find the row.
  static const OptionalColumnTable<Record> table = {
      {L"ot_short_code", OptionalColumn(&Record::ot_short_code, QuoteText)},
      {L"ot_description", OptionalColumn(&Record::ot_description, QuoteText)},
      {L"ot_class", OptionalColumn(&Record::ot_class, QuoteText)},
      {L"ot_pre_fix", OptionalColumn(&Record::ot_pre_fix, QuoteText)},
      {L"ot_post_fix", OptionalColumn(&Record::ot_post_fix, QuoteText)},
      {L"ot_tablespace", OptionalColumn(&Record::ot_tablespace, QuoteText)},
      {L"ot_index_tablespace", OptionalColumn(&Record::ot_index_tablespace, QuoteText)},
      {L"ot_like_obj", OptionalColumn(&Record::ot_like_obj)},
      {L"ot_sub_type", OptionalColumn(&Record::ot_sub_type)},
      {L"ot_position", OptionalColumn(&Record::ot_position)},
      {L"ot_end_user_visible", OptionalColumn(&Record::ot_end_user_visible, QuoteText)},
      {L"ot_flags", OptionalColumn(&Record::ot_flags, QuoteText)},
      {L"ot_index_options", OptionalColumn(&Record::ot_index_options, QuoteText)},
      {L"ot_storage_otions", OptionalColumn(&Record::ot_storage_otions, QuoteText)},
      {L"ot_options", OptionalColumn(&Record::ot_options, QuoteText)},
  };
  return table;
}

// The key comes first in both lists and the optional columns follow in matching order. Key 7 with
// only ot_position set to 3 gives, line breaks aside, (ot_type_key, ot_position) VALUES (7, 3).
void ObjTypeTable::Insert(std::int32_t typeKey, const OptionalColumns& columns) {
  const InsertLists lists =
      BuildOptionalColumnInsertLists(kColumnLeadIn, ObjTypeOptionalColumnTable(), columns);
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_obj_type (ot_type_key";
  // The comma depends on the list having content. With no member set, both lists are empty and the
  // row is inserted with its key alone; a fixed comma would leave the statement malformed.
  if (!lists.columns.empty()) sql << L", " << lists.columns;
  sql << L") VALUES (" << typeKey;
  if (!lists.values.empty()) sql << L", " << lists.values;
  sql << L")" << StatementTerminator();
  Execute(sql.str());
}

// The filter goes into the statement as it stands, so callers must quote their values first. It
// may end in an ORDER BY but must not bring a terminator, which is added here.
std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::Select(const std::wstring& where) {
  return Query<ObjTypeTableRow>(L"SELECT " + SelectList<ObjTypeTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_obj_type\n" + where + StatementTerminator());
}

// There is no ORDER BY, so callers must not rely on the order of the rows.
std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetAll() {
  return Query<ObjTypeTableRow>(L"SELECT " + SelectList<ObjTypeTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_obj_type" + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetPositioned(std::optional<KeyRange> range) {
  // A NULL position fails this comparison too, so such types are left out along with those at 0 or
  // below. The line break at the end separates whichever clause comes next.
  std::wstring where = L"WHERE ot_position > 0\n";
  // A range of 100 to 199 adds ot_type_key >= 100 AND ot_type_key <= 199. If lowest is above
  // highest, no key can meet both conditions and nothing is selected.
  if (range.has_value()) {
    where += L"AND ot_type_key >= " + std::to_wstring(range->lowest) + L" AND ot_type_key <= " +
             std::to_wstring(range->highest) + L"\n";
  }
  return Select(where + L"ORDER BY ot_position");
}

std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetByKey(std::int32_t typeKey) {
  return Select(L"WHERE ot_type_key = " + std::to_wstring(typeKey));
}

std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetByKeyAndClass(std::int32_t typeKey, wchar_t typeClass) {
  // QuoteSqlString takes a string, so the single character is first made into a text of length
  // one. With UPPER on both sides, 't' also finds a stored 'T'. A row with this key but another
  // class is not selected.
  return Select(L"WHERE ot_type_key = " + std::to_wstring(typeKey) + L" AND UPPER(ot_class) = UPPER(" +
                QuoteSqlString(std::wstring(1, typeClass)) + L")\n");
}

// Compares the whole description, not a part of it, and more than one type may match.
std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetByDescription(const std::wstring& description) {
  return Select(L"WHERE UPPER(ot_description) = UPPER(" + QuoteSqlString(description) + L")");
}

// Unlike GetPositioned this does not test the position, so types of the class at 0 or below are
// selected as well.
std::shared_ptr<IRowSet<ObjTypeTableRow>> ObjTypeTable::GetByClass(wchar_t typeClass) {
  return Select(L"WHERE UPPER(ot_class) = UPPER(" + QuoteSqlString(std::wstring(1, typeClass)) +
                L")\nORDER BY ot_position");
}

void ObjTypeTable::Update(std::int32_t typeKey, const OptionalColumns& columns) {
  const std::wstring set = BuildOptionalColumnUpdateList(kColumnLeadIn, ObjTypeOptionalColumnTable(), columns);
  // With nothing to set, the text would run from SET straight into WHERE, which is not a valid
  // statement.
  if (set.empty()) return;
  // SET has no space after it because kColumnLeadIn brings the line break that separates the first
  // column.
  Execute(L"UPDATE " + TableQualifier() + L"kv_obj_type SET" + set + L"\nWHERE ot_type_key = " +
          std::to_wstring(typeKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
