/*
 * Reads and writes the header rows of source mappings, and also their attribute and extension rows
 * when settings are copied from a parent or a mapping is deleted. Inserts share helpers that
 * assemble the statement from pieces chosen by the database flavour and then run a second
 * statement to read the new key. Most lookups hand only a table and a condition to one common
 * select and so return the same row type. Operations of several statements run them one after
 * another, and a failure leaves the earlier ones in effect.
 */
#include "dao/SourceMapping/SourceMappingTabTable.h"

#include <algorithm>
#include <stdexcept>

#include "metacom/ObjectTypeTables.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The columns after the key (the flavours without a key column start here).
constexpr const wchar_t* kColumnsAfterKey =
    L"smt_parent_obj_key, smt_table_name, smt_short_name, smt_description, smt_build_key, smt_update_key, "
    L"smt_gen_spec, ";
// InsertWithKeyExpressions and kCopiedHeaderColumns supply their values in this order. The two
// halves name 25 columns: seven up to smt_gen_spec, then smt_where, smt_attributes and sixteen
// texts.
constexpr const wchar_t* kColumnsAfterGenSpec =
    L"smt_where, smt_attributes, smt_doc_1, smt_doc_2, smt_doc_3, smt_doc_4, smt_doc_5, smt_doc_6, smt_doc_7, "
    L"smt_doc_8, smt_doc_9, smt_doc_10, smt_doc_11, smt_doc_12, smt_doc_13, smt_doc_14, smt_doc_15, smt_doc_16) ";

// The columns an insert copy takes over from the copied row; build and update key become 0.
constexpr const wchar_t* kCopiedHeaderColumns =
    L"smt_description, 0, 0, smt_gen_spec, smt_where, smt_attributes, smt_doc_1, smt_doc_2, smt_doc_3, smt_doc_4, "
    L"smt_doc_5, smt_doc_6, smt_doc_7, smt_doc_8, smt_doc_9, smt_doc_10, smt_doc_11, smt_doc_12, smt_doc_13, "
    L"smt_doc_14, smt_doc_15, smt_doc_16 ";

// The template-key column of the lowest 'L' slot whose indicator holds `kind`.
std::wstring LowestTemplateSlot(wchar_t kind) {
  // The CASE stays open for the caller to add ELSE NULL END. SQL takes the first true WHEN, so the
  // ascending loop makes the lowest slot win: with '1' in slots 2 and 5, kind '1' yields ta_val_2.
  std::wstring text = L" CASE";
  for (int n = 1; n <= 12; ++n) {
    const std::wstring slot = std::to_wstring(n);
    text += L" WHEN L.ta_ind_" + slot + L" = '" + kind + L"' THEN L.ta_val_" + slot;
  }
  return text;
}

}  // namespace

std::wstring SourceMappingTabColumnsWithoutKey() {
  return std::wstring(L"(") + kColumnsAfterKey + kColumnsAfterGenSpec;
}

// The key column leads, so a statement using this list has to supply the key ahead of the parent
// key.
std::wstring SourceMappingTabColumnsWithKey() {
  return std::wstring(L"(smt_source_mapping_key, ") + kColumnsAfterKey + kColumnsAfterGenSpec;
}

ColumnBindings SourceMappingTabTableRow::GetColumnBindings() {
  ColumnBindings columns{{L"smt_source_mapping_key", &sourceMappingKey, 1, 0},
                         {L"smt_parent_obj_key", &parentObjKey, 1, 0},
                         {L"smt_table_name", &tableName, 64, 0},
                         {L"smt_short_name", &shortName, 22, 0},
                         {L"smt_description", &description, 4000, 0},
                         {L"smt_build_key", &buildKey, 1, 0},
                         {L"smt_update_key", &updateKey, 1, 0},
                         {L"smt_gen_spec", &genSpec, 4000, 0},
                         {L"smt_where", &where, 12000, 0},
                         {L"smt_attributes", &attributes, 4000, 0}};
  AppendNumberedColumns(columns, L"smt_doc_", docs, 4000);
  return columns;
}

