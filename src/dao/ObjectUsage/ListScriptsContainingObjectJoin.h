#pragma once
// The host scripts with a line that contains a given name and none of a list of excluded texts
// (compared in lower case; % and _ keep their LIKE meaning). Read only.

#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ListScriptsContainingObjectJoinRow {
  Rdbms::WideTextDataType objName;   // the script object's name
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType updated;   // the header's update stamp as the database renders it

  ColumnBindings GetColumnBindings();
};

class IListScriptsContainingObjectJoin {
 public:
  virtual ~IListScriptsContainingObjectJoin() = default;

  virtual std::shared_ptr<IRowSet<ListScriptsContainingObjectJoinRow>> GetScriptsContainingObject(
      std::wstring objectName, const std::vector<std::wstring>& excludedTexts) = 0;
};

class ListScriptsContainingObjectJoin final : public IListScriptsContainingObjectJoin,
                                              protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListScriptsContainingObjectJoinRow>> GetScriptsContainingObject(
      std::wstring objectName, const std::vector<std::wstring>& excludedTexts) override;
};

struct ListScriptsContainingObjectJoinCreation : DaoCreationDefaults {
  using Interface = IListScriptsContainingObjectJoin;
  using Classes = EveryRepositoryType<ListScriptsContainingObjectJoin>;
};

}  // namespace Kelvarin::Dao
