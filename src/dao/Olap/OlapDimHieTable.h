#pragma once
// kv_olap_dim_hie: the hierarchies of OLAP dimensions, each with its key, the dimension object it
// belongs to (odh_obj_key, as od_obj_key of kv_olap_dim), a source hierarchy, its name, display
// texts, three indicators and its order. Read only. The SQL is the same for every repository
// type.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct OlapDimHieTableRow {
  Rdbms::IntegerDataType odh_hie_key;
  Rdbms::IntegerDataType odh_obj_key;
  Rdbms::IntegerDataType odh_src_hie_key;
  Rdbms::WideTextDataType odh_hie_name;
  Rdbms::WideTextDataType odh_as_hie_name;
  Rdbms::WideTextDataType odh_description;
  Rdbms::WideTextDataType odh_all_name;
  Rdbms::WideTextDataType odh_display_folder;
  Rdbms::WideTextDataType odh_dup_ind;
  Rdbms::WideTextDataType odh_keys_unique_ind;
  Rdbms::WideTextDataType odh_names_unique_ind;
  Rdbms::IntegerDataType odh_order;

  ColumnBindings GetColumnBindings();
};

class IOlapDimHieTable {
 public:
  virtual ~IOlapDimHieTable() = default;

  // The hierarchies of the name in the dimension of kv_olap_dim with the name and source table;
  // names are compared without regard to case, and two such dimensions make the query fail.
  virtual std::shared_ptr<IRowSet<OlapDimHieTableRow>> GetByHieNameAndDimension(const std::wstring& dimensionName,
                                                                                const std::wstring& sourceTable,
                                                                                const std::wstring& hieName) = 0;
};

class OlapDimHieTable final : public IOlapDimHieTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapDimHieTableRow>> GetByHieNameAndDimension(const std::wstring& dimensionName,
                                                                        const std::wstring& sourceTable,
                                                                        const std::wstring& hieName) override;
};

struct OlapDimHieTableCreation : DaoCreationDefaults {
  using Interface = IOlapDimHieTable;
  using Classes = EveryRepositoryType<OlapDimHieTable>;
};

}  // namespace Kelvarin::Dao
