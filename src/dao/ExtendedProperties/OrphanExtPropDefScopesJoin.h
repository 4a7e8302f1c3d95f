#pragma once
// Links of kv_ext_prop_def_scope that point to a definition or a scope that does not exist.

#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// One key: a definition key or a scope id, whichever the query selects.
struct OrphanExtPropDefScopesJoinRow {
  Rdbms::IntegerDataType eps_id;

  ColumnBindings GetColumnBindings();
};

class IOrphanExtPropDefScopesJoin {
 public:
  virtual ~IOrphanExtPropDefScopesJoin() = default;

  // Each missing key once; a link whose key is NULL is never listed.
  virtual std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> GetOrphanDefKeys() = 0;
  virtual std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> GetOrphanScopeIds() = 0;
};

class OrphanExtPropDefScopesJoin final : public IOrphanExtPropDefScopesJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> GetOrphanDefKeys() override;
  std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> GetOrphanScopeIds() override;

 private:
  // The distinct values of a link column that `table` does not hold as `keyColumn`.
  std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> LinksWithout(const wchar_t* linkColumn,
                                                                       const wchar_t* keyColumn, const wchar_t* table);
};

struct OrphanExtPropDefScopesJoinCreation : DaoCreationDefaults {
  using Interface = IOrphanExtPropDefScopesJoin;
  using Classes = EveryRepositoryType<OrphanExtPropDefScopesJoin>;
};

}  // namespace Kelvarin::Dao
