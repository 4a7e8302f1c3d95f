// The relationships (table joins) an object takes part in and the full list of its columns.

#include <set>

#include "metacom/ColumnAttributes.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/GenericObjectSql.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::Trim;

// Upper end of the object types that GetColumnInfo accepts; the lower end is 1.
constexpr std::int32_t kLastObjectType = 33;
// Drives the kv_ZA_doc_ columns in the select list, the text columns bound for them and the copy
// into ColumnDefinition::documentation, so these stay in step.
constexpr int kDocumentationColumns = 16;

// The transform code without its line comments ("--" up to the next newline, which stays).
std::wstring WithoutLineComments(std::wstring_view code) {
  std::wstring out;
  // Keeps the text before each "--" and goes on from the newline that ends the comment. For
  // example, "a -- x", newline, "b" becomes "a ", newline, "b".
  for (std::size_t start; (start = code.find(L"--")) != std::wstring_view::npos;) {
    out += code.substr(0, start);
    const std::size_t newline = code.find(L'\n', start);
    // A comment on the last line has no newline after it, so nothing is left to copy.
    if (newline == std::wstring_view::npos) return out;
    // The newline itself stays in the rest, which keeps the code on both sides of the comment
    // apart.
    code.remove_prefix(newline);
  }
  return out + std::wstring(code);
}

std::wstring Upper(const std::wstring& text) { return Platform::ToUpper(Trim(text)); }

}  // namespace

// Builds a query that returns the rows of kv_table_joins with two keys added: the group of parts a
// row belongs to, and the relationship (one parent and child pair) within that group. It carries
// no terminator because GetTableJoins nests it as a subquery.
std::wstring BuildTableJoinRelationshipSql() {
  const std::wstring& p = GetMetadataSettings().schemaPrefix;
  // The row where tj_part equals tj_max_part closes a group, and the group's first key is counted
  // back from it. With join key 57 and tj_max_part 3 the group key is 57-3+1 = 55, and rows 55 to
  // 57 belong to it. This relies on the parts of a group having consecutive join keys.
  const std::wstring groups = L"SELECT DISTINCT tj2.tj_join_key-tj2.tj_max_part+1 tj_part_group_key, tj1.*" +
                              Format(L" FROM %skv_table_joins tj1", p) + Format(L" JOIN %skv_table_joins tj2", p) +
                              L" ON tj1.tj_join_key>=tj2.tj_join_key-tj2.tj_max_part+1" +
                              L" AND tj1.tj_join_key<=tj2.tj_join_key" + L" WHERE tj2.tj_part=tj2.tj_max_part";
  // A group can hold several parent and child pairs, and each pair is named by its lowest join
  // key. If rows 55 and 56 of group 55 join A to B and row 57 joins A to C, the relationship keys
  // are 55 and 57.
  const std::wstring relationships =
      L"SELECT MIN(tj.tj_join_key) tj_relationship_key, tj.tj_part_group_key, tj.tj_parent_obj_key, tj.tj_child_obj_key" +
      Format(L" FROM (%s) tj", groups) + L" GROUP BY tj.tj_part_group_key, tj.tj_parent_obj_key, tj.tj_child_obj_key";
  // Joins back on group, parent and child, so that the single rows return with the relationship
  // key the grouping found for them.
  return L"SELECT tj1.tj_relationship_key, tj2.*" + Format(L" FROM (%s) tj1", relationships) +
         Format(L" JOIN (%s) tj2", groups) + L" ON tj1.tj_part_group_key=tj2.tj_part_group_key" +
         L" AND tj1.tj_parent_obj_key=tj2.tj_parent_obj_key" + L" AND tj1.tj_child_obj_key=tj2.tj_child_obj_key";
}

