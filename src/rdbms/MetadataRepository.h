/*
 * Keeps the connection settings of one repository together with a shared ODBC environment and
 * gives them out through getters. There are no setters, so what the constructor stores is what
 * every later caller reads. The text getters return references into the object, so a caller that
 * may outlive it must take copies.
 */
#pragma once
// The repository description with an ODBC environment of its own, whose pool leases
// connection-and-statement pairs on the repository.

#include <cstdint>
#include <memory>
#include <string>

#include "rdbms/IEnvironment.h"
#include "rdbms/IMetadataRepository.h"

namespace Kelvarin::Rdbms {

class MetadataRepository final : public IMetadataRepository {
 public:
  // A repository type other than 2 to 5 is kept as 0.
  MetadataRepository(std::int32_t repositoryType, std::wstring dataSourceName, std::wstring userName,
                     std::wstring password, std::wstring tableQualifier, std::wstring secondTableQualifier,
                     std::wstring statementTerminator, DsnArchitecture architecture, std::uint64_t poolSize);

  std::int32_t GetRepositoryType() const override { return repositoryType_; }
  const std::wstring& GetDataSourceName() const override { return dataSourceName_; }
  const std::wstring& GetUserName() const override { return userName_; }
  const std::wstring& GetPassword() const override { return password_; }
  DsnArchitecture GetDsnArchitecture() const override { return architecture_; }
  const std::wstring& GetTableQualifier() const override { return tableQualifier_; }
  const std::wstring& GetSecondTableQualifier() const override { return secondTableQualifier_; }
  const std::wstring& GetStatementTerminator() const override { return statementTerminator_; }

  // Returns a reference to the held pointer; a caller that copies it keeps the environment alive
  // after this object is gone.
  const std::shared_ptr<IEnvironment>& GetEnvironment() const { return environment_; }

 private:
  // Declared first, so it is built before the settings below: its initializer can use the
  // constructor's arguments but not those members, and must not move from an argument that a later
  // member still needs.
  std::shared_ptr<IEnvironment> environment_;
  std::int32_t repositoryType_;
  std::wstring dataSourceName_;
  std::wstring userName_;
  std::wstring password_;
  std::wstring tableQualifier_;
  std::wstring secondTableQualifier_;
  std::wstring statementTerminator_;
  DsnArchitecture architecture_;
};

}  // namespace Kelvarin::Rdbms