std::int32_t SourceMappingTabTable::Insert(std::int32_t parentObjKey, const std::wstring& tableName,
                                           const std::wstring& shortName, const std::wstring& description,
                                           std::int32_t buildKey, std::int32_t updateKey, const std::wstring& genSpec,
                                           const std::wstring& where, const std::wstring& attributes,
                                           const DocumentationTexts& docs) {
  return InsertWithKeyExpressions(parentObjKey, tableName, shortName, description, std::to_wstring(buildKey),
                                  std::to_wstring(updateKey), genSpec, where, attributes, docs);
}

std::int32_t SourceMappingTabTable::InsertWithDefaults(std::int32_t parentObjKey, const std::wstring& tableName,
                                                       const std::wstring& shortName) {
  return Insert(parentObjKey, tableName, shortName, L"", 0, 0, L"", L"", L"", DocumentationTexts{});
}

// Both key expressions go into the statement unquoted, so they have to be finished SQL; the other
// texts pass through QuoteSqlString.
std::int32_t SourceMappingTabTable::InsertWithKeyExpressions(
    std::int32_t parentObjKey, const std::wstring& tableName, const std::wstring& shortName,
    const std::wstring& description, const std::wstring& buildKeyExpression, const std::wstring& updateKeyExpression,
    const std::wstring& genSpec, const std::wstring& where, const std::wstring& attributes,
    const DocumentationTexts& docs) {
  // ValuesHead has to open the parenthesis that is closed after the texts, and to supply a key
  // where InsertColumns names the key column.
  std::wstring sql = L"INSERT INTO " + TableQualifier() + L"kv_source_mapping_tab " + InsertColumns() + L"VALUES " +
                     ValuesHead() + std::to_wstring(parentObjKey) + L", " + QuoteSqlString(tableName) + L", " +
                     QuoteSqlString(shortName) + L", " + QuoteSqlString(description) + L", " + buildKeyExpression +
                     L", " + updateKeyExpression + L", " + QuoteSqlString(genSpec) + L", " + QuoteSqlString(where) +
                     L", " + QuoteSqlString(attributes);
  // One value per text, so the number of `docs` has to match the sixteen smt_doc_ columns of the
  // column list.
  for (const std::wstring& doc : docs) sql += L", " + QuoteSqlString(doc);
  Execute(sql + L")" + StatementTerminator());
  return ReadBackKey(ReadBackStatement(parentObjKey, tableName));
}

std::int32_t SourceMappingTabTable::InsertCopyFrom(std::int32_t parentObjKey, const std::wstring& tableName,
                                                   const std::wstring& shortName, const std::wstring& from) {
  // `from` has to begin with the word FROM, as the column list ends just before it, and is meant
  // to select a single row: each row found would be inserted under the same parent and name.
  const bool copied =
      ExecuteChange(L"INSERT INTO " + TableQualifier() + L"kv_source_mapping_tab " + InsertColumns() + SelectHead() +
                    std::to_wstring(parentObjKey) + L", " + QuoteSqlString(tableName) + L", " +
                    QuoteSqlString(shortName) + L", " + kCopiedHeaderColumns + from + StatementTerminator());
  // Without a copied row the read-back would find another mapping of the parent by its name.
  if (!copied) return -1;
  return ReadBackKey(ReadBackStatement(parentObjKey, tableName));
}

std::int32_t SourceMappingTabTable::InsertCopy(std::int32_t parentObjKey, const std::wstring& tableName,
                                               const std::wstring& shortName, std::int32_t fromKey) {
  // Only the header row is copied; the source mapping's rows in kv_source_mapping_att and
  // kv_source_mapping_xat get no counterpart here.
  return InsertCopyFrom(parentObjKey, tableName, shortName,
                        L"FROM " + TableQualifier() + L"kv_source_mapping_tab WHERE smt_source_mapping_key = " +
                            std::to_wstring(fromKey));
}

