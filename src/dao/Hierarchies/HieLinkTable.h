/*
 * Gives read access to the links that pair a child column with a parent column inside a hierarchy.
 * Callers work through the interface, while the implementation inherits the repository access as
 * protected, which keeps the statement helpers out of their reach.
 */
#pragma once
// The parent and child column links of hierarchies (kv_hie_link).

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// One parent and child pair; the column keys are plain integers, and no column names are fetched
// with them.
struct HieLinkTableRow {
  Rdbms::IntegerDataType hl_hie_key;
  Rdbms::IntegerDataType hl_obj_key;
  Rdbms::IntegerDataType hl_child_col_key;
  Rdbms::IntegerDataType hl_parent_col_key;

  ColumnBindings GetColumnBindings();
};

class IHieLinkTable {
 public:
  virtual ~IHieLinkTable() = default;

  // Neither lookup sorts its links, so a caller that needs the levels in order must follow the
  // parent and child keys.
  virtual std::shared_ptr<IRowSet<HieLinkTableRow>> GetByHieKey(std::int32_t hieKey) = 0;
  virtual std::shared_ptr<IRowSet<HieLinkTableRow>> GetByObjKey(std::int32_t objKey) = 0;
};

class HieLinkTable final : public IHieLinkTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<HieLinkTableRow>> GetByHieKey(std::int32_t hieKey) override;
  std::shared_ptr<IRowSet<HieLinkTableRow>> GetByObjKey(std::int32_t objKey) override;

 private:
  std::shared_ptr<IRowSet<HieLinkTableRow>> Select(const std::wstring& condition);
};

struct HieLinkTableCreation : DaoCreationDefaults {
  using Interface = IHieLinkTable;
  using Classes = EveryRepositoryType<HieLinkTable>;
};

}  // namespace Kelvarin::Dao
