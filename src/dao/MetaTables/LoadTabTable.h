#pragma once
// kv_load_tab: one row per load table (object type 8), with its names, load type (lt_type), the
// connection it loads from (lt_connect_key, an object of type 11), its scripts and procedures,
// source and view settings, file and trigger-file settings, sixteen documentation texts and its
// storage options. Names are compared without regard to case. The SQL is the same for every
// repository type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kLoadTabDocuments = 16;

struct LoadTabTableRow {
  Rdbms::IntegerDataType lt_obj_key;
  Rdbms::WideTextDataType lt_table_name;
  Rdbms::WideTextDataType lt_short_name;
  Rdbms::WideTextDataType lt_schema;
  Rdbms::WideTextDataType lt_description;
  Rdbms::WideTextDataType lt_active;
  Rdbms::TimestampDataType lt_created;
  Rdbms::TimestampDataType lt_updated;
  Rdbms::WideTextDataType lt_tablespace;
  Rdbms::IntegerDataType lt_initial_kb;
  Rdbms::IntegerDataType lt_next_kb;
  Rdbms::IntegerDataType lt_min_extents;
  Rdbms::IntegerDataType lt_max_extents;
  Rdbms::IntegerDataType lt_pct_increase;
  Rdbms::WideTextDataType lt_type;
  Rdbms::IntegerDataType lt_connect_key;
  Rdbms::IntegerDataType lt_script_key;
  Rdbms::WideTextDataType lt_source_schema;
  Rdbms::WideTextDataType lt_source_table;
  Rdbms::WideTextDataType lt_source_columns;
  Rdbms::WideTextDataType lt_from_table;
  Rdbms::WideTextDataType lt_view_table;
  Rdbms::WideTextDataType lt_view_columns;
  Rdbms::WideTextDataType lt_where_clause;
  Rdbms::WideTextDataType lt_view_name;
  Rdbms::WideTextDataType lt_view_where;
  Rdbms::WideTextDataType lt_load_statement;
  Rdbms::WideTextDataType lt_author;
  Rdbms::WideTextDataType lt_pre_action;
  Rdbms::WideTextDataType lt_pre_sql;
  Rdbms::TimestampDataType lt_dbcreated_dt;
  Rdbms::TimestampDataType lt_dbmodified_dt;
  Rdbms::WideTextDataType lt_post_fix;
  Rdbms::IntegerDataType lt_file_wait;
  Rdbms::WideTextDataType lt_wait_action;
  Rdbms::WideTextDataType lt_file_name;
  Rdbms::WideTextDataType lt_file_path;
  Rdbms::WideTextDataType lt_file_name_rename;
  Rdbms::WideTextDataType lt_file_path_rename;
  Rdbms::WideTextDataType lt_trig_name;
  Rdbms::WideTextDataType lt_trig_path;
  Rdbms::WideTextDataType lt_trig_name_rename;
  Rdbms::WideTextDataType lt_trig_path_rename;
  Rdbms::WideTextDataType lt_trig_delimiter;
  Rdbms::WideTextDataType lt_trig_prefix;
  Rdbms::WideTextDataType lt_file_delimiter;
  Rdbms::WideTextDataType lt_file_header_line;
  Rdbms::WideTextDataType lt_file_parsed;
  Rdbms::IntegerDataType lt_procedure_key;
  Rdbms::WideTextDataType lt_transform_ind;
  Rdbms::WideTextDataType lt_non_mandatory_ind;
  Rdbms::WideTextDataType lt_missing_col_act;
  std::array<Rdbms::WideTextDataType, kLoadTabDocuments> lt_doc;  // element n - 1 holds lt_doc_n
  Rdbms::WideTextDataType lt_attributes;
  Rdbms::IntegerDataType lt_pct_free;
  Rdbms::WideTextDataType lt_buffer_pool_ind;
  Rdbms::WideTextDataType lt_load_options;
  Rdbms::WideTextDataType lt_from_clause;
  Rdbms::WideTextDataType lt_primary_index_unique;
  Rdbms::WideTextDataType lt_comments;
  Rdbms::WideTextDataType lt_multiset_ind;
  Rdbms::WideTextDataType lt_fallback_ind;
  Rdbms::WideTextDataType lt_data_block_size;
  Rdbms::WideTextDataType lt_tablespace2;
  Rdbms::WideTextDataType lt_indexspace;
  Rdbms::IntegerDataType lt_script_connect_key;

  // lt_doc_1 .. lt_doc_8 stand after lt_missing_col_act, lt_doc_9 .. lt_doc_16 after
  // lt_from_clause, as in the table.
  ColumnBindings GetColumnBindings();
};

class ILoadTabTable {
 public:
  virtual ~ILoadTabTable() = default;

  virtual std::shared_ptr<IRowSet<LoadTabTableRow>> GetByKey(std::int32_t key) = 0;
  // Every load table of the name.
  virtual std::shared_ptr<IRowSet<LoadTabTableRow>> GetByName(const std::wstring& name) = 0;
  // Whether exactly one load table has the name and the load type (lt_type).
  virtual bool IsSingleByNameAndType(const std::wstring& name, const std::wstring& loadType) = 0;
  // The load tables that load from a connection object (type 11) of the name.
  virtual std::int64_t CountByConnectionName(const std::wstring& connectionName) = 0;
  // Nothing reports whether the key has a row.
  virtual void SetViewAndFromTable(std::int32_t key, const std::wstring& viewTable, const std::wstring& fromTable) = 0;
};

class LoadTabTable final : public ILoadTabTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<LoadTabTableRow>> GetByKey(std::int32_t key) override;
  std::shared_ptr<IRowSet<LoadTabTableRow>> GetByName(const std::wstring& name) override;
  bool IsSingleByNameAndType(const std::wstring& name, const std::wstring& loadType) override;
  std::int64_t CountByConnectionName(const std::wstring& connectionName) override;
  void SetViewAndFromTable(std::int32_t key, const std::wstring& viewTable, const std::wstring& fromTable) override;

 private:
  std::shared_ptr<IRowSet<LoadTabTableRow>> Select(const std::wstring& condition);
};

struct LoadTabTableCreation : DaoCreationDefaults {
  using Interface = ILoadTabTable;
  using Classes = EveryRepositoryType<LoadTabTable>;
};

}  // namespace Kelvarin::Dao
