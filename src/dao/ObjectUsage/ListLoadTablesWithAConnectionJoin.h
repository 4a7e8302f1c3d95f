/*
 * Declares a lookup by load table key: a row type, an interface for callers, the class that runs
 * the query and a creation struct that ties interface and class together. Callers pass a key to
 * the interface and read the rows from the row set it returns.
 */
#pragma once
// One load table with its connection, when the load table has load type 'D' and its connection
// connection type 'D'. Read only.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ListLoadTablesWithAConnectionJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType tableName;
  Rdbms::WideTextDataType shortName;
  Rdbms::WideTextDataType schema;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType tablespace;
  // Holds 'D' in the rows of this lookup, since the query filters on it; the same goes for
  // connectionType.
  Rdbms::WideTextDataType loadType;
  // Equal to connectionObjKey in the rows returned, because the join matches the two.
  Rdbms::IntegerDataType connectKey;
  Rdbms::IntegerDataType scriptKey;
  Rdbms::WideTextDataType sourceSchema;
  Rdbms::WideTextDataType sourceTable;
  Rdbms::WideTextDataType sourceColumns;
  Rdbms::WideTextDataType fromTable;
  Rdbms::WideTextDataType viewTable;
  Rdbms::WideTextDataType viewColumns;
  Rdbms::WideTextDataType whereClause;
  Rdbms::WideTextDataType viewName;
  Rdbms::WideTextDataType viewWhere;
  Rdbms::WideTextDataType loadStatement;
  // From here on the fields come from the connection, not from the load table.
  Rdbms::IntegerDataType connectionObjKey;
  Rdbms::WideTextDataType connectionName;
  Rdbms::WideTextDataType connectionType;
  Rdbms::WideTextDataType method;
  Rdbms::WideTextDataType hostId;
  Rdbms::WideTextDataType dblinkId;
  Rdbms::WideTextDataType databaseId;
  Rdbms::WideTextDataType odbcSource;
  Rdbms::WideTextDataType attributes;
  Rdbms::IntegerDataType wizardSetKey;
  Rdbms::IntegerDataType databaseType;

  // A field added to the row needs an entry in these bindings as well, or no column is tied to it.
  ColumnBindings GetColumnBindings();
};

class IListLoadTablesWithAConnectionJoin {
 public:
  virtual ~IListLoadTablesWithAConnectionJoin() = default;

  // The row set has no rows when the key is unknown, when either type differs from 'D' or when the
  // connection does not exist.
  virtual std::shared_ptr<IRowSet<ListLoadTablesWithAConnectionJoinRow>> GetLoadTablesWithAConnection(
      std::int32_t loadTableKey) = 0;
};

// The data access base is inherited as protected, so callers can't reach its query functions
// through this class.
class ListLoadTablesWithAConnectionJoin final : public IListLoadTablesWithAConnectionJoin,
                                                protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListLoadTablesWithAConnectionJoinRow>> GetLoadTablesWithAConnection(
      std::int32_t loadTableKey) override;
};

struct ListLoadTablesWithAConnectionJoinCreation : DaoCreationDefaults {
  using Interface = IListLoadTablesWithAConnectionJoin;
  using Classes = EveryRepositoryType<ListLoadTablesWithAConnectionJoin>;
};

}  // namespace Kelvarin::Dao
