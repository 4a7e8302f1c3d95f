#pragma once
// What the index definitions (kv_index_header) and their stored versions (kv_index_header_v, a
// version number in front of the same columns) share: the columns, their literals, and the
// statements that differ only in the table they name. Every write returns false when the
// statement reports that it matched no row.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/ColumnLiterals.h"
#include "dao/DataAccessObject.h"
#include "dao/SqlText.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct IndexHeaderColumns {
  Rdbms::IntegerDataType ih_obj_key;
  Rdbms::IntegerDataType ih_index_key;
  Rdbms::WideTextDataType ih_index_name;
  Rdbms::WideTextDataType ih_table;
  Rdbms::WideTextDataType ih_schema;
  Rdbms::WideTextDataType ih_description;
  Rdbms::WideTextDataType ih_index_type;
  Rdbms::WideTextDataType ih_partition_type;
  Rdbms::WideTextDataType ih_key_type;
  Rdbms::WideTextDataType ih_foreign_flag;
  Rdbms::WideTextDataType ih_pre_drop_flag;
  Rdbms::WideTextDataType ih_unique;
  Rdbms::WideTextDataType ih_rebuild_freq;
  Rdbms::WideTextDataType ih_active;
  Rdbms::TimestampDataType ih_rebuilt;
  Rdbms::TimestampDataType ih_created;
  Rdbms::TimestampDataType ih_updated;
  Rdbms::WideTextDataType ih_tablespace;
  Rdbms::IntegerDataType ih_initial_kb;
  Rdbms::IntegerDataType ih_next_kb;
  Rdbms::IntegerDataType ih_min_extents;
  Rdbms::IntegerDataType ih_max_extents;
  Rdbms::IntegerDataType ih_pct_increase;
  Rdbms::WideTextDataType ih_status;
  Rdbms::IntegerDataType ih_column_count;
  Rdbms::IntegerDataType ih_parallel;
  Rdbms::WideTextDataType ih_doc_1;
  Rdbms::WideTextDataType ih_doc_2;
  Rdbms::WideTextDataType ih_doc_3;
  Rdbms::WideTextDataType ih_attributes;
  Rdbms::IntegerDataType ih_pct_free;
  Rdbms::WideTextDataType ih_buffer_pool_ind;
  Rdbms::WideTextDataType ih_clustered_ind;
  Rdbms::WideTextDataType ih_index_options;
  Rdbms::WideTextDataType ih_index_partition;
  Rdbms::WideTextDataType ih_index_order_by;
  Rdbms::WideTextDataType ih_where;
  Rdbms::IntegerDataType ih_pct_free2;
  Rdbms::IntegerDataType ih_min_pct_used;

  // ih_obj_key .. ih_min_pct_used, appended in column order.
  void AppendColumnBindings(ColumnBindings& bindings);
};

// Every column of an index definition with its literal, in column order; timestamps with
// `fractionDigits` digits.
ColumnLiterals IndexHeaderLiterals(
    std::uint32_t fractionDigits, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed);

// The statements that differ only in the table they name: `Row` is the table's row, `Interface`
// its interface, which declares the reads and deletes defined here.
template <typename Interface, typename Row>
class IndexHeaderStatements : public Interface, protected RepositoryReferenceDao {
 public:
  std::shared_ptr<IRowSet<Row>> GetByIndexKey(std::int32_t indexKey) override {
    return Select(IndexKeyFilter(indexKey));
  }
  std::shared_ptr<IRowSet<Row>> GetByIndexName(const std::wstring& indexName) override {
    return Select(IndexNameFilter(indexName));
  }
  std::shared_ptr<IRowSet<Row>> GetByKeyType(const std::wstring& keyType) override {
    return Select(KeyTypeFilter(keyType));
  }
  bool DeleteByObjKey(std::int32_t objKey) override { return DeleteWhere(ObjKeyFilter(objKey)); }
  bool DeleteByIndexKey(std::int32_t indexKey) override { return DeleteWhere(IndexKeyFilter(indexKey)); }
  bool DeleteByIndexName(const std::wstring& indexName) override { return DeleteWhere(IndexNameFilter(indexName)); }
  bool DeleteByKeyType(const std::wstring& keyType) override { return DeleteWhere(KeyTypeFilter(keyType)); }

 protected:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // The table the statements name, without the qualifier.
  virtual const wchar_t* TableName() const = 0;
  // Fraction digits of the timestamps the statements write.
  virtual std::uint32_t FractionDigits() const { return 7; }

  // Names and key types are compared without regard to case.
  static std::wstring ObjKeyFilter(std::int32_t objKey) { return L"WHERE ih_obj_key = " + std::to_wstring(objKey); }
  static std::wstring IndexKeyFilter(std::int32_t indexKey) {
    return L"WHERE ih_index_key = " + std::to_wstring(indexKey);
  }
  static std::wstring IndexNameFilter(const std::wstring& indexName) {
    return L"WHERE UPPER(ih_index_name) = UPPER('" + EscapeQuotes(indexName) + L"')";
  }
  static std::wstring KeyTypeFilter(const std::wstring& keyType) {
    return L"WHERE UPPER(ih_key_type) = UPPER('" + EscapeQuotes(keyType) + L"')";
  }

  std::shared_ptr<IRowSet<Row>> Select(const std::wstring& filter) {
    return Query<Row>(L"SELECT " + SelectList<Row>() + L"\nFROM " + TableQualifier() + TableName() + L"\n" + filter +
                      StatementTerminator());
  }
  bool InsertColumns(const ColumnLiterals& columns) {
    const InsertLists lists = ToInsertLists(columns);
    return ExecuteChange(L"INSERT INTO " + TableQualifier() + TableName() + L" (" + lists.columns + L") VALUES (" +
                         lists.values + L")" + StatementTerminator());
  }
  bool UpdateWhere(const std::wstring& assignments, const std::wstring& filter) {
    return ExecuteChange(L"UPDATE " + TableQualifier() + TableName() + L" SET " + assignments + L" " + filter +
                         StatementTerminator());
  }
  // Sets every column but the object key (an update never moves an index to another object) and
  // the one the filter selects by.
  bool UpdateAllBut(std::wstring_view filterColumn, const ColumnLiterals& columns, const std::wstring& filter) {
    return UpdateWhere(AssignmentList(WithoutColumns(columns, {L"ih_obj_key", filterColumn})), filter);
  }
  bool DeleteWhere(const std::wstring& filter) {
    return ExecuteChange(L"DELETE FROM " + TableQualifier() + TableName() + L" " + filter + StatementTerminator());
  }
};

}  // namespace Kelvarin::Dao
