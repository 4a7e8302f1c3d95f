#pragma once
// How the OLAP classes reach the owner of their rows: the scalar subselects that find the key of
// the object of a name (kv_obj_object) and of the OLAP dimension of a name and source table
// (kv_olap_dim), and the join of a table with its rows' objects. Names are compared without
// regard to case; when two owners share the name the database refuses the statement. Each
// subselect runs from its opening to its closing parenthesis.

#include <cstdint>
#include <string>

namespace Kelvarin::Dao {

// "(\n" + indent + "SELECT oo_obj_key\n" ... + closingIndent + ")"
std::wstring ObjectKeyOfName(const std::wstring& qualifier, const std::wstring& objectName, const wchar_t* indent,
                             const wchar_t* closingIndent);

// The dimension's lines indented by four blanks, the closing parenthesis not.
std::wstring DimensionKeyOfNameAndSourceTable(const std::wstring& qualifier, const std::wstring& dimensionName,
                                              const std::wstring& sourceTable);

// "FROM " + the table and kv_obj_object + "\nWHERE " + the rows of the object + "\nAND " + the
// join, where `keyColumn` holds the object key of the table's rows.
std::wstring FromTableWithItsObject(const std::wstring& qualifier, const wchar_t* table, const wchar_t* keyColumn,
                                    std::int32_t objectKey);

}  // namespace Kelvarin::Dao
