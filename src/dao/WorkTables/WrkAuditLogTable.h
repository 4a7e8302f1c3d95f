/*
 * Declares the row types, read interfaces and implementations for the two tables. A caller asks an
 * interface for one sequence, job and task and gets a shared row set of the matching row type. The
 * implementations take their constructors and SQL helpers from RepositoryReferenceDao, and the
 * creation structs at the end pair each interface with its class.
 */
#pragma once
// The two message tables of job runs, read alike:
//   kv_wrk_audit_log  audit rows of jobs, tasks and the job thread (written by KvWrkAudit);
//   kv_wrk_error_log  detail and error rows of tasks (written by KvWrkError and the utility-log
//                     copy), the audit columns plus a message type, a severity and an action.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// A new column needs both a member here and an entry in GetColumnBindings; a member without an
// entry is tied to no column.
struct WrkAuditLogTableRow {
  Rdbms::TimestampDataType timeStamp;
  Rdbms::IntegerDataType sequence;
  Rdbms::WideTextDataType job;
  Rdbms::WideTextDataType task;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType message;
  Rdbms::WideTextDataType dbMessageCode;
  Rdbms::WideTextDataType dbMessageDescription;
  Rdbms::IntegerDataType taskKey;
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType rowNumber;

  // Not const, because it gives out addresses through which the members can be written.
  ColumnBindings GetColumnBindings();
};

// Stands on its own and doesn't derive from the audit row, so a change to a shared column has to
// be made in both structs and both binding lists.
struct WrkErrorLogTableRow {
  Rdbms::TimestampDataType timeStamp;
  Rdbms::IntegerDataType sequence;
  Rdbms::WideTextDataType job;
  Rdbms::WideTextDataType task;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType message;
  Rdbms::WideTextDataType messageTypeCode;
  Rdbms::WideTextDataType dbMessageCode;
  Rdbms::WideTextDataType dbMessageDescription;
  Rdbms::WideTextDataType severity;
  Rdbms::WideTextDataType action;
  Rdbms::IntegerDataType taskKey;
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType rowNumber;

  ColumnBindings GetColumnBindings();
};

// The virtual destructor lets an implementation be destroyed through a pointer to this interface.
class IWrkAuditLogTable {
 public:
  virtual ~IWrkAuditLogTable() = default;

  // Job and task names compare without regard to case.
  virtual std::shared_ptr<IRowSet<WrkAuditLogTableRow>> GetBySequenceJobAndTask(std::int32_t sequence,
                                                                                const std::wstring& job,
                                                                                const std::wstring& task) = 0;
};

class IWrkErrorLogTable {
 public:
  virtual ~IWrkErrorLogTable() = default;

  // Follows the same matching rules as the audit read, since both implementations use one SQL
  // template.
  virtual std::shared_ptr<IRowSet<WrkErrorLogTableRow>> GetBySequenceJobAndTask(std::int32_t sequence,
                                                                                const std::wstring& job,
                                                                                const std::wstring& task) = 0;
};

// Protected inheritance keeps the base's query and execute helpers out of reach of outside
// callers, who see just the interface's read.
class WrkAuditLogTable final : public IWrkAuditLogTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkAuditLogTableRow>> GetBySequenceJobAndTask(std::int32_t sequence, const std::wstring& job,
                                                                        const std::wstring& task) override;
};

class WrkErrorLogTable final : public IWrkErrorLogTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkErrorLogTableRow>> GetBySequenceJobAndTask(std::int32_t sequence, const std::wstring& job,
                                                                        const std::wstring& task) override;
};

// One class is named for every repository type, as the SQL differs only in the table qualifier and
// statement terminator, which are obtained at run time.
struct WrkAuditLogTableCreation : DaoCreationDefaults {
  using Interface = IWrkAuditLogTable;
  using Classes = EveryRepositoryType<WrkAuditLogTable>;
};

struct WrkErrorLogTableCreation : DaoCreationDefaults {
  using Interface = IWrkErrorLogTable;
  using Classes = EveryRepositoryType<WrkErrorLogTable>;
};

}  // namespace Kelvarin::Dao
