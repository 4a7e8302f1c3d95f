/*
 * Passes reads, updates and deletes of column attribute documents on to the shared document table,
 * naming the object and column keys by suffix.
 */
#include "dao/Objects/ColumnAttributesTable.h"

namespace Kelvarin::Dao {

ColumnBindings ColumnAttributesTableRow::GetColumnBindings() {
  return {{L"ca_obj_key", &objKey, 1, 0},
          {L"ca_col_key", &colKey, 1, 0},
          {L"ca_att_type", &attType, 64, 0},
          {L"ca_att_values_json", &attValuesJson, 40000, 0}};
}

std::shared_ptr<IRowSet<ColumnAttributesTableRow>> ColumnAttributesTable::GetAll() {
  return SelectAll<ColumnAttributesTableRow>();
}

std::optional<ColumnAttributesTableRow> ColumnAttributesTable::GetByColumnKeyAndType(std::int32_t objKey,
                                                                                     std::int32_t colKey,
                                                                                     const std::wstring& attType) {
  // The base was given the prefix ca, so _obj_key stands for ca_obj_key. A document is identified
  // by both keys and the type together, hence one optional row and not a set.
  return SelectOne<ColumnAttributesTableRow>({{L"_obj_key", objKey}, {L"_col_key", colKey}}, attType);
}

void ColumnAttributesTable::Update(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType,
                                   const std::wstring& json) {
  UpdateDocument({{L"_obj_key", objKey}, {L"_col_key", colKey}}, attType, json);
}

// Removes the document of one attribute type; the type is part of the match, so the column's other
// types are not addressed.
void ColumnAttributesTable::Delete(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType) {
  DeleteDocument({{L"_obj_key", objKey}, {L"_col_key", colKey}}, attType);
}

}  // namespace Kelvarin::Dao
