#pragma once
// The source mappings of one parent object with the type and name of the objects their build and
// update keys name. The same SQL for every repository type.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct SourceMappingProceduresJoinRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType buildObjectType;  // NULL when no object has the key
  Rdbms::WideTextDataType buildName;
  Rdbms::IntegerDataType updateKey;
  Rdbms::IntegerDataType updateObjectType;
  Rdbms::WideTextDataType updateName;

  ColumnBindings GetColumnBindings();
};

class ISourceMappingProceduresJoin {
 public:
  virtual ~ISourceMappingProceduresJoin() = default;

  virtual std::shared_ptr<IRowSet<SourceMappingProceduresJoinRow>> GetByParentObjectKey(std::int32_t parentObjKey) = 0;
};

class SourceMappingProceduresJoin final : public ISourceMappingProceduresJoin, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<SourceMappingProceduresJoinRow>> GetByParentObjectKey(std::int32_t parentObjKey) override;
};

struct SourceMappingProceduresJoinCreation : DaoCreationDefaults {
  using Interface = ISourceMappingProceduresJoin;
  using Classes = EveryRepositoryType<SourceMappingProceduresJoin>;
};

}  // namespace Kelvarin::Dao
