#pragma once
// Scope-exit guards that free a back-end handle when a later step of a connect or an allocation
// fails; each is dismissed once the handle is safely recorded.

#include "odbc_client/IKvOdbcBackEnd.h"
#include "platform/ScopeExit.h"

namespace Kelvarin {

inline auto MakeScopeExitEnvHandleCloser(IKvOdbcBackEnd& backEnd, KvOdbcHandle environment) {
  return Platform::MakeScopeExitThatSwallowsExceptions([&backEnd, environment] { backEnd.SQLFreeEnv(environment); });
}

inline auto MakeScopeExitDbcHandleCloser(IKvOdbcBackEnd& backEnd, KvOdbcHandle connection) {
  return Platform::MakeScopeExitThatSwallowsExceptions(
      [&backEnd, connection] { backEnd.SQLFreeConnect(connection); });
}

inline auto MakeScopeExitStmtHandleCloser(IKvOdbcBackEnd& backEnd, KvOdbcHandle statement) {
  return Platform::MakeScopeExitThatSwallowsExceptions(
      [&backEnd, statement] { backEnd.SQLFreeStmt(statement, SQL_DROP); });
}

}  // namespace Kelvarin
