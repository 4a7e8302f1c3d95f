#pragma once
// Deletes all source mappings of a parent object with their column, attribute and extension rows.
// Their version copies, tasks and dependencies are left to their own classes. The same SQL for
// every repository type.

#include <cstdint>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

class ISourceMappingEntityJoin {
 public:
  virtual ~ISourceMappingEntityJoin() = default;

  virtual void DeleteByParentObjectKey(std::int32_t parentObjKey) = 0;
};

class SourceMappingEntityJoin final : public ISourceMappingEntityJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void DeleteByParentObjectKey(std::int32_t parentObjKey) override;
};

struct SourceMappingEntityJoinCreation : DaoCreationDefaults {
  using Interface = ISourceMappingEntityJoin;
  using Classes = EveryRepositoryType<SourceMappingEntityJoin>;
};

}  // namespace Kelvarin::Dao
