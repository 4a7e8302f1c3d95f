/*
 * Reads and changes the data-type rules in kv_meta_wizard_type by building complete SQL statements
 * as text. The insert and the update both take a Rule, which RuleColumns turns into pairs of
 * column name and SQL literal, so the two write the same columns in the same form. The key is kept
 * out of those pairs: an update uses it only to find the row, and an insert adds it only for
 * flavours that must name it. Each flavour's Insert comes from one macro, which writes the row
 * first and then reads back its key.
 */
#include "dao/TypeMapping/MetaWizardTypeTable.h"

#include <iterator>

#include "dao/ColumnLiterals.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Each column of a rule but its key with the value it is written as, in insert order.
template <typename Rule>
ColumnLiterals RuleColumns(const Rule& rule) {
  // The set key must stay first, because InsertRule places the rule's key right after the first
  // entry. Numbers are written as bare digits and everything else, flags included, as quoted text.
  // Rule is a protected type of MetaWizardTypeTable that this free function could not name, so the
  // template parameter picks it up by deduction.
  return {{L"mwt_wizard_set_key", std::to_wstring(rule.setKey)},
          {L"mwt_data_type_in", QuoteSqlString(rule.dataTypeIn)},
          {L"mwt_order", std::to_wstring(rule.order)},
          {L"mwt_active_flag", QuoteSqlString(rule.activeFlag)},
          {L"mwt_data_type_out", QuoteSqlString(rule.dataTypeOut)},
          {L"mwt_transform_type", QuoteSqlString(rule.transformType)},
          {L"mwt_transform_model", QuoteSqlString(rule.transformModel)},
          {L"mwt_transform_code", QuoteSqlString(rule.transformCode)},
          {L"mwt_attributes", QuoteSqlString(rule.attributes)},
          {L"mwt_nulls", QuoteSqlString(rule.nulls)},
          {L"mwt_numeric", QuoteSqlString(rule.numeric)},
          {L"mwt_additive", QuoteSqlString(rule.additive)},
          {L"mwt_collation_out", QuoteSqlString(rule.collationOut)},
          {L"mwt_format_out", QuoteSqlString(rule.formatOut)}};
}

}  // namespace

// Holds the fourteen columns of RuleColumns plus the key. A new column has to be added in both
// places, and to Rule, to be read as well as written.
ColumnBindings MetaWizardTypeTableRow::GetColumnBindings() {
  return {{L"mwt_wizard_set_key", &wizardSetKey, 1, 0},
          {L"mwt_wizard_key", &wizardKey, 1, 0},
          {L"mwt_data_type_in", &dataTypeIn, 256, 0},
          {L"mwt_order", &order, 1, 0},
          {L"mwt_active_flag", &activeFlag, 1, 0},
          {L"mwt_data_type_out", &dataTypeOut, 256, 0},
          {L"mwt_transform_type", &transformType, 1, 0},
          {L"mwt_transform_model", &transformModel, 4000, 0},
          {L"mwt_transform_code", &transformCode, 4000, 0},
          {L"mwt_attributes", &attributes, 4000, 0},
          {L"mwt_nulls", &nulls, 1, 0},
          {L"mwt_numeric", &numeric, 1, 0},
          {L"mwt_additive", &additive, 1, 0},
          {L"mwt_collation_out", &collationOut, 256, 0},
          {L"mwt_format_out", &formatOut, 64, 0}};
}

// Rules of the set that share the same mwt_order come back in no fixed order among themselves, as
// nothing further sorts them.
std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> MetaWizardTypeTable::GetByWizardSetKey(std::int32_t setKey) {
  return Query<MetaWizardTypeTableRow>(L"SELECT " + SelectList<MetaWizardTypeTableRow>() + L"\nFROM " +
                                       TableQualifier() + L"kv_meta_wizard_type\nWHERE mwt_wizard_set_key = " +
                                       std::to_wstring(setKey) + L" ORDER BY mwt_order" + StatementTerminator());
}

std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> MetaWizardTypeTable::GetByWizardKey(std::int32_t wizardKey) {
  return Query<MetaWizardTypeTableRow>(L"SELECT " + SelectList<MetaWizardTypeTableRow>() + L"\nFROM " +
                                       TableQualifier() + L"kv_meta_wizard_type\nWHERE mwt_wizard_key = " +
                                       std::to_wstring(wizardKey) + StatementTerminator());
}