std::int32_t SourceMappingTabTable::RestoreFromVersion(std::int32_t parentObjKey, const std::wstring& tableName,
                                                       const std::wstring& shortName, std::int32_t sourceMappingKey,
                                                       std::int32_t versionNo) {
  // Adds a mapping from the saved version and does not overwrite one: key and version number only
  // select the row in kv_source_mapping_tab_v, and the result is the key of the inserted row. A
  // version that does not exist gives -1.
  return InsertCopyFrom(parentObjKey, tableName, shortName,
                        L"FROM " + TableQualifier() + L"kv_source_mapping_tab_v WHERE smt_source_mapping_key = " +
                            std::to_wstring(sourceMappingKey) + L" AND smt_version_no = " + std::to_wstring(versionNo));
}

std::wstring SourceMappingTabTable::ReadBackStatement(std::int32_t parentObjKey, const std::wstring& tableName) const {
  // Finding the new row this way relies on names being unique within a parent without regard to
  // case: "Sales" and "SALES" under one parent would both match.
  return L"SELECT smt_source_mapping_key FROM " + TableQualifier() +
         L"kv_source_mapping_tab WHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey) +
         L" AND UPPER(smt_table_name) = UPPER(" + QuoteSqlString(tableName) + L")" + StatementTerminator();
}