// Reads one row per joined column pair and folds the rows into one TableRelationship per
// relationship key, whether the object is the parent or the child. The list is emptied first; if a
// later fetch fails, the result is false and the relationships completed until then remain in it.
bool CKvlMetaCom::GetTableJoins(std::int32_t objectKey, std::vector<TableRelationship>& relationships) {
  relationships.clear();
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  const std::wstring text =
      L"SELECT tj.tj_relationship_key, tj.tj_join_type, tj.tj_priority, tj.tj_parent_obj_type, tj.tj_parent_obj_key, "
      L"tj.tj_child_obj_type, tj.tj_child_obj_key, tj.tj_parent_table, tj.tj_child_table, tj.tj_join_key, "
      L"tj.tj_parent_col_key, tj.tj_child_col_key, tj.tj_parent_column, tj.tj_child_column" +
      Format(L" FROM (%s) tj", BuildTableJoinRelationshipSql()) +
      Format(L" WHERE tj.tj_parent_obj_key=%ld OR tj.tj_child_obj_key=%ld", objectKey, objectKey) +
      L" ORDER BY tj.tj_relationship_key, tj.tj_join_key" + GetMetadataSettings().statementTerminator;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find meta relationships has failed!\n",
                       kReaderCheck)) {
    return false;
  }
  IntegerColumn relationshipKey, joinType, priority, parentType, parentKey, childType, childKey, joinKey,
      parentColumnKey, childColumnKey;
  TextColumn parentTable(64), childTable(64), parentColumn(64), childColumn(64);
  // Columns are bound by position, so this order must match the select list above.
  RowReader reader(statement.Handle(),
                   {&relationshipKey, &joinType, &priority, &parentType, &parentKey, &childType, &childKey,
                    &parentTable, &childTable, &joinKey, &parentColumnKey, &childColumnKey, &parentColumn,
                    &childColumn});
  // The relationship being collected; a relationshipKey of 0 means that none has been started.
  TableRelationship building;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read meta relationships has failed!\n", kReaderCheck)) return false;
    // A new key closes the relationship in hand and opens the next. This depends on the ORDER BY
    // on tj_relationship_key: rows with keys 55, 55, 57 give two relationships with two and one
    // column pairs, while unsorted rows would split them.
    if (relationshipKey.Value() != building.relationshipKey) {
      if (building.relationshipKey != 0) relationships.push_back(std::move(building));
      // Starts from a fresh value because the old one was moved into the list; the fields below
      // come from the first row of the relationship.
      building = TableRelationship{};
      building.relationshipKey = relationshipKey.Value();
      building.joinType = joinType.Value();
      building.priority = priority.Value() != 0;
      building.parentObjectType = parentType.Value();
      building.parentObjectKey = parentKey.Value();
      building.childObjectType = childType.Value();
      building.childObjectKey = childKey.Value();
      building.parentTable = parentTable.Value();
      building.childTable = childTable.Value();
    }
    // Runs for the opening row as well, since that row also carries a column pair.
    building.columns.push_back(
        {joinKey.Value(), parentColumnKey.Value(), childColumnKey.Value(), parentColumn.Value(), childColumn.Value()});
  }
  // No key change follows the last relationship, so it is added here. With no rows the key is
  // still 0 and the list stays empty.
  if (building.relationshipKey != 0) relationships.push_back(std::move(building));
  return true;
}

