#pragma once
// The description of the metadata repository that every data-access object consults: its type,
// how to connect to it, and the texts put before table names and after statements.

#include <cstdint>
#include <string>

#include "odbc_client/DsnArchitecture.h"

namespace Kelvarin::Rdbms {

class IMetadataRepository {
 public:
  virtual ~IMetadataRepository() = default;

  // 2 SQL Server, 3 Db2, 4 Teradata, 5 Oracle, 0 any other.
  virtual std::int32_t GetRepositoryType() const = 0;
  virtual const std::wstring& GetDataSourceName() const = 0;
  virtual const std::wstring& GetUserName() const = 0;
  virtual const std::wstring& GetPassword() const = 0;
  virtual DsnArchitecture GetDsnArchitecture() const = 0;
  // Put before repository table names, such as a schema name and a dot.
  virtual const std::wstring& GetTableQualifier() const = 0;
  virtual const std::wstring& GetSecondTableQualifier() const = 0;
  // Appended to statements.
  virtual const std::wstring& GetStatementTerminator() const = 0;
};

}  // namespace Kelvarin::Rdbms
