/*
 * Builds and runs the SQL that fills, reads and changes kv_meta, and translates between its text
 * columns and the typed settings of IMetaTable. Both typed readers start from GetAll and map its
 * rows: GetCoFlags passes the flags text on to ParseCoToken, while GetVersionSettings maps the row
 * with SwitchesOf. The setters write straight to the table and nothing is cached here. SetCoFlags
 * and ParseCoToken must agree on the form of the token, just as SetVersionSettings and IsSwitchOn
 * must agree on the letters Y and N.
 */
#include "dao/MetaTables/MetaTable.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kLargestCoNumber = 2147483647;

// The token's number as a 32-bit signed integer; leading zeros are allowed.
std::int32_t CoNumber(const std::wstring& digits) {
  // The caller passes only text matched by [0-9]+, so each character is a digit and there is at
  // least one. The sum is 64 bits wide so that one step past the 32-bit limit can still be held
  // and compared.
  std::int64_t number = 0;
  for (wchar_t digit : digits) {
    number = number * 10 + (digit - L'0');
    // Checked after each digit, so the sum cannot grow beyond what 64 bits hold however long the
    // text is. 2147483647 passes; 2147483648 is refused at its last digit.
    if (number > kLargestCoNumber) throw std::out_of_range("stoi argument out of range");
  }
  return static_cast<std::int32_t>(number);
}

// Finds the token anywhere in the text and splits its number by 12: "~COY-N-29CO;" gives true,
// false, quotient 2 and remainder 5. The match is case-sensitive and needs at least one digit, so
// "~COY-N-CO;" yields no value.
std::optional<IMetaTable::CoFlags> ParseCoToken(const std::wstring& flags) {
  // Static, so the expression is compiled on the first call only.
  static const std::wregex token(L"~CO(Y|N)-(Y|N)-([0-9]+)CO;", std::regex::ECMAScript);
  std::wsmatch match;
  if (!std::regex_search(flags, match, token)) return std::nullopt;
  // CoNumber returns 0 to 2147483647, so the cast keeps the value. It also makes both results
  // unsigned, as the braces around CoFlags do not accept a signed variable for an unsigned field.
  const auto number = static_cast<std::uint32_t>(CoNumber(match[3].str()));
  return IMetaTable::CoFlags{match[1].str() == L"Y", match[2].str() == L"Y", number / 12, number % 12};
}

const wchar_t* YesNo(bool value) { return value ? L"Y" : L"N"; }

// Exactly one character, Y or y. A longer text arrives cut to the one character bound; the
// length the driver reported tells it apart.
bool IsSwitchOn(const Rdbms::WideTextDataType& column) {
  // The driver reports the length in bytes, so one character means sizeof(SQLWCHAR). A NULL column
  // reports a negative indicator and an empty text reports 0, and both therefore count as off
  // before the data is looked at.
  if (column.GetIndicator() != static_cast<SQLLEN>(sizeof(SQLWCHAR))) return false;
  const SQLWCHAR character = column.Data()[0];
  return character == u'Y' || character == u'y';
}

// The values are matched to the fields of VersionSettings by position, in its order of
// declaration. MetaTableRow declares several pairs the other way round (delete before create), and
// as all the values are bool, a swapped pair would still compile.
IMetaTable::VersionSettings SwitchesOf(const MetaTableRow& row) {
  return {IsSwitchOn(row.meta_version_table_create),  IsSwitchOn(row.meta_version_table_delete),
          IsSwitchOn(row.meta_version_script_save),   IsSwitchOn(row.meta_version_script_delete),
          IsSwitchOn(row.meta_version_proc_compile),  IsSwitchOn(row.meta_version_proc_delete),
          IsSwitchOn(row.meta_version_connect_save),  IsSwitchOn(row.meta_version_connect_delete),
          IsSwitchOn(row.meta_version_template_save), IsSwitchOn(row.meta_version_template_delete),
          IsSwitchOn(row.meta_version_index_delete)};
}

}  // namespace

