/*
 * Builds and runs the SQL that copies, restores, reads and inserts rows of kv_source_mapping_xat.
 * The copying methods and the insert start from one shared description of the table, XatTable,
 * while the read takes its select list from the row type's column bindings. A change of columns
 * therefore has to be made in both places.
 */
#include "dao/SourceMapping/SourceMappingXatTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Built at the first call and then shared. The order of the six names matters, because Insert
// pairs its texts with them by position.
const SourceMappingSideTable& XatTable() {
  static const SourceMappingSideTable table{
      L"kv_source_mapping_xat",
      L"smx_source_mapping_key",
      {L"smx_custom_gen_spec", L"smx_custom_gen_spec_extend_1", L"smx_custom_gen_spec_extend_2", L"smx_custom_where",
       L"smx_custom_where_extend_1", L"smx_custom_where_extend_2"}};
  return table;
}

}  // namespace

ColumnBindings SourceMappingXatTableRow::GetColumnBindings() {
  return {{L"smx_source_mapping_key", &sourceMappingKey, 1, 0},
          {L"smx_custom_gen_spec", &customGenSpec, 4000, 0},
          {L"smx_custom_gen_spec_extend_1", &customGenSpecExtend1, 4000, 0},
          {L"smx_custom_gen_spec_extend_2", &customGenSpecExtend2, 4000, 0},
          {L"smx_custom_where", &customWhere, 4000, 0},
          {L"smx_custom_where_extend_1", &customWhereExtend1, 4000, 0},
          {L"smx_custom_where_extend_2", &customWhereExtend2, 4000, 0}};
}

void SourceMappingXatTable::InsertCopy(std::int32_t toKey, std::int32_t fromKey) {
  Execute(XatTable().CopyStatement(TableQualifier(), toKey, L"kv_source_mapping_xat", std::to_wstring(fromKey)) +
          StatementTerminator());
}

// The rows come from the version table, and toKey, the mapping that receives the copy, may differ
// from the mapping whose version is read.
void SourceMappingXatTable::RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey,
                                               std::int32_t versionNo) {
  // The last argument ends up behind the key comparison, so the version condition is simply
  // appended to the key: mapping 12 and version 3 give "12 AND smx_version_no = 3".
  Execute(XatTable().CopyStatement(
              TableQualifier(), toKey, L"kv_source_mapping_xat_v",
              std::to_wstring(sourceMappingKey) + L" AND smx_version_no = " + std::to_wstring(versionNo)) +
          StatementTerminator());
}

std::shared_ptr<IRowSet<SourceMappingXatTableRow>> SourceMappingXatTable::GetBySourceMappingKey(
    std::int32_t sourceMappingKey) {
  return Query<SourceMappingXatTableRow>(L"SELECT " + SelectList<SourceMappingXatTableRow>() + L"\nFROM " +
                                         TableQualifier() + L"kv_source_mapping_xat\nWHERE smx_source_mapping_key = " +
                                         std::to_wstring(sourceMappingKey) + StatementTerminator());
}

void SourceMappingXatTable::Insert(std::int32_t sourceMappingKey, const std::array<std::wstring, 6>& texts) {
  std::wstring sql =
      XatTable().InsertHead(TableQualifier()) + L"  ) VALUES (\n    " + std::to_wstring(sourceMappingKey);
  // Quoting doubles inner quotes, so O'Neil is written as 'O''Neil'. An empty text still takes its
  // place as '', since leaving it out would shift the later texts into the wrong columns.
  for (const std::wstring& text : texts) sql += L"\n  , " + QuoteSqlString(text);
  // Unlike the family's other statements, sent without the statement terminator.
  Execute(sql + L"\n  )");
}

std::unique_ptr<SourceMappingXatTable> CreateSourceMappingXatTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement) {
  return CreateFlavour<SourceMappingXatTable, SourceMappingXatTableSqlServer, SourceMappingXatTableDb2,
                       SourceMappingXatTableTeradata, SourceMappingXatTableOracle>(repository, std::move(statement));
}

}  // namespace Kelvarin::Dao
