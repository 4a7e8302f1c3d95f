#pragma once
// The artificial-key columns of one table (fact, dimension, view, data-store and normal tables),
// found by object type and key, with their data types and the table's artificial-key sequence
// text. Other kinds have none: they give an empty row set without SQL. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct ArtificialKeyJoinRow {
  Rdbms::WideTextDataType columnName;
  Rdbms::WideTextDataType dataType;
  Rdbms::WideTextDataType artificialSequence;  // the table's, repeated on every row

  ColumnBindings GetColumnBindings(const std::wstring& tablePrefix, const std::wstring& columnPrefix);
};

class IArtificialKeyJoin {
 public:
  virtual ~IArtificialKeyJoin() = default;

  virtual std::shared_ptr<IRowSet<ArtificialKeyJoinRow>> GetArtificialKeyColumns(std::int32_t objectType,
                                                                                 std::int32_t objectKey) = 0;
};

class ArtificialKeyJoin final : public IArtificialKeyJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ArtificialKeyJoinRow>> GetArtificialKeyColumns(std::int32_t objectType,
                                                                         std::int32_t objectKey) override;
};

struct ArtificialKeyJoinCreation : DaoCreationDefaults {
  using Interface = IArtificialKeyJoin;
  using Classes = EveryRepositoryType<ArtificialKeyJoin>;
};

}  // namespace Kelvarin::Dao
