/*
 * Turns the holders of one scope row into a plain record and writes the SQL fragments with which
 * scope columns are compared.
 */
#include "dao/ExtendedProperties/ExtendedPropertyScope.h"

#include <string_view>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// NULL is tested first because Value throws on a NULL holder.
std::int32_t TypeOrMinusOne(const Rdbms::IntegerDataType& type) { return type.IsNull() ? -1 : type.Value(); }

}  // namespace

ExtendedPropertyScope ReadExtendedPropertyScope(const Rdbms::IntegerDataType& id,
                                                const Rdbms::WideTextDataType& connectionType,
                                                const Rdbms::IntegerDataType& objectType,
                                                const Rdbms::IntegerDataType& databaseType, bool ticked) {
  ExtendedPropertyScope scope;
  scope.ticked = ticked;
  scope.databaseType = TypeOrMinusOne(databaseType);
  scope.objectType = TypeOrMinusOne(objectType);
  const std::wstring text = Rdbms::ToWString(connectionType);
  // front needs a non-empty string, and only the first character is kept: "DX" would give 'D'.
  scope.connectionType = text.empty() ? 0 : text.front();
  scope.id = id.Value();
  return scope;
}

std::wstring ConnectionTypeLiteral(wchar_t connectionType) {
  // The length of 1 is required, since a lone wchar_t has no terminating zero.
  return QuoteSqlString(std::wstring_view(&connectionType, 1));
}

std::wstring ConnectionTypeTest(const std::optional<wchar_t>& connectionType) {
  // In SQL "= NULL" is never true, so a missing value needs IS NULL.
  return connectionType ? L"= " + ConnectionTypeLiteral(*connectionType) : L"IS NULL";
}

std::wstring TypeTest(const std::optional<std::int32_t>& type) {
  return type ? L"= " + std::to_wstring(*type) : L"IS NULL";
}

}  // namespace Kelvarin::Dao
