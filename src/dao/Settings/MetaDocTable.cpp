/*
 * Turns arrays of sixteen entries into SQL on kv_meta_doc and maps the table's rows back into such
 * arrays. Insert and Update both go through one list of column groups, which pairs a column prefix
 * with the caller's array, so they name the same columns. The row type's bindings spell the
 * prefixes out again for the reads, so a new group has to be added in both places. The finished
 * text runs through the inherited Execute or Query.
 */
#include "dao/Settings/MetaDocTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The six groups of numbered columns, in column order, with how each element is written.
struct Group {
  // The entry number is appended to this: md_label_ at index 0 becomes md_label_1.
  const wchar_t* prefix;
  // Exactly one of the two pointers is set, and Value chooses the form by testing this one. Both
  // point at arrays the caller owns, so a Group must not outlive them.
  const IMetaDocTable::Texts* texts;      // a text group
  const IMetaDocTable::Numbers* numbers;  // or the order numbers

  // Texts come back quoted and numbers as bare digits, ready to stand in a statement. The index
  // counts from zero and must stay below kMetaDocEntries, as the array access does not check it.
  std::wstring Value(std::size_t index) const {
    return texts != nullptr ? QuoteSqlString((*texts)[index]) : std::to_wstring((*numbers)[index]);
  }
};

std::array<Group, 6> Groups(const IMetaDocTable::Texts& labels, const IMetaDocTable::Texts& shortLabels,
                            const IMetaDocTable::Texts& beforeSettings, const IMetaDocTable::Texts& userSettings,
                            const IMetaDocTable::Numbers& orders, const IMetaDocTable::Texts& cascadeSettings) {
  return {Group{L"md_label_", &labels, nullptr},          Group{L"md_short_", &shortLabels, nullptr},
          Group{L"md_before_", &beforeSettings, nullptr}, Group{L"md_user_", &userSettings, nullptr},
          Group{L"md_order_", nullptr, &orders},          Group{L"md_cascade_", &cascadeSettings, nullptr}};
}

}  // namespace

// Covers 98 columns: two single ones and six groups of sixteen. The bindings hold addresses of
// this row's own members, so they serve only while the row stays in place.
ColumnBindings MetaDocTableRow::GetColumnBindings() {
  ColumnBindings columns = {{L"md_obj_type_key", &objTypeKey, 1, 0}, {L"md_active", &active, 1, 0}};
  AppendNumberedColumns(columns, L"md_label_", labels, 256);
  AppendNumberedColumns(columns, L"md_short_", shortLabels, 24);
  AppendNumberedColumns(columns, L"md_before_", beforeSettings, 1);
  AppendNumberedColumns(columns, L"md_user_", userSettings, 1);
  AppendNumberedColumns(columns, L"md_order_", orders, 1);
  AppendNumberedColumns(columns, L"md_cascade_", cascadeSettings, 1);
  return columns;
}

void MetaDocTable::Insert(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels,
                          const Texts& shortLabels, const Texts& beforeSettings, const Texts& userSettings,
                          const Numbers& orders, const Texts& cascadeSettings) {
  // Columns and values group by group, each group in entry order.
  std::wostringstream columns;
  std::wostringstream values;
  // One pass fills both streams, so a column and its value land at the same position. Each item
  // brings its own leading comma because md_active and its value come before the first.
  for (const Group& group : Groups(labels, shortLabels, beforeSettings, userSettings, orders, cascadeSettings)) {
    for (std::size_t index = 0; index < kMetaDocEntries; ++index) {
      // The addition binds tighter than the stream operator, so indexes 0 to 15 are printed as 1
      // to 16.
      columns << L", " << group.prefix << index + 1;
      values << L", " << group.Value(index);
    }
  }
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_meta_doc (md_obj_type_key, md_active" + columns.str() +
          L") VALUES (" + std::to_wstring(objTypeKey) + L", " + QuoteSqlString(active) + values.str() + L")" +
          StatementTerminator());
}

// No ORDER BY is given, so the order of the rows is up to the database.
std::shared_ptr<IRowSet<MetaDocTableRow>> MetaDocTable::GetAll() {
  return Query<MetaDocTableRow>(L"SELECT " + SelectList<MetaDocTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_meta_doc" + StatementTerminator());
}

std::shared_ptr<IRowSet<MetaDocTableRow>> MetaDocTable::GetByObjectTypeKey(std::int32_t objTypeKey) {
  return Query<MetaDocTableRow>(L"SELECT " + SelectList<MetaDocTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_meta_doc\nWHERE md_obj_type_key = " + std::to_wstring(objTypeKey) +
                                StatementTerminator());
}

void MetaDocTable::Update(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels,
                          const Texts& shortLabels, const Texts& beforeSettings, const Texts& userSettings,
                          const Numbers& orders, const Texts& cascadeSettings) {
  // The six columns of entry 1, then those of entry 2, and so on.
  const std::array<Group, 6> groups =
      Groups(labels, shortLabels, beforeSettings, userSettings, orders, cascadeSettings);
  // Unlike in Insert, the order of the parts does not affect the result, because each assignment
  // names its own column. The leading comma of the first part follows the md_active assignment.
  std::wostringstream set;
  for (std::size_t index = 0; index < kMetaDocEntries; ++index) {
    for (const Group& group : groups) set << L", " << group.prefix << index + 1 << L" = " << group.Value(index);
  }
  Execute(L"UPDATE " + TableQualifier() + L"kv_meta_doc SET md_active = " + QuoteSqlString(active) + set.str() +
          L"\nWHERE md_obj_type_key = " + std::to_wstring(objTypeKey) + StatementTerminator());
}

void MetaDocTable::DeleteByObjectTypeKey(std::int32_t objTypeKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_meta_doc WHERE md_obj_type_key = " + std::to_wstring(objTypeKey) +
          StatementTerminator());
}

}  // namespace Kelvarin::Dao
