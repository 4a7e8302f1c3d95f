#pragma once
// The list of the source mappings of all objects with the parent object, its target's name, the
// names of the build and update procedures, scripts and templates and whether those procedures
// and scripts were modified; optionally narrowed to an object type, a project and a group. Only
// Oracle writes its table aliases without the keyword AS.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct SourceMappingListJoinRow {
  Rdbms::IntegerDataType parentObjKey;
  Rdbms::WideTextDataType parentName;
  Rdbms::IntegerDataType parentObjectType;
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::WideTextDataType tableName;
  Rdbms::IntegerDataType targetKey;
  Rdbms::WideTextDataType targetName;
  Rdbms::IntegerDataType updateKey;
  Rdbms::WideTextDataType updateProcedureName;
  Rdbms::WideTextDataType updateProcedureTemplateName;
  Rdbms::WideTextDataType updateProcedureModified;
  Rdbms::WideTextDataType updateScriptName;
  Rdbms::WideTextDataType updateScriptTemplateName;
  Rdbms::WideTextDataType updateScriptModified;
  Rdbms::IntegerDataType buildKey;
  Rdbms::WideTextDataType buildProcedureName;
  Rdbms::WideTextDataType buildProcedureTemplateName;
  Rdbms::WideTextDataType buildProcedureModified;
  Rdbms::WideTextDataType buildScriptName;
  Rdbms::WideTextDataType buildScriptTemplateName;
  Rdbms::WideTextDataType buildScriptModified;

  ColumnBindings GetColumnBindings();
};

class ISourceMappingListJoin {
 public:
  virtual ~ISourceMappingListJoin() = default;

  // An object type other than 0, a group or project key of 1 or more narrows the list.
  virtual std::shared_ptr<IRowSet<SourceMappingListJoinRow>> ListSourceMappings(std::int32_t objectTypeKey,
                                                                                std::int32_t groupKey,
                                                                                std::int32_t projectKey) = 0;
};

class SourceMappingListJoin final : public ISourceMappingListJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<SourceMappingListJoinRow>> ListSourceMappings(std::int32_t objectTypeKey,
                                                                        std::int32_t groupKey,
                                                                        std::int32_t projectKey) override;
};

struct SourceMappingListJoinCreation : DaoCreationDefaults {
  using Interface = ISourceMappingListJoin;
  using Classes = EveryRepositoryType<SourceMappingListJoin>;
};

}  // namespace Kelvarin::Dao
