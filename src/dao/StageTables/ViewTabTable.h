/*
 * Pairs a row type for kv_view_tab with an interface of a single lookup and the class that carries
 * it out. The row describes itself through GetColumnBindings, and the lookup only adds the table
 * and the key. Nothing here changes the table.
 */
#pragma once
// The definition of a view object, from kv_view_tab. Same SQL for every repository type.

#include <array>
#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The members stand in the order of their bindings, which makes the two lists easy to compare; a
// new column needs an entry in both.
struct ViewTabTableRow {
  Rdbms::IntegerDataType vt_obj_key;
  Rdbms::WideTextDataType vt_table_name;
  Rdbms::WideTextDataType vt_display_name;
  Rdbms::WideTextDataType vt_short_name;
  Rdbms::WideTextDataType vt_mnemonic;
  Rdbms::WideTextDataType vt_schema;
  Rdbms::WideTextDataType vt_description;
  Rdbms::WideTextDataType vt_active;
  Rdbms::TimestampDataType vt_created;
  Rdbms::TimestampDataType vt_updated;
  // TableSpaceTable reads this same column for object type 18, finding the row by vt_table_name
  // instead of the key. Both bind it with a width of 64, so a change of width concerns both.
  Rdbms::WideTextDataType vt_tablespace;
  Rdbms::IntegerDataType vt_initial_kb;
  Rdbms::IntegerDataType vt_next_kb;
  Rdbms::IntegerDataType vt_min_extents;
  Rdbms::IntegerDataType vt_max_extents;
  Rdbms::IntegerDataType vt_pct_increase;
  Rdbms::IntegerDataType vt_build_key;
  Rdbms::IntegerDataType vt_update_key;
  Rdbms::WideTextDataType vt_author;
  Rdbms::WideTextDataType vt_view_where;
  Rdbms::WideTextDataType vt_type_ind;
  Rdbms::TimestampDataType vt_dbcreated_dt;
  Rdbms::TimestampDataType vt_dbmodified_dt;
  Rdbms::WideTextDataType vt_post_fix;
  Rdbms::IntegerDataType vt_get_key;
  Rdbms::WideTextDataType vt_artificial_seq;
  Rdbms::WideTextDataType vt_gen_spec;
  Rdbms::WideTextDataType vt_where;
  Rdbms::WideTextDataType vt_attributes;
  Rdbms::IntegerDataType vt_pct_free;
  Rdbms::WideTextDataType vt_buffer_pool_ind;
  // The index is one less than the column number: vt_doc[0] is vt_doc_1 and vt_doc[15] is
  // vt_doc_16.
  std::array<Rdbms::WideTextDataType, 16> vt_doc;  // vt_doc_1 .. vt_doc_16
  Rdbms::WideTextDataType vt_primary_index_unique;
  Rdbms::WideTextDataType vt_comments;
  Rdbms::WideTextDataType vt_lock_mode;
  Rdbms::WideTextDataType vt_indexspace;

  ColumnBindings GetColumnBindings();
};

class IViewTabTable {
 public:
  // Virtual so that an implementation can be deleted through a pointer to the interface.
  virtual ~IViewTabTable() = default;

  virtual std::shared_ptr<IRowSet<ViewTabTableRow>> GetByObjKey(std::int32_t objKey) = 0;
};

class ViewTabTable final : public IViewTabTable, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ViewTabTableRow>> GetByObjKey(std::int32_t objKey) override;
};

// Names no lease form of its own, unlike TableAttributesTableCreation, so whatever
// DaoCreationDefaults provides applies.
struct ViewTabTableCreation : DaoCreationDefaults {
  using Interface = IViewTabTable;
  using Classes = EveryRepositoryType<ViewTabTable>;
};

}  // namespace Kelvarin::Dao
