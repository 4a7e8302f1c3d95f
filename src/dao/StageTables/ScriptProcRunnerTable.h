#pragma once
// The settings of the script and procedure runner: the one 'R' row of kv_table_attributes with
// owner 0, whose twelve entries are the pairs (ta_val_n, ta_text_n). The class keeps the entries
// by position and gives them no meaning. The SQL is the same for every repository type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ScriptProcRunnerTableRow {
  struct Entry {
    Rdbms::IntegerDataType value;  // ta_val_n
    Rdbms::WideTextDataType text;  // ta_text_n, 64 characters
  };

  std::array<Entry, 12> entries;  // entry n at n - 1

  // ta_val_1 .. ta_val_12, then ta_text_1 .. ta_text_12.
  ColumnBindings GetColumnBindings();
  // No entry has both its value and its text; a holder in an invalid state is refused
  // (std::logic_error "Data is not valid").
  bool HasNoCompleteEntry() const;
  // The 24 SQL literals in column-map order, joined with ", "; NULL holders as NULL, texts quoted.
  std::wstring ToSqlValueList() const;
};

class IScriptProcRunnerTable {
 public:
  virtual ~IScriptProcRunnerTable() = default;

  // The first stored row, or a row of NULLs when there is none.
  virtual ScriptProcRunnerTableRow Get() = 0;
  // Replaces the stored settings; a row without a complete entry clears them. The new row is
  // checked and its insert text built before the stored row is deleted, so a row that fails its
  // checks leaves the stored settings as they were.
  virtual void Replace(const ScriptProcRunnerTableRow& settings) = 0;
};

class ScriptProcRunnerTable final : public IScriptProcRunnerTable, private CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  ScriptProcRunnerTableRow Get() override;
  void Replace(const ScriptProcRunnerTableRow& settings) override;

 private:
  void Delete();
  // std::runtime_error "Can't add script or procedure runner row" when the insert reports no data.
  void Insert(const std::wstring& sql);
  std::wstring InsertText(const ScriptProcRunnerTableRow& settings) const;
};

struct ScriptProcRunnerTableCreation : DaoCreationDefaults {
  using Interface = IScriptProcRunnerTable;
  using Classes = EveryRepositoryType<ScriptProcRunnerTable>;
};

}  // namespace Kelvarin::Dao
