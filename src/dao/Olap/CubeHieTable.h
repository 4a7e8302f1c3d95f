#pragma once
// kv_cube_hie: the hierarchies of the dimensions of cube objects, each belonging to an object
// (ch_obj_key) and one of its dimensions (ch_dim_key). Read only. The SQL is the same for every
// repository type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct CubeHieTableRow {
  Rdbms::IntegerDataType ch_dim_key;
  Rdbms::IntegerDataType ch_obj_key;
  Rdbms::IntegerDataType ch_hie_key;
  Rdbms::IntegerDataType ch_src_dim_key;
  Rdbms::IntegerDataType ch_src_hie_key;
  Rdbms::WideTextDataType ch_name;
  Rdbms::WideTextDataType ch_description;
  Rdbms::WideTextDataType ch_attributes;
  Rdbms::WideTextDataType ch_gen_spec;
  Rdbms::WideTextDataType ch_active;
  Rdbms::IntegerDataType ch_order;

  ColumnBindings GetColumnBindings();
};

class ICubeHieTable {
 public:
  virtual ~ICubeHieTable() = default;

  // The object's hierarchies whose name is LIKE the pattern (its wildcards keep their meaning),
  // of one dimension when a key is given.
  virtual std::shared_ptr<IRowSet<CubeHieTableRow>> GetByObjectAndNameLike(
      std::int32_t objectKey, const std::wstring& pattern, std::optional<std::int32_t> dimensionKey) = 0;
};

class CubeHieTable final : public ICubeHieTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<CubeHieTableRow>> GetByObjectAndNameLike(std::int32_t objectKey, const std::wstring& pattern,
                                                                   std::optional<std::int32_t> dimensionKey) override;
};

struct CubeHieTableCreation : DaoCreationDefaults {
  using Interface = ICubeHieTable;
  using Classes = EveryRepositoryType<CubeHieTable>;
};

}  // namespace Kelvarin::Dao
