#pragma once
// The lines of one host script that contain a given name (compared in lower case; % and _ keep
// their LIKE meaning), in line order. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct GetScriptLineContainingObjectJoinRow {
  Rdbms::WideTextDataType line;

  ColumnBindings GetColumnBindings();
};

class IGetScriptLineContainingObjectJoin {
 public:
  virtual ~IGetScriptLineContainingObjectJoin() = default;

  virtual std::shared_ptr<IRowSet<GetScriptLineContainingObjectJoinRow>> GetScriptLinesContainingObject(
      std::wstring objectName, std::int32_t scriptKey) = 0;
};

class GetScriptLineContainingObjectJoin final : public IGetScriptLineContainingObjectJoin,
                                                protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetScriptLineContainingObjectJoinRow>> GetScriptLinesContainingObject(
      std::wstring objectName, std::int32_t scriptKey) override;
};

struct GetScriptLineContainingObjectJoinCreation : DaoCreationDefaults {
  using Interface = IGetScriptLineContainingObjectJoin;
  using Classes = EveryRepositoryType<GetScriptLineContainingObjectJoin>;
};

}  // namespace Kelvarin::Dao
