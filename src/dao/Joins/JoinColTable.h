#pragma once
// The columns of join objects (kv_join_col), for a Teradata repository only. A column is plain
// when it has no transformation code and an aggregate column when it is summed, counted or
// grouped (a NULL flag counts as 'N').

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr const char* kNoRowsCountedText =
    "no rows gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()";
inline constexpr const char* kSeveralRowsCountedText =
    "multiple rows gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()";
inline constexpr const char* kNegativeCountText =
    "negative count gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()";

struct JoinColTableRow {
  Rdbms::IntegerDataType jc_obj_key;
  Rdbms::IntegerDataType jc_col_key;
  Rdbms::WideTextDataType jc_col_name;
  Rdbms::WideTextDataType jc_display_name;
  Rdbms::WideTextDataType jc_data_type;
  Rdbms::WideTextDataType jc_nulls_flag;
  Rdbms::WideTextDataType jc_numeric_flag;
  Rdbms::WideTextDataType jc_additive_flag;
  Rdbms::WideTextDataType jc_attribute_flag;
  Rdbms::WideTextDataType jc_join_flag;
  Rdbms::WideTextDataType jc_eul_flag;
  Rdbms::WideTextDataType jc_format;
  Rdbms::WideTextDataType jc_src_table;
  Rdbms::WideTextDataType jc_src_column;
  Rdbms::WideTextDataType jc_src_strategy;
  Rdbms::IntegerDataType jc_order;
  Rdbms::WideTextDataType jc_col_type;
  Rdbms::WideTextDataType jc_key_type;
  Rdbms::WideTextDataType jc_default_value;
  Rdbms::WideTextDataType jc_business_key_ind;
  Rdbms::WideTextDataType jc_artificial_key_ind;
  Rdbms::WideTextDataType jc_attributes;
  Rdbms::WideTextDataType jc_transform_type;
  Rdbms::WideTextDataType jc_transform_model;
  Rdbms::WideTextDataType jc_transform_code;
  Rdbms::WideTextDataType jc_doc_1;
  Rdbms::WideTextDataType jc_doc_2;
  Rdbms::WideTextDataType jc_doc_3;
  Rdbms::WideTextDataType jc_doc_4;
  Rdbms::WideTextDataType jc_doc_5;
  Rdbms::WideTextDataType jc_doc_6;
  Rdbms::WideTextDataType jc_doc_7;
  Rdbms::WideTextDataType jc_doc_8;
  Rdbms::WideTextDataType jc_doc_9;
  Rdbms::WideTextDataType jc_doc_10;
  Rdbms::WideTextDataType jc_doc_11;
  Rdbms::WideTextDataType jc_doc_12;
  Rdbms::WideTextDataType jc_doc_13;
  Rdbms::WideTextDataType jc_doc_14;
  Rdbms::WideTextDataType jc_doc_15;
  Rdbms::WideTextDataType jc_doc_16;
  Rdbms::WideTextDataType jc_sum_flag;
  Rdbms::WideTextDataType jc_count_flag;
  Rdbms::WideTextDataType jc_group_flag;
  Rdbms::IntegerDataType jc_order_by;
  Rdbms::WideTextDataType jc_primary_index_ind;
  Rdbms::WideTextDataType jc_case_flag;
  Rdbms::WideTextDataType jc_title;
  Rdbms::WideTextDataType jc_compress_flag;
  Rdbms::WideTextDataType jc_compress_value;
  Rdbms::WideTextDataType jc_comments;
  Rdbms::WideTextDataType jc_update_flag;
  Rdbms::WideTextDataType jc_display_type;
  Rdbms::WideTextDataType jc_pre_join_source;
  Rdbms::WideTextDataType jc_ind_1;

  ColumnBindings GetColumnBindings();
};

struct JoinColTableSourceRow {
  Rdbms::WideTextDataType jc_src_table;

  ColumnBindings GetColumnBindings();
};

class IJoinColTable {
 public:
  virtual ~IJoinColTable() = default;

  // Whether the join object has plain aggregate columns.
  virtual bool HasAnyNonTransformationAggregateColumnsByObjKey(std::int32_t objKey) = 0;
  // Whether it has plain columns that are no aggregate columns.
  virtual bool HasAnyNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) = 0;
  // In column order.
  virtual std::shared_ptr<IRowSet<JoinColTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  // The columns with a positive sort position, in column order.
  virtual std::shared_ptr<IRowSet<JoinColTableRow>> GetOrderByColumnsByObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<JoinColTableRow>> GetByColKey(std::int32_t colKey) = 0;
  // Compared without regard to case.
  virtual std::shared_ptr<IRowSet<JoinColTableRow>> GetByColName(const std::wstring& colName) = 0;
  // Each source table once.
  virtual std::shared_ptr<IRowSet<JoinColTableSourceRow>> GetSourceTablesByObjKey(std::int32_t objKey) = 0;
  // Makes grouping columns of the plain columns that are no aggregate columns.
  virtual void SetGroupFlagOnNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) = 0;
};

class JoinColTable final : public IJoinColTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  bool HasAnyNonTransformationAggregateColumnsByObjKey(std::int32_t objKey) override;
  bool HasAnyNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<JoinColTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<JoinColTableRow>> GetOrderByColumnsByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<JoinColTableRow>> GetByColKey(std::int32_t colKey) override;
  std::shared_ptr<IRowSet<JoinColTableRow>> GetByColName(const std::wstring& colName) override;
  std::shared_ptr<IRowSet<JoinColTableSourceRow>> GetSourceTablesByObjKey(std::int32_t objKey) override;
  void SetGroupFlagOnNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) override;

 private:
  // Runs a count and tells whether it is above 0; exactly one row with a count of 0 or more is
  // expected (std::logic_error otherwise).
  bool ReadCount(const std::wstring& sql);
  // The count of the object's plain columns that pass "AND " or "AND NOT " the aggregate test.
  std::wstring CountPlainColumns(std::int32_t objKey, const wchar_t* aggregateTest) const;
  std::shared_ptr<IRowSet<JoinColTableRow>> Select(const std::wstring& condition);
};

struct JoinColTableCreation : DaoCreationDefaults {
  using Interface = IJoinColTable;
  using Classes = ClassesByRepositoryType<Refused, Refused, JoinColTable, Refused, Refused>;
};

}  // namespace Kelvarin::Dao
