#pragma once
// kv_olap_mgp: the measure groups of OLAP cubes (the table of an object of type 23), each with
// its key, the object it belongs to (om_obj_key), its name, source, error handling, processing,
// caching, storage and partitioning settings, four times and sixteen documentation texts. Read
// only. The SQL is the same for every repository type.

#include <array>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kOlapDocuments = 16;

struct OlapMgpTableRow {
  Rdbms::IntegerDataType om_mgp_key;
  Rdbms::IntegerDataType om_obj_key;
  Rdbms::WideTextDataType om_name;
  Rdbms::WideTextDataType om_description;
  Rdbms::IntegerDataType om_src_key;
  Rdbms::WideTextDataType om_source_table;
  Rdbms::WideTextDataType om_agg_prefix;
  Rdbms::WideTextDataType om_err_config_ind;
  Rdbms::WideTextDataType om_err_dup;
  Rdbms::WideTextDataType om_err_act;
  Rdbms::IntegerDataType om_err_limit;
  Rdbms::WideTextDataType om_err_limit_act;
  Rdbms::WideTextDataType om_err_log_file;
  Rdbms::WideTextDataType om_err_not_found;
  Rdbms::WideTextDataType om_err_unknown_null;
  Rdbms::WideTextDataType om_err_no_null;
  Rdbms::IntegerDataType om_estimated_rows;
  Rdbms::WideTextDataType om_ignore_udim_ind;
  Rdbms::WideTextDataType om_proactive_cache;
  Rdbms::WideTextDataType om_agg_storage;
  Rdbms::WideTextDataType om_cache_enabled_ind;
  Rdbms::WideTextDataType om_rebuild;
  Rdbms::WideTextDataType om_latency;
  Rdbms::WideTextDataType om_online_mode;
  Rdbms::WideTextDataType om_silence;
  Rdbms::WideTextDataType om_silence_override;
  Rdbms::WideTextDataType om_processing_mode;
  Rdbms::IntegerDataType om_processing_priority;
  Rdbms::WideTextDataType om_process_method;
  Rdbms::WideTextDataType om_source_filter;
  Rdbms::WideTextDataType om_storage_location;
  Rdbms::WideTextDataType om_storage_mode;
  Rdbms::WideTextDataType om_type;
  Rdbms::IntegerDataType om_order;
  Rdbms::WideTextDataType om_partition_strategy;
  Rdbms::IntegerDataType om_partition_by_dim_key;
  Rdbms::IntegerDataType om_partition_by_hie_key;
  Rdbms::IntegerDataType om_partition_by_level_key;
  Rdbms::WideTextDataType om_partition_by_dim_name;
  Rdbms::WideTextDataType om_partition_by_hie_name;
  Rdbms::WideTextDataType om_partition_by_level_name;
  Rdbms::WideTextDataType om_partition_rule;
  Rdbms::WideTextDataType om_partition_value_type;
  Rdbms::WideTextDataType om_partition_initial_value;
  Rdbms::WideTextDataType om_partition_increment_by;
  Rdbms::WideTextDataType om_partition_default_ind;
  Rdbms::IntegerDataType om_partition_max_auto;
  Rdbms::IntegerDataType om_partition_historic;
  Rdbms::WideTextDataType om_attributes;
  Rdbms::WideTextDataType om_gen_spec;
  Rdbms::TimestampDataType om_created_dt;
  Rdbms::TimestampDataType om_modified_dt;
  Rdbms::TimestampDataType om_createddb_dt;
  Rdbms::TimestampDataType om_processed_dt;
  std::array<Rdbms::WideTextDataType, kOlapDocuments> om_doc;  // element n - 1 holds om_doc_n

  ColumnBindings GetColumnBindings();
};

class IOlapMgpTable {
 public:
  virtual ~IOlapMgpTable() = default;

  // The measure groups of the name of the object of the name; names are compared without regard
  // to case, and two objects of the name make the query fail.
  virtual std::shared_ptr<IRowSet<OlapMgpTableRow>> GetByObjectNameAndName(const std::wstring& objectName,
                                                                           const std::wstring& name) = 0;
};

class OlapMgpTable final : public IOlapMgpTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<OlapMgpTableRow>> GetByObjectNameAndName(const std::wstring& objectName,
                                                                   const std::wstring& name) override;
};

struct OlapMgpTableCreation : DaoCreationDefaults {
  using Interface = IOlapMgpTable;
  using Classes = EveryRepositoryType<OlapMgpTable>;
};

}  // namespace Kelvarin::Dao
