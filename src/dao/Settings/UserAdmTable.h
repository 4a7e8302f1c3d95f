#pragma once
// kv_user_adm: one row per user, with the user's name and initials, settings and version texts
// and the time of the last login. The repository makes the key; each flavour inserts and reads it
// back in its own way and writes the last login in its own timestamp form. The login records
// (kv_user_login) copy a user's last login.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "odbc_client/OdbcTypes.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct UserAdmTableRow {
  Rdbms::IntegerDataType userKey;
  Rdbms::WideTextDataType name;  // compared without regard to case
  Rdbms::WideTextDataType initials;
  Rdbms::WideTextDataType settings;  // never written here
  Rdbms::WideTextDataType version;
  Rdbms::TimestampDataType lastLogin;

  ColumnBindings GetColumnBindings();
};

class IUserAdmTable {
 public:
  virtual ~IUserAdmTable() = default;

  // Last login now. The new user's key; -1 when the key read finds none.
  virtual std::int32_t Insert(const std::wstring& name, const std::wstring& initials, const std::wstring& version) = 0;
  virtual std::shared_ptr<IRowSet<UserAdmTableRow>> GetByKey(std::int32_t userKey) = 0;
  virtual std::shared_ptr<IRowSet<UserAdmTableRow>> GetByName(const std::wstring& name) = 0;
  // (key, name) of each user of the keys, in the repository's order; none for no keys.
  virtual std::vector<std::pair<std::int32_t, std::wstring>> GetNamesByKeys(const std::vector<std::int32_t>& keys) = 0;
  // The user is found by name, which stays; false when the database reports that no row was touched.
  virtual bool Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                      const SQL_TIMESTAMP_STRUCT& lastLogin) = 0;
};

// Every operation but the insert and the update; the factory builds the flavours.
class UserAdmTable : public IUserAdmTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<UserAdmTableRow>> GetByKey(std::int32_t userKey) override;
  std::shared_ptr<IRowSet<UserAdmTableRow>> GetByName(const std::wstring& name) override;
  std::vector<std::pair<std::int32_t, std::wstring>> GetNamesByKeys(const std::vector<std::int32_t>& keys) override;

 protected:
  // The insert with the last login `now`; `key` is the value written into ua_user_key, or empty
  // where the database makes the key without being asked (the column is then not named).
  void InsertUser(std::wstring_view key, std::wstring_view now, const std::wstring& name, const std::wstring& initials,
                  const std::wstring& version);
  // The update with the last login written as `lastLogin`, a literal of the flavour.
  bool UpdateUser(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                  const std::wstring& lastLogin);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_USER_ADM_FLAVOUR(Name)                                                                                      \
  class UserAdmTable##Name final : public UserAdmTable {                                                               \
   public:                                                                                                             \
    using UserAdmTable::UserAdmTable;                                                                                  \
    std::int32_t Insert(const std::wstring& name, const std::wstring& initials, const std::wstring& version) override; \
    bool Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,                   \
                const SQL_TIMESTAMP_STRUCT& lastLogin) override;                                                       \
  };
KV_USER_ADM_FLAVOUR(SqlServer)
KV_USER_ADM_FLAVOUR(Db2)
// Finds the new user by name and initials; fails when another user has both in any case.
KV_USER_ADM_FLAVOUR(Teradata)
KV_USER_ADM_FLAVOUR(Oracle)
#undef KV_USER_ADM_FLAVOUR

struct UserAdmTableCreation : DaoCreationDefaults {
  using Interface = IUserAdmTable;
  using Classes = FourFlavours<UserAdmTableSqlServer, UserAdmTableDb2, UserAdmTableTeradata, UserAdmTableOracle>;
};

}  // namespace Kelvarin::Dao
