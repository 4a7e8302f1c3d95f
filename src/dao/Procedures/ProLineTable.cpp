#include "dao/Procedures/ProLineTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

const std::wstring kLines = L"kv_pro_line";
const std::wstring kTeradataLines = L"kv_zt_pro_line";

}  // namespace

ColumnBindings ProLineTableRow::GetColumnBindings() {
  return {{L"pl_obj_key", &objKey, 1, 0}, {L"pl_line_no", &lineNo, 1, 0}, {L"pl_line", &line, 4000, 0}};
}

void ProLineTable::InsertInto(const std::wstring& table, std::int32_t objKey, std::int32_t lineNo,
                              const std::wstring& line) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << table << L" (pl_obj_key, pl_line_no, pl_line) VALUES (" << objKey
      << L", " << lineNo << L", " << QuoteSqlString(line) << L")" << StatementTerminator();
  Execute(sql.str());
}

void ProLineTable::CopyToVersionOf(const std::wstring& table, std::int32_t version, std::int32_t objKey) {
  Execute(
      VersionCopyStatement<ProLineTableRow>(TableQualifier(), table, L"pl_version_no", L"pl_obj_key", version, objKey) +
      StatementTerminator());
}

std::shared_ptr<IRowSet<ProLineTableRow>> ProLineTable::GetByObjectKeyFrom(const std::wstring& table,
                                                                           std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ProLineTableRow>() << L"\nFROM " << TableQualifier() << table
      << L"\nWHERE pl_obj_key = " << objKey << L"\nORDER BY pl_line_no" << StatementTerminator();
  return Query<ProLineTableRow>(sql.str());
}

bool ProLineTable::UpdateLineOf(const std::wstring& table, std::int32_t objKey, std::int32_t lineNo,
                                const std::wstring& line) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << table << L"\nSET pl_line = " << QuoteSqlString(line)
      << L"\nWHERE pl_obj_key = " << objKey << L" AND pl_line_no = " << lineNo << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool ProLineTable::DeleteByObjectKeyFrom(const std::wstring& table, std::int32_t objKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + table + L" WHERE pl_obj_key = " + std::to_wstring(objKey) +
                       StatementTerminator());
}

void ProLineTable::Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  InsertInto(kLines, objKey, lineNo, line);
}
void ProLineTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  CopyToVersionOf(kLines, version, objKey);
}
std::shared_ptr<IRowSet<ProLineTableRow>> ProLineTable::GetByObjectKey(std::int32_t objKey) {
  return GetByObjectKeyFrom(kLines, objKey);
}
bool ProLineTable::UpdateLine(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  return UpdateLineOf(kLines, objKey, lineNo, line);
}
bool ProLineTable::DeleteByObjectKey(std::int32_t objKey) { return DeleteByObjectKeyFrom(kLines, objKey); }

void ProLineTableTeradata::Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  InsertInto(kTeradataLines, objKey, lineNo, line);
}
void ProLineTableTeradata::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  CopyToVersionOf(kTeradataLines, version, objKey);
}
std::shared_ptr<IRowSet<ProLineTableRow>> ProLineTableTeradata::GetByObjectKey(std::int32_t objKey) {
  return GetByObjectKeyFrom(kTeradataLines, objKey);
}
bool ProLineTableTeradata::UpdateLine(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  return UpdateLineOf(kTeradataLines, objKey, lineNo, line);
}
bool ProLineTableTeradata::DeleteByObjectKey(std::int32_t objKey) {
  return DeleteByObjectKeyFrom(kTeradataLines, objKey);
}

}  // namespace Kelvarin::Dao
