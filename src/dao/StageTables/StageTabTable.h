#pragma once
// kv_stage_tab: one row per stage table (names, schema, description, storage settings, the keys
// of its build and update procedures, generation text, sixteen documentation texts and
// table options). The class inserts a row; reads rows by object key, table name, short name,
// build-procedure key, update-procedure key or sub-type letter (names without regard to case);
// overwrites every column but the object key and the selecting key of the rows one of five keys
// selects; and deletes by the same five keys.
//
// Texts go into the statements as the caller passes them: the caller doubles their single
// quotes. A text with a quote that is not doubled is refused (std::invalid_argument) before any
// statement runs. Timestamps carry 7 fraction digits, on Teradata 6 (its timestamps hold no more).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "odbc_client/OdbcTypes.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kStageTabDocuments = 16;

struct StageTabTableRow {
  Rdbms::IntegerDataType st_obj_key;
  Rdbms::WideTextDataType st_table_name;
  Rdbms::WideTextDataType st_short_name;
  Rdbms::WideTextDataType st_schema;
  Rdbms::WideTextDataType st_description;
  Rdbms::WideTextDataType st_active;
  Rdbms::WideTextDataType st_type_ind;
  Rdbms::TimestampDataType st_created;
  Rdbms::TimestampDataType st_updated;
  Rdbms::WideTextDataType st_tablespace;
  Rdbms::IntegerDataType st_initial_kb;
  Rdbms::IntegerDataType st_next_kb;
  Rdbms::IntegerDataType st_min_extents;
  Rdbms::IntegerDataType st_max_extents;
  Rdbms::IntegerDataType st_pct_increase;
  Rdbms::IntegerDataType st_build_key;
  Rdbms::IntegerDataType st_update_key;
  Rdbms::WideTextDataType st_author;
  Rdbms::TimestampDataType st_dbcreated_dt;
  Rdbms::TimestampDataType st_dbmodified_dt;
  Rdbms::WideTextDataType st_post_fix;
  Rdbms::WideTextDataType st_gen_spec;
  Rdbms::WideTextDataType st_where;
  std::array<Rdbms::WideTextDataType, kStageTabDocuments> st_doc;  // st_doc_1 .. st_doc_16
  Rdbms::WideTextDataType st_attributes;
  Rdbms::IntegerDataType st_pct_free;
  Rdbms::WideTextDataType st_buffer_pool_ind;
  Rdbms::WideTextDataType st_primary_index_unique;
  Rdbms::WideTextDataType st_comments;
  Rdbms::WideTextDataType st_multiset_ind;
  Rdbms::WideTextDataType st_fallback_ind;
  Rdbms::WideTextDataType st_data_block_size;
  Rdbms::WideTextDataType st_tablespace2;
  Rdbms::WideTextDataType st_indexspace;

  // The 49 columns of the table; st_doc_1 to st_doc_8 stand before st_attributes, st_doc_9 to
  // st_doc_16 after st_buffer_pool_ind.
  ColumnBindings GetColumnBindings();
};

// The values of all 49 columns, which every write takes. The update by a key writes every column
// but st_obj_key and that key; an update by name matches the name without regard to case.
struct StageTabTableValues {
  std::int32_t st_obj_key = 0;
  std::wstring st_table_name;
  std::wstring st_short_name;
  std::wstring st_schema;
  std::wstring st_description;
  std::wstring st_active;
  std::wstring st_type_ind;
  SQL_TIMESTAMP_STRUCT st_created{};
  SQL_TIMESTAMP_STRUCT st_updated{};
  std::wstring st_tablespace;
  std::int32_t st_initial_kb = 0;
  std::int32_t st_next_kb = 0;
  std::int32_t st_min_extents = 0;
  std::int32_t st_max_extents = 0;
  std::int32_t st_pct_increase = 0;
  std::int32_t st_build_key = 0;
  std::int32_t st_update_key = 0;
  std::wstring st_author;
  SQL_TIMESTAMP_STRUCT st_dbcreated_dt{};
  SQL_TIMESTAMP_STRUCT st_dbmodified_dt{};
  std::wstring st_post_fix;
  std::wstring st_gen_spec;
  std::wstring st_where;
  std::array<std::wstring, kStageTabDocuments> st_doc;
  std::wstring st_attributes;
  std::int32_t st_pct_free = 0;
  std::wstring st_buffer_pool_ind;
  std::wstring st_primary_index_unique;
  std::wstring st_comments;
  std::wstring st_multiset_ind;
  std::wstring st_fallback_ind;
  std::wstring st_data_block_size;
  std::wstring st_tablespace2;
  std::wstring st_indexspace;
};

