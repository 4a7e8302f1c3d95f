#pragma once
// The load of a source's load_orders into dw.<name> that tests of a column missing at the source
// share: ORDER_ID from order_id, and REGIONX from regionx, a column that need not be there (the
// load is a non-mandatory transform), after a pre-load action that deletes every row of dw.<name>.
// The source's table, the From that reads it and the column that need not be there may be others.

#include <string>

#include "testing/repository/RepositorySeed.h"

namespace Kelvarin::Testing {

struct OrdersSource {
  std::string table = "load_orders";
  std::string from = "load_orders";  // lt_from_table
  std::string column = "regionx";
  // lt_non_mandatory_ind Y: the source columns need not be there, and the source is asked which are;
  // otherwise the select reads them all.
  bool checked = true;
  // REGIONX's code where it is a derived column (lc_transform_type D), its source column `column`.
  std::string code = "";
  std::string statement = "";  // lt_load_statement
};

inline Repository::LoadTableSeed OrdersLoadTable(const std::string& name, const std::string& loadType, int connection,
                                                 const std::string& sourceSchema, const OrdersSource& source = {}) {
  return {.name = name,
          .loadType = loadType,
          .connectionKey = connection,
          .database = "dw",
          .sourceSchema = sourceSchema,
          .loadStatement = source.statement,
          .columns = {{.name = "ORDER_ID", .dataType = "INTEGER", .sourceTable = source.table,
                       .sourceColumn = "order_id"},
                      {.name = "REGIONX", .dataType = "VARCHAR(10)", .sourceTable = source.table,
                       .sourceColumn = source.column, .transformType = source.code.empty() ? "" : "D",
                       .transformCode = source.code}},
          .otherColumns = {{"lt_from_table", source.from},
                           {"lt_transform_ind", std::string("Y")},
                           {"lt_non_mandatory_ind", std::string(source.checked ? "Y" : "N")},
                           {"lt_pre_action", std::string("E")},
                           {"lt_pre_sql", "DELETE FROM dw." + name}}};
}

}  // namespace Kelvarin::Testing
