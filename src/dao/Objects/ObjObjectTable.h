#pragma once
// kv_obj_object, the object catalogue: one row per metadata object with its name, object type,
// group, project, schema, active flag and target (0 for none). The flavours differ only in how
// an insert makes the new key and reads it back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjObjectTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::IntegerDataType typeKey;
  Rdbms::IntegerDataType groupKey;
  Rdbms::IntegerDataType projectKey;
  Rdbms::WideTextDataType schema;
  Rdbms::WideTextDataType active;
  Rdbms::IntegerDataType targetKey;

  ColumnBindings GetColumnBindings();
};

// An object as the member listings of projects and groups read it.
struct ObjectKeyTypeNameRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType typeKey;
  Rdbms::WideTextDataType name;

  ColumnBindings GetColumnBindings();
};

// The object types that have table and column records (a source mapping aside), in the order the
// member listings write them.
inline constexpr std::wstring_view kTableObjectTypeList =
    L"5, 6, 7, 26, 27, 28, 29, 30, 31, 32, 8, 9, 2, 13, 18, 21, 22, 20, 12";

// The texts joined with `separator`; empty for none.
std::wstring JoinTexts(const std::vector<std::wstring>& texts, std::wstring_view separator);

class IObjObjectTable {
 public:
  virtual ~IObjObjectTable() = default;

