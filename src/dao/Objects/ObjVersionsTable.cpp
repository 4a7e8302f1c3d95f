/*
 * Writes and reads the rows of kv_obj_versions. Each flavour's Insert only supplies its date texts
 * and passes them with the caller's values to InsertVersion, which assembles and runs the
 * statement for all four. The two lookups are the same for every flavour and live in the base
 * class. The date texts and InsertVersion depend on each other: quotes opened on one side are
 * closed on the other.
 */
#include "dao/Objects/ObjVersionsTable.h"

#include <iomanip>
#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ObjVersionsTableRow::GetColumnBindings() {
  return {{L"ov_version_no", &versionNo, 1, 0},
          {L"ov_obj_key", &objKey, 1, 0},
          {L"ov_obj_name", &objName, 64, 0},
          {L"ov_obj_type_key", &objTypeKey, 1, 0},
          {L"ov_version_description", &versionDescription, 256, 0},
          {L"ov_version_detail", &versionDetail, 4000, 0},
          {L"ov_creation_date", &creationDate, 1, 0},
          {L"ov_retain_till_date", &retainTillDate, 1, 0},
          {L"ov_target_key", &targetKey, 1, 0}};
}

// The retain-till numbers are written as given, so the caller must pass a real calendar day; a
// month of 13 would reach the database unchanged.
void ObjVersionsTable::InsertVersion(const DatePieces& pieces, std::int32_t versionNo, std::int32_t objKey,
                                     const std::wstring& objName, std::int32_t objTypeKey,
                                     const std::wstring& description, const std::wstring& detail,
                                     std::int32_t retainYear, std::int32_t retainMonth, std::int32_t retainDay,
                                     std::int32_t targetKey) {
  std::wostringstream sql;
  // The value list follows the order of the column names, so a change to one needs the same change
  // to the other. The detail's opening quote is written here, but its closing quote is the first
  // character of pieces.creation, which is why the detail uses EscapeQuotes and not
  // QuoteSqlString.
  sql << L"INSERT INTO " << TableQualifier()
      << L"kv_obj_versions (ov_version_no, ov_obj_key, ov_obj_name, ov_obj_type_key, ov_version_description, "
         L"ov_version_detail, ov_creation_date, ov_retain_till_date, ov_target_key) VALUES ("
      << versionNo << L", " << objKey << L", " << QuoteSqlString(objName) << L", " << objTypeKey << L", "
      << QuoteSqlString(description) << L", '" << EscapeQuotes(detail) << pieces.creation;
  if (pieces.paddedDay) {
    // setw holds for the next number only and is repeated, while setfill stays in force and is
    // therefore set back to a space. The day 2025, 3, 7 becomes 2025-03-07 here and 2025/3/7 in
    // the other branch.
    sql << std::setfill(L'0') << std::setw(2) << retainYear << L'-' << std::setw(2) << retainMonth << L'-'
        << std::setw(2) << retainDay << std::setfill(L' ');
  } else {
    sql << retainYear << L'/' << retainMonth << L'/' << retainDay;
  }
  // The closing text ends in a comma and a space, so the target key can follow directly.
  sql << pieces.closing << targetKey << L")" << StatementTerminator();
  Execute(sql.str());
}

// Selects all versions of the object with no ORDER BY, so a caller that needs them in sequence
// must sort by versionNo.
std::shared_ptr<IRowSet<ObjVersionsTableRow>> ObjVersionsTable::GetByObjectKey(std::int32_t objKey) {
  return Query<ObjVersionsTableRow>(L"SELECT " + SelectList<ObjVersionsTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"kv_obj_versions\nWHERE ov_obj_key = " + std::to_wstring(objKey) +
                                    StatementTerminator());
}

std::shared_ptr<IRowSet<ObjVersionsTableRow>> ObjVersionsTable::GetLatestByObjectName(const std::wstring& objName,
                                                                                      std::int32_t objTypeKey) {
  std::wostringstream sql;
  // The inner query finds the highest number for the name and type, and the outer one selects by
  // that number alone. If no row has the name and type, MAX yields NULL, IN matches nothing and no
  // row is selected.
  sql << L"SELECT " << SelectList<ObjVersionsTableRow>() << L"\nFROM " << TableQualifier()
      << L"kv_obj_versions\nWHERE ov_version_no IN(\n   SELECT MAX(ov_version_no)\n   FROM " << TableQualifier()
      << L"kv_obj_versions\n   WHERE UPPER(ov_obj_name) = UPPER(" << QuoteSqlString(objName)
      << L")\n   AND ov_obj_type_key = " << objTypeKey << L"\n)" << StatementTerminator();
  return Query<ObjVersionsTableRow>(sql.str());
}

// Defines one flavour's Insert. Creation must begin with the quote that ends the detail and end
// with the quote that opens the day; Closing must begin by finishing the day's literal. The pieces
// are views of string literals, which live as long as the program.
#define KV_OBJ_VERSIONS_INSERT(Name, Creation, PaddedDay, Closing)                                                   \
  void ObjVersionsTable##Name::Insert(std::int32_t versionNo, std::int32_t objKey, const std::wstring& objName,      \
                                      std::int32_t objTypeKey, const std::wstring& description,                      \
                                      const std::wstring& detail, std::int32_t retainYear, std::int32_t retainMonth, \
                                      std::int32_t retainDay, std::int32_t targetKey) {                              \
    InsertVersion({Creation, PaddedDay, Closing}, versionNo, objKey, objName, objTypeKey, description, detail,       \
                  retainYear, retainMonth, retainDay, targetKey);                                                    \
  }

// PaddedDay and the format in Closing belong together: false writes slashes, as style 111 and
// YYYY/MM/DD expect, and true writes dashes and two digits. For SqlServer, detail x, day 2025, 3,
// 7 and target 5 end the statement with 'x', GETDATE(), CONVERT(DATETIME, '2025/3/7', 111), 5).
KV_OBJ_VERSIONS_INSERT(SqlServer, L"', GETDATE(), CONVERT(DATETIME, '", false, L"', 111), ")
KV_OBJ_VERSIONS_INSERT(Db2, L"', CURRENT TIMESTAMP, TIMESTAMP_FORMAT('", true,
                       L" 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), ")
KV_OBJ_VERSIONS_INSERT(Teradata, L"', CURRENT_TIMESTAMP, CAST('", true, L"' AS TIMESTAMP FORMAT 'Y4-MM-DD'), ")
KV_OBJ_VERSIONS_INSERT(Oracle, L"', SYSDATE, TO_DATE('", false, L"', 'YYYY/MM/DD'), ")
#undef KV_OBJ_VERSIONS_INSERT

}  // namespace Kelvarin::Dao
