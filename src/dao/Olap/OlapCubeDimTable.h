#pragma once
// kv_olap_cube_dim: the dimensions of OLAP cubes, each with the cube object's key (ocd_obj_key),
// the OLAP dimension used (ocd_dim_key, as od_obj_key of kv_olap_dim), its own key, name,
// description, aggregation, name styles, flags and order. Read only. The SQL is the same for
// every repository type.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct OlapCubeDimTableRow {
  Rdbms::IntegerDataType ocd_obj_key;
  Rdbms::IntegerDataType ocd_dim_key;
  Rdbms::IntegerDataType ocd_cube_dim_key;
  Rdbms::WideTextDataType ocd_aggregation;
  Rdbms::WideTextDataType ocd_description;
  Rdbms::WideTextDataType ocd_hie_name_style;
  Rdbms::WideTextDataType ocd_member_name_style;
  Rdbms::WideTextDataType ocd_name;
  Rdbms::WideTextDataType ocd_visible_ind;
  Rdbms::WideTextDataType ocd_process_dim_ind;
  Rdbms::IntegerDataType ocd_order;

  ColumnBindings GetColumnBindings();
};

class IOlapCubeDimTable {
 public:
  virtual ~IOlapCubeDimTable() = default;

  virtual std::shared_ptr<IRowSet<OlapCubeDimTableRow>> GetByObjectKey(std::int32_t objectKey) = 0;
  // The cube dimensions of the name, of the cube object of the name, that use the OLAP dimension
  // of the name; names are compared without regard to case, and two objects of the name make the
  // query fail.
  virtual std::shared_ptr<IRowSet<OlapCubeDimTableRow>> GetByObjectNameDimensionNameAndName(
      const std::wstring& objectName, const std::wstring& dimensionName, const std::wstring& name) = 0;
};

class OlapCubeDimTable final : public IOlapCubeDimTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapCubeDimTableRow>> GetByObjectKey(std::int32_t objectKey) override;
  std::shared_ptr<IRowSet<OlapCubeDimTableRow>> GetByObjectNameDimensionNameAndName(const std::wstring& objectName,
                                                                                    const std::wstring& dimensionName,
                                                                                    const std::wstring& name) override;
};

struct OlapCubeDimTableCreation : DaoCreationDefaults {
  using Interface = IOlapCubeDimTable;
  using Classes = EveryRepositoryType<OlapCubeDimTable>;
};

}  // namespace Kelvarin::Dao
