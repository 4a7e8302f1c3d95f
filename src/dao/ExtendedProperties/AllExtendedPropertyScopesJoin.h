#pragma once
// Every scope of extended properties, each ticked where a given definition is enabled in it.

#include <cstdint>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/ExtendedProperties/ExtendedPropertyScope.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct AllExtendedPropertyScopesJoinRow {
  Rdbms::IntegerDataType eps_id;
  Rdbms::WideTextDataType eps_con_type;
  Rdbms::IntegerDataType eps_obj_type;
  Rdbms::IntegerDataType eps_db_type;
  Rdbms::IntegerDataType epds_scope_id;  // the definition's link to the scope, NULL without one

  ColumnBindings GetColumnBindings();
};

class IAllExtendedPropertyScopesJoin {
 public:
  virtual ~IAllExtendedPropertyScopesJoin() = default;

  // One record per scope and link, in the database's order: a scope linked twice comes twice, a
  // link without a scope row not at all. A linked scope whose id is 0 reads as not ticked.
  virtual std::vector<ExtendedPropertyScope> GetByDefKey(std::int32_t definitionKey) = 0;
};

class AllExtendedPropertyScopesJoin final : public IAllExtendedPropertyScopesJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::vector<ExtendedPropertyScope> GetByDefKey(std::int32_t definitionKey) override;
};

struct AllExtendedPropertyScopesJoinCreation : DaoCreationDefaults {
  using Interface = IAllExtendedPropertyScopesJoin;
  using Classes = EveryRepositoryType<AllExtendedPropertyScopesJoin>;
};

}  // namespace Kelvarin::Dao
