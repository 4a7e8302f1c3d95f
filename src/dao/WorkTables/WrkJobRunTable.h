#pragma once
// kv_wrk_job_run: one row per run of a job (job key and sequence). The job thread creates, moves
// and closes run rows with statements of its own; kv_wrk_job_log holds finished runs in the same
// columns. This class reads them, the same for every repository type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkJobRunTableRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::WideTextDataType name;
  Rdbms::IntegerDataType sequence;
  Rdbms::IntegerDataType restart;
  Rdbms::WideTextDataType status;
  Rdbms::TimestampDataType scheduled;
  Rdbms::TimestampDataType started;
  Rdbms::TimestampDataType completed;
  Rdbms::IntegerDataType elapsedHours;
  Rdbms::IntegerDataType elapsedMinutes;
  Rdbms::IntegerDataType okayCount;
  Rdbms::IntegerDataType infoCount;
  Rdbms::IntegerDataType warningCount;
  Rdbms::IntegerDataType errorCount;
  Rdbms::IntegerDataType detailCount;
  Rdbms::IntegerDataType chkpCount;
  Rdbms::IntegerDataType chkpNumber;
  Rdbms::IntegerDataType userKey;
  Rdbms::IntegerDataType maxThreads;
  Rdbms::WideTextDataType publishOkay;
  Rdbms::WideTextDataType publishFail;
  Rdbms::WideTextDataType scheduler;
  Rdbms::WideTextDataType okayActInd;
  Rdbms::WideTextDataType failActInd;
  Rdbms::WideTextDataType warnActInd;
  Rdbms::WideTextDataType publishWarn;
  Rdbms::WideTextDataType runUserId;
  Rdbms::WideTextDataType runPassword;
  std::array<Rdbms::WideTextDataType, 16> docs;       // wjr_doc_1 .. wjr_doc_16
  std::array<Rdbms::WideTextDataType, 8> attributes;  // wjr_attribute1 .. wjr_attribute8
  Rdbms::TimestampDataType restartAfter;
  Rdbms::IntegerDataType idleThreadWait;

  ColumnBindings GetColumnBindings();
};

class IWrkJobRunTable {
 public:
  virtual ~IWrkJobRunTable() = default;

  virtual std::shared_ptr<IRowSet<WrkJobRunTableRow>> GetByJobKey(std::int32_t jobKey) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<WrkJobRunTableRow>> GetByName(const std::wstring& name) = 0;
  virtual bool ExistsForJobKey(std::int32_t jobKey) = 0;
};

class WrkJobRunTable final : public IWrkJobRunTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkJobRunTableRow>> GetByJobKey(std::int32_t jobKey) override;
  std::shared_ptr<IRowSet<WrkJobRunTableRow>> GetByName(const std::wstring& name) override;
  bool ExistsForJobKey(std::int32_t jobKey) override;

 private:
  std::wstring SelectFromTable() const;
};

struct WrkJobRunTableCreation : DaoCreationDefaults {
  using Interface = IWrkJobRunTable;
  using Classes = EveryRepositoryType<WrkJobRunTable>;
};

}  // namespace Kelvarin::Dao