// Takes objectType, objectKey and databaseType from the list and fills its entries from index 1 to
// columnCount. The result counts only when valid is true, which is set at the very end; an early
// return leaves valid false and columnCount 0, though some entries may already be overwritten.
bool CKvlMetaCom::GetColumnInfo(const structKvlObject& object, ColumnDefinitionList& list) {
  list.valid = false;
  list.columnCount = 0;
  const bool sourceMapping = list.objectType == ObjectType::SourceMapping;
  std::int32_t type = list.objectType;
  std::int32_t key = list.objectKey;
  // The columns of a source mapping are those of its parent, so type and key are taken from there.
  // A parent value below 1 falls back to the object's own, separately for type and key.
  if (sourceMapping) {
    type = object.parentType < 1 ? object.objectType : object.parentType;
    key = object.parentKey < 1 ? object.objectKey : object.parentKey;
  }
  // Checks the key of the list itself, which for a source mapping is the mapping's key, but the
  // type after the parent has been resolved.
  if (list.objectKey == 0 || type < 1 || type > kLastObjectType) {
    LastError = L"Invalid Key or Object Type passed to GetColumn Info";
    return false;
  }

  const MetadataSettings& settings = GetMetadataSettings();
  // The kv_ZA_ and kv_ZB_ names are generic and are rewritten for two object types before the
  // statement runs. The 24 columns listed here must keep the order in which the reader binds them.
  std::wstring text =
      L"SELECT kv_ZA_col_key, kv_ZA_col_name, kv_ZA_data_type, kv_ZA_nulls_flag, kv_ZA_format, kv_ZA_display_name,"
      L"kv_ZA_case_flag, kv_ZA_compress_flag, kv_ZA_compress_value, kv_ZA_default_value, kv_ZA_numeric_flag, "
      L"kv_ZB_src_table, kv_ZB_src_column, kv_ZB_src_strategy, kv_ZB_transform_type, kv_ZB_transform_code, "
      L"kv_ZB_attributes ,kv_ZB_join_flag ,kv_ZA_key_type, kv_ZB_pre_join_source, kv_ZA_additive_flag, "
      L"kv_ZA_zero_key_value, kv_ZA_eul_flag, kv_ZA_artificial_key_ind";
  for (int i = 1; i <= kDocumentationColumns; ++i) text += Format(L", kv_ZA_doc_%d", i);
  text += L" FROM kv_ZAAA_col ";
  if (sourceMapping) {
    // The mapping key is tested in the ON clause and not in WHERE, so parent columns without a row
    // in this mapping are still returned.
    text += L"LEFT JOIN " + settings.schemaPrefix +
            Format(L"kv_source_mapping_col ON kv_ZA_col_key = smc_parent_col_key AND smc_source_mapping_key = %ld ",
                   list.objectKey);
  }
  text += Format(L"WHERE kv_ZA_obj_key = %ld ORDER BY kv_ZA_order", key);
  // Apart from source mappings, both types passed here are the same. The rewriting works on the
  // generic text, so it comes before the terminator is added, and the select list must keep its
  // column positions through this step and the next.
  text = RewriteGenericObjectSqlPair(text, type, kColumnTableKind, list.objectType, kColumnTableKind);
  NullOutMissingColumns(text, kColumnTableKind);
  text += settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find meta columns has failed!\n", kReaderCheck)) {
    return false;
  }
  IntegerColumn columnKey;
  TextColumn name(64), dataType(256), nullsFlag(1), format(64), displayName(256), caseFlag(1), compressFlag(1),
      compressValue(4000), defaultValue(1024), numericFlag(1), sourceTable(1024), sourceColumn(1024),
      sourceStrategy(4000), transformType(1), transformCode(4000), attributes(4000), joinFlag(1), keyType(1),
      preJoinSource(64), additiveFlag(1), zeroKeyValue(4000), eulFlag(1), artificialKey(1);
  RowReader reader(statement.Handle(),
                   {&columnKey, &name, &dataType, &nullsFlag, &format, &displayName, &caseFlag, &compressFlag,
                    &compressValue, &defaultValue, &numericFlag, &sourceTable, &sourceColumn, &sourceStrategy,
                    &transformType, &transformCode, &attributes, &joinFlag, &keyType, &preJoinSource, &additiveFlag,
                    &zeroKeyValue, &eulFlag, &artificialKey});
  // Held by pointer so that the columns already handed to the reader keep their address while the
  // vector grows.
  std::vector<std::unique_ptr<TextColumn>> documentation;
  for (int i = 0; i < kDocumentationColumns; ++i) {
    documentation.push_back(std::make_unique<TextColumn>(4000));
    // The fixed columns occupy positions 1 to 24, so the documentation texts follow at 25 to 40.
    reader.Add(*documentation.back(), static_cast<SQLUSMALLINT>(25 + i));
  }

  // The table that a pre-join source is compared with below: the parent's name where there is one,
  // else the object's.
  const std::wstring& ownTable = object.parentName.empty() ? object.name : object.parentName;
  std::set<std::wstring> manuallyJoinedTables;
  std::int32_t count = 0;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read meta columns has failed!\n", kReaderCheck)) return false;
    // Tested before the entry is written, so exactly kCapacity columns are accepted and one more
    // makes the call fail instead of cutting the list short.
    if (count == ColumnDefinitionList::kCapacity) {
      LastError = Format(L"The object has more than %d columns; its column list cannot be read.",
                         ColumnDefinitionList::kCapacity);
      return false;
    }
    // The increment comes first, so the first column goes to entries[1] and the last possible one
    // to entries[kCapacity].
    ColumnDefinition& c = list.entries[++count];
    c.columnKey = columnKey.Value();
    c.name = Trim(name.Value());
    c.dataType = Trim(dataType.Value());
    c.nullsFlag = Upper(nullsFlag.Value());
    c.format = Trim(format.Value());
    c.displayName = Trim(displayName.Value());
    c.caseFlag = Upper(caseFlag.Value());
    c.caseSpecific = CaseSpecificClause(c.caseFlag);
    c.isCompressed = compressFlag.Value() == L"Y";
    // A stored compress value is dropped unless the flag is 'Y'.
    c.compressValue = c.isCompressed ? Trim(compressValue.Value()) : L"";
    c.defaultValue = Trim(defaultValue.Value());
    c.numericFlag = Upper(numericFlag.Value());
    c.sourceTable = Trim(sourceTable.Value());
    c.sourceColumn = Trim(sourceColumn.Value());
    c.sourceStrategy = Trim(sourceStrategy.Value());
    c.transformType = Trim(transformType.Value());
    c.transformCode = Trim(transformCode.Value());
    c.zeroKeyValue = Trim(zeroKeyValue.Value());
    c.keyType = keyType.Value();
    c.attributes = attributes.Value();
    c.preJoinSource = preJoinSource.Value();
    c.isAdditive = additiveFlag.Value() == L"Y";
    c.eulFlag = eulFlag.Value() == L"Y";
    c.isArtificialKey = artificialKey.Value() == L"Y";
    for (int i = 0; i < kDocumentationColumns; ++i) c.documentation[i] = documentation[i]->Value();

    const ColumnAttributes columnAttributes = ParseColumnAttributes(c.attributes);
    // 0 stands for no join, 1 for a plain join, 2 for a manual join and 3 for a source pre-joined
    // from a table other than the object's own. Manual is tested before pre-joined, so it wins
    // when both apply.
    c.joinKind = 0;
    if (joinFlag.Value() == L"Y") {
      c.joinKind = 1;
      if (c.attributes.find(L"MANUAL_JOIN;") != std::wstring::npos) {
        c.joinKind = 2;
        manuallyJoinedTables.insert(c.sourceTable);
      } else if (!c.preJoinSource.empty() && c.preJoinSource != ownTable) {
        c.joinKind = 3;
      }
    }
    // Keeps the kind found from this row alone, because the pass after the loop may raise joinKind
    // to 2.
    c.rowJoinKind = c.joinKind;

    // Transform code wins over the source column, but code made up of nothing but a comment, such
    // as "-- note", leaves an empty expression and falls through to the column.
    const std::wstring expression = Trim(WithoutLineComments(c.transformCode));
    if (!expression.empty()) {
      c.sourceExpression = expression;
    } else if (c.joinKind == 3) {
      // A pre-joined column is qualified with the pre-join source and not with sourceTable:
      // dim_date and date_key give dim_date.date_key.
      c.sourceExpression = c.preJoinSource + L"." + c.sourceColumn;
    } else {
      // Without a table the bare column name is used, which avoids a leading dot.
      c.sourceExpression = c.sourceTable.empty() ? c.sourceColumn : c.sourceTable + L"." + c.sourceColumn;
    }
    c.characterSet = list.databaseType == DatabaseType::Teradata ? columnAttributes.characterSet : L"";
    c.isPartitionColumn = columnAttributes.isPartitionColumn;
    c.clusterPosition = columnAttributes.clusterPosition;
    c.clusterSortPosition = columnAttributes.clusterSortPosition;
    c.skew = columnAttributes.skew;
  }
  // The rows have been copied into the list, so the statement can be given back before the second
  // pass.
  statement.Release();

  // One manually joined column makes the other columns from that source table manual too. This
  // needs a second pass, since the marked column may come later: if columns 1 and 4 read load_x
  // and 4 alone is marked, column 1 ends with joinKind 2 and keeps its former rowJoinKind. Source
  // expressions are not rebuilt.
  for (std::int32_t i = 1; i <= count; ++i) {
    if (manuallyJoinedTables.contains(list.entries[i].sourceTable)) list.entries[i].joinKind = 2;
  }
  list.columnCount = count;
  list.valid = true;
  return true;
}

}  // namespace Kelvarin
