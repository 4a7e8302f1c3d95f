/*
 * Reads and writes the generation text of an object, which may be too long for one column and is
 * then spread over a main part and two extension parts. Kind '1' keeps the main part in the
 * object's own record and the extensions in a side table; kind '2' keeps the three parts together
 * in one row. A marker at the start of the main part tells the reader that extensions belong to
 * it. Split on the writing side and GetGenSpec on the reading side must agree on that marker, and
 * FindPartPlaces must name the same columns as the update and merge methods.
 */
#include "dao/StageTables/ObjGenSpecTable.h"

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kSourceMapping = 69;
constexpr std::int32_t kView = 18;
// Both the length bound for reading a part and the length at which Split cuts, so the two cannot
// drift apart.
constexpr std::size_t kPartLength = 4000;
// Its 9 characters count towards the main part's 4000.
constexpr std::wstring_view kExtendedMarker = L"EXTENDED~";
constexpr std::wstring_view kViewEndMarker = L"~ENDGEN~;";

// The main part, read as one value.
struct MainPartRow {
  Rdbms::WideTextDataType part;
  ColumnBindings GetColumnBindings() { return {{L"", &part, kPartLength, 0}}; }
};

// The two extension parts.
struct ExtensionPartsRow {
  Rdbms::WideTextDataType first;
  Rdbms::WideTextDataType second;
  ColumnBindings GetColumnBindings() { return {{L"", &first, kPartLength, 0}, {L"", &second, kPartLength, 0}}; }
};

// Where the three parts of one kind of text are read from.
struct PartPlaces {
  std::wstring mainColumn;
  std::wstring mainTable;
  std::wstring mainCondition;
  std::wstring extensionColumns;
  std::wstring extensionTable;
  std::wstring extensionCondition;
};

// What a MERGE does with its source row: sets the parts of the matched row, or inserts a row of
// the owner's key columns and the parts.
std::wstring MergeActions(std::wstring_view keyColumns, std::wstring_view keyValues,
                          const std::vector<std::pair<std::wstring_view, std::wstring>>& columns) {
  // Three texts grow side by side and are joined at the end. keyValues must end with a comma,
  // because the first part follows it directly, while keyColumns must not, because a comma is put
  // before each column name. At least one column is needed, as the last one closes the VALUES
  // list.
  std::wstring update = L"WHEN MATCHED THEN UPDATE SET";
  std::wstring insert = L"WHEN NOT MATCHED THEN INSERT (" + std::wstring(keyColumns);
  std::wstring values = L"VALUES (" + std::wstring(keyValues);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool last = i + 1 == columns.size();
    const std::wstring part = EscapeQuotes(columns[i].second);
    // For parts a and b in ta_text_6 and ta_text_7 this gives "ta_text_6 = 'a', ta_text_7 = 'b' ".
    // The blank after the last quote separates the update from the WHEN NOT MATCHED that follows.
    update += L" " + std::wstring(columns[i].first) + L" = '" + part + (last ? L"' " : L"',");
    insert += L", " + std::wstring(columns[i].first);
    values += L" '" + part + (last ? L"')" : L"',");
  }
  return update + insert + L") " + values;
}

// A missing kind and an unknown one fail alike, so the code after this call can treat anything but
// '1' as '2'.
wchar_t RequireKind(std::optional<wchar_t> kind) {
  if (!kind || (*kind != L'1' && *kind != L'2')) throw std::runtime_error("invalid operation type");
  return *kind;
}

// Chooses by kind first and by object type second. Source mappings have their own side tables; for
// other types the extensions of kind '1' lie in the 'P' row of kv_table_attributes, and kind '2'
// lies wholly in the 'C' row.
PartPlaces FindPartPlaces(std::int32_t objectType, std::int32_t objKey, wchar_t kind) {
  const std::wstring key = std::to_wstring(objKey);
  if (kind == L'1') {
    if (objectType == kSourceMapping) {
      return {L"smt_gen_spec",
              L"kv_source_mapping_tab",
              L"smt_source_mapping_key = " + key,
              L"sma_gen_spec_extend_1, sma_gen_spec_extend_2",
              L"kv_source_mapping_att",
              L"sma_source_mapping_key = " + key};
    }
    // The main table and its column prefix depend on the object type, so the column names are put
    // together from the prefix.
    const TableNameAndColumnPrefix record = GetMetaTabTableNameAndColumnPrefix(objectType);
    return {record.columnPrefix + L"_gen_spec",
            record.tableName,
            record.columnPrefix + L"_obj_key = " + key,
            L"ta_text_6, ta_text_7",
            L"kv_table_attributes",
            L"ta_obj_key = " + key + L" AND ta_type = 'P'"};
  }
  if (objectType == kSourceMapping) {
    const std::wstring condition = L"smx_source_mapping_key = " + key;
    return {L"smx_custom_gen_spec",
            L"kv_source_mapping_xat",
            condition,
            L"smx_custom_gen_spec_extend_1, smx_custom_gen_spec_extend_2",
            L"kv_source_mapping_xat",
            condition};
  }
  const std::wstring condition = L"ta_obj_key = " + key + L" AND ta_type = 'C'";
  return {L"ta_text_1", L"kv_table_attributes", condition, L"ta_text_2, ta_text_3", L"kv_table_attributes", condition};
}

}  // namespace

