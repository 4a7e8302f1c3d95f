/*
 * Puts the query together from the SQL head and name conditions of the job usage lookup, adding
 * only the WHERE between them and the terminator.
 */
#include "dao/ObjectUsage/TaskAndJobControlJoin.h"

#include "dao/ObjectUsage/ListJobsContainingObjectNameJoin.h"

namespace Kelvarin::Dao {

std::shared_ptr<IRowSet<TaskAndJobControlJoinRow>> TaskAndJobControlJoin::GetTaskAndJobControlByObjectName(
    std::wstring objectName) {
  return Query<TaskAndJobControlJoinRow>(JobUsageSqlHead(TableQualifier()) + L"WHERE " +
                                         JobUsageNameConditions(objectName) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
