#pragma once
// kv_wrk_job_ctrl: one row per scheduled job, its definition and the summary of its runs. The job
// thread reads and writes the table with statements of its own; this class is the table's access
// for everything else.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkJobCtrlTableRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;
  Rdbms::IntegerDataType sequence;
  Rdbms::IntegerDataType groupKey;
  Rdbms::IntegerDataType projectKey;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType lastStatus;
  Rdbms::WideTextDataType type;
  Rdbms::TimestampDataType submitted;
  Rdbms::TimestampDataType firstSchedule;
  Rdbms::IntegerDataType startHour;
  Rdbms::IntegerDataType startMinute;
  Rdbms::IntegerDataType startDay;
  Rdbms::IntegerDataType userKey;
  Rdbms::TimestampDataType startAfter;
  Rdbms::TimestampDataType started;
  Rdbms::TimestampDataType completed;
  Rdbms::IntegerDataType maxElapsed;
  Rdbms::IntegerDataType taskElapsed;
  Rdbms::IntegerDataType avgElapsed;
  Rdbms::IntegerDataType avgCount;
  Rdbms::WideTextDataType publishOkay;
  Rdbms::WideTextDataType publishFail;
  Rdbms::IntegerDataType taskFatal;
  Rdbms::IntegerDataType taskError;
  Rdbms::IntegerDataType taskWarning;
  Rdbms::IntegerDataType taskInfo;
  Rdbms::IntegerDataType taskOkay;
  Rdbms::IntegerDataType chkpCount;
  Rdbms::IntegerDataType maxThreads;
  Rdbms::IntegerDataType priority;
  Rdbms::WideTextDataType publishFlag;
  Rdbms::WideTextDataType scheduler;
  Rdbms::IntegerDataType custSaHh;
  Rdbms::IntegerDataType custSaMm;
  Rdbms::IntegerDataType custSbHh;
  Rdbms::IntegerDataType custSbMm;
  Rdbms::IntegerDataType custMin;
  Rdbms::IntegerDataType custDays;
  Rdbms::WideTextDataType warnActInd;
  Rdbms::WideTextDataType publishWarn;
  Rdbms::WideTextDataType runUserId;
  Rdbms::WideTextDataType runPassword;
  std::array<Rdbms::WideTextDataType, 16> docs;       // wjc_doc_1 .. wjc_doc_16
  std::array<Rdbms::WideTextDataType, 8> attributes;  // wjc_attribute1 .. wjc_attribute8
  Rdbms::IntegerDataType idleThreadWait;              // NULL stays NULL here; the job thread reads it as 30

  ColumnBindings GetColumnBindings();
};

class IWrkJobCtrlTable {
 public:
  virtual ~IWrkJobCtrlTable() = default;

  // Ordered by name.
  virtual std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> GetAll() = 0;
  // Names compare without regard to case; every match is returned.
  virtual std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> GetByName(const std::wstring& name) = 0;
  // Renames every job of that name (any case); the new name is stored as given.
  virtual void UpdateName(const std::wstring& currentName, const std::wstring& newName) = 0;
  virtual void UpdateUserKey(const std::wstring& name, std::int32_t userKey) = 0;
  virtual void DeleteByKey(std::int32_t jobKey) = 0;
};

class WrkJobCtrlTable final : public IWrkJobCtrlTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> GetByName(const std::wstring& name) override;
  void UpdateName(const std::wstring& currentName, const std::wstring& newName) override;
  void UpdateUserKey(const std::wstring& name, std::int32_t userKey) override;
  void DeleteByKey(std::int32_t jobKey) override;

 private:
  std::wstring SelectFromTable() const;
};

struct WrkJobCtrlTableCreation : DaoCreationDefaults {
  using Interface = IWrkJobCtrlTable;
  using Classes = EveryRepositoryType<WrkJobCtrlTable>;
};

}  // namespace Kelvarin::Dao
