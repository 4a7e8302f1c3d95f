/*
 * Reads and writes attribute documents, addressed by object key and attribute type.
 * ObjectAttributesTable passes its key as a suffix and value pair to the shared
 * AttributeDocumentTable methods, which build each column name from the table's prefix.
 * ObjectAttributesVTable has a different base class and spells out its own statements against
 * kv_object_attributes_v. Its Update and Delete report through their result whether anything
 * changed, while those of ObjectAttributesTable return nothing.
 */
#include "dao/Objects/ObjectAttributesTable.h"

#include <sstream>

namespace Kelvarin::Dao {

// The document is bound at 40000 here and at 4000 in the version row below, so the two row types
// are not interchangeable.
ColumnBindings ObjectAttributesTableRow::GetColumnBindings() {
  return {{L"oat_obj_key", &objKey, 1, 0},
          {L"oat_att_type", &attType, 64, 0},
          {L"oat_att_values_json", &attValuesJson, 40000, 0}};
}

ColumnBindings ObjectAttributesVTableRow::GetColumnBindings() {
  return {{L"oat_version_no", &versionNo, 1, 0},
          {L"oat_obj_key", &objKey, 1, 0},
          {L"oat_att_type", &attType, 64, 0},
          {L"oat_att_values_json", &attValuesJson, 4000, 0}};
}

// Joins the keys with AND: prefix oat and the pair _obj_key, 5 give oat_obj_key = 5. An empty list
// gives an empty text, and since the callers put AND directly after it, they must pass at least
// one key.
std::wstring AttributeDocumentTable::KeyCondition(Keys keys) const {
  std::wstring condition;
  for (const auto& [suffix, value] : keys) {
    condition += (condition.empty() ? L"" : L" AND ") + prefix_ + suffix + L" = " + std::to_wstring(value);
  }
  return condition;
}

void AttributeDocumentTable::InsertDocument(Keys keys, const std::wstring& attType, const std::wstring& json) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << table_ << L"\n(";
  // This loop and the one for the values walk the same list in the same order, which keeps each
  // value under its column. Every key can be followed by a comma because the type and document
  // always come after.
  for (const auto& [suffix, value] : keys) sql << prefix_ << suffix << L", ";
  sql << prefix_ << L"_att_type, " << prefix_ << L"_att_values_json)\nVALUES (\n";
  for (const auto& [suffix, value] : keys) sql << value << L",\n";
  sql << QuoteSqlString(attType) << L",\n" << QuoteSqlString(json) << L"\n)" << StatementTerminator();
  Execute(sql.str());
}

// Replaces the document only; the keys and type serve to find the row. Since SelectOne ignores
// case and this does not, a document found as color may be stored as Color, so pass the spelling
// from the row that was read.
void AttributeDocumentTable::UpdateDocument(Keys keys, const std::wstring& attType, const std::wstring& json) {
  Execute(L"UPDATE " + TableQualifier() + table_ + L"\n SET " + prefix_ + L"_att_values_json = " +
          QuoteSqlString(json) + L"\n WHERE " + KeyCondition(keys) + L" AND " + prefix_ + L"_att_type = " +
          QuoteSqlString(attType) + StatementTerminator());
}

// Removes the document of this one type; the object's documents of other types stay.
void AttributeDocumentTable::DeleteDocument(Keys keys, const std::wstring& attType) {
  Execute(L"DELETE FROM " + TableQualifier() + table_ + L"\n WHERE " + KeyCondition(keys) + L" AND " + prefix_ +
          L"_att_type = " + QuoteSqlString(attType) + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjectAttributesTableRow>> ObjectAttributesTable::GetAll() {
  return SelectAll<ObjectAttributesTableRow>();
}

std::optional<ObjectAttributesTableRow> ObjectAttributesTable::GetByObjectKeyAndType(std::int32_t objKey,
                                                                                     const std::wstring& attType) {
  // The suffix brings its own underscore because the prefix is plain oat; together they form
  // oat_obj_key.
  return SelectOne<ObjectAttributesTableRow>({{L"_obj_key", objKey}}, attType);
}

void ObjectAttributesTable::Update(std::int32_t objKey, const std::wstring& attType, const std::wstring& json) {
  UpdateDocument({{L"_obj_key", objKey}}, attType, json);
}

void ObjectAttributesTable::Delete(std::int32_t objKey, const std::wstring& attType) {
  DeleteDocument({{L"_obj_key", objKey}}, attType);
}

// The type and document are quoted here as everywhere else: a quote in a document must not end
// its literal.
std::shared_ptr<IRowSet<ObjectAttributesVTableRow>> ObjectAttributesVTable::GetByObjectKeyAndType(
    std::int32_t objKey, const std::wstring& attType) {
  // There is no condition on the version, so several copies may be selected, in no fixed order;
  // versionNo in each row tells them apart.
  return Query<ObjectAttributesVTableRow>(L"SELECT " + SelectList<ObjectAttributesVTableRow>() + L"\nFROM " +
                                          TableQualifier() + L"kv_object_attributes_v\nWHERE oat_obj_key = " +
                                          std::to_wstring(objKey) + L" AND oat_att_type = " + QuoteSqlString(attType) +
                                          StatementTerminator());
}

// The version number is a value to write, not a condition. If an object has copies numbered 1 and
// 2 for the type, a call with 3 leaves both numbered 3 and holding the same document.
bool ObjectAttributesVTable::Update(std::int32_t objKey, std::int32_t versionNo, const std::wstring& attType,
                                    const std::wstring& json) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_object_attributes_v SET     oat_version_no = " +
                       std::to_wstring(versionNo) + L",     oat_att_values_json = " + QuoteSqlString(json) +
                       L" WHERE oat_obj_key = " + std::to_wstring(objKey) + L" AND oat_att_type = " +
                       QuoteSqlString(attType) + L" " + StatementTerminator());
}

// Takes no version number, so it cannot remove a single copy and leave the others.
bool ObjectAttributesVTable::Delete(std::int32_t objKey, const std::wstring& attType) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_object_attributes_v WHERE oat_obj_key = " +
                       std::to_wstring(objKey) + L" AND oat_att_type = " + QuoteSqlString(attType) + L" " +
                       StatementTerminator());
}

}  // namespace Kelvarin::Dao
