#pragma once
// kv_stage_col: one row per column of a stage table (sc_obj_key is the stage table's st_obj_key;
// sc_col_key the column's own key, made by the repository). The class inserts a column and
// returns its new key; reads columns by stage table, column key, column name, display name, key
// type, business-key indicator, stage table and name, or stage table and a set of key types
// (names and codes without regard to case); rewrites every column of one row but its keys; and
// deletes by the same criteria or by a list of column keys. Every text goes in as a literal with
// its single quotes doubled.
//
// The flavours differ only in how the insert makes the key and reads it back: SQL Server and Db2
// leave sc_col_key to the database, Oracle takes it from kv_stage_col_seq, Teradata writes NULL
// for the database to fill. SQL Server reads @@IDENTITY; the others look the new row up by stage
// table and column name, and when two columns of the stage table carry that name (without
// regard to case) the insert fails (kNewRowKeyNotUniqueText) instead of returning either key;
// the new row stays.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kStageColDocuments = 16;

struct StageColTableRow {
  Rdbms::IntegerDataType sc_obj_key;
  Rdbms::IntegerDataType sc_col_key;
  Rdbms::WideTextDataType sc_col_name;
  Rdbms::WideTextDataType sc_display_name;
  Rdbms::WideTextDataType sc_data_type;
  Rdbms::WideTextDataType sc_nulls_flag;
  Rdbms::WideTextDataType sc_numeric_flag;
  Rdbms::WideTextDataType sc_additive_flag;
  Rdbms::WideTextDataType sc_attribute_flag;
  Rdbms::WideTextDataType sc_format;
  Rdbms::WideTextDataType sc_src_table;
  Rdbms::WideTextDataType sc_src_column;
  Rdbms::WideTextDataType sc_src_strategy;
  Rdbms::IntegerDataType sc_order;
  Rdbms::WideTextDataType sc_key_type;
  Rdbms::WideTextDataType sc_join_flag;
  Rdbms::WideTextDataType sc_business_key_ind;
  Rdbms::WideTextDataType sc_attributes;
  Rdbms::WideTextDataType sc_transform_type;
  Rdbms::WideTextDataType sc_transform_model;
  Rdbms::WideTextDataType sc_transform_code;
  std::array<Rdbms::WideTextDataType, kStageColDocuments> sc_doc;  // sc_doc_1 .. sc_doc_16
  Rdbms::WideTextDataType sc_primary_index_ind;
  Rdbms::WideTextDataType sc_default_value;
  Rdbms::WideTextDataType sc_case_flag;
  Rdbms::WideTextDataType sc_title;
  Rdbms::WideTextDataType sc_compress_flag;
  Rdbms::WideTextDataType sc_compress_value;
  Rdbms::WideTextDataType sc_comments;
  Rdbms::WideTextDataType sc_col_type;
  Rdbms::WideTextDataType sc_update_flag;
  Rdbms::WideTextDataType sc_display_type;
  Rdbms::WideTextDataType sc_pre_join_source;
  Rdbms::WideTextDataType sc_ind_1;

  ColumnBindings GetColumnBindings();
};

// The 47 columns after the two keys, which the insert and the update write.
struct StageColTableValues {
  std::wstring sc_col_name;
  std::wstring sc_display_name;
  std::wstring sc_data_type;
  std::wstring sc_nulls_flag;
  std::wstring sc_numeric_flag;
  std::wstring sc_additive_flag;
  std::wstring sc_attribute_flag;
  std::wstring sc_format;
  std::wstring sc_src_table;
  std::wstring sc_src_column;
  std::wstring sc_src_strategy;
  std::int32_t sc_order = 0;
  std::wstring sc_key_type;
  std::wstring sc_join_flag;
  std::wstring sc_business_key_ind;
  std::wstring sc_attributes;
  std::wstring sc_transform_type;
  std::wstring sc_transform_model;
  std::wstring sc_transform_code;
  std::array<std::wstring, kStageColDocuments> sc_doc;
  std::wstring sc_primary_index_ind;
  std::wstring sc_default_value;
  std::wstring sc_case_flag;
  std::wstring sc_title;
  std::wstring sc_compress_flag;
  std::wstring sc_compress_value;
  std::wstring sc_comments;
  std::wstring sc_col_type;
  std::wstring sc_update_flag;
  std::wstring sc_display_type;
  std::wstring sc_pre_join_source;
  std::wstring sc_ind_1;
};

class IStageColTable {
 public:
  using Rows = std::shared_ptr<IRowSet<StageColTableRow>>;

  virtual ~IStageColTable() = default;