std::wstring ObjGenSpecTable::GetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind) {
  const PartPlaces places = FindPartPlaces(objectType, objKey, RequireKind(kind));

  std::wstring text;
  {
    // The inner scope lets go of the first row set before the extension query runs; only the
    // copied text is carried on.
    auto rows = Query<MainPartRow>(L"SELECT " + places.mainColumn + L" FROM " + TableQualifier() + places.mainTable +
                                   L" WHERE " + places.mainCondition + StatementTerminator());
    // Without a main row the result is empty, and the extensions are not looked up.
    if (rows->IsEmpty()) return {};
    text = Rdbms::ToWString(rows->Current().part);
  }

  // The view's own text after the marker is cut before the parts are joined, so the marker is
  // looked for in the main part only.
  if (objectType == kView) {
    const std::size_t end = text.find(kViewEndMarker);
    if (end != std::wstring::npos) {
      text.resize(end);
    } else {
      // What happens now depends on the repository type: the base class empties the text, Teradata
      // leaves it whole.
      HandleViewGenSpecWithoutEndMarker(text);
    }
  }

  // Extension columns count only when the marker is there; otherwise the main part is the whole
  // text and the second query is saved.
  if (!text.starts_with(kExtendedMarker)) return text;
  text.erase(0, kExtendedMarker.size());
  auto rows =
      Query<ExtensionPartsRow>(L"SELECT " + places.extensionColumns + L" FROM " + TableQualifier() +
                               places.extensionTable + L" WHERE " + places.extensionCondition + StatementTerminator());
  // A missing extension row is no error; the result is then the main part without its marker.
  if (!rows->IsEmpty()) {
    text += Rdbms::ToWString(rows->Current().first);
    text += Rdbms::ToWString(rows->Current().second);
  }
  return text;
}

void ObjGenSpecTable::SetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind,
                                 const std::wstring& text) {
  // Splitting and the check of the kind both come before the first statement, so a text that is
  // too long or an invalid kind leaves the stored parts unchanged.
  const Parts parts = Split(text);
  if (RequireKind(kind) == L'1') {
    if (objectType == kSourceMapping) {
      UpdateSourceMappingGenSpec(objKey, parts);
      // Runs for short texts too. The extension parts are then empty and overwrite what an
      // earlier, longer text left there.
      MergeSourceMappingGenSpecExtension(objKey, parts);
    } else {
      UpdateTableGenSpec(objectType, objKey, parts);
      MergeTableGenSpecExtension(objKey, parts);
    }
  } else if (objectType == kSourceMapping) {
    MergeSourceMappingCustomGenSpec(objKey, parts);
  } else {
    MergeTableCustomGenSpec(objKey, parts);
  }
}

void ObjGenSpecTable::HandleViewGenSpecWithoutEndMarker(std::wstring& text) { text.clear(); }

void ObjGenSpecTableTeradata::HandleViewGenSpecWithoutEndMarker(std::wstring&) {}

ObjGenSpecTable::Parts ObjGenSpecTable::Split(const std::wstring& text) {
  // A text over the limit is refused as a whole, never cut.
  if (text.size() > kGenSpecMaxLength) {
    throw std::runtime_error("A generation text of " + std::to_string(text.size()) +
                             " characters cannot be stored: at most " + std::to_string(kGenSpecMaxLength) +
                             " characters fit");
  }
  if (text.size() <= kPartLength) return {text, {}, {}};
  // 4000 less the marker's 9 characters leaves 3991 for text in the main part.
  const std::size_t firstLength = kPartLength - kExtendedMarker.size();
  // A text of 9000 characters becomes the marker with 3991 characters, then 4000, then the
  // remaining 1009. At 4001 the second part holds 10 characters and the third is empty; the size
  // test keeps substr from being called with a start beyond the end, which would throw.
  return {std::wstring(kExtendedMarker) + text.substr(0, firstLength), text.substr(firstLength, kPartLength),
          text.size() > firstLength + kPartLength ? text.substr(firstLength + kPartLength) : std::wstring()};
}

