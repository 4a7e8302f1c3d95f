#pragma once
// kv_obj_group: object groups, named sets of projects (kv_pro_gro_map) that are active or not;
// through the projects (kv_obj_pro_map) a group reaches objects, jobs and parameters. The
// flavours differ only in the database's current-time function.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The order of a listing by key; any value but Ascending sorts descending.
enum class SortDirection { Ascending = 0, Descending = 1 };

// Each text once, at the place of its last occurrence; the others keep their order (3, 5, 3
// gives 5, 3).
std::vector<std::wstring> RemoveDuplicates(const std::vector<std::wstring>& texts);

// The keys in decimal joined with ", ", the body of an IN list; each key once (at its last place)
// when `removeDuplicates`. Empty for no key.
std::wstring KeyList(const std::vector<std::int32_t>& keys, bool removeDuplicates);

// Writes rows' active flags back in two parts: first the keys of the rows that `isActive` admits
// (flag Y), then those of the others (N). The keys of a part are read only when its turn comes;
// a part without rows writes nothing. `write` gets the flag and the part's key list.
template <typename Row>
void WriteActiveFlags(const std::vector<Row>& rows, const std::function<bool(const Row&)>& isActive,
                      Rdbms::IntegerDataType Row::*key, bool removeDuplicates,
                      const std::function<void(wchar_t flag, const std::wstring& keys)>& write) {
  for (const bool active : {true, false}) {
    std::vector<std::int32_t> keys;
    for (const Row& row : rows) {
      if (isActive(row) == active) keys.push_back((row.*key).Value());
    }
    const std::wstring list = KeyList(keys, removeDuplicates);
    if (!list.empty()) write(active ? L'Y' : L'N', list);
  }
}

struct ObjGroupTableRow {
  Rdbms::IntegerDataType groupKey;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType active;
  Rdbms::WideTextDataType purpose;
  Rdbms::IntegerDataType createUserKey;
  Rdbms::IntegerDataType modifyUserKey;
  Rdbms::TimestampDataType createDate;
  Rdbms::TimestampDataType modifyDate;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType userDocInd;
  Rdbms::WideTextDataType techDocInd;

  ColumnBindings GetColumnBindings();
};

class IObjGroupTable {
 public:
  // A member found by a listing: an object, a job (type 50) or a parameter (key 0, type 53).
  struct ObjectInfo {
    std::int32_t objectKey;
    std::int32_t objectTypeKey;
    std::wstring name;

    bool operator==(const ObjectInfo&) const = default;
  };
  // Bits that narrow ListProjectMembers.
  enum MemberFilter : std::uint8_t {
    NoFilter = 0,
    ActiveProjectsOnly = 1,           // members of projects whose op_active is 'Y'
    ExcludeIndexes = 2,               // no objects of type 10
    ExcludeDimensionViews = 4,        // no objects of type 12
    ExcludeProceduresAndScripts = 8,  // no objects of types 3 and 1
  };

  virtual ~IObjGroupTable() = default;

  // The caller's key; created now by the user given, both documentation flags "Y".
  virtual void Insert(std::int32_t groupKey, const std::wstring& description, bool active,
                      std::int32_t createUserKey) = 0;
  // The table-like objects of the projects of the groups of that description (compared without
  // regard to case), by name; an object of two such projects comes twice.
  virtual std::vector<ObjectInfo> ListTableObjectsByGroupDescription(const std::wstring& groupDescription) = 0;
  // The members of the project in the group; a key of 0 or less means any. An excluded type also
  // drops every job and parameter.
  virtual std::vector<ObjectInfo> ListProjectMembers(std::int32_t groupKey, std::int32_t projectKey,
                                                     MemberFilter filter) = 0;
  // By key in that direction, or by description without one.
  virtual std::shared_ptr<IRowSet<ObjGroupTableRow>> GetAll(std::optional<SortDirection> direction) = 0;
  virtual std::shared_ptr<IRowSet<ObjGroupTableRow>> GetByKey(std::int32_t groupKey) = 0;
  // Compared exactly, case and all.
  virtual std::shared_ptr<IRowSet<ObjGroupTableRow>> GetByDescription(const std::wstring& description) = 0;
  // Writes each row's active flag back as 'Y' (og_active "Y" or "y") or 'N' (anything else).
  virtual void SaveActiveFlags(const std::vector<ObjGroupTableRow>& groups) = 0;
  // Modified now by the user given; false when no group has the key.
  virtual bool Update(std::int32_t groupKey, const std::wstring& description, const std::wstring& purpose,
                      std::int32_t modifyUserKey, bool userDoc, bool techDoc) = 0;
  // The groups' project maps stay.
  virtual void Delete(const std::vector<ObjGroupTableRow>& groups) = 0;
};

constexpr IObjGroupTable::MemberFilter operator|(IObjGroupTable::MemberFilter a, IObjGroupTable::MemberFilter b) {
  return static_cast<IObjGroupTable::MemberFilter>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// Every operation but the insert and the update; the factory builds the flavours.
class ObjGroupTable : public IObjGroupTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::vector<ObjectInfo> ListTableObjectsByGroupDescription(const std::wstring& groupDescription) override;
  std::vector<ObjectInfo> ListProjectMembers(std::int32_t groupKey, std::int32_t projectKey,
                                             MemberFilter filter) override;
  std::shared_ptr<IRowSet<ObjGroupTableRow>> GetAll(std::optional<SortDirection> direction) override;
  std::shared_ptr<IRowSet<ObjGroupTableRow>> GetByKey(std::int32_t groupKey) override;
  std::shared_ptr<IRowSet<ObjGroupTableRow>> GetByDescription(const std::wstring& description) override;
  void SaveActiveFlags(const std::vector<ObjGroupTableRow>& groups) override;
  void Delete(const std::vector<ObjGroupTableRow>& groups) override;

 protected:
  // `now` is the flavour's current time.
  void InsertGroup(std::wstring_view now, std::int32_t groupKey, const std::wstring& description, bool active,
                   std::int32_t createUserKey);
  bool UpdateGroup(std::wstring_view now, std::int32_t groupKey, const std::wstring& description,
                   const std::wstring& purpose, std::int32_t modifyUserKey, bool userDoc, bool techDoc);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_OBJ_GROUP_FLAVOUR(Name)                                                                   \
  class ObjGroupTable##Name final : public ObjGroupTable {                                           \
   public:                                                                                           \
    using ObjGroupTable::ObjGroupTable;                                                              \
    void Insert(std::int32_t groupKey, const std::wstring& description, bool active,                 \
                std::int32_t createUserKey) override;                                                \
    bool Update(std::int32_t groupKey, const std::wstring& description, const std::wstring& purpose, \
                std::int32_t modifyUserKey, bool userDoc, bool techDoc) override;                    \
  };
KV_OBJ_GROUP_FLAVOUR(SqlServer)
KV_OBJ_GROUP_FLAVOUR(Db2)
KV_OBJ_GROUP_FLAVOUR(Teradata)
KV_OBJ_GROUP_FLAVOUR(Oracle)
#undef KV_OBJ_GROUP_FLAVOUR

struct ObjGroupTableCreation : DaoCreationDefaults {
  using Interface = IObjGroupTable;
  using Classes = FourFlavours<ObjGroupTableSqlServer, ObjGroupTableDb2, ObjGroupTableTeradata, ObjGroupTableOracle>;
};

}  // namespace Kelvarin::Dao
