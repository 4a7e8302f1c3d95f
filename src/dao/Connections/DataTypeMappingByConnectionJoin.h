#pragma once
// Which mapping rule set a connection uses: kv_dbc_connect joined with kv_meta_wizard_set on the
// connection's dc_wizard_set_key.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DataTypeMappingByConnectionJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType method;
  Rdbms::WideTextDataType databaseId;
  Rdbms::WideTextDataType attributes;
  Rdbms::IntegerDataType dbTypeInd;
  Rdbms::IntegerDataType wizardSetKey;  // NULL when the connection has no rule set
  Rdbms::WideTextDataType wizardSetName;
  Rdbms::WideTextDataType wizardSetDescription;

  ColumnBindings GetColumnBindings();
};

class IDataTypeMappingByConnectionJoin {
 public:
  virtual ~IDataTypeMappingByConnectionJoin() = default;

  // The key of the connection's rule set; -1 when the connection does not exist, has no rule set
  // or names one that does not exist.
  virtual std::int32_t GetWizardSetKey(std::int32_t connectionKey) = 0;
};

class DataTypeMappingByConnectionJoin final : public IDataTypeMappingByConnectionJoin,
                                              protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::int32_t GetWizardSetKey(std::int32_t connectionKey) override;
};

struct DataTypeMappingByConnectionJoinCreation : DaoCreationDefaults {
  using Interface = IDataTypeMappingByConnectionJoin;
  using Classes = EveryRepositoryType<DataTypeMappingByConnectionJoin>;
};

}  // namespace Kelvarin::Dao
