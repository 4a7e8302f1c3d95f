/*
 * Writes, reads and removes the pairs in kv_pro_gro_map by building SQL text and handing it to the
 * base class. The reads name their columns through SelectList for the row type and return what
 * Query gives back; Insert and Delete go through Execute and report nothing. Integer keys go into
 * the text as plain decimals, while descriptions pass through QuoteSqlString first. No state is
 * kept between calls, so the methods need no particular order.
 */
#include "dao/Objects/ProGroMapTable.h"

#include "dao/Objects/ObjGroupTable.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ProGroMapTableRow::GetColumnBindings() {
  // The pointers lead to the fields of this very row, so the list serves this object alone and
  // must not be used after it is gone.
  return {{L"pgm_group_key", &groupKey, 1, 0}, {L"pgm_project_key", &projectKey, 1, 0}};
}

void ProGroMapTable::Insert(std::int32_t groupKey, std::int32_t projectKey) {
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_pro_gro_map (pgm_group_key, pgm_project_key) VALUES (" +
          std::to_wstring(groupKey) + L", " + std::to_wstring(projectKey) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<ProGroMapTableRow>> ProGroMapTable::GetAll() {
  return Query<ProGroMapTableRow>(L"SELECT " + SelectList<ProGroMapTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_pro_gro_map" + StatementTerminator());
}

std::shared_ptr<IRowSet<ProGroMapTableRow>> ProGroMapTable::GetByGroupAndProject(std::int32_t groupKey,
                                                                                 std::int32_t projectKey) {
  return Query<ProGroMapTableRow>(L"SELECT " + SelectList<ProGroMapTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_pro_gro_map\nWHERE pgm_group_key = " + std::to_wstring(groupKey) +
                                  L"\nAND pgm_project_key = " + std::to_wstring(projectKey) + StatementTerminator());
}

std::shared_ptr<IRowSet<ProGroMapTableRow>> ProGroMapTable::GetByGroupAndProjectDescription(
    std::int32_t groupKey, const std::wstring& projectDescription) {
  // The inner join drops map rows whose project key has no row in kv_obj_project. When several
  // projects share the description, the group's row for each of them comes back, so a caller must
  // be ready for more than one.
  return Query<ProGroMapTableRow>(L"SELECT " + SelectList<ProGroMapTableRow>() + L"\n  FROM " + TableQualifier() +
                                  L"kv_pro_gro_map\n  JOIN " + TableQualifier() +
                                  L"kv_obj_project ON op_project_key = pgm_project_key\nWHERE pgm_group_key = " +
                                  std::to_wstring(groupKey) + L"\n  AND UPPER(op_description) = UPPER(" +
                                  QuoteSqlString(projectDescription) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<ProGroMapTableRow>> ProGroMapTable::GetByDescriptions(const std::wstring& groupDescription,
                                                                              const std::wstring& projectDescription) {
  // Both joins must find a partner, so a pair whose group or project row is missing is not
  // returned even if the other description matches.
  return Query<ProGroMapTableRow>(
      L"SELECT " + SelectList<ProGroMapTableRow>() + L"\n  FROM " + TableQualifier() + L"kv_pro_gro_map\n  JOIN " +
      TableQualifier() + L"kv_obj_group ON og_group_key = pgm_group_key\n  JOIN " + TableQualifier() +
      L"kv_obj_project ON op_project_key = pgm_project_key\nWHERE UPPER(og_description) = UPPER(" +
      QuoteSqlString(groupDescription) + L")\n  AND UPPER(op_description) = UPPER(" +
      QuoteSqlString(projectDescription) + L")" + StatementTerminator());
}

// Runs up to two statements, one per column. For the rows (group 3, project 7) and (group 4,
// project 0), the first deletes where the project is in 7, the second where the group is in 3 and
// 4.
void ProGroMapTable::Delete(const std::vector<ProGroMapTableRow>& maps) {
  // The project statement runs before the group keys are read.
  for (const auto& [key, column] : {std::pair{&ProGroMapTableRow::projectKey, L"pgm_project_key"},
                                    std::pair{&ProGroMapTableRow::groupKey, L"pgm_group_key"}}) {
    // Starts empty in each pass, so project keys can't end up in the group statement.
    std::vector<std::int32_t> keys;
    for (const ProGroMapTableRow& map : maps) {
      const std::int32_t value = (map.*key).Value();
      if (value != 0) keys.push_back(value);
    }
    const std::wstring list = KeyList(keys, true);
    // An empty list would give IN(), which is not valid SQL. Skipping just this pass still lets
    // the other column have its turn.
    if (list.empty()) continue;
    Execute(L"DELETE FROM " + TableQualifier() + L"kv_pro_gro_map\nWHERE " + column + L" IN(" + list + L")" +
            StatementTerminator());
  }
}

}  // namespace Kelvarin::Dao
