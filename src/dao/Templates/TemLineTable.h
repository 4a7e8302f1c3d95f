#pragma once
// kv_tem_line: the numbered lines of a template's text, with the version twin kv_tem_line_v.
// The caller numbers the lines; they are read back in ascending line number.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct TemLineTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType lineNo;
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings();
};

class ITemLineTable {
 public:
  virtual ~ITemLineTable() = default;
  virtual void InsertLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) = 0;
  virtual void CopyToVersion(std::int32_t versionNo, std::int32_t key) = 0;
  virtual std::shared_ptr<IRowSet<TemLineTableRow>> GetByKey(std::int32_t key) = 0;
  // False when the driver reports that no row was touched.
  virtual bool UpdateLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) = 0;
  virtual bool DeleteByKey(std::int32_t key) = 0;
};

class TemLineTable final : public ITemLineTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void InsertLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) override;
  void CopyToVersion(std::int32_t versionNo, std::int32_t key) override;
  std::shared_ptr<IRowSet<TemLineTableRow>> GetByKey(std::int32_t key) override;
  bool UpdateLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) override;
  bool DeleteByKey(std::int32_t key) override;
};

struct TemLineTableCreation : DaoCreationDefaults {
  using Interface = ITemLineTable;
  using Classes = EveryRepositoryType<TemLineTable>;
};

}  // namespace Kelvarin::Dao
