/*
 * Draws the next version number in each database's own way. Except on Oracle, this takes an insert
 * and then a query for the number it made, which must run in the same database session.
 */
#include "dao/MetaTables/VersionSequenceTable.h"

namespace Kelvarin::Dao {

std::int32_t VersionSequenceTableSqlServer::GetNextVersionSequence() {
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_version_sequence (vs_date) VALUES (GETDATE())" +
          StatementTerminator());
  // SCOPE_IDENTITY leaves out numbers made by a trigger's own inserts.
  return ReadBackKey(L"SELECT SCOPE_IDENTITY()" + StatementTerminator());
}

std::int32_t VersionSequenceTableDb2::GetNextVersionSequence() {
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_version_sequence (vs_date) VALUES (CURRENT TIMESTAMP)" +
          StatementTerminator());
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t VersionSequenceTableTeradata::GetNextVersionSequence() {
  Execute(L"INSERT INTO " + TableQualifier() +
          L"kv_version_sequence (vs_sequence, vs_date, vs_session) VALUES (NULL, CURRENT_TIMESTAMP, SESSION)" +
          StatementTerminator());
  // The session filter keeps out the rows of others: if this session drew 41 and another then drew
  // 42, the result is still 41.
  return ReadBackKey(L"SELECT MAX(vs_sequence) FROM " + TableQualifier() +
                     L"kv_version_sequence WHERE vs_session = SESSION" + StatementTerminator());
}

std::int32_t VersionSequenceTableOracle::GetNextVersionSequence() {
  return ReadBackKey(L"SELECT kv_version_seq.nextval FROM dual" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
