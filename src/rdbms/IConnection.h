#pragma once
// A connection of the Rdbms layer: makes statements and reports what it is connected to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rdbms/ExceptionBase.h"

namespace Kelvarin::Rdbms {

class IEnvironment;
class IStatement;

class IConnection {
 public:
  virtual ~IConnection() = default;

  virtual std::shared_ptr<IStatement> CreateStatement() = 0;
  virtual DiagnosticRecords GetDiagnostics() const = 0;
  virtual std::shared_ptr<IEnvironment> GetEnvironment() const = 0;
  // Repository type codes that the DBMS and driver texts suggest (2 SQL Server, 3 Db2,
  // 4 Teradata, 5 Oracle); empty, one or several.
  virtual std::vector<std::int32_t> GetDatabaseTypes() const = 0;
  virtual std::wstring GetDriverName() const = 0;
  virtual std::wstring GetDriverVersion() const = 0;
  virtual std::wstring GetDatabaseName() const = 0;
  virtual std::wstring GetDbmsName() const = 0;
  virtual std::wstring GetDbmsVersion() const = 0;
  virtual std::wstring GetServerName() const = 0;
};

}  // namespace Kelvarin::Rdbms
