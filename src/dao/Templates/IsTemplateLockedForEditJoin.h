#pragma once
// Who holds a template for editing: the user key of its header and that user's name.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct IsTemplateLockedForEditJoinRow {
  Rdbms::IntegerDataType userKey;  // NULL when nobody holds the template
  Rdbms::WideTextDataType userName;  // NULL when the key names no user

  ColumnBindings GetColumnBindings();
};

class IIsTemplateLockedForEditJoin {
 public:
  virtual ~IIsTemplateLockedForEditJoin() = default;
  // Empty when the template does not exist, else its one row.
  virtual std::shared_ptr<IRowSet<IsTemplateLockedForEditJoinRow>> GetByTemplateKey(std::int32_t templateKey) = 0;
};

class IsTemplateLockedForEditJoin final : public IIsTemplateLockedForEditJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;
  std::shared_ptr<IRowSet<IsTemplateLockedForEditJoinRow>> GetByTemplateKey(std::int32_t templateKey) override;
};

struct IsTemplateLockedForEditJoinCreation : DaoCreationDefaults {
  using Interface = IIsTemplateLockedForEditJoin;
  using Classes = EveryRepositoryType<IsTemplateLockedForEditJoin>;
};

}  // namespace Kelvarin::Dao
