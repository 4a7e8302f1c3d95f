#pragma once
// Script text line by line:
//   kv_scr_line           the lines of every host script (with the version twin kv_scr_line_v);
//                         the host-script writer reads a script's lines through GetByObjectKey;
//   kv_wrk_task_scr_line  lines of a script kept per job, task and job sequence.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ScrLineTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType lineNo;
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings();
  // The line's text; a NULL line is an empty one.
  std::wstring GetLine() const { return Rdbms::ToWString(line); }
};

struct WrkTaskScrLineTableRow {
  Rdbms::IntegerDataType lineNo;
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings();
};

class IScrLineTable {
 public:
  virtual ~IScrLineTable() = default;

  virtual void Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) = 0;
  virtual void CopyToVersion(std::int32_t version, std::int32_t objKey) = 0;
  // In ascending line number.
  virtual std::shared_ptr<IRowSet<ScrLineTableRow>> GetByObjectKey(std::int32_t objKey) = 0;
  // False when the database reports that no line was deleted.
  virtual bool DeleteByObjectKey(std::int32_t objKey) = 0;
};

class IWrkTaskScrLineTable {
 public:
  virtual ~IWrkTaskScrLineTable() = default;

  // In ascending line number.
  virtual std::shared_ptr<IRowSet<WrkTaskScrLineTableRow>> GetByTask(std::int32_t jobKey, std::int32_t taskKey,
                                                                     std::int32_t jobSequence) = 0;
};

class ScrLineTable final : public IScrLineTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) override;
  void CopyToVersion(std::int32_t version, std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ScrLineTableRow>> GetByObjectKey(std::int32_t objKey) override;
  bool DeleteByObjectKey(std::int32_t objKey) override;
};

class WrkTaskScrLineTable final : public IWrkTaskScrLineTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<WrkTaskScrLineTableRow>> GetByTask(std::int32_t jobKey, std::int32_t taskKey,
                                                             std::int32_t jobSequence) override;
};

struct ScrLineTableCreation : DaoCreationDefaults {
  using Interface = IScrLineTable;
  using Classes = EveryRepositoryType<ScrLineTable>;
};

struct WrkTaskScrLineTableCreation : DaoCreationDefaults {
  using Interface = IWrkTaskScrLineTable;
  using Classes = EveryRepositoryType<WrkTaskScrLineTable>;
};

}  // namespace Kelvarin::Dao
