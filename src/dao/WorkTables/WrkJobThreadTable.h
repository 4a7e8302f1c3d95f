#pragma once
// kv_wrk_job_thread: one row per job thread working on a run. The job thread inserts and deletes
// its own row with statements of its own; this class reads the rows of a job and deletes those of
// every run with a given checkpoint count and sequence, with a MERGE whose form differs by
// repository type.

#include <cstdint>
#include <memory>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkJobThreadTableRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType sequence;
  Rdbms::IntegerDataType thread;  // 0 is the primary job thread
  Rdbms::IntegerDataType sid;     // session number of the thread's repository connection
  Rdbms::IntegerDataType serial;  // the same session number again

  ColumnBindings GetColumnBindings();
};

class IWrkJobThreadTable {
 public:
  virtual ~IWrkJobThreadTable() = default;

  virtual std::shared_ptr<IRowSet<WrkJobThreadTableRow>> GetByJobKey(std::int32_t jobKey) = 0;
  // The thread rows of every run whose wjr_chkp_count and wjr_sequence are those given; false
  // when the database reports that no row was touched.
  virtual bool DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) = 0;
};

// The read; the factory builds the flavours, which write the delete.
class WrkJobThreadTable : public IWrkJobThreadTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkJobThreadTableRow>> GetByJobKey(std::int32_t jobKey) override;

 protected:
  // The pieces of the MERGE that differ: the target with its alias, the source's alias, the action.
  struct MergeForm {
    std::wstring_view target;
    std::wstring_view sourceAlias;
    std::wstring_view action;
  };
  bool MergeDelete(const MergeForm& form, std::int32_t checkpointCount, std::int32_t sequence);
};

class WrkJobThreadTableSqlServer final : public WrkJobThreadTable {
 public:
  using WrkJobThreadTable::WrkJobThreadTable;
  bool DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) override;
};

class WrkJobThreadTableDb2 final : public WrkJobThreadTable {
 public:
  using WrkJobThreadTable::WrkJobThreadTable;
  bool DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) override;
};

// The same statement as SQL Server's.
class WrkJobThreadTableTeradata final : public WrkJobThreadTable {
 public:
  using WrkJobThreadTable::WrkJobThreadTable;
  bool DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) override;
};

// Oracle's MERGE deletes only rows it has updated: the matched rows get wjt_thread NULL first.
class WrkJobThreadTableOracle final : public WrkJobThreadTable {
 public:
  using WrkJobThreadTable::WrkJobThreadTable;
  bool DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) override;
};

struct WrkJobThreadTableCreation : DaoCreationDefaults {
  using Interface = IWrkJobThreadTable;
  using Classes = FourFlavours<WrkJobThreadTableSqlServer, WrkJobThreadTableDb2, WrkJobThreadTableTeradata,
                               WrkJobThreadTableOracle>;
};

}  // namespace Kelvarin::Dao
