#pragma once
// Source mappings with the type and name of their parent object (kv_source_mapping_tab joined to
// kv_obj_object), found by mapping key, names, parent or a source column they read; and one parent
// column added to every mapping of a parent. The same SQL for every repository type.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct SourceMappingParentJoinRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::IntegerDataType parentObjKey;
  Rdbms::WideTextDataType tableName;
  Rdbms::IntegerDataType parentObjectType;
  Rdbms::WideTextDataType parentName;

  ColumnBindings GetColumnBindings();
};

class ISourceMappingParentJoin {
 public:
  using Rows = std::shared_ptr<IRowSet<SourceMappingParentJoinRow>>;

  virtual ~ISourceMappingParentJoin() = default;

  // A row for the parent column in every mapping of the parent; only the mapping given gets the
  // source table and column, the others empty texts. False when nothing was inserted.
  virtual bool AddParentColumn(std::int32_t sourceMappingKey, std::int32_t parentObjKey, std::int32_t parentColKey,
                               const std::wstring& srcTable, const std::wstring& srcColumn) = 0;
  virtual Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
  // Names compared with = (the repository's collation decides).
  virtual Rows GetByTableName(const std::wstring& tableName) = 0;
  virtual Rows GetByShortName(const std::wstring& shortName) = 0;
  virtual Rows GetByParentObjectKey(std::int32_t parentObjKey) = 0;
  // Once each, the mappings with a column reading that source table and column (any case).
  virtual Rows GetBySourceColumn(const std::wstring& srcTable, const std::wstring& srcColumn) = 0;
};

class SourceMappingParentJoin final : public ISourceMappingParentJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  bool AddParentColumn(std::int32_t sourceMappingKey, std::int32_t parentObjKey, std::int32_t parentColKey,
                       const std::wstring& srcTable, const std::wstring& srcColumn) override;
  Rows GetBySourceMappingKey(std::int32_t sourceMappingKey) override;
  Rows GetByTableName(const std::wstring& tableName) override;
  Rows GetByShortName(const std::wstring& shortName) override;
  Rows GetByParentObjectKey(std::int32_t parentObjKey) override;
  Rows GetBySourceColumn(const std::wstring& srcTable, const std::wstring& srcColumn) override;

 private:
  Rows SelectWhere(const std::wstring& condition);
};

struct SourceMappingParentJoinCreation : DaoCreationDefaults {
  using Interface = ISourceMappingParentJoin;
  using Classes = EveryRepositoryType<SourceMappingParentJoin>;
};

}  // namespace Kelvarin::Dao
