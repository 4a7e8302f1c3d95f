#pragma once
// Which objects hold values of extended-property definitions enabled for them: for a connection
// by its connection type or its database type (its own, or the repository type where it has
// none), for any object by its object type, an index counting with its table's type. A row takes
// the first of these kinds that enables any definition for the object. Also: the count of one
// definition's values on the objects that a list of ticked scopes covers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/ExtendedProperties/ExtendedPropertyScope.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Object type of a connection.
inline constexpr std::int32_t kConnectionObjectType = 11;

struct ListDefinedExtendedPropertiesJoinRow {
  Rdbms::WideTextDataType epd_variable_name;
  Rdbms::WideTextDataType epd_display_name;
  Rdbms::IntegerDataType oo_type_key;
  Rdbms::WideTextDataType oo_name;

  ColumnBindings GetColumnBindings();
};

class IListDefinedExtendedPropertiesJoin {
 public:
  virtual ~IListDefinedExtendedPropertiesJoin() = default;

  virtual std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetByObjKey(std::int32_t objectKey) = 0;
  // Only the names of the objects; the other columns are NULL.
  virtual std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetObjectNames() = 0;
  // The definition's values on connections of a ticked connection type, on database and ODBC
  // connections of a ticked database type, and on objects of a ticked object type (an index with
  // its own type here).
  virtual std::int32_t CountByDefKeyAndScopes(std::int32_t definitionKey,
                                              const std::vector<ExtendedPropertyScope>& scopes) = 0;
};

class ListDefinedExtendedPropertiesJoin final : public IListDefinedExtendedPropertiesJoin,
                                                protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetAll() override;
  std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetByObjKey(std::int32_t objectKey) override;
  std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> GetObjectNames() override;
  std::int32_t CountByDefKeyAndScopes(std::int32_t definitionKey,
                                      const std::vector<ExtendedPropertyScope>& scopes) override;

  // The FROM clause the three listings share.
  static std::wstring BuildFromClause(std::int32_t repositoryType, std::wstring qualifier);
};

struct ListDefinedExtendedPropertiesJoinCreation : DaoCreationDefaults {
  using Interface = IListDefinedExtendedPropertiesJoin;
  using Classes = EveryRepositoryType<ListDefinedExtendedPropertiesJoin>;
};

}  // namespace Kelvarin::Dao
