#pragma once
// kv_olap_cube_act: the actions of OLAP cubes, each with the cube object's key (oca_obj_key), a
// measure group, its own key, name, target, condition, action type and expression, invocation,
// caption and report settings, order and sixteen documentation texts. Read only. The SQL is the
// same for every repository type.

#include <array>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/Olap/OlapMgpTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct OlapCubeActTableRow {
  Rdbms::IntegerDataType oca_obj_key;
  Rdbms::IntegerDataType oca_mgp_key;
  Rdbms::IntegerDataType oca_act_key;
  Rdbms::WideTextDataType oca_name;
  Rdbms::WideTextDataType oca_description;
  Rdbms::WideTextDataType oca_type_ind;
  Rdbms::WideTextDataType oca_target_type;
  Rdbms::WideTextDataType oca_target_object;
  Rdbms::IntegerDataType oca_target_dim_key;
  Rdbms::IntegerDataType oca_target_hie_key;
  Rdbms::IntegerDataType oca_target_level_key;
  Rdbms::IntegerDataType oca_target_att_key;
  Rdbms::WideTextDataType oca_condition;
  Rdbms::WideTextDataType oca_act_type;
  Rdbms::WideTextDataType oca_act_expression;
  Rdbms::WideTextDataType oca_invokation;
  Rdbms::WideTextDataType oca_application;
  Rdbms::WideTextDataType oca_caption;
  Rdbms::WideTextDataType oca_caption_mdx_ind;
  Rdbms::WideTextDataType oca_default_ind;
  Rdbms::IntegerDataType oca_max_rows;
  Rdbms::WideTextDataType oca_server_name;
  Rdbms::WideTextDataType oca_report_path;
  Rdbms::WideTextDataType oca_report_format;
  Rdbms::WideTextDataType oca_attributes;
  Rdbms::WideTextDataType oca_gen_spec;
  Rdbms::IntegerDataType oca_order;
  std::array<Rdbms::WideTextDataType, kOlapDocuments> oca_doc;  // element n - 1 holds oca_doc_n

  ColumnBindings GetColumnBindings();
};

class IOlapCubeActTable {
 public:
  virtual ~IOlapCubeActTable() = default;

  // The actions of the name of the cube object of the name; names are compared without regard to
  // case, and two objects of the name make the query fail.
  virtual std::shared_ptr<IRowSet<OlapCubeActTableRow>> GetByObjectNameAndName(const std::wstring& objectName,
                                                                               const std::wstring& actionName) = 0;
};

class OlapCubeActTable final : public IOlapCubeActTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapCubeActTableRow>> GetByObjectNameAndName(const std::wstring& objectName,
                                                                       const std::wstring& actionName) override;
};

struct OlapCubeActTableCreation : DaoCreationDefaults {
  using Interface = IOlapCubeActTable;
  using Classes = EveryRepositoryType<OlapCubeActTable>;
};

}  // namespace Kelvarin::Dao
