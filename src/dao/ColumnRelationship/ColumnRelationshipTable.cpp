/*
 * Builds and runs the SQL for kv_column_relationship, one statement per call. Most public methods
 * supply only a condition or a SET list, and the private Read, Update and Delete complete the
 * statement and run it; Insert builds its own. Keys and positions go in as decimals, the
 * relationship type through Quoted. Nothing here renumbers cr_order, so keeping the positions of a
 * list consistent is up to the caller.
 */
#include "dao/ColumnRelationship/ColumnRelationshipTable.h"

#include "dao/ColumnLiterals.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

using std::to_wstring;

// The relationship type between the quotes of its literal, its quotes doubled.
std::wstring Quoted(const std::wstring& relType) { return L"'" + EscapeQuotes(relType) + L"'"; }

}  // namespace

ColumnBindings ColumnRelationshipTableRow::GetColumnBindings() {
  return {{L"cr_obj_key", &objKey, 1, 0},
          {L"cr_col_key", &colKey, 1, 0},
          {L"cr_rel_type", &relType, 1, 0},
          {L"cr_order", &order, 1, 0},
          {L"cr_rel_col_key", &relColKey, 1, 0}};
}

void ColumnRelationshipTable::Insert(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType,
                                     std::int32_t order, std::int32_t relColKey) {
  // The values must follow the order of the column list in the text: (7, 3, '#', 1, 4) puts column
  // 4 at position 1 of the "#" list of column 3 in object 7.
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_column_relationship " +
          L"(cr_obj_key, cr_col_key, cr_rel_type, cr_order, cr_rel_col_key) " L"VALUES " L"(" + to_wstring(objKey) +
          L", " + to_wstring(colKey) + L", " + Quoted(relType) + L", " + to_wstring(order) + L", " +
          to_wstring(relColKey) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> ColumnRelationshipTable::GetByObjKey(std::int32_t objKey) {
  return Read(L"kv_column_relationship\n", L"WHERE cr_obj_key = " + to_wstring(objKey));
}

std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> ColumnRelationshipTable::GetByColKey(std::int32_t colKey) {
  // There is no object condition, so a column key that occurs in several objects brings back the
  // rows of them all.
  return Read(L"kv_column_relationship\n", L"WHERE cr_col_key = " + to_wstring(colKey));
}

std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> ColumnRelationshipTable::GetByRelColKey(std::int32_t relColKey) {
  return Read(L"kv_column_relationship\n", L"WHERE cr_rel_col_key = " + to_wstring(relColKey));
}

std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> ColumnRelationshipTable::GetByObjKeyColKeyAndRelType(
    std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) {
  // Read has no parameter for an order, so ORDER BY travels at the end of the condition, where
  // Read adds just the terminator.
  return Read(L"kv_column_relationship \n", L"WHERE cr_obj_key = " + to_wstring(objKey) + L" AND cr_col_key = " +
                                                to_wstring(colKey) + L" AND cr_rel_type = " + Quoted(relType) + L" " +
                                                L"ORDER BY cr_order");
}

bool ColumnRelationshipTable::UpdateByObjKey(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType,
                                             std::int32_t order, std::int32_t relColKey) {
  // The object key appears only in the condition, so the rows stay with their object.
  const ColumnLiterals items = {{L"cr_col_key", to_wstring(colKey)},
                                {L"cr_rel_type", Quoted(relType)},
                                {L"cr_order", to_wstring(order)},
                                {L"cr_rel_col_key", to_wstring(relColKey)}};
  // The blank before WHERE is needed because AssignmentList ends right after the last literal;
  // without it, a relColKey of 4 would give "4WHERE".
  return Update(AssignmentList(items) + L" WHERE cr_obj_key = " + to_wstring(objKey));
}

// Changes the rows owned by this column key in whatever object they are; object and column key
// themselves stay.
bool ColumnRelationshipTable::UpdateByColKey(std::int32_t colKey, const std::wstring& relType, std::int32_t order,
                                             std::int32_t relColKey) {
  const ColumnLiterals items = {
      {L"cr_rel_type", Quoted(relType)}, {L"cr_order", to_wstring(order)}, {L"cr_rel_col_key", to_wstring(relColKey)}};
  return Update(AssignmentList(items) + L" WHERE cr_col_key = " + to_wstring(colKey));
}

// The key searched for comes first, so relColKey stands before colKey, whereas the other two
// updates take it last. Both are plain integers, so swapped arguments would still compile.
bool ColumnRelationshipTable::UpdateByRelColKey(std::int32_t relColKey, std::int32_t colKey,
                                                const std::wstring& relType, std::int32_t order) {
  const ColumnLiterals items = {
      {L"cr_col_key", to_wstring(colKey)}, {L"cr_rel_type", Quoted(relType)}, {L"cr_order", to_wstring(order)}};
  return Update(AssignmentList(items) + L" WHERE cr_rel_col_key = " + to_wstring(relColKey));
}

bool ColumnRelationshipTable::DeleteByObjKey(std::int32_t objKey) {
  return Delete(L"WHERE cr_obj_key = " + to_wstring(objKey));
}

bool ColumnRelationshipTable::DeleteByObjKeyAndColKey(std::int32_t objKey, std::int32_t colKey) {
  // Removes the lists this column owns. Rows that name it as the related column stay;
  // DeleteByRelColKey removes those, in any object.
  return Delete(L"WHERE cr_obj_key = " + to_wstring(objKey) + L" " L"AND cr_col_key = " + to_wstring(colKey));
}

bool ColumnRelationshipTable::DeleteByRelColKey(std::int32_t relColKey) {
  // The remaining rows keep their cr_order: a list at 1, 2, 3 that loses its middle row is left
  // with 1 and 3.
  return Delete(L"WHERE cr_rel_col_key = " + to_wstring(relColKey));
}

std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> ColumnRelationshipTable::Read(const std::wstring& table,
                                                                                   const std::wstring& where) {
  // `table` must end in white space, here its newline, or the table name would run into WHERE.
  return Query<ColumnRelationshipTableRow>(L"SELECT " + SelectList<ColumnRelationshipTableRow>() + L"\n" L"FROM " +
                                           TableQualifier() + table + where + StatementTerminator());
}

bool ColumnRelationshipTable::Update(const std::wstring& setAndWhere) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_column_relationship SET " + setAndWhere +
                         StatementTerminator());
}

bool ColumnRelationshipTable::Delete(const std::wstring& where) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_column_relationship " + where +
                         StatementTerminator());
}

}  // namespace Kelvarin::Dao
