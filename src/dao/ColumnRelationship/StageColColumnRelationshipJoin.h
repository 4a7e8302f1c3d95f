/*
 * Offers three reads behind an interface, with one row type for all of them. Each takes the object
 * key and the key of the column that owns the list, and the implementing class sends all three
 * through one private Read.
 */
#pragma once
// The related columns of one stage column, with their names, display names and key types: those
// of type "#", of every type, or of a given type, in list order. The related column is found by
// its column key alone. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// GetColumnBindings hands out the addresses of these holders, so a row must stay in place while a
// statement is bound to it.
struct StageColColumnRelationshipJoinRow {
  // Taken from the relationship row; the join makes it equal to the sc_col_key of the column named
  // here.
  Rdbms::IntegerDataType relColKey;
  Rdbms::WideTextDataType colName;  // of the related column
  Rdbms::WideTextDataType displayName;
  Rdbms::WideTextDataType keyType;
  // Tells the rows apart when GetRelatedColumns returns several types.
  Rdbms::WideTextDataType relType;

  ColumnBindings GetColumnBindings();
};

class IStageColColumnRelationshipJoin {
 public:
  virtual ~IStageColColumnRelationshipJoin() = default;

  // Gives the same rows as GetRelatedColumnsOfType with "#".
  virtual std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumnsOfTypeHash(
      std::int32_t objKey, std::int32_t colKey) = 0;
  // The order is by position across the types, so the rows of one type need not be adjacent.
  virtual std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumns(std::int32_t objKey,
                                                                                        std::int32_t colKey) = 0;
  // relType is compared as a whole with the stored one-character code, so "ms" matches neither m
  // nor s.
  virtual std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumnsOfType(
      std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) = 0;
};

// Protected inheritance keeps the members of the base class out of callers' reach.
class StageColColumnRelationshipJoin final : public IStageColColumnRelationshipJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumnsOfTypeHash(std::int32_t objKey,
                                                                                          std::int32_t colKey) override;
  std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumns(std::int32_t objKey,
                                                                                std::int32_t colKey) override;
  std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> GetRelatedColumnsOfType(
      std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) override;

 private:
  // Both texts go into the SQL unchanged, so a value inside `tail` must already be escaped, as
  // GetRelatedColumnsOfType does.
  std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> Read(const std::wstring& join, std::int32_t objKey,
                                                                   std::int32_t colKey, const std::wstring& tail);
};

struct StageColColumnRelationshipJoinCreation : DaoCreationDefaults {
  using Interface = IStageColColumnRelationshipJoin;
  using Classes = EveryRepositoryType<StageColColumnRelationshipJoin>;
};

}  // namespace Kelvarin::Dao
