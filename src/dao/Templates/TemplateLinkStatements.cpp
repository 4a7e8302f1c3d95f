/*
 * Reads, sets and clears the links from table objects and source mappings to templates, by
 * building SQL text and running it on the statement of the table passed in. A table object's link
 * is spread over three columns of a numbered slot (text, kind code, template key), so the helpers
 * write one piece per column and slot, and a MERGE copies these pieces back over the whole row. A
 * source mapping has one column per kind and needs no slot search.
 */
#include "dao/Templates/TemplateLinkStatements.h"

#include <stdexcept>

#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {
namespace {

// Must match the numbered ta_text_n, ta_ind_n and ta_val_n columns of kv_table_attributes. The
// error text in SetTableTemplateLink spells the number out as a word and has to change with it.
constexpr int kTemplateLinkSlots = 12;

// The kind code as it stands between the quotes of its literal.
std::wstring KindLiteral(wchar_t kind) { return EscapeQuotes(std::wstring(1, kind)); }

std::wstring Slot(int slot) { return std::to_wstring(slot); }

// "    ta_text_n = text_n, " for the texts, then the codes, then the keys; the last without its
// comma and blank, followed by `end`.
std::wstring SlotAssignments(const wchar_t* end) {
  // The right-hand names have no ta_ prefix because they are the aliases that the SlotPieces
  // callers give their CASE pieces. Both loops must cover the same columns and slots, or the MERGE
  // would name a column its source lacks.
  std::wstring assignments;
  for (const wchar_t* column : {L"text", L"ind", L"val"}) {
    for (int slot = 1; slot <= kTemplateLinkSlots; ++slot) {
      assignments += std::wstring(L"    ta_") + column + L"_" + Slot(slot) + L" = " + column + L"_" + Slot(slot) + L", ";
    }
  }
  // Cuts the two characters of the final ", ", so the list ends in "ta_val_12 = val_12" and then
  // the caller's ending.
  return assignments.substr(0, assignments.size() - 2) + end;
}

// The three CASE pieces of every slot: texts, then codes, then keys; the last without its comma.
template <typename Piece>
std::wstring SlotPieces(Piece piece) {
  std::wstring pieces;
  for (const wchar_t* column : {L"text", L"ind", L"val"}) {
    for (int slot = 1; slot <= kTemplateLinkSlots; ++slot) pieces += piece(column, slot) + L",";
  }
  pieces.pop_back();
  return pieces;
}

// The kind name becomes part of a column name, where quoting cannot help, so only the two known
// names pass; "update" gives sma_update_template_key.
std::wstring SourceMappingColumn(const std::wstring& kindName) {
  if (kindName != L"update" && kindName != L"custom") {
    throw std::invalid_argument("A source mapping links an \"update\" or a \"custom\" template, not \"" +
                                Platform::ToUtf8(kindName) + "\"");
  }
  return L"sma_" + kindName + L"_template_key";
}

// Takes the first row only. No row and a NULL key both come back as no value, so callers cannot
// tell a missing row from an empty link.
std::optional<std::int32_t> ReadTemplateKey(const TemplateLinkTable& table, const std::wstring& sql) {
  auto rows = QueryRows<IntegerRow>(table.GetStatement(), sql);
  if (rows->IsEmpty()) return std::nullopt;
  const Rdbms::IntegerDataType& key = rows->Current().value;
  if (key.IsNull()) return std::nullopt;
  return key.Value();
}

}  // namespace

// SQL takes the first WHEN that holds, and the branches are written in slot order. With kind '2'
// in slots 3 and 7 the result is ta_val_3.
std::optional<std::int32_t> GetTableTemplateKey(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind) {
  std::wstring sql = L"SELECT CASE";
  for (int slot = 1; slot <= kTemplateLinkSlots; ++slot) {
    sql += L" WHEN ta_ind_" + Slot(slot) + L" = '" + KindLiteral(kind) + L"' THEN ta_val_" + Slot(slot);
  }
  sql += L" ELSE NULL END template_key " + (L"FROM " + table.TableQualifier() + L"kv_table_attributes ") +
         L"WHERE ta_obj_key = " + std::to_wstring(objectKey) + L" AND ta_type = 'L'" + table.StatementTerminator();
  return ReadTemplateKey(table, sql);
}

