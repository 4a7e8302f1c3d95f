/*
 * Turns imported records, whose values are all texts, into inserts on the four source-mapping
 * tables. The column maps fix which position in a record belongs to which column, and the insert
 * methods pick the texts out again by those positions. Names of objects and parent columns are
 * wrapped in sub-selects, and everything else is passed on as text. InsertImportedTab comes first,
 * because its key is what the other three inserts take as their mapping key.
 */
#include "dao/SourceMapping/InsertImportedSourceMappingsJoin.h"

#include <algorithm>

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Pairs names[i] with fields[i], so the order of the list decides where each text lands. A list
// with fewer than N names still compiles and leaves null pointers at its end, so the count has to
// be checked by hand when a column is added or removed.
template <std::size_t N>
ColumnBindings RecordBindings(ImportedSourceMappingRecord<N>& record, const wchar_t* keyColumn,
                              const std::array<const wchar_t*, N>& names) {
  ColumnBindings columns{{keyColumn, &record.key, 1, 0}};
  for (std::size_t i = 0; i < N; ++i) columns.push_back({names[i], &record.fields[i], 4000, 0});
  return columns;
}

// `first` counts from 0, unlike the numbers given to Field. N is the size of both the record and
// the result, so first + count must not exceed it; entries from `count` on stay empty.
template <std::size_t N>
std::array<std::wstring, N> Texts(const ImportedSourceMappingRecord<N>& record, std::size_t first, std::size_t count) {
  std::array<std::wstring, N> texts{};
  for (std::size_t i = 0; i < count; ++i) texts[i] = Rdbms::ToWString(record.fields[first + i]);
  return texts;
}

// Numbers count from 1, like positions in the column lists: Field(record, 4) reads fields[3]. A
// number of 0 would wrap round to a huge index.
std::wstring Field(const auto& record, std::size_t number) { return Rdbms::ToWString(record.fields[number - 1]); }

// Reads consecutive fields from a position that also counts from 1, as many as DocumentationTexts
// holds; the record must have that many left.
DocumentationTexts Docs(const auto& record, std::size_t firstNumber) {
  DocumentationTexts docs;
  for (std::size_t i = 0; i < docs.size(); ++i) docs[i] = Field(record, firstNumber + i);
  return docs;
}

}  // namespace

// InsertImportedTab relies on this order: positions 4 and 5 hold object names in spite of their
// key columns, and the documentation texts start at position 9. Moving a name here means changing
// the numbers there.
ColumnBindings ImportedSourceMappingTabRow::GetColumnBindings() {
  return RecordBindings<24>(
      *this, L"smt_source_mapping_key",
      {L"smt_table_name", L"smt_short_name", L"smt_description", L"smt_build_key", L"smt_update_key", L"smt_gen_spec",
       L"smt_where",      L"smt_attributes", L"smt_doc_1",       L"smt_doc_2",     L"smt_doc_3",      L"smt_doc_4",
       L"smt_doc_5",      L"smt_doc_6",      L"smt_doc_7",       L"smt_doc_8",     L"smt_doc_9",      L"smt_doc_10",
       L"smt_doc_11",     L"smt_doc_12",     L"smt_doc_13",      L"smt_doc_14",    L"smt_doc_15",     L"smt_doc_16"});
}

// The two template entries must stay last, since InsertImportedAtt treats indexes 0 to 10 as plain
// texts and 11 and 12 as object names.
ColumnBindings ImportedSourceMappingAttRow::GetColumnBindings() {
  return RecordBindings<13>(
      *this, L"sma_source_mapping_key",
      {L"sma_gen_spec_extend_1", L"sma_gen_spec_extend_2", L"sma_where_extend_1", L"sma_where_extend_2",
       L"sma_build_parameter", L"sma_autoadd_1", L"sma_autoadd_2", L"sma_autoadd_3", L"sma_autoadd_4", L"sma_autoadd_5",
       L"sma_autoadd_proc", L"sma_update_template_key", L"sma_custom_template_key"});
}

ColumnBindings ImportedSourceMappingXatRow::GetColumnBindings() {
  return RecordBindings<6>(*this, L"smx_source_mapping_key",
                           {L"smx_custom_gen_spec", L"smx_custom_gen_spec_extend_1", L"smx_custom_gen_spec_extend_2",
                            L"smx_custom_where", L"smx_custom_where_extend_1", L"smx_custom_where_extend_2"});
}