ISourceMappingTabTable::Rows SourceMappingTabTable::SelectWhere(const std::wstring& rest) {
  // `rest` starts with a bare table name, because the qualifier is put directly before it; further
  // tables in it need their own. Joined tables must not have columns named like those of the
  // select list, which is unqualified.
  return Query<SourceMappingTabTableRow>(L"SELECT " + SelectList<SourceMappingTabTableRow>() + L"\nFROM " +
                                         TableQualifier() + rest + StatementTerminator());
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetBySourceMappingKey(std::int32_t sourceMappingKey) {
  return SelectWhere(L"kv_source_mapping_tab\nWHERE smt_source_mapping_key = " + std::to_wstring(sourceMappingKey));
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByParentObjectKey(std::int32_t parentObjKey) {
  return SelectWhere(L"kv_source_mapping_tab\nWHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey));
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByParentObjectName(const std::wstring& parentName) {
  // The object name is compared as stored, unlike mapping names, which are compared in upper case.
  // Objects sharing the name all contribute their mappings.
  return SelectWhere(L"kv_source_mapping_tab\nJOIN " + TableQualifier() +
                     L"kv_obj_object\nON smt_parent_obj_key = oo_obj_key\nWHERE oo_name = " +
                     QuoteSqlString(parentName));
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByParentObjectKeyAndTableName(std::int32_t parentObjKey,
                                                                                     const std::wstring& tableName) {
  return SelectWhere(L"kv_source_mapping_tab\nWHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey) +
                     L"\nAND UPPER(smt_table_name) = UPPER(" + QuoteSqlString(tableName) + L")");
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByParentObjectKeys(const std::set<std::wstring>& parentObjKeys) {
  // The keys go into the statement as they are: only decimal integers may.
  for (const std::wstring& key : parentObjKeys) {
    // The whole set is checked before the statement is built, so one bad key rejects the call and
    // is not merely left out.
    if (!IsDecimalInteger(key)) throw std::invalid_argument("A parent object key is not a decimal integer");
  }
  // The first key seeds the list so that no comma precedes it. The set orders its strings as text,
  // so the keys 7 and 12 give "12,7", which makes no difference to IN.
  const std::wstring keys =
      parentObjKeys.empty()
          ? std::wstring()
          : JoinWithSeparator(std::next(parentObjKeys.begin()), parentObjKeys.end(), *parentObjKeys.begin(), L",");
  return SelectWhere(L"kv_source_mapping_tab\nWHERE smt_parent_obj_key IN (" + keys + L")");
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByTableName(const std::wstring& tableName) {
  return SelectWhere(L"kv_source_mapping_tab\nWHERE UPPER(smt_table_name) = UPPER(" + QuoteSqlString(tableName) + L")");
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByShortName(const std::wstring& shortName) {
  return SelectWhere(L"kv_source_mapping_tab\nWHERE UPPER(smt_short_name) = UPPER(" + QuoteSqlString(shortName) + L")");
}

std::int32_t SourceMappingTabTable::CountByParentObjectKey(std::int32_t parentObjKey) {
  // COUNT(*) itself gives 0 for a parent without mappings; a query that yields no integer is
  // reported as 0 too, so the caller cannot tell the two apart.
  return QueryInteger(L"SELECT COUNT(*)\nFROM " + TableQualifier() +
                      L"kv_source_mapping_tab\nWHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey) +
                      StatementTerminator())
      .value_or(0);
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetAll() { return SelectWhere(L"kv_source_mapping_tab"); }

ISourceMappingTabTable::Rows SourceMappingTabTable::GetWithoutParentObject() {
  // NOT IN is unknown and not true for a NULL, so a mapping whose parent key is NULL is not
  // returned.
  return SelectWhere(L"kv_source_mapping_tab\nWHERE smt_parent_obj_key NOT IN (\n    SELECT oo_obj_key FROM " +
                     TableQualifier() + L"kv_obj_object\n)");
}

std::shared_ptr<IRowSet<SourceMappingTabTableOrphanAttRow>> SourceMappingTabTable::GetAttKeysWithoutSourceMapping() {
  // Such rows can remain when DeleteBySourceMappingKey stops after its first statement, because it
  // removes the mapping ahead of its attributes.
  return Query<SourceMappingTabTableOrphanAttRow>(
      L"SELECT " + SelectList<SourceMappingTabTableOrphanAttRow>() + L"\nFROM " + TableQualifier() +
      L"kv_source_mapping_att\nWHERE sma_source_mapping_key NOT IN (\n    SELECT smt_source_mapping_key FROM " +
      TableQualifier() + L"kv_source_mapping_tab\n)" + StatementTerminator());
}

std::shared_ptr<IRowSet<SourceMappingTabTableOrphanXatRow>> SourceMappingTabTable::GetXatKeysWithoutSourceMapping() {
  // This is the last table DeleteBySourceMappingKey works on, so it can hold orphans even when the
  // attribute row is gone.
  return Query<SourceMappingTabTableOrphanXatRow>(
      L"SELECT " + SelectList<SourceMappingTabTableOrphanXatRow>() + L"\nFROM " + TableQualifier() +
      L"kv_source_mapping_xat\nWHERE smx_source_mapping_key NOT IN (\n    SELECT smt_source_mapping_key FROM " +
      TableQualifier() + L"kv_source_mapping_tab\n)" + StatementTerminator());
}

std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> SourceMappingTabTable::UsedNames(
    const std::vector<std::wstring>& names, const wchar_t* column) {
  // An empty list would leave no SELECT to send, so it is answered without the database.
  if (names.empty()) {
    auto none = std::make_shared<EmptyRowSet<SourceMappingTabTableUsedNameRow>>();
    none->MoveFirst();
    return none;
  }
  // Each name becomes a SELECT that returns the name's zero-based position once per mapping using
  // it. For the names A, B and C with only B in use, by two mappings, the result is 1 twice, as
  // UNION ALL keeps repetitions. `column` is inserted unquoted and has to be a column name fixed
  // in the code.
  std::wstring sql;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) sql += L"UNION ALL\n";
    sql += L"SELECT " + std::to_wstring(i) + L" array_index\nFROM " + TableQualifier() +
           L"kv_source_mapping_tab\nWHERE UPPER(" + column + L") = UPPER(" + QuoteSqlString(names[i]) + L")\n";
  }
  return Query<SourceMappingTabTableUsedNameRow>(sql + StatementTerminator());
}

std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> SourceMappingTabTable::GetUsedTableNames(
    const std::vector<std::wstring>& names) {
  return UsedNames(names, L"smt_table_name");
}

std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>> SourceMappingTabTable::GetUsedShortNames(
    const std::vector<std::wstring>& names) {
  return UsedNames(names, L"smt_short_name");
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByProjectDescription(const std::wstring& description) {
  const std::wstring& q = TableQualifier();
  // A mapping comes back once per matching map row, so a parent in two projects of the same
  // description yields its mappings twice.
  return SelectWhere(L"kv_source_mapping_tab, " + q + L"kv_obj_project, " + q +
                     L"kv_obj_pro_map\nWHERE UPPER(op_description) = UPPER(" + QuoteSqlString(description) +
                     L")\nAND smt_parent_obj_key = opm_obj_key\nAND opm_project_key = op_project_key");
}

ISourceMappingTabTable::Rows SourceMappingTabTable::GetByGroupDescription(const std::wstring& description) {
  const std::wstring& q = TableQualifier();
  // Projects link objects to groups: the parent's project leads to the project's group, whose
  // description is compared. A parent in two projects of the group yields its mappings twice.
  return SelectWhere(L"kv_source_mapping_tab, " + q + L"kv_obj_pro_map, " + q + L"kv_pro_gro_map, " + q +
                     L"kv_obj_group\nWHERE UPPER(og_description) = UPPER(" + QuoteSqlString(description) +
                     L")\nAND smt_parent_obj_key = opm_obj_key\nAND pgm_project_key = opm_project_key\n"
                     L"AND pgm_group_key = og_group_key");
}

bool SourceMappingTabTable::Update(std::int32_t sourceMappingKey, std::int32_t parentObjKey,
                                   const std::wstring& tableName, const std::wstring& shortName,
                                   const std::wstring& description, std::int32_t buildKey, std::int32_t updateKey,
                                   const std::wstring& attributes, const DocumentationTexts& docs) {
  // The generation text and the where clause are not among the assignments and keep their stored
  // values; CopySettingsFromParent rewrites them.
  std::wstring sql = L"UPDATE " + TableQualifier() + L"kv_source_mapping_tab SET     smt_parent_obj_key = " +
                     std::to_wstring(parentObjKey) + L",     smt_table_name = " + QuoteSqlString(tableName) +
                     L",     smt_short_name = " + QuoteSqlString(shortName) + L",     smt_description = " +
                     QuoteSqlString(description) + L",     smt_build_key = " + std::to_wstring(buildKey) +
                     L",     smt_update_key = " + std::to_wstring(updateKey) + L",     smt_attributes = " +
                     QuoteSqlString(attributes);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // The array counts from 0 and the columns from 1, so docs[0] goes to smt_doc_1.
    sql += L",     smt_doc_" + std::to_wstring(i + 1) + L" = " + QuoteSqlString(docs[i]);
  }
  return ExecuteChange(sql + L" WHERE smt_source_mapping_key = " + std::to_wstring(sourceMappingKey) +
                       StatementTerminator());
}

bool SourceMappingTabTable::UpdateBuildAndUpdateKeys(std::int32_t sourceMappingKey,
                                                     std::optional<std::int32_t> buildKey,
                                                     std::optional<std::int32_t> updateKey) {
  // An absent key leaves its column as it is, while a present 0 is written like another number.
  // SET needs an assignment, so at least one key has to be given; the comma belongs only between
  // two.
  std::wstring sql = L"UPDATE " + TableQualifier() + L"kv_source_mapping_tab SET ";
  if (buildKey) sql += L"smt_build_key = " + std::to_wstring(*buildKey);
  if (buildKey && updateKey) sql += L", ";
  if (updateKey) sql += L"smt_update_key = " + std::to_wstring(*updateKey);
  return ExecuteChange(sql + L" WHERE smt_source_mapping_key = " + std::to_wstring(sourceMappingKey) +
                       StatementTerminator());
}

bool SourceMappingTabTable::CopySettingsFromParent(std::int32_t parentObjectType, std::int32_t parentObjKey,
                                                   std::int32_t sourceMappingKey) {
  const TableNameAndColumnPrefix parent = GetMetaTabTableNameAndColumnPrefix(parentObjectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& p = parent.columnPrefix;
  const std::wstring parentKey = std::to_wstring(parentObjKey);
  const std::wstring key = std::to_wstring(sourceMappingKey);
  const std::wstring parentTable = q + parent.tableName;

  // Having no insert branch, this merge changes nothing when the mapping or the parent's record is
  // missing. The method then ends here, which keeps the merges below from inserting side rows for
  // a mapping that does not exist.
  if (!ExecuteChange(L"MERGE INTO " + q + L"kv_source_mapping_tab USING (SELECT * FROM " + parentTable + L" WHERE " +
                     p + L"_obj_key = " + parentKey + L") src ON (smt_source_mapping_key = " + key +
                     L") WHEN MATCHED THEN UPDATE SET smt_build_key = 0, smt_update_key = 0, smt_gen_spec = " + p +
                     L"_gen_spec, smt_where = " + p + L"_where" + StatementTerminator())) {
    return false;
  }

  // Assigns the numbered texts to settings as ApplySourceMapping does in the other direction, for
  // example ta_text_6 of the 'P' row to sma_gen_spec_extend_1, so both have to change together.
  // The parent's 'P', 'A' and 'L' rows are left joined to its record; where one is missing, its
  // values are NULL and overwrite what the mapping held. Result names without sma_ keep source and
  // target columns apart.
  const std::wstring attributeSql =
      L"MERGE INTO " + q +
      L"kv_source_mapping_att USING (SELECT P.ta_text_6 gen_spec_extend_1, P.ta_text_7 gen_spec_extend_2,"
      L" P.ta_text_3 where_extend_1, P.ta_text_4 where_extend_2, P.ta_text_1 build_parameter,"
      L" A.ta_text_1 autoadd_1, A.ta_text_2 autoadd_2, A.ta_text_3 autoadd_3, A.ta_text_4 autoadd_4,"
      L" A.ta_text_5 autoadd_5, A.ta_text_10 autoadd_proc," +
      LowestTemplateSlot(L'1') + L" ELSE NULL END update_template_key," + LowestTemplateSlot(L'2') +
      L" ELSE NULL END custom_template_key FROM " + parentTable + L" LEFT JOIN " + q + L"kv_table_attributes P ON " +
      p + L"_obj_key = P.ta_obj_key AND P.ta_type = 'P' LEFT JOIN " + q + L"kv_table_attributes A ON " + p +
      L"_obj_key = A.ta_obj_key AND A.ta_type = 'A' LEFT JOIN " + q + L"kv_table_attributes L ON " + p +
      L"_obj_key = L.ta_obj_key AND L.ta_type = 'L' WHERE " + p + L"_obj_key = " + parentKey +
      L") src ON (sma_source_mapping_key = " + key +
      L") WHEN MATCHED THEN UPDATE SET sma_gen_spec_extend_1 = gen_spec_extend_1,"
      L" sma_gen_spec_extend_2 = gen_spec_extend_2, sma_where_extend_1 = where_extend_1,"
      L" sma_where_extend_2 = where_extend_2, sma_build_parameter = build_parameter, sma_autoadd_1 = autoadd_1,"
      L" sma_autoadd_2 = autoadd_2, sma_autoadd_3 = autoadd_3, sma_autoadd_4 = autoadd_4, sma_autoadd_5 = autoadd_5,"
      L" sma_autoadd_proc = autoadd_proc, sma_update_template_key = update_template_key, "
      L" sma_custom_template_key = custom_template_key WHEN NOT MATCHED THEN INSERT (sma_source_mapping_key,"
      L" sma_gen_spec_extend_1, sma_gen_spec_extend_2, sma_where_extend_1, sma_where_extend_2, sma_build_parameter,"
      L" sma_autoadd_1, sma_autoadd_2, sma_autoadd_3, sma_autoadd_4, sma_autoadd_5, sma_autoadd_proc,"
      L" sma_update_template_key, sma_custom_template_key) VALUES (" +
      key +
      L", gen_spec_extend_1, gen_spec_extend_2, where_extend_1, where_extend_2, build_parameter,"
      L" autoadd_1, autoadd_2, autoadd_3, autoadd_4, autoadd_5, autoadd_proc,"
      L" update_template_key, custom_template_key)" +
      StatementTerminator();
  if (!ExecuteChange(attributeSql)) return false;

  // A parent without a 'C' row still yields one source row through the left join, so the mapping's
  // custom texts are then set to NULL, or an extension row with NULL texts is inserted.
  return ExecuteChange(
      L"MERGE INTO " + q +
      L"kv_source_mapping_xat USING (SELECT C.ta_text_1 custom_gen_spec, C.ta_text_2 custom_gen_spec_extend_1,"
      L" C.ta_text_3 custom_gen_spec_extend_2, C.ta_text_4 custom_where, C.ta_text_5 custom_where_extend_1,"
      L" C.ta_text_6 custom_where_extend_2 FROM " +
      parentTable + L" LEFT JOIN " + q + L"kv_table_attributes C ON " + p +
      L"_obj_key = C.ta_obj_key AND C.ta_type = 'C' WHERE " + p + L"_obj_key = " + parentKey +
      L") src ON (smx_source_mapping_key = " + key +
      L") WHEN MATCHED THEN UPDATE SET smx_custom_gen_spec = custom_gen_spec,"
      L" smx_custom_gen_spec_extend_1 = custom_gen_spec_extend_1,"
      L" smx_custom_gen_spec_extend_2 = custom_gen_spec_extend_2, smx_custom_where = custom_where,"
      L" smx_custom_where_extend_1 = custom_where_extend_1, smx_custom_where_extend_2 = custom_where_extend_2 "
      L"WHEN NOT MATCHED THEN INSERT (smx_source_mapping_key, smx_custom_gen_spec, smx_custom_gen_spec_extend_1,"
      L" smx_custom_gen_spec_extend_2, smx_custom_where, smx_custom_where_extend_1, smx_custom_where_extend_2) "
      L"VALUES (" +
      key +
      L", custom_gen_spec, custom_gen_spec_extend_1, custom_gen_spec_extend_2, custom_where, custom_where_extend_1,"
      L" custom_where_extend_2)" +
      StatementTerminator());
}

void SourceMappingTabTable::DeleteBySourceMappingKey(std::int32_t sourceMappingKey) {
  const std::wstring key = std::to_wstring(sourceMappingKey);
  // Execute serves here and not ExecuteChange, since an attribute or extension row need not exist
  // and its absence must not stop the rest. The mapping goes first, so an interruption leaves side
  // rows that GetAttKeysWithoutSourceMapping and GetXatKeysWithoutSourceMapping can find. Rows of
  // kv_source_mapping_col are not touched.
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_source_mapping_tab WHERE smt_source_mapping_key = " + key +
          StatementTerminator());
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_source_mapping_att WHERE sma_source_mapping_key = " + key +
          StatementTerminator());
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_source_mapping_xat WHERE smx_source_mapping_key = " + key +
          StatementTerminator());
}

std::wstring SourceMappingTabTableSqlServer::ReadBackStatement(std::int32_t, const std::wstring&) const {
  // @@IDENTITY is the last identity value generated in the session, so parent and name are not
  // needed. It has to be read on the inserting connection before another insert generates an
  // identity value.
  return L"SELECT @@IDENTITY" + StatementTerminator();
}

std::unique_ptr<SourceMappingTabTable> CreateSourceMappingTabTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement) {
  // The repository decides which of the five classes is created; the caller owns the result and
  // sees it only as the common base.
  return CreateFlavour<SourceMappingTabTable, SourceMappingTabTableSqlServer, SourceMappingTabTableDb2,
                       SourceMappingTabTableTeradata, SourceMappingTabTableOracle>(repository, std::move(statement));
}

}  // namespace Kelvarin::Dao
