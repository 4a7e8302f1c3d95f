#pragma once
// All relationships of one type in one stage table, as a map from each column (key and name) to
// its related columns (key and name) in list order. A relationship row counts only when both its
// column and its related column are columns of that stage table. Read only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ColumnKeyAndName {
  std::int32_t key = 0;
  std::wstring name;

  // By key, then by name as UTF-16 code units (a name that is a prefix of another first).
  bool operator<(const ColumnKeyAndName& other) const;
  bool operator==(const ColumnKeyAndName& other) const = default;
};

using ColumnRelationshipMap = std::map<ColumnKeyAndName, std::vector<ColumnKeyAndName>>;

struct AllStageColumnRelationshipsJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType colName;     // of the column that owns the list
  Rdbms::WideTextDataType keyType;
  Rdbms::IntegerDataType order;
  Rdbms::WideTextDataType relType;
  Rdbms::IntegerDataType relColKey;
  Rdbms::WideTextDataType relColName;  // of the related column

  ColumnBindings GetColumnBindings();
};

class IAllStageColumnRelationshipsJoin {
 public:
  virtual ~IAllStageColumnRelationshipsJoin() = default;

  virtual ColumnRelationshipMap GetRelationshipsOfTypeHash(std::int32_t objKey) = 0;  // type "#"
  virtual ColumnRelationshipMap GetRelationshipsOfTypeM(std::int32_t objKey) = 0;     // type "m"
  virtual ColumnRelationshipMap GetRelationshipsOfTypeS(std::int32_t objKey) = 0;     // type "s"
};

class AllStageColumnRelationshipsJoin final : public IAllStageColumnRelationshipsJoin,
                                              protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  ColumnRelationshipMap GetRelationshipsOfTypeHash(std::int32_t objKey) override;
  ColumnRelationshipMap GetRelationshipsOfTypeM(std::int32_t objKey) override;
  ColumnRelationshipMap GetRelationshipsOfTypeS(std::int32_t objKey) override;

 private:
  ColumnRelationshipMap GetRelationshipsOfType(std::int32_t objKey, wchar_t relType);
};

struct AllStageColumnRelationshipsJoinCreation : DaoCreationDefaults {
  using Interface = IAllStageColumnRelationshipsJoin;
  using Classes = EveryRepositoryType<AllStageColumnRelationshipsJoin>;
};

}  // namespace Kelvarin::Dao