void ClearTableTemplateLink(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind) {
  const std::wstring k = std::to_wstring(objectKey);
  // Each piece tests the slot's code column, even when it yields the text or the key, so the three
  // columns of a slot are emptied together. A slot with another code, or with none, gets its own
  // value back.
  const std::wstring pieces = SlotPieces([&kind](const wchar_t* column, int slot) {
    return L" CASE WHEN ta_ind_" + Slot(slot) + L" = '" + KindLiteral(kind) + L"' THEN NULL ELSE ta_" + column +
           L"_" + Slot(slot) + L" END " + column + L"_" + Slot(slot);
  });
  // The source exposes only the unprefixed aliases, so ta_obj_key and ta_type in the ON clause can
  // only mean the target row. Without an 'L' row the source is empty and the MERGE changes
  // nothing.
  table.GetStatement()->Execute(
      L"MERGE INTO " + table.TableQualifier() + L"kv_table_attributes " + L"USING (SELECT" + pieces + L" FROM " +
      table.TableQualifier() + L"kv_table_attributes" + L" WHERE ta_obj_key = " + k + L" AND ta_type = 'L') src " +
      L"ON (ta_obj_key = " + k + L" AND ta_type = 'L') " + L"WHEN MATCHED THEN UPDATE SET " + SlotAssignments(L"") +
      table.StatementTerminator());
}

// Checks for a free slot first, then stores the link with one MERGE that either updates the 'L'
// row or inserts it. A link of the same kind that is already there is left alone and the new one
// takes a further slot, so replacing a link takes a ClearTableTemplateLink call first.
void SetTableTemplateLink(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind,
                          std::int32_t templateKey) {
  const std::wstring k = std::to_wstring(objectKey);
  const std::wstring t = std::to_wstring(templateKey);
  const std::wstring& q = table.TableQualifier();
  std::wstring freeSlotTest;
  std::wstring freeSlots;
  // A slot is free when its code is NULL or empty, so one emptied by ClearTableTemplateLink is
  // used again. With slots 1 and 3 taken and 2 cleared, the CASE yields 2.
  for (int slot = 1; slot <= kTemplateLinkSlots; ++slot) {
    const std::wstring code = L"ta_ind_" + Slot(slot);
    freeSlots += L"  WHEN " + code + L" IS NULL OR " + code + L" = '' THEN " + Slot(slot);
    freeSlotTest += (slot > 1 ? L" OR " : L"") + code + L" IS NULL OR " + code + L" = ''";
  }
  // A row whose slots are all taken would be rewritten unchanged and the link lost unnoticed.
  {
    // This row set lives in its own block so that it is gone before the MERGE runs on the table's
    // statement.
    auto freeSlot = QueryRows<IntegerRow>(table.GetStatement(),
                                          L"SELECT CASE WHEN " + freeSlotTest + L" THEN 1 ELSE 0 END FROM " + q +
                                              L"kv_table_attributes WHERE ta_obj_key = " + k + L" AND ta_type = 'L'" +
                                              table.StatementTerminator());
    // An empty result means there is no 'L' row yet; that is no error, as the MERGE then inserts
    // one.
    if (!freeSlot->IsEmpty() && freeSlot->Current().value.Value() == 0) {
      throw std::runtime_error("All twelve template-link slots of object " + std::to_string(objectKey) +
                               " are taken; the link was not stored");
    }
  }
  // Only the slot numbered ta_slot changes: its text becomes NULL, its code the kind and its key
  // the template. The other slots are copied from the row as they are.
  const std::wstring pieces = SlotPieces([&kind, &t](const wchar_t* column, int slot) {
    const std::wstring name = std::wstring(column) + L"_" + Slot(slot);
    std::wstring value = L"NULL";
    if (std::wstring(column) == L"ind") value = L"'" + KindLiteral(kind) + L"'";
    if (std::wstring(column) == L"val") value = t;
    return L" CASE WHEN ta_slot = " + Slot(slot) + L" THEN " + value + L" ELSE ta_" + name + L" END " + name;
  });
  // The LEFT JOIN keeps an object without an 'L' row in the source, which is why the type test
  // stands in the join and not in the WHERE. Its ta_obj_key is then NULL, the ON clause fails and
  // the insert fills slot 1. The inner SELECT names ta_slot so that the pieces one level up can
  // use it.
  table.GetStatement()->Execute(
      L"MERGE INTO " + q + L"kv_table_attributes tgt " + L"USING (SELECT src.*," + pieces +
      L" FROM (SELECT oo.*, ta.*, CASE" + freeSlots + L"  END ta_slot" + L"  FROM " + q + L"kv_obj_object oo" +
      L"  LEFT JOIN " + q + L"kv_table_attributes ta" + L"  ON oo_obj_key = ta_obj_key AND ta_type = 'L'" +
      L"  WHERE oo_obj_key = " + k + L" ) src " + L") src " +
      L"ON (tgt.ta_obj_key = oo_obj_key AND tgt.ta_type = 'L' AND src.ta_obj_key IS NOT NULL) " +
      L"WHEN MATCHED THEN UPDATE SET " + SlotAssignments(L" ") +
      L"WHEN NOT MATCHED THEN INSERT (ta_obj_key, ta_type, ta_ind_1, ta_val_1)" + L" VALUES (oo_obj_key, 'L', '" +
      KindLiteral(kind) + L"', " + t + L")" + table.StatementTerminator());
}

