/*
 * Builds and runs the SQL for one side table of source mappings: inserting a row, copying a
 * mapping's rows to another key, restoring them from a version table and reading them back. The
 * column names come from one shared constant description, whose InsertHead opens a column list
 * that a SELECT or a VALUES part then closes. Copy and restore differ just in source table and
 * filter. A new column has to be added to that description, to the row bindings and to the
 * inserted values together.
 */
#include "dao/SourceMapping/SourceMappingAttTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

const SourceMappingSideTable& AttTable() {
  static const SourceMappingSideTable table{
      L"kv_source_mapping_att",
      L"sma_source_mapping_key",
      {L"sma_gen_spec_extend_1", L"sma_gen_spec_extend_2", L"sma_where_extend_1", L"sma_where_extend_2",
       L"sma_build_parameter", L"sma_autoadd_1", L"sma_autoadd_2", L"sma_autoadd_3", L"sma_autoadd_4", L"sma_autoadd_5",
       L"sma_autoadd_proc", L"sma_update_template_key", L"sma_custom_template_key"}};
  return table;
}

}  // namespace

// Leaves the parenthesis of the column list open; the caller must close it before its SELECT or
// VALUES part.
std::wstring SourceMappingSideTable::InsertHead(const std::wstring& qualifier) const {
  std::wstring sql = L"INSERT INTO " + qualifier + table + L" (\n    " + keyColumn + L"\n";
  for (const wchar_t* column : otherColumns) sql += std::wstring(L"  , ") + column + L"\n";
  return sql;
}

// The target key is selected as a constant in the key column's place, while the other columns are
// read under their own names, so both tables must have them. The filter directly follows the key
// column's equals sign and may carry further conditions: restoring mapping 7 at version 3 gives
// "sma_source_mapping_key = 7 AND sma_version_no = 3".
std::wstring SourceMappingSideTable::CopyStatement(const std::wstring& qualifier, std::int32_t toKey,
                                                   const std::wstring& sourceTable, const std::wstring& filter) const {
  std::wstring sql = InsertHead(qualifier) + L"  ) SELECT\n    " + std::to_wstring(toKey) + L"\n";
  for (const wchar_t* column : otherColumns) sql += std::wstring(L"  , ") + column + L"\n";
  return sql + L"FROM " + qualifier + sourceTable + L"\nWHERE " + keyColumn + L" = " + filter;
}

// The bindings hold the addresses of this row's members, so they are valid only as long as the row
// stays where it is.
ColumnBindings SourceMappingAttTableRow::GetColumnBindings() {
  ColumnBindings columns{
      {L"sma_source_mapping_key", &sourceMappingKey, 1, 0}, {L"sma_gen_spec_extend_1", &genSpecExtend1, 4000, 0},
      {L"sma_gen_spec_extend_2", &genSpecExtend2, 4000, 0}, {L"sma_where_extend_1", &whereExtend1, 4000, 0},
      {L"sma_where_extend_2", &whereExtend2, 4000, 0},      {L"sma_build_parameter", &buildParameter, 4000, 0}};
  AppendNumberedColumns(columns, L"sma_autoadd_", autoadd, 4000);
  columns.push_back({L"sma_autoadd_proc", &autoaddProc, 4000, 0});
  columns.push_back({L"sma_update_template_key", &updateTemplateKey, 1, 0});
  columns.push_back({L"sma_custom_template_key", &customTemplateKey, 1, 0});
  return columns;
}

void SourceMappingAttTable::InsertCopy(std::int32_t toKey, std::int32_t fromKey) {
  Execute(AttTable().CopyStatement(TableQualifier(), toKey, L"kv_source_mapping_att", std::to_wstring(fromKey)) +
          StatementTerminator());
}

void SourceMappingAttTable::RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey,
                                               std::int32_t versionNo) {
  Execute(AttTable().CopyStatement(
              TableQualifier(), toKey, L"kv_source_mapping_att_v",
              std::to_wstring(sourceMappingKey) + L" AND sma_version_no = " + std::to_wstring(versionNo)) +
          StatementTerminator());
}

std::shared_ptr<IRowSet<SourceMappingAttTableRow>> SourceMappingAttTable::GetBySourceMappingKey(
    std::int32_t sourceMappingKey) {
  return Query<SourceMappingAttTableRow>(L"SELECT " + SelectList<SourceMappingAttTableRow>() + L"\nFROM " +
                                         TableQualifier() + L"kv_source_mapping_att\nWHERE sma_source_mapping_key = " +
                                         std::to_wstring(sourceMappingKey) + StatementTerminator());
}

void SourceMappingAttTable::Insert(std::int32_t sourceMappingKey, const std::array<std::wstring, 11>& texts,
                                   const std::wstring& updateTemplateKeyExpression,
                                   const std::wstring& customTemplateKeyExpression) {
  std::wstring sql =
      AttTable().InsertHead(TableQualifier()) + L"  ) VALUES (\n    " + std::to_wstring(sourceMappingKey) + L"\n  , ";
  // The texts fill the first eleven names of otherColumns by position, so a changed order would
  // put them in the wrong columns. Each is followed by a separator, the last of which leads into
  // the update template key.
  for (const std::wstring& text : texts) sql += QuoteSqlString(text) + L"\n  , ";
  // Unlike the family's other statements, sent without the statement terminator.
  Execute(sql + updateTemplateKeyExpression + L"\n  , " + customTemplateKeyExpression + L"\n  )");
}

std::unique_ptr<SourceMappingAttTable> CreateSourceMappingAttTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement) {
  return CreateFlavour<SourceMappingAttTable, SourceMappingAttTableSqlServer, SourceMappingAttTableDb2,
                       SourceMappingAttTableTeradata, SourceMappingAttTableOracle>(repository, std::move(statement));
}

}  // namespace Kelvarin::Dao
