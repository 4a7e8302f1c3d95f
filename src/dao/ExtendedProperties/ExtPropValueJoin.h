#pragma once
// For one holder: the definitions of extended properties enabled for one scope (a connection
// type, a database type or an object type), each with the value the holder stores for it and the
// holder's name; a definition without a stored value comes once, with NULL value and name.

#include <cstdint>
#include <memory>
#include <optional>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "metacom/ObjectTypeTables.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ExtPropValueJoinRow {
  Rdbms::IntegerDataType epd_key;
  Rdbms::WideTextDataType epd_variable_name;
  Rdbms::WideTextDataType epd_display_name;
  Rdbms::WideTextDataType epd_desc;
  Rdbms::WideTextDataType epv_value;
  Rdbms::WideTextDataType epd_mask;
  Rdbms::WideTextDataType oo_name;

  ColumnBindings GetColumnBindings();
};

class IExtPropValueJoin {
 public:
  virtual ~IExtPropValueJoin() = default;

  // In definition order.
  virtual std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForConnectionType(std::int32_t objectKey,
                                                                                          wchar_t connectionType) = 0;
  virtual std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForDatabaseType(std::int32_t objectKey,
                                                                                        std::int32_t databaseType) = 0;
  // Object type 10 with an index key: the properties of the index's table's object type.
  virtual std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForObjectType(std::int32_t objectKey,
                                                                                      std::int32_t objectType) = 0;
  // The values of the object and of its indexes, ordered by holder name, then definition order.
  virtual std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForObjectTypeWithIndexes(
      std::int32_t objectKey, std::int32_t objectType) = 0;
};

class ExtPropValueJoin final : public IExtPropValueJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForConnectionType(std::int32_t objectKey,
                                                                                  wchar_t connectionType) override;
  std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForDatabaseType(std::int32_t objectKey,
                                                                                std::int32_t databaseType) override;
  std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForObjectType(std::int32_t objectKey,
                                                                              std::int32_t objectType) override;
  std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValuesForObjectTypeWithIndexes(
      std::int32_t objectKey, std::int32_t objectType) override;

  // Each operation gives exactly one of the three types.
  std::shared_ptr<IRowSet<ExtPropValueJoinRow>> GetExtPropValues(std::int32_t objectKey,
                                                                 const std::optional<wchar_t>& connectionType,
                                                                 const std::optional<std::int32_t>& databaseType,
                                                                 const std::optional<std::int32_t>& objectType,
                                                                 bool withIndexes);
};

struct ExtPropValueJoinCreation : DaoCreationDefaults {
  using Interface = IExtPropValueJoin;
  using Classes = EveryRepositoryType<ExtPropValueJoin>;
};

}  // namespace Kelvarin::Dao
