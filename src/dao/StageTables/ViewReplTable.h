/*
 * Gives read access only: the interface has two lookups that return the same row type, and the
 * class behind it runs both through one private Select. The creation struct pairs the interface
 * with that class.
 */
#pragma once
// The replications of a view, from kv_view_repl: by the view object (vr_obj_key; a view may
// have several) or by the replication's own key (vr_repl_key). Same SQL for every repository.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Each member bears the name of its column and needs an entry in GetColumnBindings, since a value
// reaches the row through its binding.
struct ViewReplTableRow {
  Rdbms::IntegerDataType vr_obj_key;
  Rdbms::IntegerDataType vr_repl_key;
  Rdbms::WideTextDataType vr_view_name;
  Rdbms::IntegerDataType vr_target_key;
  Rdbms::WideTextDataType vr_schema;
  Rdbms::WideTextDataType vr_database;
  Rdbms::WideTextDataType vr_description;
  Rdbms::WideTextDataType vr_active;
  Rdbms::IntegerDataType vr_order;
  Rdbms::TimestampDataType vr_created;
  Rdbms::TimestampDataType vr_updated;
  Rdbms::TimestampDataType vr_dbcreated_dt;
  Rdbms::TimestampDataType vr_dbmodified_dt;
  Rdbms::WideTextDataType vr_view_where;
  Rdbms::WideTextDataType vr_type_ind;
  Rdbms::WideTextDataType vr_attributes;
  Rdbms::WideTextDataType vr_lock_mode;

  ColumnBindings GetColumnBindings();
};

class IViewReplTable {
 public:
  virtual ~IViewReplTable() = default;

  // A key without replications gives an empty row set. When there are several rows they come
  // unsorted: vr_order is read as a value but does not set their order.
  virtual std::shared_ptr<IRowSet<ViewReplTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ViewReplTableRow>> GetByReplKey(std::int32_t replKey) = 0;
};

// The base is inherited privately, so its query helpers are not part of what a holder of this
// class can call.
class ViewReplTable final : public IViewReplTable, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ViewReplTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ViewReplTableRow>> GetByReplKey(std::int32_t replKey) override;

 private:
  std::shared_ptr<IRowSet<ViewReplTableRow>> Select(const std::wstring& condition);
};

struct ViewReplTableCreation : DaoCreationDefaults {
  using Interface = IViewReplTable;
  using Classes = EveryRepositoryType<ViewReplTable>;
};

}  // namespace Kelvarin::Dao
