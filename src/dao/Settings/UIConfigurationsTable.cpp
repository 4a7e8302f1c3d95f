/*
 * Builds the statements for kv_ui_config, reading configurations with or without their JSON
 * document. Two row types choose the columns, so a caller that needs no document does not fetch
 * one. Updates go by name when the document is written and by key when it is not. The flavours'
 * inserts all pass through InsertConfiguration and differ only in the key expression they hand it.
 */
#include "dao/Settings/UIConfigurationsTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Name comes before type here but after it in the struct; each entry pairs a column with its own
// holder, so the two orders need not agree.
ColumnBindings UIConfigurationsTableRow::GetColumnBindings() {
  return {{L"uc_key", &key, 1, 0},
          {L"uc_name", &name, 64, 0},
          {L"uc_type", &type, 64, 0},
          {L"uc_description", &description, 256, 0}};
}

// Repeats the four columns of the plain row and adds the document, so a change to a shared column
// belongs in both maps.
ColumnBindings UIConfigurationsJsonTableRow::GetColumnBindings() {
  return {{L"uc_key", &key, 1, 0},
          {L"uc_name", &name, 64, 0},
          {L"uc_type", &type, 64, 0},
          {L"uc_description", &description, 256, 0},
          {L"uc_config_json", &configJson, 40000, 0}};
}

// The row type alone decides whether uc_config_json is selected. The template can be defined here
// because it is private and its two uses are in the same source file.
template <typename Row>
std::wstring UIConfigurationsTable::SelectByName(const std::wstring& name) const {
  return L"SELECT " + SelectList<Row>() + L"\n FROM " + TableQualifier() +
         L"kv_ui_config\nWHERE UPPER(uc_name) = UPPER(" + QuoteSqlString(name) + L")\n" + StatementTerminator();
}

std::shared_ptr<IRowSet<UIConfigurationsTableRow>> UIConfigurationsTable::GetAll() {
  return Query<UIConfigurationsTableRow>(L"SELECT " + SelectList<UIConfigurationsTableRow>() + L"\n FROM " +
                                         TableQualifier() + L"kv_ui_config\nORDER BY uc_key\n" + StatementTerminator());
}

std::optional<UIConfigurationsJsonTableRow> UIConfigurationsTable::GetByNameWithJson(const std::wstring& name) {
  return QuerySingle<UIConfigurationsJsonTableRow>(SelectByName<UIConfigurationsJsonTableRow>(name));
}

std::optional<UIConfigurationsTableRow> UIConfigurationsTable::GetByName(const std::wstring& name) {
  return QuerySingle<UIConfigurationsTableRow>(SelectByName<UIConfigurationsTableRow>(name));
}

// The condition compares the name directly, without the UPPER used by the reads, so pass the name
// as it is stored. Where the database ignores case, the stored spelling becomes the one given.
void UIConfigurationsTable::UpdateByNameWithJson(const std::wstring& name, const std::wstring& type,
                                                 const std::wstring& description, const std::wstring& json) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_ui_config\n   SET uc_name = " + QuoteSqlString(name) +
          L",\n       uc_description = " + QuoteSqlString(description) + L",\n       uc_config_json  = " +
          QuoteSqlString(json) + L",\n       uc_type = " + QuoteSqlString(type) + L"\n WHERE uc_name = " +
          QuoteSqlString(name) + StatementTerminator());
}

// Finding the row by key leaves the name free to change. The document column is not in the SET
// list and so keeps its content.
void UIConfigurationsTable::UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& type,
                                        const std::wstring& description) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_ui_config\n   SET uc_name = " + QuoteSqlString(name) +
          L",\n       uc_description = " + QuoteSqlString(description) + L",\n       uc_type = " +
          QuoteSqlString(type) + L"\n WHERE uc_key = " + std::to_wstring(key) + StatementTerminator());
}

void UIConfigurationsTable::DeleteByKey(std::int32_t key) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_ui_config\n WHERE uc_key = " + std::to_wstring(key) +
          StatementTerminator());
}

// Here key is put in as raw SQL, because quoting a sequence call would turn it into plain text.
// The view has to last only until this call returns.
void UIConfigurationsTable::InsertConfiguration(std::wstring_view key, const std::wstring& name,
                                                const std::wstring& type, const std::wstring& description) {
  // One flag governs both the column and its value, so the lists stay equal: three of each without
  // a key, four with one.
  const bool named = !key.empty();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_ui_config\n(" + (named ? L"uc_key," : L"") +
          L"uc_name, uc_type, uc_description)\nVALUES (\n" + (named ? std::wstring(key) + L",\n" : L"") +
          QuoteSqlString(name) + L",\n" + QuoteSqlString(type) + L",\n" + QuoteSqlString(description) + L"\n)" +
          StatementTerminator());
}

void UIConfigurationsTableSqlServer::Insert(const std::wstring& name, const std::wstring& type,
                                            const std::wstring& description) {
  InsertConfiguration({}, name, type, description);
}

void UIConfigurationsTableDb2::Insert(const std::wstring& name, const std::wstring& type,
                                      const std::wstring& description) {
  InsertConfiguration({}, name, type, description);
}

void UIConfigurationsTableTeradata::Insert(const std::wstring& name, const std::wstring& type,
                                           const std::wstring& description) {
  InsertConfiguration({}, name, type, description);
}

// The temporary string behind the key view lives until the full call expression ends, which covers
// its use in InsertConfiguration.
void UIConfigurationsTableOracle::Insert(const std::wstring& name, const std::wstring& type,
                                         const std::wstring& description) {
  // The sequence is qualified like the table.
  InsertConfiguration(TableQualifier() + L"kv_ui_config_seq.nextval", name, type, description);
}

}  // namespace Kelvarin::Dao
