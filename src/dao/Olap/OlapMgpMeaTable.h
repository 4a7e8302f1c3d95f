#pragma once
// kv_olap_mgp_mea: the measures of OLAP cubes (the column table of an object of type 23), each
// with the object it belongs to (omm_obj_key), its measure group (omm_mgp_key), its own key, name,
// aggregate function, data type, display settings, expression, source binding, visibility, order
// and sixteen documentation texts. Read only; the flavours compare the long name columns with
// their own SQL.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/Olap/OlapMgpTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct OlapMgpMeaTableRow {
  Rdbms::IntegerDataType omm_obj_key;
  Rdbms::IntegerDataType omm_mgp_key;
  Rdbms::IntegerDataType omm_mea_key;
  Rdbms::WideTextDataType omm_name;
  Rdbms::WideTextDataType omm_description;
  Rdbms::WideTextDataType omm_aggregate_function;
  Rdbms::WideTextDataType omm_data_type;
  Rdbms::WideTextDataType omm_display_folder;
  Rdbms::WideTextDataType omm_display_format;
  Rdbms::WideTextDataType omm_mea_expression;
  Rdbms::WideTextDataType omm_source_binding;
  Rdbms::WideTextDataType omm_source_table;
  Rdbms::WideTextDataType omm_source_column;
  Rdbms::WideTextDataType omm_source_data_type;
  Rdbms::IntegerDataType omm_source_data_size;
  Rdbms::WideTextDataType omm_source_null;
  Rdbms::WideTextDataType omm_source_collation;
  Rdbms::WideTextDataType omm_source_format;
  Rdbms::WideTextDataType omm_source_bad_xml;
  Rdbms::WideTextDataType omm_source_mime_type;
  Rdbms::WideTextDataType omm_source_trimming;
  Rdbms::WideTextDataType omm_visible_ind;
  Rdbms::WideTextDataType omm_attributes;
  Rdbms::WideTextDataType omm_gen_spec;
  Rdbms::IntegerDataType omm_order;
  std::array<Rdbms::WideTextDataType, kOlapDocuments> omm_doc;  // element n - 1 holds omm_doc_n

  ColumnBindings GetColumnBindings();
};

// A measure with its object's type and name.
struct OlapMgpMeaObjObjectJoinRow {
  Rdbms::IntegerDataType omm_obj_key;
  Rdbms::IntegerDataType oo_type_key;
  Rdbms::WideTextDataType oo_name;
  Rdbms::WideTextDataType omm_name;

  ColumnBindings GetColumnBindings();
};

class IOlapMgpMeaTable {
 public:
  virtual ~IOlapMgpMeaTable() = default;

  // One row per measure of the object that has an object row.
  virtual std::shared_ptr<IRowSet<OlapMgpMeaObjObjectJoinRow>> GetByObjectKeyWithObject(std::int32_t objectKey) = 0;
  // The measures of the name in the measure group of the name of the object of the name; names
  // are compared without regard to case, and two objects of the name make the query fail.
  virtual std::shared_ptr<IRowSet<OlapMgpMeaTableRow>> GetByObjectNameMeasureGroupNameAndName(
      const std::wstring& objectName, const std::wstring& measureGroupName, const std::wstring& name) = 0;
};

class OlapMgpMeaTable : public IOlapMgpMeaTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapMgpMeaObjObjectJoinRow>> GetByObjectKeyWithObject(std::int32_t objectKey) override;

  // How a flavour compares om_name and omm_name: each text opens its comparison, up to and
  // including "UPPER(".
  struct NameTests {
    const wchar_t* groupName;
    const wchar_t* name;
  };

 protected:
  std::shared_ptr<IRowSet<OlapMgpMeaTableRow>> SelectByNames(const std::wstring& objectName,
                                                             const std::wstring& measureGroupName,
                                                             const std::wstring& name, const NameTests& tests);
};

#define KV_OLAP_MGP_MEA_FLAVOUR(Name)                                                                             \
  class OlapMgpMeaTable##Name final : public OlapMgpMeaTable {                                                    \
   public:                                                                                                        \
    using OlapMgpMeaTable::OlapMgpMeaTable;                                                                       \
    std::shared_ptr<IRowSet<OlapMgpMeaTableRow>> GetByObjectNameMeasureGroupNameAndName(                          \
        const std::wstring& objectName, const std::wstring& measureGroupName, const std::wstring& name) override; \
  };
KV_OLAP_MGP_MEA_FLAVOUR(SqlServer)
KV_OLAP_MGP_MEA_FLAVOUR(Db2)
KV_OLAP_MGP_MEA_FLAVOUR(Teradata)
KV_OLAP_MGP_MEA_FLAVOUR(Oracle)
#undef KV_OLAP_MGP_MEA_FLAVOUR

struct OlapMgpMeaTableCreation : DaoCreationDefaults {
  using Interface = IOlapMgpMeaTable;
  using Classes =
      FourFlavours<OlapMgpMeaTableSqlServer, OlapMgpMeaTableDb2, OlapMgpMeaTableTeradata, OlapMgpMeaTableOracle>;
};

}  // namespace Kelvarin::Dao
