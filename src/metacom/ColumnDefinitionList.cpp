/*
 * Allocates the column list and translates case flags into clauses.
 */
#include "metacom/ColumnDefinitionList.h"

#include <new>

namespace Kelvarin {

std::unique_ptr<ColumnDefinitionList> MakeColumnDefinitionList() {
  // The list is too large for the stack; nothrow makes a failed allocation null, which callers
  // must test.
  return std::unique_ptr<ColumnDefinitionList>(new (std::nothrow) ColumnDefinitionList());
}

std::wstring CaseSpecificClause(const std::wstring& caseFlag) {
  if (caseFlag == L"C") return L"CASESPECIFIC";
  if (caseFlag == L"N") return L"NOT CASESPECIFIC";
  if (caseFlag == L"U") return L"UPPERCASE CASESPECIFIC";
  if (caseFlag == L"B") return L"UPPERCASE NOT CASESPECIFIC";
  return {};
}

}  // namespace Kelvarin
