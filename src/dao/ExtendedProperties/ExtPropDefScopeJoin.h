#pragma once
// Which definition of a variable name is enabled for one scope: a connection type, a database
// type or an object type. A definition counts as enabled only through a scope row whose given
// type matches and whose other two types are NULL.

#include <cstdint>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

inline constexpr const char* kMultipleEnabledDefinitionsText =
    "multiple rows found for variable name in IExtPropDefScopeJoin::GetEnabledExtPropDefKeyByVariableName()";

class IExtPropDefScopeJoin {
 public:
  virtual ~IExtPropDefScopeJoin() = default;

  // The key of the enabled definition, or no value; more than one throws std::logic_error
  // kMultipleEnabledDefinitionsText.
  virtual std::optional<std::int32_t> GetEnabledExtPropDefKeyForConnectionType(const std::wstring& variableName,
                                                                               wchar_t connectionType) = 0;
  virtual std::optional<std::int32_t> GetEnabledExtPropDefKeyForDatabaseType(const std::wstring& variableName,
                                                                             std::int32_t databaseType) = 0;
  virtual std::optional<std::int32_t> GetEnabledExtPropDefKeyForObjectType(const std::wstring& variableName,
                                                                           std::int32_t objectType) = 0;
};

class ExtPropDefScopeJoin final : public IExtPropDefScopeJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::optional<std::int32_t> GetEnabledExtPropDefKeyForConnectionType(const std::wstring& variableName,
                                                                       wchar_t connectionType) override;
  std::optional<std::int32_t> GetEnabledExtPropDefKeyForDatabaseType(const std::wstring& variableName,
                                                                     std::int32_t databaseType) override;
  std::optional<std::int32_t> GetEnabledExtPropDefKeyForObjectType(const std::wstring& variableName,
                                                                   std::int32_t objectType) override;

  // Each operation gives exactly one of the three types.
  std::optional<std::int32_t> GetEnabledExtPropDefKeyByVariableName(const std::wstring& variableName,
                                                                    const std::optional<wchar_t>& connectionType,
                                                                    const std::optional<std::int32_t>& databaseType,
                                                                    const std::optional<std::int32_t>& objectType);
};

struct ExtPropDefScopeJoinCreation : DaoCreationDefaults {
  using Interface = IExtPropDefScopeJoin;
  using Classes = EveryRepositoryType<ExtPropDefScopeJoin>;
};

}  // namespace Kelvarin::Dao
