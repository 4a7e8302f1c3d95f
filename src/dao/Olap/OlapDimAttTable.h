#pragma once
// kv_olap_dim_att: the attributes of OLAP dimensions, each with its key, the dimension object it
// belongs to (oda_obj_key, an object of kv_obj_object and kv_olap_dim), its display, hierarchy,
// discretisation, ordering and usage settings and the keys of the source columns (rows of
// kv_olap_dim_att_src) that serve as its name, key and value columns. Names are compared without
// regard to case; a lookup by an owner's name fails when two owners share it. The SQL is the same
// for every repository type.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// An attribute with its dimension object's type and name.
struct OlapDimAttObjObjectJoinRow {
  Rdbms::IntegerDataType oda_obj_key;
  Rdbms::IntegerDataType oo_type_key;
  Rdbms::WideTextDataType oo_name;
  Rdbms::WideTextDataType oda_att_name;

  ColumnBindings GetColumnBindings();
};

struct OlapDimAttTableRow {
  Rdbms::IntegerDataType oda_att_key;
  Rdbms::IntegerDataType oda_obj_key;
  Rdbms::WideTextDataType oda_att_name;
  Rdbms::WideTextDataType oda_as_att_name;
  Rdbms::WideTextDataType oda_description;
  Rdbms::WideTextDataType oda_hie_display_folder;
  Rdbms::WideTextDataType oda_hie_enabled_ind;
  Rdbms::WideTextDataType oda_hie_optimized;
  Rdbms::WideTextDataType oda_hie_ordered_ind;
  Rdbms::WideTextDataType oda_hie_visible_ind;
  Rdbms::IntegerDataType oda_rollup_col_key;
  Rdbms::IntegerDataType oda_rollup_prop_col_key;
  Rdbms::WideTextDataType oda_default_member;
  Rdbms::IntegerDataType oda_dis_bucket_count;
  Rdbms::WideTextDataType oda_dis_method;
  Rdbms::IntegerDataType oda_estimated_count;
  Rdbms::WideTextDataType oda_grouping;
  Rdbms::WideTextDataType oda_instance;
  Rdbms::WideTextDataType oda_aggredatable_ind;
  Rdbms::IntegerDataType oda_name_column_key;
  Rdbms::IntegerDataType oda_key_column_key;
  Rdbms::WideTextDataType oda_names_unique_ind;
  Rdbms::WideTextDataType oda_with_data;
  Rdbms::WideTextDataType oda_with_data_caption;
  Rdbms::WideTextDataType oda_naming_template;
  Rdbms::WideTextDataType oda_order_by;
  Rdbms::IntegerDataType oda_order_by_att_key;
  Rdbms::WideTextDataType oda_root_member_if;
  Rdbms::IntegerDataType oda_skip_level_col_key;
  Rdbms::WideTextDataType oda_type;
  Rdbms::IntegerDataType oda_unary_col_key;
  Rdbms::WideTextDataType oda_usage;
  Rdbms::IntegerDataType oda_usage_col_key;
  Rdbms::IntegerDataType oda_order;
  Rdbms::WideTextDataType oda_attributes;
  Rdbms::WideTextDataType oda_gen_spec;
  Rdbms::IntegerDataType oda_value_column_key;

  ColumnBindings GetColumnBindings();
};

class IOlapDimAttTable {
 public:
  virtual ~IOlapDimAttTable() = default;

  virtual std::shared_ptr<IRowSet<OlapDimAttObjObjectJoinRow>> GetByObjectKeyWithObject(std::int32_t objectKey) = 0;
  virtual std::shared_ptr<IRowSet<OlapDimAttTableRow>> GetByObjectNameAndAttName(const std::wstring& objectName,
                                                                                 const std::wstring& attName) = 0;
  // The dimension is the one of kv_olap_dim with the name and source table.
  virtual std::shared_ptr<IRowSet<OlapDimAttTableRow>> GetByAttNameAndDimension(const std::wstring& dimensionName,
                                                                                const std::wstring& sourceTable,
                                                                                const std::wstring& attName) = 0;
  // Each sets the attribute's column key to the key of its source column of the name, NULL when
  // it has none.
  virtual void SetNameColumn(const std::wstring& columnName, std::int32_t attKey) = 0;
  virtual void SetKeyColumn(const std::wstring& columnName, std::int32_t attKey) = 0;
  virtual void SetValueColumn(const std::wstring& columnName, std::int32_t attKey) = 0;
  virtual void SetOrderByAttribute(std::int32_t orderByAttKey, std::int32_t attKey) = 0;
};

class OlapDimAttTable final : public IOlapDimAttTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapDimAttObjObjectJoinRow>> GetByObjectKeyWithObject(std::int32_t objectKey) override;
  std::shared_ptr<IRowSet<OlapDimAttTableRow>> GetByObjectNameAndAttName(const std::wstring& objectName,
                                                                         const std::wstring& attName) override;
  std::shared_ptr<IRowSet<OlapDimAttTableRow>> GetByAttNameAndDimension(const std::wstring& dimensionName,
                                                                        const std::wstring& sourceTable,
                                                                        const std::wstring& attName) override;
  void SetNameColumn(const std::wstring& columnName, std::int32_t attKey) override;
  void SetKeyColumn(const std::wstring& columnName, std::int32_t attKey) override;
  void SetValueColumn(const std::wstring& columnName, std::int32_t attKey) override;
  void SetOrderByAttribute(std::int32_t orderByAttKey, std::int32_t attKey) override;

 private:
  void SetSourceColumnKey(const wchar_t* column, const std::wstring& columnName, std::int32_t attKey);
};

struct OlapDimAttTableCreation : DaoCreationDefaults {
  using Interface = IOlapDimAttTable;
  using Classes = EveryRepositoryType<OlapDimAttTable>;
};

}  // namespace Kelvarin::Dao
