#pragma once
// The repository's stored procedures as native procedures of the test data source:
// KvWrkAudit, KvWrkError, KvWrkTask, Kv_Job_Clear_logs, Kv_Job_Get_Start and KvParameterWrite,
// keyed by their upper-cased names. Each works on the tables of the database named in the call.

#include "testing/tdlite/engine/NativeProcedure.h"

namespace Kelvarin::Testing::Repository {

const TdLite::NativeProcedureTable& RepositoryProcedures();

}  // namespace Kelvarin::Testing::Repository

namespace Kelvarin::Testing::TdLite {
// The engine looks its native procedures up in its own namespace.
using Repository::RepositoryProcedures;
}  // namespace Kelvarin::Testing::TdLite
