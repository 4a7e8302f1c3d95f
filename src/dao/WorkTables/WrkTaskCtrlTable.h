#pragma once
// kv_wrk_task_ctrl: one row per task of a scheduled job. The job thread copies these rows into
// its task run rows with statements of its own; this class is the table's access for everything
// else. The flavours differ in how a row is inserted and its key read back.
//
// A new row gets its task key from the repository (identity or sequence); the job key and object
// key given are written as they are, since a task belongs to its job and acts on its object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/ColumnLiterals.h"
#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkTaskCtrlTableRow {
  Rdbms::IntegerDataType taskKey;
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType type;
  Rdbms::IntegerDataType sequence;
  Rdbms::IntegerDataType objType;
  Rdbms::IntegerDataType actionType;
  Rdbms::IntegerDataType order;
  Rdbms::IntegerDataType orderA;
  Rdbms::IntegerDataType orderB;
  Rdbms::IntegerDataType orderC;
  Rdbms::WideTextDataType runStatus;
  Rdbms::WideTextDataType auditStatus;
  Rdbms::TimestampDataType started;
  Rdbms::TimestampDataType completed;
  Rdbms::IntegerDataType avgElapsed;
  Rdbms::IntegerDataType avgCount;
  Rdbms::IntegerDataType taskFatal;
  Rdbms::IntegerDataType taskError;
  Rdbms::IntegerDataType taskWarning;
  Rdbms::IntegerDataType taskInfo;
  Rdbms::IntegerDataType taskOkay;
  Rdbms::IntegerDataType chkpNumber;
  Rdbms::IntegerDataType abortLevel;
  Rdbms::WideTextDataType actionInd;

  ColumnBindings GetColumnBindings();
};

// The 23 values of a task row after its three keys, in column order.
struct WrkTaskCtrlTableValues {
  std::wstring name;
  std::wstring type;
  std::int32_t sequence = 0;
  std::int32_t objType = 0;
  std::int32_t actionType = 0;
  std::int32_t order = 0;
  std::int32_t orderA = 0;
  std::int32_t orderB = 0;
  std::int32_t orderC = 0;
  std::wstring runStatus;
  std::wstring auditStatus;
  SQL_TIMESTAMP_STRUCT started{};
  SQL_TIMESTAMP_STRUCT completed{};
  std::int32_t avgElapsed = 0;
  std::int32_t avgCount = 0;
  std::int32_t taskFatal = 0;
  std::int32_t taskError = 0;
  std::int32_t taskWarning = 0;
  std::int32_t taskInfo = 0;
  std::int32_t taskOkay = 0;
  std::int32_t chkpNumber = 0;
  std::int32_t abortLevel = 0;
  std::wstring actionInd;
};

class IWrkTaskCtrlTable {
 public:
  virtual ~IWrkTaskCtrlTable() = default;

