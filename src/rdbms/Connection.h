#pragma once
// An ODBC connection of the Rdbms layer, connected here or wrapped around a caller's connected
// handle (which is then never disconnected or freed here). It keeps its environment alive.

#include <memory>
#include <string>
#include <string_view>

#include "odbc_client/KvOdbcHandle.h"
#include "rdbms/IConnection.h"
#include "rdbms/IEnvironment.h"

namespace Kelvarin::Rdbms {

class Connection final : public IConnection, public std::enable_shared_from_this<Connection> {
 public:
  // `environment` must be an Environment.
  static std::shared_ptr<Connection> Create(std::shared_ptr<IEnvironment> environment, const std::wstring& dataSource,
                                            const std::wstring& user, const std::wstring& password,
                                            DsnArchitecture architecture);
  static std::shared_ptr<Connection> CreateFromHandle(KvOdbcHandle connection,
                                                      std::shared_ptr<IEnvironment> environment);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::shared_ptr<IStatement> CreateStatement() override;
  DiagnosticRecords GetDiagnostics() const override;
  std::shared_ptr<IEnvironment> GetEnvironment() const override;
  std::vector<std::int32_t> GetDatabaseTypes() const override;
  std::wstring GetDriverName() const override;
  std::wstring GetDriverVersion() const override;
  std::wstring GetDatabaseName() const override;
  std::wstring GetDbmsName() const override;
  std::wstring GetDbmsVersion() const override;
  std::wstring GetServerName() const override;

  // The text of an SQLGetInfo information type.
  std::wstring GetInfoString(SQLUSMALLINT infoType) const;
  KvOdbcHandle GetHandle() const { return handle_; }

 private:
  Connection(std::shared_ptr<IEnvironment> environment, KvOdbcHandle handle, bool notOwned);

  std::shared_ptr<IEnvironment> environment_;
  KvOdbcHandle handle_;
  bool notOwned_;
};

// Repository type codes suggested by "<DBMS name> <DBMS version>" and "<driver name> <driver
// version>", in the order Oracle (5), Db2 (3), SQL Server (2), Teradata (4).
std::vector<std::int32_t> DetectDatabaseTypes(std::wstring_view dbms, std::wstring_view driver);

}  // namespace Kelvarin::Rdbms
