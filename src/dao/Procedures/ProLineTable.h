#pragma once
// kv_pro_line: the text of a procedure line by line, with the version twin kv_pro_line_v. A
// Teradata repository keeps the lines in kv_zt_pro_line and kv_zt_pro_line_v instead, with the
// same statements.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ProLineTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType lineNo;
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings();
};

class IProLineTable {
 public:
  virtual ~IProLineTable() = default;

  virtual void Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) = 0;
  virtual void CopyToVersion(std::int32_t version, std::int32_t objKey) = 0;
  // In ascending line number.
  virtual std::shared_ptr<IRowSet<ProLineTableRow>> GetByObjectKey(std::int32_t objKey) = 0;
  // The update and the delete are false when the database reports that no line was touched.
  virtual bool UpdateLine(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) = 0;
  virtual bool DeleteByObjectKey(std::int32_t objKey) = 0;
};

// The lines in kv_pro_line: the class of every repository type but Teradata.
class ProLineTable : public IProLineTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) override;
  void CopyToVersion(std::int32_t version, std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ProLineTableRow>> GetByObjectKey(std::int32_t objKey) override;
  bool UpdateLine(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) override;
  bool DeleteByObjectKey(std::int32_t objKey) override;

 protected:
  // The table of the lines; its version twin has "_v" appended.
  virtual const wchar_t* LineTable() const { return L"kv_pro_line"; }
};

// The lines in kv_zt_pro_line, with the same statements.
class ProLineTableTeradata final : public ProLineTable {
 public:
  using ProLineTable::ProLineTable;

 protected:
  const wchar_t* LineTable() const override { return L"kv_zt_pro_line"; }
};

// The common class for every repository type but Teradata, also one that is no repository type.
struct ProLineTableCreation : DaoCreationDefaults {
  using Interface = IProLineTable;
  using Classes = ClassesByRepositoryType<ProLineTable, ProLineTable, ProLineTableTeradata, ProLineTable, ProLineTable>;
};

}  // namespace Kelvarin::Dao