// A plain UPDATE, unlike the merges: the object's record must exist already, and without it no row
// changes.
void ObjGenSpecTable::UpdateTableGenSpec(std::int32_t objectType, std::int32_t objKey, const Parts& parts) {
  const TableNameAndColumnPrefix record = GetMetaTabTableNameAndColumnPrefix(objectType);
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << record.tableName << L" " << L"SET " << record.columnPrefix
      << L"_gen_spec = '" << EscapeQuotes(parts.main) << L"' " << L"WHERE " << record.columnPrefix << L"_obj_key = "
      << objKey << StatementTerminator();
  Execute(sql.str());
}

void ObjGenSpecTable::UpdateSourceMappingGenSpec(std::int32_t objKey, const Parts& parts) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_source_mapping_tab " << L"SET smt_gen_spec = '"
      << EscapeQuotes(parts.main) << L"' " << L"WHERE smt_source_mapping_key = " << objKey << StatementTerminator();
  Execute(sql.str());
}

void ObjGenSpecTable::MergeTableGenSpecExtension(std::int32_t objKey, const Parts& parts) {
  // These columns and the kind 'P' must match what FindPartPlaces returns for kind '1'.
  MergeTableAttributesRow(objKey, L'P', {{L"ta_text_6", parts.extension1}, {L"ta_text_7", parts.extension2}});
}

void ObjGenSpecTable::MergeSourceMappingGenSpecExtension(std::int32_t objKey, const Parts& parts) {
  MergeSourceMappingRow(objKey, L"kv_source_mapping_att", L"sma_source_mapping_key",
                        {{L"sma_gen_spec_extend_1", parts.extension1}, {L"sma_gen_spec_extend_2", parts.extension2}});
}

void ObjGenSpecTable::MergeTableCustomGenSpec(std::int32_t objKey, const Parts& parts) {
  // The main part is written with the extensions in one statement, since the 'C' row holds all
  // three.
  MergeTableAttributesRow(
      objKey, L'C', {{L"ta_text_1", parts.main}, {L"ta_text_2", parts.extension1}, {L"ta_text_3", parts.extension2}});
}

void ObjGenSpecTable::MergeSourceMappingCustomGenSpec(std::int32_t objKey, const Parts& parts) {
  MergeSourceMappingRow(objKey, L"kv_source_mapping_xat", L"smx_source_mapping_key",
                        {{L"smx_custom_gen_spec", parts.main},
                         {L"smx_custom_gen_spec_extend_1", parts.extension1},
                         {L"smx_custom_gen_spec_extend_2", parts.extension2}});
}

void ObjGenSpecTable::MergeTableAttributesRow(std::int32_t objKey, wchar_t kind, const PartColumns& columns) {
  std::wostringstream sql;
  // The source starts from the object itself, so it yields a row even when the attributes row is
  // still missing. ta_obj_key is then NULL, the ON condition fails and the row is inserted;
  // otherwise the existing row is updated. For a key that is not in kv_obj_object the source is
  // empty and nothing is written.
  sql << L"MERGE INTO " << TableQualifier() << L"kv_table_attributes tgt " << L"USING (SELECT oo_obj_key, ta_obj_key"
      << L" FROM " << TableQualifier() << L"kv_obj_object" << L" LEFT JOIN " << TableQualifier()
      << L"kv_table_attributes" << L" ON ta_obj_key = oo_obj_key AND ta_type = '" << kind << L"'"
      << L" WHERE oo_obj_key = " << objKey << L") src "
      << L"ON (src.ta_obj_key IS NOT NULL AND tgt.ta_obj_key = oo_obj_key AND tgt.ta_type = '" << kind << L"') "
      << MergeActions(L"ta_obj_key, ta_type", L"oo_obj_key, '" + std::wstring(1, kind) + L"',", columns)
      << StatementTerminator();
  Execute(sql.str());
}

void ObjGenSpecTable::MergeSourceMappingRow(std::int32_t objKey, std::wstring_view table, std::wstring_view keyColumn,
                                            const PartColumns& columns) {
  std::wostringstream sql;
  // The same pattern as MergeTableAttributesRow, with the mapping's main table as the source: a
  // mapping without a row in `table` gets one, and an unknown mapping key writes nothing. The
  // mapping key alone identifies the row, so no type is compared.
  sql << L"MERGE INTO " << TableQualifier() << table << L" tgt " << L"USING (SELECT smt_source_mapping_key, "
      << keyColumn << L" FROM " << TableQualifier() << L"kv_source_mapping_tab" << L" LEFT JOIN " << TableQualifier()
      << table << L" ON " << keyColumn << L" = smt_source_mapping_key" << L" WHERE smt_source_mapping_key = " << objKey
      << L") src " << L"ON (src." << keyColumn << L" IS NOT NULL AND tgt." << keyColumn
      << L" = smt_source_mapping_key) " << MergeActions(keyColumn, L"smt_source_mapping_key,", columns)
      << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