  // The new object's key; -1 when the read-back finds no row.
  virtual std::int32_t Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                              std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                              std::int32_t targetKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByKey(std::int32_t objKey) = 0;
  // Compared without regard to case.
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByName(const std::wstring& name) = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByType(std::int32_t typeKey) = 0;
  // An empty list runs no statement and gives an empty row set.
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTypes(const std::vector<std::int32_t>& typeKeys) = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByGroup(std::int32_t groupKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByProject(std::int32_t projectKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTarget(std::int32_t targetKey) = 0;
  // The repository's LIKE on the stored name ("%" and "_" in the text are wildcards), among the
  // object types that are tables, views, procedures and host scripts.
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> FindByNameContaining(const std::wstring& text) = 0;
  // As GetByTypes, ordered by name.
  virtual std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTypesOrderedByName(
      const std::vector<std::int32_t>& typeKeys) = 0;
  // The objects on the named target of the named connection (names compared without regard to
  // case); 0 when there is no such target.
  virtual std::int32_t CountObjectsUsingTarget(const std::wstring& connectionName, const std::wstring& targetName) = 0;
  virtual std::int32_t CountConnections() = 0;

  // The whole-row updates find their rows by the column named first and write every other
  // column; the object key given to those that do not find by it is not used. Each is false when
  // no row was touched.
  virtual bool UpdateByKey(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                           std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                           std::int32_t targetKey) = 0;
  virtual bool UpdateByName(const std::wstring& name, std::int32_t objKey, std::int32_t typeKey, std::int32_t groupKey,
                            std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                            std::int32_t targetKey) = 0;
  virtual bool UpdateByType(std::int32_t typeKey, std::int32_t objKey, const std::wstring& name, std::int32_t groupKey,
                            std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                            std::int32_t targetKey) = 0;
  virtual bool UpdateByGroup(std::int32_t groupKey, std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                             std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                             std::int32_t targetKey) = 0;
  virtual bool UpdateByProject(std::int32_t projectKey, std::int32_t objKey, const std::wstring& name,
                               std::int32_t typeKey, std::int32_t groupKey, const std::wstring& schema,
                               const std::wstring& active, std::int32_t targetKey) = 0;
  virtual bool UpdateByTarget(std::int32_t targetKey, std::int32_t objKey, const std::wstring& name,
                              std::int32_t typeKey, std::int32_t groupKey, std::int32_t projectKey,
                              const std::wstring& schema, const std::wstring& active) = 0;
  virtual bool RenameByKey(std::int32_t objKey, const std::wstring& name) = 0;
  // Writes the active flag as "Y" or "N".
  virtual bool UpdateByKeyWithActiveFlag(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                                         std::int32_t groupKey, std::int32_t projectKey, const std::wstring& schema,
                                         bool active, std::int32_t targetKey) = 0;
  virtual void SetTarget(std::int32_t objKey, std::int32_t targetKey) = 0;
  virtual void RenameByName(const std::wstring& oldName, const std::wstring& newName) = 0;
  virtual bool DeleteByKey(std::int32_t objKey) = 0;
  virtual bool DeleteByName(const std::wstring& name) = 0;
  virtual bool DeleteByType(std::int32_t typeKey) = 0;
  virtual bool DeleteByGroup(std::int32_t groupKey) = 0;
  virtual bool DeleteByProject(std::int32_t projectKey) = 0;
  virtual bool DeleteByTarget(std::int32_t targetKey) = 0;
  // Every object on a target of the connection gets target 0.
  virtual void ClearTargetsOfConnection(std::int32_t connectionKey) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class ObjObjectTable : public IObjObjectTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByType(std::int32_t typeKey) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTypes(const std::vector<std::int32_t>& typeKeys) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByGroup(std::int32_t groupKey) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByProject(std::int32_t projectKey) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTarget(std::int32_t targetKey) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> FindByNameContaining(const std::wstring& text) override;
  std::shared_ptr<IRowSet<ObjObjectTableRow>> GetByTypesOrderedByName(
      const std::vector<std::int32_t>& typeKeys) override;
  std::int32_t CountObjectsUsingTarget(const std::wstring& connectionName, const std::wstring& targetName) override;
  std::int32_t CountConnections() override;
  bool UpdateByKey(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                   std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                   std::int32_t targetKey) override;
  bool UpdateByName(const std::wstring& name, std::int32_t objKey, std::int32_t typeKey, std::int32_t groupKey,
                    std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                    std::int32_t targetKey) override;
  bool UpdateByType(std::int32_t typeKey, std::int32_t objKey, const std::wstring& name, std::int32_t groupKey,
                    std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                    std::int32_t targetKey) override;
  bool UpdateByGroup(std::int32_t groupKey, std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                     std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                     std::int32_t targetKey) override;
  bool UpdateByProject(std::int32_t projectKey, std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                       std::int32_t groupKey, const std::wstring& schema, const std::wstring& active,
                       std::int32_t targetKey) override;
  bool UpdateByTarget(std::int32_t targetKey, std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                      std::int32_t groupKey, std::int32_t projectKey, const std::wstring& schema,
                      const std::wstring& active) override;
  bool RenameByKey(std::int32_t objKey, const std::wstring& name) override;
  bool UpdateByKeyWithActiveFlag(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                                 std::int32_t groupKey, std::int32_t projectKey, const std::wstring& schema,
                                 bool active, std::int32_t targetKey) override;
  void SetTarget(std::int32_t objKey, std::int32_t targetKey) override;
  void RenameByName(const std::wstring& oldName, const std::wstring& newName) override;
  bool DeleteByKey(std::int32_t objKey) override;
  bool DeleteByName(const std::wstring& name) override;
  bool DeleteByType(std::int32_t typeKey) override;
  bool DeleteByGroup(std::int32_t groupKey) override;
  bool DeleteByProject(std::int32_t projectKey) override;
  bool DeleteByTarget(std::int32_t targetKey) override;
  void ClearTargetsOfConnection(std::int32_t connectionKey) override;

 protected:
  // `key` is the value written into oo_obj_key, or empty where the database makes the key without
  // being asked (the column is then not named).
  void InsertObject(std::wstring_view key, const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                    std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                    std::int32_t targetKey);
  // The key of the object of that name and type; more than one is a failure (the new row stays).
  std::int32_t ReadBackKeyByNameAndType(const std::wstring& name, std::int32_t typeKey);

 private:
  // The columns a whole-row update writes, in table order.
  struct Values {
    std::wstring name;
    std::int32_t typeKey;
    std::int32_t groupKey;
    std::int32_t projectKey;
    std::wstring schema;
    std::wstring active;
    std::int32_t targetKey;
  };
  // Writes every column of `values` but the one the rows are found by (none for the key).
  bool UpdateRows(const Values& values, std::wstring_view whereColumn, const std::wstring& where);
  std::shared_ptr<IRowSet<ObjObjectTableRow>> Select(const std::wstring& where);
  bool Delete(const std::wstring& where);
};

#define KV_OBJ_OBJECT_FLAVOUR(Name)                                                                      \
  class ObjObjectTable##Name final : public ObjObjectTable {                                             \
   public:                                                                                               \
    using ObjObjectTable::ObjObjectTable;                                                                \
    std::int32_t Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,           \
                        std::int32_t projectKey, const std::wstring& schema, const std::wstring& active, \
                        std::int32_t targetKey) override;                                                \
  };
KV_OBJ_OBJECT_FLAVOUR(SqlServer)
KV_OBJ_OBJECT_FLAVOUR(Db2)
KV_OBJ_OBJECT_FLAVOUR(Teradata)
KV_OBJ_OBJECT_FLAVOUR(Oracle)
#undef KV_OBJ_OBJECT_FLAVOUR

struct ObjObjectTableCreation : DaoCreationDefaults {
  using Interface = IObjObjectTable;
  using Classes =
      FourFlavours<ObjObjectTableSqlServer, ObjObjectTableDb2, ObjObjectTableTeradata, ObjObjectTableOracle>;
};

}  // namespace Kelvarin::Dao
