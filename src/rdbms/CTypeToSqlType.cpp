/*
 * Chooses a parameter's SQL type by looking its C type up in a table that BuildMap fills once. The
 * table is built on the first call and only read afterwards, so concurrent callers need no lock of
 * their own.
 */
#include "rdbms/CTypeToSqlType.h"

#include <stdexcept>
#include <unordered_map>

namespace Kelvarin::Rdbms {
namespace {

std::unordered_map<SQLSMALLINT, SQLSMALLINT> BuildMap() {
  // Signed and unsigned C types share one SQL type: SQL_C_SBIGINT and SQL_C_UBIGINT both give
  // SQL_BIGINT.
  std::unordered_map<SQLSMALLINT, SQLSMALLINT> map = {
      {SQL_C_CHAR, SQL_VARCHAR},          {SQL_C_WCHAR, SQL_WVARCHAR},       {SQL_C_LONG, SQL_INTEGER},
      {SQL_C_SHORT, SQL_SMALLINT},        {SQL_C_FLOAT, SQL_FLOAT},          {SQL_C_DOUBLE, SQL_DOUBLE},
      {SQL_C_NUMERIC, SQL_NUMERIC},       {SQL_C_DATE, SQL_TYPE_DATE},       {SQL_C_TIME, SQL_TYPE_TIME},
      {SQL_C_TIMESTAMP, SQL_TYPE_TIMESTAMP}, {SQL_C_BINARY, SQL_BINARY},     {SQL_C_BIT, SQL_BIT},
      {SQL_C_SBIGINT, SQL_BIGINT},        {SQL_C_UBIGINT, SQL_BIGINT},       {SQL_C_TINYINT, SQL_TINYINT},
      {SQL_C_SLONG, SQL_INTEGER},         {SQL_C_SSHORT, SQL_SMALLINT},      {SQL_C_STINYINT, SQL_TINYINT},
      {SQL_C_ULONG, SQL_INTEGER},         {SQL_C_USHORT, SQL_SMALLINT},      {SQL_C_UTINYINT, SQL_TINYINT},
      {SQL_C_GUID, SQL_GUID},
  };
  // The typed date, time and timestamp types and the interval types map to themselves.
  for (SQLSMALLINT type : {SQL_C_TYPE_DATE, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP}) map.emplace(type, type);
  // This relies on ODBC numbering the interval types without gaps, 101 to 113; emplace leaves an
  // entry already present unchanged.
  for (SQLSMALLINT type = SQL_C_INTERVAL_YEAR; type <= SQL_C_INTERVAL_MINUTE_TO_SECOND; ++type) map.emplace(type, type);
  return map;
}

}  // namespace

SQLSMALLINT CTypeToSqlType(SQLSMALLINT cType) {
  static const std::unordered_map<SQLSMALLINT, SQLSMALLINT> map = BuildMap();
  auto found = map.find(cType);
  // A type such as SQL_C_DEFAULT has no entry and throws here.
  if (found == map.end()) throw std::runtime_error("Unexpected SQL_C_XXX datatype used");
  return found->second;
}

}  // namespace Kelvarin::Rdbms