  // The new column's key, or -1 when it cannot be read back.
  virtual std::int32_t Insert(std::int32_t objKey, const StageColTableValues& values) = 0;
  virtual Rows GetByObjKey(std::int32_t objKey) = 0;
  virtual Rows GetByColKey(std::int32_t colKey) = 0;
  virtual Rows GetByColName(const std::wstring& name) = 0;
  virtual Rows GetByDisplayName(const std::wstring& name) = 0;
  virtual Rows GetByKeyType(const std::wstring& keyType) = 0;
  virtual Rows GetByBusinessKeyInd(const std::wstring& indicator) = 0;
  virtual Rows GetByObjKeyAndColName(std::int32_t objKey, const std::wstring& name) = 0;
  // Each character of `keyTypes` is one key type; an empty list is an empty IN list, which the
  // database judges.
  virtual Rows GetByObjKeyAndKeyTypes(std::int32_t objKey, const std::wstring& keyTypes) = 0;
  // Each write is false when no row matched.
  virtual bool UpdateByColKey(std::int32_t colKey, const StageColTableValues& values) = 0;
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  virtual bool DeleteByColKey(std::int32_t colKey) = 0;
  // True without a statement for an empty list.
  virtual bool DeleteByColKeys(const std::vector<std::int32_t>& colKeys) = 0;
  virtual bool DeleteByColName(const std::wstring& name) = 0;
  virtual bool DeleteByDisplayName(const std::wstring& name) = 0;
  virtual bool DeleteByKeyType(const std::wstring& keyType) = 0;
  virtual bool DeleteByBusinessKeyInd(const std::wstring& indicator) = 0;
};

// How a flavour's insert makes the column key and reads it back.
struct StageColKeyGeneration {
  std::wstring_view keyValue;  // written into sc_col_key; empty: the column is left to the database
  bool readsIdentity;          // SELECT @@IDENTITY, else the lookup by stage table and column name
};

// The statements of every flavour. Built only as one of its flavours.
class StageColTable : public IStageColTable, private RepositoryReferenceDao {
 public:
  std::int32_t Insert(std::int32_t objKey, const StageColTableValues& values) final;
  Rows GetByObjKey(std::int32_t objKey) final;
  Rows GetByColKey(std::int32_t colKey) final;
  Rows GetByColName(const std::wstring& name) final;
  Rows GetByDisplayName(const std::wstring& name) final;
  Rows GetByKeyType(const std::wstring& keyType) final;
  Rows GetByBusinessKeyInd(const std::wstring& indicator) final;
  Rows GetByObjKeyAndColName(std::int32_t objKey, const std::wstring& name) final;
  Rows GetByObjKeyAndKeyTypes(std::int32_t objKey, const std::wstring& keyTypes) final;
  bool UpdateByColKey(std::int32_t colKey, const StageColTableValues& values) final;
  bool DeleteByObjKey(std::int32_t objKey) final;
  bool DeleteByColKey(std::int32_t colKey) final;
  bool DeleteByColKeys(const std::vector<std::int32_t>& colKeys) final;
  bool DeleteByColName(const std::wstring& name) final;
  bool DeleteByDisplayName(const std::wstring& name) final;
  bool DeleteByKeyType(const std::wstring& keyType) final;
  bool DeleteByBusinessKeyInd(const std::wstring& indicator) final;

 protected:
  StageColTable(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement,
                StageColKeyGeneration keyGeneration)
      : RepositoryReferenceDao(repository, std::move(statement)), keyGeneration_(keyGeneration) {}

 private:
  Rows Select(const std::wstring& condition);
  bool Delete(const std::wstring& condition);
  std::wstring KeyStatement(std::int32_t objKey, const std::wstring& name) const;

  StageColKeyGeneration keyGeneration_;
};

#define KV_STAGE_COL_FLAVOUR(Name, keyValue, readsIdentity)                                                 \
  class StageColTable##Name final : public StageColTable {                                                  \
   public:                                                                                                  \
    StageColTable##Name(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> s) \
        : StageColTable(repository, std::move(s), {keyValue, readsIdentity}) {}                             \
  };
KV_STAGE_COL_FLAVOUR(SqlServer, L"", true)
KV_STAGE_COL_FLAVOUR(Db2, L"", false)
KV_STAGE_COL_FLAVOUR(Teradata, L"NULL", false)
KV_STAGE_COL_FLAVOUR(Oracle, L"kv_stage_col_seq.nextval", false)
#undef KV_STAGE_COL_FLAVOUR

struct StageColTableCreation : DaoCreationDefaults {
  using Interface = IStageColTable;
  using Classes = FourFlavours<StageColTableSqlServer, StageColTableDb2, StageColTableTeradata, StageColTableOracle>;
};

}  // namespace Kelvarin::Dao
