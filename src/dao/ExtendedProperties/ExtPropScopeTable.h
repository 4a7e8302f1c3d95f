#pragma once
// The scopes of extended properties (kv_ext_prop_scope), read as plain records. The callers
// choose the scope ids; an insert adds only the scopes whose id the table does not hold yet.

#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/ExtendedProperties/ExtendedPropertyScope.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ExtPropScopeTableRow {
  Rdbms::IntegerDataType eps_id;
  Rdbms::WideTextDataType eps_con_type;
  Rdbms::IntegerDataType eps_obj_type;
  Rdbms::IntegerDataType eps_db_type;

  ColumnBindings GetColumnBindings();
};

class IExtPropScopeTable {
 public:
  virtual ~IExtPropScopeTable() = default;

  // Inserts each scope whose id the table held before the call; a scope whose id is there stays
  // as it is. The ticked flags are not looked at.
  virtual void InsertMissing(const std::vector<ExtPropScope>& scopes) = 0;
  // Every scope, in the database's order, none ticked.
  virtual std::vector<ExtPropScope> GetAll() = 0;
};

class ExtPropScopeTable final : public IExtPropScopeTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void InsertMissing(const std::vector<ExtPropScope>& scopes) override;
  std::vector<ExtPropScope> GetAll() override;
};

struct ExtPropScopeTableCreation : DaoCreationDefaults {
  using Interface = IExtPropScopeTable;
  using Classes = EveryRepositoryType<ExtPropScopeTable>;
};

}  // namespace Kelvarin::Dao
