#pragma once
// kv_cube_tab: the cube rows of cube objects (ct_obj_key), with the cube's connection, database
// and source keys, its names, fact and source tables, measure and dimension counts, partitioning
// and processing settings, times and sixteen documentation texts. The SQL is the same for every
// repository type.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/Olap/OlapMgpTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct CubeTabTableRow {
  Rdbms::IntegerDataType ct_obj_key;
  Rdbms::IntegerDataType ct_connect_key;
  Rdbms::IntegerDataType ct_db_key;
  Rdbms::IntegerDataType ct_src_key;
  Rdbms::WideTextDataType ct_cube_name;
  Rdbms::WideTextDataType ct_as_cube_name;
  Rdbms::WideTextDataType ct_description;
  Rdbms::WideTextDataType ct_fact_table;
  Rdbms::WideTextDataType ct_source_table;
  Rdbms::WideTextDataType ct_default_measure;
  Rdbms::IntegerDataType ct_size;
  Rdbms::WideTextDataType ct_agg_prefix;
  Rdbms::WideTextDataType ct_visible_ind;
  Rdbms::WideTextDataType ct_source_filter;
  Rdbms::WideTextDataType ct_processing_ind;
  Rdbms::WideTextDataType ct_stop_on_err_ind;
  Rdbms::IntegerDataType ct_key_error_limit;
  Rdbms::WideTextDataType ct_key_error_log;
  Rdbms::TimestampDataType ct_processed;
  Rdbms::TimestampDataType ct_created;
  Rdbms::TimestampDataType ct_updated;
  Rdbms::WideTextDataType ct_status;
  Rdbms::IntegerDataType ct_measure_count;
  Rdbms::IntegerDataType ct_dim_count;
  Rdbms::IntegerDataType ct_parallel;
  Rdbms::WideTextDataType ct_drill_through_ind;
  Rdbms::WideTextDataType ct_drill_filter;
  Rdbms::WideTextDataType ct_process_method;
  Rdbms::WideTextDataType ct_process_dim_ind;
  Rdbms::WideTextDataType ct_partition_strategy;
  Rdbms::IntegerDataType ct_partition_by_dim_key;
  Rdbms::IntegerDataType ct_partition_by_hie_key;
  Rdbms::IntegerDataType ct_partition_by_level_number;
  Rdbms::WideTextDataType ct_partition_by_dim_name;
  Rdbms::WideTextDataType ct_partition_by_hie_name;
  Rdbms::WideTextDataType ct_partition_by_level_name;
  Rdbms::WideTextDataType ct_partition_rule;
  Rdbms::WideTextDataType ct_partition_value_type;
  Rdbms::WideTextDataType ct_partition_initial_value;
  Rdbms::WideTextDataType ct_partition_increment_by;
  Rdbms::WideTextDataType ct_partition_default_ind;
  Rdbms::IntegerDataType ct_partition_max_auto;
  Rdbms::IntegerDataType ct_partition_historic;
  Rdbms::WideTextDataType ct_attributes;
  Rdbms::WideTextDataType ct_gen_spec;
  std::array<Rdbms::WideTextDataType, kOlapDocuments> ct_doc;  // element n - 1 holds ct_doc_n

  ColumnBindings GetColumnBindings();
};

class ICubeTabTable {
 public:
  virtual ~ICubeTabTable() = default;

  virtual std::shared_ptr<IRowSet<CubeTabTableRow>> GetByObject(std::int32_t objectKey) = 0;
  // Writes the keys given into every row of the object; a key not given keeps its value. With no
  // key given the statement has nothing to set and the database refuses it.
  virtual void SetKeys(std::int32_t objectKey, std::optional<std::int32_t> connectKey,
                       std::optional<std::int32_t> dbKey, std::optional<std::int32_t> srcKey) = 0;
};

class CubeTabTable final : public ICubeTabTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<CubeTabTableRow>> GetByObject(std::int32_t objectKey) override;
  void SetKeys(std::int32_t objectKey, std::optional<std::int32_t> connectKey, std::optional<std::int32_t> dbKey,
               std::optional<std::int32_t> srcKey) override;
};

struct CubeTabTableCreation : DaoCreationDefaults {
  using Interface = ICubeTabTable;
  using Classes = EveryRepositoryType<CubeTabTable>;
};

}  // namespace Kelvarin::Dao