std::optional<std::int32_t> GetSourceMappingTemplateKey(const TemplateLinkTable& table, std::int32_t sourceMappingKey,
                                                        const std::wstring& kindName) {
  const std::wstring column = SourceMappingColumn(kindName);
  return ReadTemplateKey(table, L"SELECT " + column + L" " + L"FROM " + table.TableQualifier() +
                                    L"kv_source_mapping_att " + L"WHERE sma_source_mapping_key = " +
                                    std::to_wstring(sourceMappingKey) + table.StatementTerminator());
}

// Giving no key does not remove the attribute row. It writes NULL into the one column, and a
// mapping without such a row still gets one.
void SetSourceMappingTemplateKey(const TemplateLinkTable& table, std::int32_t sourceMappingKey,
                                 const std::wstring& kindName, std::optional<std::int32_t> templateKey) {
  const std::wstring column = SourceMappingColumn(kindName);
  const std::wstring value = templateKey ? std::to_wstring(*templateKey) : L"NULL";
  const std::wstring& q = table.TableQualifier();
  // The source starts from kv_source_mapping_tab, so an existing mapping yields a row even without
  // attributes. The NULL test on src.sma_source_mapping_key then picks between update and insert,
  // and the update leaves the other kind's column untouched.
  table.GetStatement()->Execute(
      L"MERGE INTO " + q + L"kv_source_mapping_att tgt " + L"USING (SELECT *" + L" FROM " + q +
      L"kv_source_mapping_tab" + L" LEFT JOIN " + q + L"kv_source_mapping_att" +
      L" ON smt_source_mapping_key = sma_source_mapping_key" + L" WHERE smt_source_mapping_key = " +
      std::to_wstring(sourceMappingKey) + L") src " +
      L"ON (tgt.sma_source_mapping_key = smt_source_mapping_key AND src.sma_source_mapping_key IS NOT NULL) " +
      L"WHEN MATCHED THEN UPDATE SET" + L" " + column + L" = " + value + L" " + L"WHEN NOT MATCHED THEN" +
      L" INSERT (sma_source_mapping_key, " + column + L")" + L" VALUES (smt_source_mapping_key, " + value + L")" +
      table.StatementTerminator());
}

}  // namespace Kelvarin::Dao