// The set key is among the assigned columns, so passing a different one moves the rule to that
// set. Nothing is merged with the stored row: a caller changing one column must pass the current
// values of the others too.
bool MetaWizardTypeTable::Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& dataTypeIn,
                                 std::int32_t order, const std::wstring& activeFlag, const std::wstring& dataTypeOut,
                                 const std::wstring& transformType, const std::wstring& transformModel,
                                 const std::wstring& transformCode, const std::wstring& attributes,
                                 const std::wstring& nulls, const std::wstring& numeric, const std::wstring& additive,
                                 const std::wstring& collationOut, const std::wstring& formatOut) {
  // The members are filled by position, and twelve of the fourteen are strings, so two strings
  // swapped here would still compile and end up in each other's columns. Rule holds references to
  // the arguments, which is enough because it is used up before this call returns.
  const Rule rule{setKey,        dataTypeIn, order, activeFlag, dataTypeOut, transformType, transformModel,
                  transformCode, attributes, nulls, numeric,    additive,    collationOut,  formatOut};
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_wizard_type SET " + AssignmentList(RuleColumns(rule)) +
                       L" WHERE mwt_wizard_key = " + std::to_wstring(wizardKey) + StatementTerminator());
}

// Removes all the rules of the set in one statement. Deleting the set's own row does not do this,
// so a caller dropping a set has to call it as well. A false result can simply mean that the set
// had no rules.
bool MetaWizardTypeTable::DeleteByWizardSetKey(std::int32_t setKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_wizard_type WHERE mwt_wizard_set_key = " +
                       std::to_wstring(setKey) + StatementTerminator());
}

bool MetaWizardTypeTable::DeleteByWizardKey(std::int32_t wizardKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_wizard_type WHERE mwt_wizard_key = " +
                       std::to_wstring(wizardKey) + StatementTerminator());
}

// With the key L"NULL" the columns begin mwt_wizard_set_key, mwt_wizard_key, mwt_data_type_in, and
// the values begin with the set key, NULL and the quoted input type. The key is SQL text and goes
// in unquoted, so that the database evaluates it.
void MetaWizardTypeTable::InsertRule(std::wstring_view key, const Rule& rule) {
  ColumnLiterals columns = RuleColumns(rule);
  // The key follows the set key.
  if (!key.empty()) columns.insert(std::next(columns.begin()), {L"mwt_wizard_key", std::wstring(key)});
  // Names and values are split only after the key has been added as a pair, which keeps the two
  // lists equally long and in the same order.
  const InsertLists lists = ToInsertLists(columns);
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_meta_wizard_type (" + lists.columns + L") VALUES (" + lists.values +
          L")" + StatementTerminator());
}

// Only these four columns identify the rule; differences in the others do not count. Two rules of
// set 5 that both map INT to BIGINT are told apart by positions 1 and 2, but at the same position
// they would both match, even if one were spelled int.
std::int32_t MetaWizardTypeTable::ReadBackByValues(const Rule& rule) {
  return ReadBackKey(L"SELECT mwt_wizard_key FROM " + TableQualifier() +
                     L"kv_meta_wizard_type WHERE mwt_wizard_set_key = " + std::to_wstring(rule.setKey) +
                     L" AND UPPER(mwt_data_type_in) = UPPER(" + QuoteSqlString(rule.dataTypeIn) +
                     L") AND UPPER(mwt_data_type_out) = UPPER(" + QuoteSqlString(rule.dataTypeOut) +
                     L") AND mwt_order = " + std::to_wstring(rule.order) + StatementTerminator());
}

// ReadBack is pasted in as an expression, not passed as a value, so it runs in the return
// statement after InsertRule and can refer to the local rule. Evaluated any earlier, it would look
// for a row not yet written.
#define KV_META_WIZARD_TYPE_INSERT(Name, Key, ReadBack)                                                        \
  std::int32_t MetaWizardTypeTable##Name::Insert(                                                              \
      std::int32_t setKey, const std::wstring& dataTypeIn, std::int32_t order, const std::wstring& activeFlag, \
      const std::wstring& dataTypeOut, const std::wstring& transformType, const std::wstring& transformModel,  \
      const std::wstring& transformCode, const std::wstring& attributes, const std::wstring& nulls,            \
      const std::wstring& numeric, const std::wstring& additive, const std::wstring& collationOut,             \
      const std::wstring& formatOut) {                                                                         \
    const Rule rule{setKey,        dataTypeIn, order, activeFlag, dataTypeOut, transformType, transformModel,  \
                    transformCode, attributes, nulls, numeric,    additive,    collationOut,  formatOut};      \
    InsertRule(Key, rule);                                                                                     \
    return ReadBack;                                                                                           \
  }
// The empty key leaves the column out for SQL Server and Db2, Teradata gets a NULL to replace, and
// Oracle draws the next number of its sequence. SQL Server alone reads the key without the rule's
// values: @@IDENTITY belongs to the session, so it has to be read on the inserting connection
// before another identity insert.
KV_META_WIZARD_TYPE_INSERT(SqlServer, {}, ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator()))
KV_META_WIZARD_TYPE_INSERT(Db2, {}, ReadBackByValues(rule))
KV_META_WIZARD_TYPE_INSERT(Teradata, L"NULL", ReadBackByValues(rule))
KV_META_WIZARD_TYPE_INSERT(Oracle, L"kv_meta_wizard_type_seq.nextval", ReadBackByValues(rule))
#undef KV_META_WIZARD_TYPE_INSERT

}  // namespace Kelvarin::Dao
