#pragma once
// kv_wrk_mon_job: monitoring settings of jobs (nominal schedule, monitored events, last
// notification). Nothing else in the system reads or writes the table; what evaluates the
// settings lies outside it.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// One monitored event: its active flag, one limit (an elapsed time or a count), the parameter
// text and the script key.
struct WrkMonJobEvent {
  Rdbms::WideTextDataType active;
  Rdbms::IntegerDataType limit;
  Rdbms::WideTextDataType param;
  Rdbms::IntegerDataType scriptKey;
};

// An event without a limit.
struct WrkMonJobPlainEvent {
  Rdbms::WideTextDataType active;
  Rdbms::WideTextDataType param;
  Rdbms::IntegerDataType scriptKey;
};

struct WrkMonJobCheckPoint {
  Rdbms::WideTextDataType active;
  Rdbms::IntegerDataType elapsed;
  Rdbms::IntegerDataType taskCount;
  Rdbms::IntegerDataType infoCount;
  Rdbms::WideTextDataType param;
  Rdbms::IntegerDataType scriptKey;
};

struct WrkMonJobTableRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::WideTextDataType jobName;
  Rdbms::WideTextDataType monday;
  Rdbms::WideTextDataType tuesday;
  Rdbms::WideTextDataType wednesday;
  Rdbms::WideTextDataType thursday;
  Rdbms::WideTextDataType friday;
  Rdbms::WideTextDataType saturday;
  Rdbms::WideTextDataType sunday;
  Rdbms::WideTextDataType firstDay;
  Rdbms::WideTextDataType lastDay;
  Rdbms::IntegerDataType nominalHours;
  Rdbms::IntegerDataType nominalMinutes;
  Rdbms::IntegerDataType periodHours;
  Rdbms::IntegerDataType periodMinutes;
  Rdbms::IntegerDataType priorStartElapsed;
  WrkMonJobEvent start;            // limit: wmj_start_elapsed
  WrkMonJobEvent finish;           // limit: wmj_finish_elapsed
  WrkMonJobEvent runWarning;       // limit: wmj_run_warn_count
  WrkMonJobEvent runError;         // limit: wmj_run_err_count
  WrkMonJobEvent finishedWarning;  // limit: wmj_fin_warn_count
  WrkMonJobEvent finishedError;    // limit: wmj_fin_err_count
  WrkMonJobPlainEvent finishedOkay;
  WrkMonJobCheckPoint checkPoint1;
  WrkMonJobCheckPoint checkPoint2;
  WrkMonJobCheckPoint checkPoint3;
  Rdbms::TimestampDataType lastNotifyDate;
  Rdbms::WideTextDataType lastNotifyType;
  Rdbms::TimestampDataType lastUpdated;

  ColumnBindings GetColumnBindings();
};

class IWrkMonJobTable {
 public:
  virtual ~IWrkMonJobTable() = default;

  virtual std::shared_ptr<IRowSet<WrkMonJobTableRow>> GetByJobKey(std::int32_t jobKey) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<WrkMonJobTableRow>> GetByJobName(const std::wstring& jobName) = 0;
  // Every row of that job name gets the key; false when the database reports that none did.
  virtual bool SetJobKeyByJobName(const std::wstring& jobName, std::int32_t jobKey) = 0;
};

class WrkMonJobTable final : public IWrkMonJobTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkMonJobTableRow>> GetByJobKey(std::int32_t jobKey) override;
  std::shared_ptr<IRowSet<WrkMonJobTableRow>> GetByJobName(const std::wstring& jobName) override;
  bool SetJobKeyByJobName(const std::wstring& jobName, std::int32_t jobKey) override;

 private:
  std::wstring SelectFromTable() const;
};

struct WrkMonJobTableCreation : DaoCreationDefaults {
  using Interface = IWrkMonJobTable;
  using Classes = EveryRepositoryType<WrkMonJobTable>;
};

}  // namespace Kelvarin::Dao