ColumnBindings MetaTableRow::GetColumnBindings() {
  // Each entry points into this very row object, so the bindings hold only while the row lives and
  // stays at its address. The third value is the width in characters for a text column; a longer
  // text is cut to it, which is why IsSwitchOn also looks at the length.
  return {{L"meta_name", &meta_name, 64, 0},
          {L"meta_type_code", &meta_type_code, 1, 0},
          {L"meta_type_desc", &meta_type_desc, 40, 0},
          {L"meta_tables", &meta_tables, 64, 0},
          {L"meta_database", &meta_database, 1024, 0},
          {L"meta_dw_schema", &meta_dw_schema, 1024, 0},
          {L"meta_satellite_ind", &meta_satellite_ind, 1, 0},
          {L"meta_parent_schema", &meta_parent_schema, 64, 0},
          {L"meta_version_table_delete", &meta_version_table_delete, 1, 0},
          {L"meta_version_table_create", &meta_version_table_create, 1, 0},
          {L"meta_version_script_delete", &meta_version_script_delete, 1, 0},
          {L"meta_version_script_save", &meta_version_script_save, 1, 0},
          {L"meta_version_proc_delete", &meta_version_proc_delete, 1, 0},
          {L"meta_version_proc_compile", &meta_version_proc_compile, 1, 0},
          {L"meta_version_connect_delete", &meta_version_connect_delete, 1, 0},
          {L"meta_version_connect_save", &meta_version_connect_save, 1, 0},
          {L"meta_version_template_save", &meta_version_template_save, 1, 0},
          {L"meta_version_index_delete", &meta_version_index_delete, 1, 0},
          {L"meta_icon_set", &meta_icon_set, 1, 0},
          {L"meta_flags", &meta_flags, 64, 0},
          {L"meta_wizard_set_key", &meta_wizard_set_key, 1, 0},
          {L"meta_version_template_delete", &meta_version_template_delete, 1, 0}};
}

void MetaTable::Insert(const MetaTableValues& v) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_meta "
      << L"(meta_name, meta_type_code, meta_type_desc, meta_tables, meta_database, meta_dw_schema, "
         L"meta_satellite_ind, "
      << L"meta_parent_schema, meta_version_table_delete, meta_version_table_create, meta_version_script_delete, "
         L"meta_version_script_save, "
      << L"meta_version_proc_delete, meta_version_proc_compile, meta_version_connect_delete, "
         L"meta_version_connect_save, "
      << L"meta_version_template_save, meta_version_index_delete, meta_icon_set, meta_flags, "
         L"meta_version_template_delete) "
      << L"VALUES (";
  // The order must follow the column list above, since VALUES is matched by position. These are
  // the first 18 of the 21 columns, all text; the icon set is a number and goes unquoted, so it
  // and the two columns after it are written separately.
  for (const std::wstring* text :
       {&v.meta_name, &v.meta_type_code, &v.meta_type_desc, &v.meta_tables, &v.meta_database, &v.meta_dw_schema,
        &v.meta_satellite_ind, &v.meta_parent_schema, &v.meta_version_table_delete, &v.meta_version_table_create,
        &v.meta_version_script_delete, &v.meta_version_script_save, &v.meta_version_proc_delete,
        &v.meta_version_proc_compile, &v.meta_version_connect_delete, &v.meta_version_connect_save,
        &v.meta_version_template_save, &v.meta_version_index_delete}) {
    sql << QuoteSqlString(*text) << L", ";
  }
  sql << v.meta_icon_set << L", " << QuoteSqlString(v.meta_flags) << L", "
      << QuoteSqlString(v.meta_version_template_delete) << L")" << StatementTerminator();
  Execute(sql.str());
}

std::shared_ptr<IRowSet<MetaTableRow>> MetaTable::GetAll() {
  return Query<MetaTableRow>(L"SELECT " + SelectList<MetaTableRow>() + L"\nFROM " + TableQualifier() + L"kv_meta" +
                             StatementTerminator());
}

