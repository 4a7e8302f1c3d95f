/*
 * Builds the SQL for the default templates as text and runs it through the inherited Execute and
 * Query. The helpers at the top turn codes into SQL: CodeValues gives the values for the columns
 * InsertHead names, and DefaultTemplateKeyCondition gives the WHERE clause shared by the lookup,
 * delete and update by key. Reads start with SelectHead and add Joins, except the two searches for
 * missing partners, which write their own joins. Keys go in as plain numbers, while names and
 * codes pass through EscapeQuotes.
 */
#include "dao/Templates/DbcDefaultTemplateTable.h"

#include "dao/SqlText.h"
#include "metacom/EnumerationTexts.h"

namespace Kelvarin::Dao {
namespace {

// An absent code and a present but empty one count the same. This test also keeps empty optional
// codes away from UpperCode, which would throw on them.
bool TakesPart(const OptionalCode& code) { return code.has_value() && !code->empty(); }

// The first character of a code between quotes, its quote doubled; an empty code is refused.
std::wstring UpperCode(const std::wstring& code) {
  // at(0) checks the range, so an empty code throws std::out_of_range instead of putting a null
  // character into the SQL. The code L"update" becomes UPPER('u').
  return L"UPPER('" + EscapeQuotes(std::wstring(1, code.at(0))) + L"')";
}

// The order of operation type, subtype and routine type must match the column order in InsertHead,
// and both skip the same codes through TakesPart. Operation "insert", no subtype and routine type
// "block" give UPPER('i'), UPPER('b').
std::wstring CodeValues(const std::wstring& operationType, const OptionalCode& subtype,
                        const OptionalCode& routineType) {
  // The operation type has no TakesPart test, so it is required and an empty one throws here.
  std::wstring values = UpperCode(operationType);
  if (TakesPart(subtype)) values += L", " + UpperCode(*subtype);
  if (TakesPart(routineType)) values += L", " + UpperCode(*routineType);
  return values;
}

// An absent or empty subtype or routine type adds no test, so rows match whatever they hold in
// that column. Keys 5 and 2 with operation "update" alone test ddt_connect_key = 5,
// ddt_table_type_key = 2 and UPPER(ddt_operation_type) = UPPER('u'). The callers put it last and
// add the statement terminator themselves.
std::wstring DefaultTemplateKeyCondition(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                          const std::wstring& operationType, const OptionalCode& routineType) {
  std::wstring condition = L"WHERE ddt_connect_key = " + std::to_wstring(connectKey) + L"\n" +
                           L" AND ddt_table_type_key = " + std::to_wstring(tableTypeKey) + L"\n" +
                           L" AND UPPER(ddt_operation_type) = " + UpperCode(operationType);
  if (TakesPart(subtype)) condition += L"\n AND UPPER(ddt_table_subtype) = " + UpperCode(*subtype);
  if (TakesPart(routineType)) condition += L"\n AND UPPER(ddt_routine_type) = " + UpperCode(*routineType);
  return condition;
}

}  // namespace

ColumnBindings DbcDefaultTemplateTableRow::GetColumnBindings() {
  // The first six columns belong to kv_dbc_default_template, while dc_name and th_name come from
  // the connection and template tables. A query for this row type therefore has to bring in both
  // of those tables.
  return {{L"ddt_connect_key", &connectKey, 1, 0},     {L"ddt_table_type_key", &tableTypeKey, 1, 0},
          {L"ddt_template_key", &templateKey, 1, 0},   {L"ddt_operation_type", &operationType, 1, 0},
          {L"ddt_table_subtype", &tableSubtype, 1, 0}, {L"ddt_routine_type", &routineType, 1, 0},
          {L"dc_name", &connectionName, 64, 0},        {L"th_name", &templateName, 64, 0}};
}

// Leaves the column list open: the callers add the closing parenthesis and then VALUES or SELECT.
// A code that takes no part is not named, so its column gets the default the table gives it. The
// caller must pass the same codes to CodeValues, or the columns and values no longer pair up.
std::wstring DbcDefaultTemplateTable::InsertHead(const OptionalCode& subtype, const OptionalCode& routineType) const {
  std::wstring head = L"INSERT INTO " + TableQualifier() + L"kv_dbc_default_template\n" +
                      L"(ddt_connect_key, ddt_table_type_key, ddt_template_key, ddt_operation_type";
  if (TakesPart(subtype)) head += L", ddt_table_subtype";
  if (TakesPart(routineType)) head += L", ddt_routine_type";
  return head;
}

// Not a complete query by itself, as dc_name and th_name resolve only once the joins are added.
// The closing line break lets a JOIN follow directly.
std::wstring DbcDefaultTemplateTable::SelectHead() const {
  return L"SELECT " + SelectList<DbcDefaultTemplateTableRow>() + L"\n" + L"FROM " + TableQualifier() +
         L"kv_dbc_default_template\n";
}

// The column names need no table alias because their prefixes (ddt_, dc_, th_) differ from table
// to table. The text ends in a line break, so a WHERE can follow directly.
std::wstring DbcDefaultTemplateTable::Joins() const {
  return L"JOIN " + TableQualifier() + L"kv_dbc_connect\n" + L"  ON dc_obj_key = ddt_connect_key\n" + L"JOIN " +
         TableQualifier() + L"kv_tem_header\n" + L"  ON th_obj_key = ddt_template_key\n";
}

void DbcDefaultTemplateTable::InsertByTemplateName(std::int32_t connectKey, std::int32_t tableTypeKey,
                                                   const OptionalCode& subtype, const std::wstring& templateName,
                                                   const std::wstring& operationType,
                                                   const OptionalCode& routineType) {
  const std::wstring codes = CodeValues(operationType, subtype, routineType);
  // The template key comes from a scalar subquery that ignores case in the name. Such a subquery
  // may give one row at most, so two templates whose names differ only in case would make the
  // database refuse the insert.
  Execute(InsertHead(subtype, routineType) + L")\nVALUES\n(" + std::to_wstring(connectKey) + L", " +
          std::to_wstring(tableTypeKey) + L", " + L"(SELECT th_obj_key FROM " + TableQualifier() +
          L"kv_tem_header WHERE UPPER(th_name) = UPPER('" + EscapeQuotes(templateName) + L"')), " + codes + L")" +
          StatementTerminator());
}

void DbcDefaultTemplateTable::Insert(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                                     std::int32_t templateKey, const std::wstring& operationType,
                                     const OptionalCode& routineType) {
  const std::wstring codes = CodeValues(operationType, subtype, routineType);
  // Both keys are written as given and looked up nowhere in this statement.
  // InsertIfConnectionExists is the variant that tests the connection.
  Execute(InsertHead(subtype, routineType) + L")\nVALUES\n(" + std::to_wstring(connectKey) + L", " +
          std::to_wstring(tableTypeKey) + L", " + std::to_wstring(templateKey) + L", " + codes + L")" +
          StatementTerminator());
}

void DbcDefaultTemplateTable::InsertIfConnectionExists(std::int32_t connectKey, std::int32_t tableTypeKey,
                                                       const OptionalCode& subtype, std::int32_t templateKey,
                                                       const std::wstring& operationType,
                                                       const OptionalCode& routineType) {
  const std::wstring codes = CodeValues(operationType, subtype, routineType);
  // The constants come from a SELECT and not from VALUES because the EXISTS test needs a WHERE
  // clause; the result is one row or none. Oracle gets FROM Dual, its one-row table, to give the
  // constants a source. The void result does not tell the caller whether a row was added.
  Execute(InsertHead(subtype, routineType) + L")\nSELECT\n" + std::to_wstring(connectKey) + L", " +
          std::to_wstring(tableTypeKey) + L", " + std::to_wstring(templateKey) + L", " + codes +
          (RepositoryType() == DatabaseType::Oracle ? L" FROM Dual" : L"") + L"\nWHERE EXISTS (SELECT 1 FROM " +
          TableQualifier() + L"kv_dbc_connect WHERE dc_obj_key = " + std::to_wstring(connectKey) + L")" +
          StatementTerminator());
}

void DbcDefaultTemplateTable::CopyToVersion(std::int32_t versionNo, std::int32_t connectKey) {
  // One text serves as both the target and the source list, which keeps the columns paired. A
  // column added to the table has to be added here and to the version table.
  const std::wstring columns =
      L"ddt_connect_key, ddt_table_type_key, ddt_template_key, ddt_operation_type, ddt_table_subtype, "
      L"ddt_routine_type";
  // Version 3 and connection 7 add each current default of connection 7 once more under
  // ddt_version_no 3. The current rows are read, so this has to run before DeleteByConnection for
  // the same connection.
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_dbc_default_template_v " + L"(ddt_version_no, " + columns +
          L") " + L"SELECT " + std::to_wstring(versionNo) + L", " + columns + L" " + L"FROM " + TableQualifier() +
          L"kv_dbc_default_template " + L"WHERE ddt_connect_key = " + std::to_wstring(connectKey) +
          StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetByConnection(
    std::int32_t connectKey) {
  return Query<DbcDefaultTemplateTableRow>(SelectHead() + Joins() + L"WHERE ddt_connect_key = " +
                                           std::to_wstring(connectKey) + StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetByTemplate(
    std::int32_t templateKey) {
  return Query<DbcDefaultTemplateTableRow>(SelectHead() + Joins() + L"WHERE ddt_template_key = " +
                                           std::to_wstring(templateKey) + StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetByKey(
    std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype, const std::wstring& operationType,
    const OptionalCode& routineType) {
  // Without a subtype or routine type the condition is wider, so several rows can come back.
  const std::wstring condition = DefaultTemplateKeyCondition(connectKey, tableTypeKey, subtype, operationType, routineType);
  return Query<DbcDefaultTemplateTableRow>(SelectHead() + Joins() + condition + StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetWithoutConnection() {
  // The connection table is still joined because the column list names dc_name; LEFT JOIN keeps
  // the rows that have no connection and gives them a NULL name. The template join is an inner
  // one, so the rows listed here have an existing template.
  return Query<DbcDefaultTemplateTableRow>(
      SelectHead() + L"JOIN " + TableQualifier() + L"kv_tem_header\n" + L"  ON th_obj_key = ddt_template_key\n" +
      L"LEFT JOIN " + TableQualifier() + L"kv_dbc_connect\n" + L"  ON dc_obj_key = ddt_connect_key\n" +
      L"WHERE ddt_connect_key NOT IN (" + L"  SELECT dc_obj_key FROM " + TableQualifier() + L"kv_dbc_connect" + L")" +
      StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetWithoutTemplate() {
  // The mirror of GetWithoutConnection: the connection must exist and the template is outer
  // joined, so th_name is NULL in the rows found.
  return Query<DbcDefaultTemplateTableRow>(
      SelectHead() + L"JOIN " + TableQualifier() + L"kv_dbc_connect\n" + L"  ON dc_obj_key = ddt_connect_key\n" +
      L"LEFT JOIN " + TableQualifier() + L"kv_tem_header\n" + L"  ON th_obj_key = ddt_template_key\n" +
      L"WHERE ddt_template_key NOT IN (" + L"  SELECT th_obj_key FROM " + TableQualifier() + L"kv_tem_header" + L")" +
      StatementTerminator());
}

std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> DbcDefaultTemplateTable::GetByConnectionAndSubtype(
    std::int32_t connectKey, const OptionalCode& subtype) {
  // An absent subtype throws here before any SQL is built. A present but empty text passes and is
  // compared as an empty string, unlike in the key condition, where it would drop out.
  const std::wstring& whole = subtype.value();
  return Query<DbcDefaultTemplateTableRow>(SelectHead() + Joins() + L"WHERE ddt_connect_key = " +
                                           std::to_wstring(connectKey) + L"\n" + L"AND ddt_table_subtype = '" +
                                           EscapeQuotes(whole) + L"'" + StatementTerminator());
}

void DbcDefaultTemplateTable::DeleteByConnection(std::int32_t connectKey) {
  // No join takes part, so defaults whose template is gone are removed too.
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_default_template\n" + L"WHERE ddt_connect_key = " +
          std::to_wstring(connectKey) + StatementTerminator());
}

void DbcDefaultTemplateTable::DeleteByTemplate(std::int32_t templateKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_default_template\n" + L"WHERE ddt_template_key = " +
          std::to_wstring(templateKey) + StatementTerminator());
}

void DbcDefaultTemplateTable::DeleteByKey(std::int32_t connectKey, std::int32_t tableTypeKey,
                                          const OptionalCode& subtype, const std::wstring& operationType,
                                          const OptionalCode& routineType) {
  // Built before the DELETE, so an empty operation type throws and nothing is removed. Without a
  // subtype, the rows of every subtype under the same keys and operation go.
  const std::wstring condition = DefaultTemplateKeyCondition(connectKey, tableTypeKey, subtype, operationType, routineType);
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_default_template\n" + condition + StatementTerminator());
}

void DbcDefaultTemplateTable::UpdateTemplate(std::int32_t connectKey, std::int32_t tableTypeKey,
                                             const OptionalCode& subtype, std::int32_t templateKey,
                                             const std::wstring& operationType, const OptionalCode& routineType) {
  const std::wstring condition = DefaultTemplateKeyCondition(connectKey, tableTypeKey, subtype, operationType, routineType);
  // Only the template key changes; the codes serve to find the rows. When none match, nothing is
  // changed and the void result does not show it.
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_default_template\n" + L"SET ddt_template_key = " +
          std::to_wstring(templateKey) + L"\n" + condition + StatementTerminator());
}

}  // namespace Kelvarin::Dao
