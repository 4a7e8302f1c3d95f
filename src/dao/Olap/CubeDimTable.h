#pragma once
// kv_cube_dim: the dimensions of cube objects, each with its key (cd_dim_key), the object it
// belongs to (cd_obj_key), a source dimension key (cd_src_dim_key), its name, source, flags,
// times and documentation texts. The SQL is the same for every repository type.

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

struct CubeDimTableRow {
  Rdbms::IntegerDataType cd_dim_key;
  Rdbms::IntegerDataType cd_db_key;
  Rdbms::IntegerDataType cd_src_key;
  Rdbms::IntegerDataType cd_src_dim_key;
  Rdbms::IntegerDataType cd_obj_key;
  Rdbms::WideTextDataType cd_dim_name;
  Rdbms::WideTextDataType cd_key_column;
  Rdbms::WideTextDataType cd_description;
  Rdbms::WideTextDataType cd_source_table;
  Rdbms::WideTextDataType cd_source_column;
  Rdbms::WideTextDataType cd_all_level_ind;
  Rdbms::WideTextDataType cd_all_caption;
  Rdbms::WideTextDataType cd_type;
  Rdbms::WideTextDataType cd_default_member;
  Rdbms::WideTextDataType cd_depends_on;
  Rdbms::WideTextDataType cd_changing_ind;
  Rdbms::WideTextDataType cd_write_ind;
  Rdbms::WideTextDataType cd_member_keys_unique_ind;
  Rdbms::WideTextDataType cd_member_names_unique_ind;
  Rdbms::WideTextDataType cd_allow_dup_names_ind;
  Rdbms::WideTextDataType cd_source_table_filter;
  Rdbms::WideTextDataType cd_storage_mode;
  Rdbms::WideTextDataType cd_real_time_update_ind;
  Rdbms::WideTextDataType cd_virtual_ind;
  Rdbms::WideTextDataType cd_all_member_formula;
  Rdbms::TimestampDataType cd_processed;
  Rdbms::TimestampDataType cd_created;
  Rdbms::TimestampDataType cd_updated;
  Rdbms::WideTextDataType cd_status;
  Rdbms::WideTextDataType cd_process_method;
  Rdbms::WideTextDataType cd_attributes;
  Rdbms::WideTextDataType cd_gen_spec;
  std::array<Rdbms::WideTextDataType, kOlapDocuments> cd_doc;  // element n - 1 holds cd_doc_n
  Rdbms::IntegerDataType cd_order;

  // cd_order stands between cd_doc_8 and cd_doc_9, as in the table.
  ColumnBindings GetColumnBindings();
};

class ICubeDimTable {
 public:
  virtual ~ICubeDimTable() = default;

  virtual std::shared_ptr<IRowSet<CubeDimTableRow>> GetByObject(std::int32_t objectKey) = 0;
  // The object's dimensions whose name is LIKE the pattern (its wildcards keep their meaning).
  virtual std::shared_ptr<IRowSet<CubeDimTableRow>> GetByObjectAndNameLike(std::int32_t objectKey,
                                                                           const std::wstring& pattern) = 0;
  // The object's dimensions of the name (compared without regard to case) get the lowest key of
  // the dimensions of that name among the listed objects, NULL when none has one. `objectKeys` is
  // decimal keys separated by commas; anything else, an empty list included, is refused
  // (std::invalid_argument) before any statement runs.
  virtual void SetSourceDimKey(const std::wstring& objectKeys, std::int32_t objectKey,
                               const std::wstring& dimensionName) = 0;
};

class CubeDimTable final : public ICubeDimTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<CubeDimTableRow>> GetByObject(std::int32_t objectKey) override;
  std::shared_ptr<IRowSet<CubeDimTableRow>> GetByObjectAndNameLike(std::int32_t objectKey,
                                                                   const std::wstring& pattern) override;
  void SetSourceDimKey(const std::wstring& objectKeys, std::int32_t objectKey,
                       const std::wstring& dimensionName) override;
};

struct CubeDimTableCreation : DaoCreationDefaults {
  using Interface = ICubeDimTable;
  using Classes = EveryRepositoryType<CubeDimTable>;
};

}  // namespace Kelvarin::Dao
