/*
 * Reads three properties of the database server itself in one SELECT that has no FROM clause, so
 * the result is a single row and no table qualifier is needed.
 */
#include "dao/Connections/EngineEditionTableSqlServer.h"

namespace Kelvarin::Dao {

ColumnBindings EngineEditionTableRow::GetColumnBindings() {
  // Same order as the SELECT list, whose expressions carry no alias that could tie a value to its
  // name.
  return {{L"ProductVersion", &productVersion, 4000, 0},
          {L"EngineEdition", &engineEdition, 1, 0},
          {L"Edition", &edition, 4000, 0}};
}

std::shared_ptr<IRowSet<EngineEditionTableRow>> EngineEditionTableSqlServer::GetEngineEdition() {
  // SERVERPROPERTY returns sql_variant; converting the two texts gives them a plain character
  // type, padded with blanks to 128.
  return Query<EngineEditionTableRow>(
      L"SELECT CONVERT(CHAR(128), SERVERPROPERTY('ProductVersion')), SERVERPROPERTY('EngineEdition'), "
      L"CONVERT(CHAR(128), SERVERPROPERTY('Edition'))" +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
