/*
 * Puts together a SELECT of object type and sub-type code pairs, runs it and returns the rows as a
 * vector. The base class sends the stage-table branch alone, while the Teradata class joins three
 * more branches to it. Both finish the text with one ORDER BY and the terminator before handing it
 * to the same collecting loop.
 */
#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"

namespace Kelvarin::Dao {
namespace {

// One branch: the kinds of one table whose sub-type code (upper-cased) is the given one.
std::wstring DeprecatedBranch(const std::wstring& q, std::int32_t objectType, const std::wstring& prefix,
                              const std::wstring& table, const wchar_t* code) {
  // With prefix st and code P the filter reads UPPER(st_type_ind) = 'P'. The selected column is
  // not upper-cased, so p and P may come back as separate rows. The closing newline lets UNION ALL
  // or ORDER BY follow directly.
  return L"SELECT DISTINCT " + std::to_wstring(objectType) + L" ObjType, " + prefix + L"_type_ind SubType\n" L"FROM " +
         q + table + L"\n" L"WHERE UPPER(" + prefix + L"_type_ind) = '" + code + L"'\n";
}

}  // namespace

ColumnBindings FindDeprecatedObjectUsageJoinRow::GetColumnBindings() {
  return {{L"ObjType", &objType, 1, 0}, {L"SubType", &subType, 1, 0}};
}

std::vector<FindDeprecatedObjectUsageJoinRow> FindDeprecatedObjectUsageJoin::GetDeprecatedObjectUsage() {
  return CollectRows(StageTableBranch() + L"ORDER BY 1, 2" + StatementTerminator());
}

std::wstring FindDeprecatedObjectUsageJoin::StageTableBranch() const {
  return DeprecatedBranch(TableQualifier(), 7, L"st", L"kv_stage_tab", L"P");
}

std::vector<FindDeprecatedObjectUsageJoinRow> FindDeprecatedObjectUsageJoin::CollectRows(const std::wstring& sql) {
  std::vector<FindDeprecatedObjectUsageJoinRow> rows;
  auto found = Query<FindDeprecatedObjectUsageJoinRow>(sql);
  for (; !found->IsEnd(); found->MoveNext()) rows.push_back(found->Current());
  return rows;
}

std::vector<FindDeprecatedObjectUsageJoinRow> FindDeprecatedObjectUsageJoinTeradata::GetDeprecatedObjectUsage() {
  const std::wstring& q = TableQualifier();
  // UNION ALL can't repeat a pair here: the branches differ in object type, and the two with type
  // 18 differ in code. The ORDER BY sorts the whole union, so it must follow the last branch.
  return CollectRows(StageTableBranch() + L"UNION ALL\n" + DeprecatedBranch(q, 6, L"dt", L"kv_dim_tab", L"M") +
                     L"UNION ALL\n" + DeprecatedBranch(q, 18, L"vt", L"kv_view_tab", L"M") + L"UNION ALL\n" +
                     DeprecatedBranch(q, 18, L"vt", L"kv_view_tab", L"D") + L"ORDER BY 1, 2" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