  // The new row's task key, or -1 when the key read finds none. The task key given is not used:
  // the repository makes the key.
  virtual std::int32_t Insert(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                              const WrkTaskCtrlTableValues& values) = 0;
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByTaskKey(std::int32_t taskKey) = 0;
  // Ordered by wtc_order: descending for a non-zero direction, else ascending.
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByJobKey(std::int32_t jobKey, std::int32_t descending) = 0;
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByObjKeyAndObjType(std::int32_t objKey,
                                                                              std::int32_t objType) = 0;
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByName(const std::wstring& name) = 0;
  // With `currentSequence` a SQL Server repository takes the job from the current identity of
  // kv_wrk_sequence instead of the key given; the other repositories use the key.
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByJobKeyAndOrder(std::int32_t jobKey, std::int32_t order,
                                                                            bool currentSequence) = 0;
  virtual std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByNameJobKeyAndActionType(std::int32_t jobKey,
                                                                                     const std::wstring& name,
                                                                                     std::int32_t actionType,
                                                                                     bool currentSequence) = 0;
  // The updates never write wtc_obj_key; `objKey` is not used where it is no condition. They and
  // the deletes are false when the database reports that no row was touched.
  virtual bool UpdateByTaskKey(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                               const WrkTaskCtrlTableValues& values) = 0;
  virtual bool UpdateByJobKey(std::int32_t jobKey, std::int32_t taskKey, std::int32_t objKey,
                              const WrkTaskCtrlTableValues& values) = 0;
  // values.objType is both written and the condition.
  virtual bool UpdateByObjKeyAndObjType(std::int32_t objKey, std::int32_t taskKey, std::int32_t jobKey,
                                        const WrkTaskCtrlTableValues& values) = 0;
  // `name` selects the rows; values.name is not written.
  virtual bool UpdateByName(const std::wstring& name, std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                            const WrkTaskCtrlTableValues& values) = 0;
  virtual bool DeleteByTaskKey(std::int32_t taskKey) = 0;
  virtual bool DeleteByJobKey(std::int32_t jobKey) = 0;
  virtual bool DeleteByObjKeyAndObjType(std::int32_t objKey, std::int32_t objType) = 0;
  // The tasks of that type letter acting on the object of that name (names without regard to case).
  virtual void DeleteByObjectNameAndType(const std::wstring& objectName, wchar_t type) = 0;
  virtual bool DeleteByName(const std::wstring& name) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class WrkTaskCtrlTable : public IWrkTaskCtrlTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByTaskKey(std::int32_t taskKey) override;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByJobKey(std::int32_t jobKey, std::int32_t descending) override;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByObjKeyAndObjType(std::int32_t objKey,
                                                                      std::int32_t objType) override;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByJobKeyAndOrder(std::int32_t jobKey, std::int32_t order,
                                                                    bool currentSequence) override;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> GetByNameJobKeyAndActionType(std::int32_t jobKey,
                                                                             const std::wstring& name,
                                                                             std::int32_t actionType,
                                                                             bool currentSequence) override;
  bool UpdateByTaskKey(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                       const WrkTaskCtrlTableValues& values) override;
  bool UpdateByJobKey(std::int32_t jobKey, std::int32_t taskKey, std::int32_t objKey,
                      const WrkTaskCtrlTableValues& values) override;
  bool UpdateByObjKeyAndObjType(std::int32_t objKey, std::int32_t taskKey, std::int32_t jobKey,
                                const WrkTaskCtrlTableValues& values) override;
  bool UpdateByName(const std::wstring& name, std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                    const WrkTaskCtrlTableValues& values) override;
  bool DeleteByTaskKey(std::int32_t taskKey) override;
  bool DeleteByJobKey(std::int32_t jobKey) override;
  bool DeleteByObjKeyAndObjType(std::int32_t objKey, std::int32_t objType) override;
  void DeleteByObjectNameAndType(const std::wstring& objectName, wchar_t type) override;
  bool DeleteByName(const std::wstring& name) override;

 protected:
  // The insert; `taskKey` is the value written into wtc_task_key, or empty where the database
  // makes the key without being asked (the column is then not named).
  void InsertRow(std::wstring_view taskKey, std::int32_t jobKey, std::int32_t objKey,
                 const WrkTaskCtrlTableValues& values);
  // A timestamp value as the flavour writes it.
  virtual std::wstring TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const;
  // The job of a read by job key.
  virtual std::wstring JobKeyText(std::int32_t jobKey, bool currentSequence) const;

 private:
  // Column names with their literals: wtc_name .. wtc_action_ind.
  ColumnLiterals ValueItems(const WrkTaskCtrlTableValues& values) const;
  std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> Select(const std::wstring& condition);
  bool Update(ColumnLiterals items, const std::wstring& condition);
};

class WrkTaskCtrlTableSqlServer final : public WrkTaskCtrlTable {
 public:
  using WrkTaskCtrlTable::WrkTaskCtrlTable;
  std::int32_t Insert(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                      const WrkTaskCtrlTableValues& values) override;

 protected:
  std::wstring JobKeyText(std::int32_t jobKey, bool currentSequence) const override;
};

class WrkTaskCtrlTableDb2 final : public WrkTaskCtrlTable {
 public:
  using WrkTaskCtrlTable::WrkTaskCtrlTable;
  std::int32_t Insert(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                      const WrkTaskCtrlTableValues& values) override;
};

// A Teradata repository has no way to hand out the key it just made: the insert finds its row by
// the values that make the task (job, object, name, type, sequence, action and order), and fails
// when another row holds the same. Timestamps carry six fraction digits, all a TIMESTAMP(6) keeps.
class WrkTaskCtrlTableTeradata final : public WrkTaskCtrlTable {
 public:
  using WrkTaskCtrlTable::WrkTaskCtrlTable;
  std::int32_t Insert(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                      const WrkTaskCtrlTableValues& values) override;

 protected:
  std::wstring TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const override;
};

class WrkTaskCtrlTableOracle final : public WrkTaskCtrlTable {
 public:
  using WrkTaskCtrlTable::WrkTaskCtrlTable;
  std::int32_t Insert(std::int32_t taskKey, std::int32_t jobKey, std::int32_t objKey,
                      const WrkTaskCtrlTableValues& values) override;
};

struct WrkTaskCtrlTableCreation : DaoCreationDefaults {
  using Interface = IWrkTaskCtrlTable;
  using Classes =
      FourFlavours<WrkTaskCtrlTableSqlServer, WrkTaskCtrlTableDb2, WrkTaskCtrlTableTeradata, WrkTaskCtrlTableOracle>;
};

}  // namespace Kelvarin::Dao
