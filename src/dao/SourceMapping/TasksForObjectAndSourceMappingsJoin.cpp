#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"

namespace Kelvarin::Dao {

ColumnBindings TasksForObjectAndSourceMappingsJoinRow::GetColumnBindings() {
  return {{L"wtc_job_key", &jobKey, 1, 0}, {L"wtc_task_key", &taskKey, 1, 0}, {L"wjc_name", &jobName, 64, 0}};
}

}  // namespace Kelvarin::Dao