// Only the column asked for is read from the header row, so that another column's value does
// not stand in the way.
std::optional<IMetaTable::CoFlags> MetaTable::GetCoFlags() {
  // Empty here means that there is no header row. A row whose text holds no token gets past this
  // test and becomes empty in ParseCoToken, so callers cannot tell the two cases apart.
  const std::optional<std::wstring> flags = GetOptionalSingleRow(
      TransformRowSet(GetAll(), [](const MetaTableRow& row) { return Rdbms::ToWString(row.meta_flags); }));
  if (!flags.has_value()) return std::nullopt;
  return ParseCoToken(*flags);
}

std::optional<IMetaTable::VersionSettings> MetaTable::GetVersionSettings() {
  // SwitchesOf looks at the switch columns alone, so the content of meta_flags cannot make this
  // call fail the way it can in GetCoFlags.
  return GetOptionalSingleRow(TransformRowSet(GetAll(), SwitchesOf));
}

void MetaTable::SetSatelliteIndicator(bool satellite) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_meta\nSET meta_satellite_ind = " + (satellite ? L"'A'" : L"''") +
          StatementTerminator());
}

void MetaTable::UpdateNameTypeCodeAndDwSchema(const std::wstring& name, std::optional<wchar_t> typeCode,
                                              const std::optional<std::wstring>& dwSchema) {
  std::wostringstream sql;
  // The name is always set and comes first, so each optional part below can begin with its own
  // comma and the statement stays valid with either, both or neither of them.
  sql << L"UPDATE " << TableQualifier() << L"kv_meta\nSET meta_name = " << QuoteSqlString(name);
  // The character is quoted like any other text, so a quote mark as type code cannot end the
  // literal early. The database does the upper-casing.
  if (typeCode.has_value()) sql << L", meta_type_code = UPPER(" << QuoteSqlString(std::wstring(1, *typeCode)) << L")";
  // Presence decides, not content: an empty text that is present still overwrites the column.
  if (dwSchema.has_value()) sql << L", meta_dw_schema = " << QuoteSqlString(*dwSchema);
  sql << StatementTerminator();
  Execute(sql.str());
}

void MetaTable::SetCoFlags(const CoFlags& flags) {
  // The remainder should be below 12 for the pair to read back unchanged: 2 and 5 are stored as 29
  // and return as 2 and 5, but 2 and 14 are stored as 38 and return as 3 and 2.
  const std::uint32_t number = flags.quotient * 12 + flags.remainder;
  Execute(L"UPDATE " + TableQualifier() + L"kv_meta SET meta_flags = '~CO" + YesNo(flags.firstFlag) + L"-" +
          YesNo(flags.secondFlag) + L"-" + std::to_wstring(number) + L"CO;'" + StatementTerminator());
}

void MetaTable::SetVersionSettings(const VersionSettings& s) {
  std::wostringstream sql;
  // Each column name is paired with its value in the text, so the order is free here, unlike in
  // SwitchesOf. The values come from YesNo alone and need no quoting.
  sql << L"UPDATE " << TableQualifier() << L"kv_meta SET\n"
      << L"meta_version_table_create = '" << YesNo(s.tableCreate) << L"', " << L"meta_version_table_delete = '"
      << YesNo(s.tableDelete) << L"', " << L"meta_version_script_save = '" << YesNo(s.scriptSave) << L"', "
      << L"meta_version_script_delete = '" << YesNo(s.scriptDelete) << L"', " << L"meta_version_proc_compile = '"
      << YesNo(s.procCompile) << L"', " << L"meta_version_proc_delete = '" << YesNo(s.procDelete) << L"', "
      << L"meta_version_connect_save = '" << YesNo(s.connectSave) << L"', " << L"meta_version_connect_delete = '"
      << YesNo(s.connectDelete) << L"', " << L"meta_version_template_save = '" << YesNo(s.templateSave) << L"', "
      << L"meta_version_template_delete = '" << YesNo(s.templateDelete) << L"', " << L"meta_version_index_delete = '"
      << YesNo(s.indexDelete) << L"'" << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
