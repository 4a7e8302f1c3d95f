/*
 * Supplies the fixed assignment of object types to repository column tables.
 */
#include "dao/OptionalColumns.h"

namespace Kelvarin::Dao {

const std::map<std::wstring, std::vector<std::int32_t>>& ColumnTableObjectTypes() {
  // Built on the first call and then shared by reference. Keys are upper case and matched exactly,
  // so "kv_dim_col" finds nothing.
  static const std::map<std::wstring, std::vector<std::int32_t>> columnTables = {
      {L"KV_AGG_COL", {9}},
      {L"KV_DIM_COL", {6, 12}},
      {L"KV_EXPORT_COL", {13}},
      {L"KV_FACT_COL", {5, 2}},
      {L"KV_LOAD_COL", {8}},
      {L"KV_JOIN_COL", {20}},
      {L"KV_NORMAL_COL", {27, 28, 29, 30, 31, 32}},
      {L"KV_ODS_COL", {26}},
      {L"KV_RETRO_COL", {21, 22}},
      {L"KV_SOURCE_MAPPING_COL", {69}},
      {L"KV_STAGE_COL", {7}},
      {L"KV_VIEW_COL", {18}},
  };
  return columnTables;
}

}  // namespace Kelvarin::Dao
