#pragma once
// kv_obj_project: projects, named sets of objects, jobs and parameters (kv_obj_pro_map) that are
// active or not, themselves mapped to groups (kv_pro_gro_map). The flavours differ in the current
// time of an insert, and the Teradata flavour trims only the stored description when it looks
// for an ungrouped project.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/Objects/ObjGroupTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjProjectTableRow {
  Rdbms::IntegerDataType projectKey;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType active;

  ColumnBindings GetColumnBindings();
};

class IObjProjectTable {
 public:
  virtual ~IObjProjectTable() = default;

  // The caller's key; created now.
  virtual void Insert(std::int32_t projectKey, const std::wstring& description, bool active) = 0;
  // By key in that direction, or by description without one.
  virtual std::shared_ptr<IRowSet<ObjProjectTableRow>> GetAll(std::optional<SortDirection> direction) = 0;
  // Compared exactly, case and all.
  virtual std::shared_ptr<IRowSet<ObjProjectTableRow>> GetByDescription(const std::wstring& description) = 0;
  // The active projects of no group whose description equals the given one without regard to case
  // and surrounding blanks.
  virtual std::shared_ptr<IRowSet<ObjProjectTableRow>> FindUngroupedActiveByDescription(
      const std::wstring& description) = 0;
  // Writes each row's active flag back as 'Y' (op_active "Y" in any case) or 'N' (anything else).
  virtual void SaveActiveFlags(const std::vector<ObjProjectTableRow>& projects) = 0;
  // The projects' maps stay.
  virtual void Delete(const std::vector<ObjProjectTableRow>& projects) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class ObjProjectTable : public IObjProjectTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ObjProjectTableRow>> GetAll(std::optional<SortDirection> direction) override;
  std::shared_ptr<IRowSet<ObjProjectTableRow>> GetByDescription(const std::wstring& description) override;
  std::shared_ptr<IRowSet<ObjProjectTableRow>> FindUngroupedActiveByDescription(
      const std::wstring& description) override;
  void SaveActiveFlags(const std::vector<ObjProjectTableRow>& projects) override;
  void Delete(const std::vector<ObjProjectTableRow>& projects) override;

 protected:
  void InsertProject(std::wstring_view now, std::int32_t projectKey, const std::wstring& description, bool active);
  // The ungrouped active projects whose description meets `comparison`.
  std::shared_ptr<IRowSet<ObjProjectTableRow>> FindUngroupedActive(const std::wstring& comparison);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_OBJ_PROJECT_FLAVOUR(Name, Extra)                                                      \
  class ObjProjectTable##Name final : public ObjProjectTable {                                   \
   public:                                                                                       \
    using ObjProjectTable::ObjProjectTable;                                                      \
    void Insert(std::int32_t projectKey, const std::wstring& description, bool active) override; \
    Extra                                                                                        \
  };
KV_OBJ_PROJECT_FLAVOUR(SqlServer, )
KV_OBJ_PROJECT_FLAVOUR(Db2, )
KV_OBJ_PROJECT_FLAVOUR(Teradata, std::shared_ptr<IRowSet<ObjProjectTableRow>> FindUngroupedActiveByDescription(
                                     const std::wstring& description) override;)
KV_OBJ_PROJECT_FLAVOUR(Oracle, )
#undef KV_OBJ_PROJECT_FLAVOUR

struct ObjProjectTableCreation : DaoCreationDefaults {
  using Interface = IObjProjectTable;
  using Classes =
      FourFlavours<ObjProjectTableSqlServer, ObjProjectTableDb2, ObjProjectTableTeradata, ObjProjectTableOracle>;
};

}  // namespace Kelvarin::Dao
