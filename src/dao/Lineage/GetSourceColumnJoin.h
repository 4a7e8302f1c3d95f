#pragma once
// Where one column of one table takes its data from: source table, source column, transform
// code, and for a load table its connection and load type, for other tables the table's source
// mappings (one row per mapping). The table is named by object type and table name. Read only.
//
// Also the lookups that the column-list classes of this folder share.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The object table and column table of a kind with their prefixes; all four empty for a kind the
// object-type lookups do not know (the OLAP kinds among them).
struct TableKindNames {
  std::wstring table;
  std::wstring tablePrefix;
  std::wstring columnTable;
  std::wstring columnPrefix;
};
TableKindNames FindTableKindNames(std::int32_t objectType);

// Kinds whose objects have a table and a column table of their own (load tables aside):
// 2, 5, 6, 7, 9, 12, 13, 18, 20, 21, 22 and 26 to 32.
bool HasOwnColumnTable(std::int32_t objectType);

// Why a lookup cannot take an object type: "invalid in this context" for the object types
// (1 to 33 and 69), "unknown" for every other number.
std::wstring ObjectTypeRefusalReason(std::int32_t objectType);

struct GetSourceColumnRow {
  Rdbms::WideTextDataType srcTable;
  Rdbms::WideTextDataType srcColumn;
  Rdbms::WideTextDataType transformCode;
  Rdbms::IntegerDataType connectKey;           // a load table's connection, else -1
  Rdbms::WideTextDataType sourceMappingName;   // a source mapping of the table, else empty or NULL
  Rdbms::IntegerDataType objectType;           // the table's object type, else -1
  Rdbms::WideTextDataType loadType;            // a load table's load type, else NULL

  // The column prefix names the first four entries only; the statements select their own
  // expressions in the same order.
  ColumnBindings GetColumnBindings(const std::wstring& columnPrefix);
};

class IGetSourceColumnJoin {
 public:
  virtual ~IGetSourceColumnJoin() = default;

  // Names compare without regard to case. A type the lookup cannot serve is refused with a
  // std::logic_error naming the table, the column and the reason, before any SQL runs.
  virtual std::shared_ptr<IRowSet<GetSourceColumnRow>> GetSourceColumn(std::int32_t objectType,
                                                                       const std::wstring& tableName,
                                                                       const std::wstring& columnName) = 0;
};

class GetSourceColumnJoin final : public IGetSourceColumnJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetSourceColumnRow>> GetSourceColumn(std::int32_t objectType, const std::wstring& tableName,
                                                               const std::wstring& columnName) override;
};

struct GetSourceColumnJoinCreation : DaoCreationDefaults {
  using Interface = IGetSourceColumnJoin;
  using Classes = EveryRepositoryType<GetSourceColumnJoin>;
};

}  // namespace Kelvarin::Dao
