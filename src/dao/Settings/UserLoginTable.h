#pragma once
// kv_user_login: one row per login of a user (kv_user_adm), with the database user, operating-
// system user, host and network address of the login. The login time is not passed in: the insert
// copies the user's last login. The repository makes the key; a Db2 repository has no class.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct UserLoginTableRow {
  Rdbms::IntegerDataType loginKey;
  Rdbms::IntegerDataType userKey;
  Rdbms::TimestampDataType loginTs;  // NULL for a user key without a user
  Rdbms::WideTextDataType dbUser;
  Rdbms::WideTextDataType osUser;
  Rdbms::WideTextDataType hostName;
  Rdbms::WideTextDataType macAddress;

  ColumnBindings GetColumnBindings();
};

class IUserLoginTable {
 public:
  virtual ~IUserLoginTable() = default;

  // The new record's key; -1 when the key read finds none.
  virtual std::int32_t Insert(std::int32_t userKey, const std::wstring& dbUser, const std::wstring& osUser,
                              const std::wstring& hostName, const std::wstring& macAddress) = 0;
  virtual std::shared_ptr<IRowSet<UserLoginTableRow>> GetAll() = 0;
};

// Every operation but the insert; the factory builds the flavours.
class UserLoginTable : public IUserLoginTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<UserLoginTableRow>> GetAll() override;

 protected:
  // The insert; `key` is the value written into ul_login_key, or empty where the database makes
  // the key without being asked (the column is then not named).
  void InsertLogin(std::wstring_view key, std::int32_t userKey, const std::wstring& dbUser, const std::wstring& osUser,
                   const std::wstring& hostName, const std::wstring& macAddress);
};

#define KV_USER_LOGIN_FLAVOUR(Name)                                                                   \
  class UserLoginTable##Name final : public UserLoginTable {                                          \
   public:                                                                                            \
    using UserLoginTable::UserLoginTable;                                                             \
    std::int32_t Insert(std::int32_t userKey, const std::wstring& dbUser, const std::wstring& osUser, \
                        const std::wstring& hostName, const std::wstring& macAddress) override;       \
  };
KV_USER_LOGIN_FLAVOUR(SqlServer)
// A user logs in again and again with the same values, and the keys the repository makes are not
// in order: the new record is the one record of those values that was not there before the insert.
KV_USER_LOGIN_FLAVOUR(Teradata)
KV_USER_LOGIN_FLAVOUR(Oracle)
#undef KV_USER_LOGIN_FLAVOUR

// A Db2 repository is refused like an unknown type.
struct UserLoginTableCreation : DaoCreationDefaults {
  using Interface = IUserLoginTable;
  using Classes =
      ClassesByRepositoryType<UserLoginTableSqlServer, Refused, UserLoginTableTeradata, UserLoginTableOracle, Refused>;
};

}  // namespace Kelvarin::Dao
