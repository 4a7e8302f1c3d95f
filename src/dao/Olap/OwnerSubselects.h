#pragma once
// The scalar subselects through which the OLAP classes find an owner by its name: the key of the
// object of a name (kv_obj_object) and the key of the OLAP dimension of a name and source table
// (kv_olap_dim). Names are compared without regard to case; when two owners share the name the
// database refuses the statement. Each text runs from its opening to its closing parenthesis.

#include <string>

namespace Kelvarin::Dao {

// "(\n" + indent + "SELECT oo_obj_key\n" ... + closingIndent + ")"
std::wstring ObjectKeyOfName(const std::wstring& qualifier, const std::wstring& objectName, const wchar_t* indent,
                             const wchar_t* closingIndent);

// The dimension's lines indented by four blanks, the closing parenthesis not.
std::wstring DimensionKeyOfNameAndSourceTable(const std::wstring& qualifier, const std::wstring& dimensionName,
                                              const std::wstring& sourceTable);

}  // namespace Kelvarin::Dao
