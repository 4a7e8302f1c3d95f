#pragma once
// The row of the scheduler tasks that act on an object (kv_wrk_task_ctrl with the name of the
// task's job from kv_wrk_job_ctrl). The job-usage lookups read rows of the same layout.

#include "dao/ColumnBinding.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct TasksForObjectAndSourceMappingsJoinRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType taskKey;
  Rdbms::WideTextDataType jobName;

  // wtc_job_key, wtc_task_key, wjc_name.
  ColumnBindings GetColumnBindings();
};

}  // namespace Kelvarin::Dao