class IStageTabTable {
 public:
  using Rows = std::shared_ptr<IRowSet<StageTabTableRow>>;

  virtual ~IStageTabTable() = default;

  // Writes every column as given, the procedure keys included. True when the database takes it.
  virtual bool Insert(const StageTabTableValues& values) = 0;
  virtual Rows GetByObjKey(std::int32_t objKey) = 0;
  virtual Rows GetByTableName(const std::wstring& tableName) = 0;
  virtual Rows GetByShortName(const std::wstring& shortName) = 0;
  virtual Rows GetByBuildKey(std::int32_t buildKey) = 0;
  virtual Rows GetByUpdateKey(std::int32_t updateKey) = 0;
  virtual Rows GetByTypeInd(const std::wstring& typeInd) = 0;
  // Each false when no row matched.
  virtual bool UpdateByObjKey(const StageTabTableValues& values) = 0;
  virtual bool UpdateByTableName(const StageTabTableValues& values) = 0;
  virtual bool UpdateByShortName(const StageTabTableValues& values) = 0;
  virtual bool UpdateByBuildKey(const StageTabTableValues& values) = 0;
  virtual bool UpdateByUpdateKey(const StageTabTableValues& values) = 0;
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  virtual bool DeleteByTableName(const std::wstring& tableName) = 0;
  virtual bool DeleteByShortName(const std::wstring& shortName) = 0;
  virtual bool DeleteByBuildKey(std::int32_t buildKey) = 0;
  virtual bool DeleteByUpdateKey(std::int32_t updateKey) = 0;
};

// The statements of every flavour; a flavour chooses only how many fraction digits its
// timestamps carry. Built only as one of its flavours.
class StageTabTable : public IStageTabTable, private RepositoryReferenceDao {
 public:
  bool Insert(const StageTabTableValues& values) final;
  Rows GetByObjKey(std::int32_t objKey) final;
  Rows GetByTableName(const std::wstring& tableName) final;
  Rows GetByShortName(const std::wstring& shortName) final;
  Rows GetByBuildKey(std::int32_t buildKey) final;
  Rows GetByUpdateKey(std::int32_t updateKey) final;
  Rows GetByTypeInd(const std::wstring& typeInd) final;
  bool UpdateByObjKey(const StageTabTableValues& values) final;
  bool UpdateByTableName(const StageTabTableValues& values) final;
  bool UpdateByShortName(const StageTabTableValues& values) final;
  bool UpdateByBuildKey(const StageTabTableValues& values) final;
  bool UpdateByUpdateKey(const StageTabTableValues& values) final;
  bool DeleteByObjKey(std::int32_t objKey) final;
  bool DeleteByTableName(const std::wstring& tableName) final;
  bool DeleteByShortName(const std::wstring& shortName) final;
  bool DeleteByBuildKey(std::int32_t buildKey) final;
  bool DeleteByUpdateKey(std::int32_t updateKey) final;

 protected:
  StageTabTable(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement,
                std::uint32_t fractionDigits)
      : RepositoryReferenceDao(repository, std::move(statement)), fractionDigits_(fractionDigits) {}

 private:
  Rows Select(std::wstring_view keyColumn, const std::wstring& keyLiteral);
  bool Update(const StageTabTableValues& values, std::wstring_view keyColumn);
  bool Delete(std::wstring_view keyColumn, const std::wstring& keyLiteral);

  std::uint32_t fractionDigits_;
};

#define KV_STAGE_TAB_FLAVOUR(Name, fractionDigits)                                                          \
  class StageTabTable##Name final : public StageTabTable {                                                  \
   public:                                                                                                  \
    StageTabTable##Name(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> s) \
        : StageTabTable(repository, std::move(s), fractionDigits) {}                                        \
  };
KV_STAGE_TAB_FLAVOUR(SqlServer, 7)
KV_STAGE_TAB_FLAVOUR(Db2, 7)
KV_STAGE_TAB_FLAVOUR(Teradata, 6)
KV_STAGE_TAB_FLAVOUR(Oracle, 7)
#undef KV_STAGE_TAB_FLAVOUR

struct StageTabTableCreation : DaoCreationDefaults {
  using Interface = IStageTabTable;
  using Classes = FourFlavours<StageTabTableSqlServer, StageTabTableDb2, StageTabTableTeradata, StageTabTableOracle>;
};

}  // namespace Kelvarin::Dao