// Position 1 carries the parent column's name, not its key, and the documentation texts start at
// position 11; InsertImportedCol depends on both.
ColumnBindings ImportedSourceMappingColRow::GetColumnBindings() {
  return RecordBindings<26>(
      *this, L"smc_source_mapping_key",
      {L"smc_parent_col_key", L"smc_src_table", L"smc_src_column",   L"smc_transform_type",  L"smc_transform_model",
       L"smc_transform_code", L"smc_join_flag", L"smc_src_strategy", L"smc_pre_join_source", L"smc_attributes",
       L"smc_doc_1",          L"smc_doc_2",     L"smc_doc_3",        L"smc_doc_4",           L"smc_doc_5",
       L"smc_doc_6",          L"smc_doc_7",     L"smc_doc_8",        L"smc_doc_9",           L"smc_doc_10",
       L"smc_doc_11",         L"smc_doc_12",    L"smc_doc_13",       L"smc_doc_14",          L"smc_doc_15",
       L"smc_doc_16"});
}

// The repository is kept by reference and read again whenever a sub-select is built, so it must
// outlive this object.
InsertImportedSourceMappingsJoin::InsertImportedSourceMappingsJoin(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement)
    : repository_(repository),
      tab_(CreateSourceMappingTabTable(repository, statement)),
      att_(CreateSourceMappingAttTable(repository, statement)),
      xat_(CreateSourceMappingXatTable(repository, statement)),
      col_(CreateSourceMappingColTable(repository, statement)) {}

// The outer brackets let the sub-select stand where a value is expected in the VALUES list. The
// object is searched for when the insert runs, so it must be in the repository by then.
std::wstring InsertImportedSourceMappingsJoin::ObjectKeyExpression(const std::wstring& name) const {
  return L"(SELECT oo_obj_key FROM " + repository_.GetTableQualifier() +
         L"kv_obj_object WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(name) + L"))";
}

std::int32_t InsertImportedSourceMappingsJoin::InsertImportedTab(std::int32_t parentObjKey,
                                                                 const ImportedSourceMappingTabRow& record) {
  // Only fields 4 and 5 become sub-selects. With sixteen documentation texts, Docs reads fields 9
  // to 24, which is exactly the end of the record.
  return tab_->InsertWithKeyExpressions(parentObjKey, Field(record, 1), Field(record, 2), Field(record, 3),
                                        ObjectKeyExpression(Field(record, 4)), ObjectKeyExpression(Field(record, 5)),
                                        Field(record, 6), Field(record, 7), Field(record, 8), Docs(record, 9));
}

void InsertImportedSourceMappingsJoin::InsertImportedAtt(std::int32_t sourceMappingKey,
                                                         const ImportedSourceMappingAttRow& record) {
  const std::array<std::wstring, 13> fields = Texts(record, 0, 13);
  // The first 11 of the 13 fields are copied unchanged; the remaining two, at indexes 11 and 12,
  // are names and go through ObjectKeyExpression.
  std::array<std::wstring, 11> texts;
  std::copy_n(fields.begin(), texts.size(), texts.begin());
  att_->Insert(sourceMappingKey, texts, ObjectKeyExpression(fields[11]), ObjectKeyExpression(fields[12]));
}

void InsertImportedSourceMappingsJoin::InsertImportedXat(std::int32_t sourceMappingKey,
                                                         const ImportedSourceMappingXatRow& record) {
  // All six fields are plain texts, so the whole record goes through in its own order.
  xat_->Insert(sourceMappingKey, Texts(record, 0, 6));
}

void InsertImportedSourceMappingsJoin::InsertImportedCol(std::int32_t sourceMappingKey, std::int32_t parentObjectType,
                                                         const ImportedSourceMappingColRow& record) {
  // The parent's object type decides which table holds its columns and which prefix they carry; a
  // wrong type would search another kind of object's columns.
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(parentObjectType);
  const std::wstring& q = repository_.GetTableQualifier();
  const std::wstring& p = columns.columnPrefix;
  // Goes from the mapping's header row to its parent object and then to that object's columns, so
  // an equally named column of another object does not match. With the prefix "xx" it selects
  // xx_col_key, joins on xx_obj_key and compares xx_col_name. Without the header row the join is
  // empty and the parent column key becomes NULL.
  const std::wstring parentColumn = L"(SELECT " + p + L"_col_key\n   FROM " + q + columns.tableName + L"\n   JOIN " +
                                    q + L"kv_source_mapping_tab\n     ON " + p +
                                    L"_obj_key = smt_parent_obj_key\n  WHERE smt_source_mapping_key = " +
                                    std::to_wstring(sourceMappingKey) + L"\n    AND UPPER(" + p +
                                    L"_col_name) = UPPER(" + QuoteSqlString(Field(record, 1)) + L"))";
  // Starts at field 2 because field 1, the parent column's name, is already used in the
  // sub-select. The order must follow the members of SourceMappingColTexts, as they are filled by
  // position.
  SourceMappingColTexts texts{Field(record, 2),  Field(record, 3), Field(record, 4), Field(record, 5),
                              Field(record, 6),  Field(record, 7), Field(record, 8), Field(record, 9),
                              Field(record, 10), Docs(record, 11)};
  col_->InsertWithParentColKeyExpression(sourceMappingKey, parentColumn, texts);
}

}  // namespace Kelvarin::Dao
