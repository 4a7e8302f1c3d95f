#pragma once
// kv_wrk_job_dependency: dependencies between whole jobs, by job name. Rows are stored and returned
// here only; nothing else in the system acts on them. The key of a new row comes about
// differently in each repository database, so each flavour writes the insert and reads the key
// back in its own way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkJobDependencyTableRow {
  Rdbms::IntegerDataType sequence;  // the key
  Rdbms::WideTextDataType parentJobName;
  Rdbms::WideTextDataType childJobName;
  Rdbms::IntegerDataType firstCheckLag;
  Rdbms::IntegerDataType waitInterval;
  Rdbms::WideTextDataType requireParent;

  ColumnBindings GetColumnBindings();
};

class IWrkJobDependencyTable {
 public:
  virtual ~IWrkJobDependencyTable() = default;

  // The new row's key; -1 when the key read finds none.
  virtual std::int32_t Insert(const std::wstring& parentJobName, const std::wstring& childJobName,
                              std::int32_t firstCheckLag, std::int32_t waitInterval,
                              const std::wstring& requireParent) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> GetByParentJobName(const std::wstring& name) = 0;
  virtual std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> GetByChildJobName(const std::wstring& name) = 0;
  virtual void UpdateChildJobName(const std::wstring& currentName, const std::wstring& newName) = 0;
  // The full updates write every value column of each matching row, the key included. They, and
  // the deletes, are false when the database reports that no row was touched.
  virtual bool UpdateByParentJobName(const std::wstring& parentJobName, std::int32_t sequence,
                                     const std::wstring& childJobName, std::int32_t firstCheckLag,
                                     std::int32_t waitInterval, const std::wstring& requireParent) = 0;
  virtual bool UpdateByChildJobName(const std::wstring& childJobName, std::int32_t sequence,
                                    const std::wstring& parentJobName, std::int32_t firstCheckLag,
                                    std::int32_t waitInterval, const std::wstring& requireParent) = 0;
  virtual bool DeleteByParentJobName(const std::wstring& name) = 0;
  // Only while no job of kv_wrk_job_ctrl carries the stored child name.
  virtual bool DeleteOrphanedByChildJobName(const std::wstring& name) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class WrkJobDependencyTable : public IWrkJobDependencyTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> GetByParentJobName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> GetByChildJobName(const std::wstring& name) override;
  void UpdateChildJobName(const std::wstring& currentName, const std::wstring& newName) override;
  bool UpdateByParentJobName(const std::wstring& parentJobName, std::int32_t sequence, const std::wstring& childJobName,
                             std::int32_t firstCheckLag, std::int32_t waitInterval,
                             const std::wstring& requireParent) override;
  bool UpdateByChildJobName(const std::wstring& childJobName, std::int32_t sequence, const std::wstring& parentJobName,
                            std::int32_t firstCheckLag, std::int32_t waitInterval,
                            const std::wstring& requireParent) override;
  bool DeleteByParentJobName(const std::wstring& name) override;
  bool DeleteOrphanedByChildJobName(const std::wstring& name) override;

 protected:
  // The insert; `key` is the value written into wjd_sequence, or empty where the database makes
  // the key without being asked (the column is then not named).
  void InsertRow(std::wstring_view key, const std::wstring& parentJobName, const std::wstring& childJobName,
                 std::int32_t firstCheckLag, std::int32_t waitInterval, const std::wstring& requireParent);

 private:
  std::wstring SelectFromTable() const;
  // The full update of the rows whose `nameColumn` matches `name`; `otherNameColumn` is the other
  // job name column, which takes `otherName`.
  bool UpdateByJobName(const wchar_t* nameColumn, const std::wstring& name, std::int32_t sequence,
                       const wchar_t* otherNameColumn, const std::wstring& otherName, std::int32_t firstCheckLag,
                       std::int32_t waitInterval, const std::wstring& requireParent);
};

class WrkJobDependencyTableSqlServer final : public WrkJobDependencyTable {
 public:
  using WrkJobDependencyTable::WrkJobDependencyTable;
  std::int32_t Insert(const std::wstring& parentJobName, const std::wstring& childJobName, std::int32_t firstCheckLag,
                      std::int32_t waitInterval, const std::wstring& requireParent) override;
};

class WrkJobDependencyTableDb2 final : public WrkJobDependencyTable {
 public:
  using WrkJobDependencyTable::WrkJobDependencyTable;
  std::int32_t Insert(const std::wstring& parentJobName, const std::wstring& childJobName, std::int32_t firstCheckLag,
                      std::int32_t waitInterval, const std::wstring& requireParent) override;
};

// A Teradata repository has no way to hand out the key it just made: the insert finds its row by
// every value it wrote, and fails when another row holds the same values.
class WrkJobDependencyTableTeradata final : public WrkJobDependencyTable {
 public:
  using WrkJobDependencyTable::WrkJobDependencyTable;
  std::int32_t Insert(const std::wstring& parentJobName, const std::wstring& childJobName, std::int32_t firstCheckLag,
                      std::int32_t waitInterval, const std::wstring& requireParent) override;
};

class WrkJobDependencyTableOracle final : public WrkJobDependencyTable {
 public:
  using WrkJobDependencyTable::WrkJobDependencyTable;
  std::int32_t Insert(const std::wstring& parentJobName, const std::wstring& childJobName, std::int32_t firstCheckLag,
                      std::int32_t waitInterval, const std::wstring& requireParent) override;
};

struct WrkJobDependencyTableCreation : DaoCreationDefaults {
  using Interface = IWrkJobDependencyTable;
  using Classes = FourFlavours<WrkJobDependencyTableSqlServer, WrkJobDependencyTableDb2, WrkJobDependencyTableTeradata,
                               WrkJobDependencyTableOracle>;
};

}  // namespace Kelvarin::Dao
