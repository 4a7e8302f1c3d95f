/*
 * Declares the row type, the interface and the implementation for reading a join object's record
 * and stamping its database dates. Callers work through the interface, while JoinTabTable gets its
 * repository access from RepositoryReferenceDao. The creation struct at the end links the two and
 * settles for which repository types an object can be made. Rows come back as a shared row set of
 * JoinTabTableRow.
 */
#pragma once
// The join objects (kv_join_tab), for a Teradata repository only.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Field names equal the column names, and GetColumnBindings connects the two. A new field also
// needs an entry there, with a type that suits the column.
struct JoinTabTableRow {
  Rdbms::IntegerDataType jt_obj_key;
  Rdbms::WideTextDataType jt_table_name;
  Rdbms::WideTextDataType jt_display_name;
  Rdbms::WideTextDataType jt_short_name;
  Rdbms::WideTextDataType jt_mnemonic;
  Rdbms::WideTextDataType jt_schema;
  Rdbms::WideTextDataType jt_description;
  Rdbms::WideTextDataType jt_active;
  Rdbms::TimestampDataType jt_created;
  Rdbms::TimestampDataType jt_updated;
  Rdbms::WideTextDataType jt_tablespace;
  Rdbms::IntegerDataType jt_initial_kb;
  Rdbms::IntegerDataType jt_next_kb;
  Rdbms::IntegerDataType jt_min_extents;
  Rdbms::IntegerDataType jt_max_extents;
  Rdbms::IntegerDataType jt_pct_increase;
  Rdbms::IntegerDataType jt_build_key;
  Rdbms::IntegerDataType jt_update_key;
  Rdbms::WideTextDataType jt_author;
  Rdbms::WideTextDataType jt_type_ind;
  // This date and the next are the ones SetDbCreatedAndModifiedByObjKey writes; it leaves
  // jt_created and jt_updated as they are.
  Rdbms::TimestampDataType jt_dbcreated_dt;
  Rdbms::TimestampDataType jt_dbmodified_dt;
  Rdbms::WideTextDataType jt_post_fix;
  Rdbms::WideTextDataType jt_gen_spec;
  Rdbms::WideTextDataType jt_doc_1;
  Rdbms::WideTextDataType jt_doc_2;
  Rdbms::WideTextDataType jt_doc_3;
  Rdbms::WideTextDataType jt_doc_4;
  Rdbms::WideTextDataType jt_doc_5;
  Rdbms::WideTextDataType jt_doc_6;
  Rdbms::WideTextDataType jt_doc_7;
  Rdbms::WideTextDataType jt_doc_8;
  Rdbms::WideTextDataType jt_attributes;
  Rdbms::IntegerDataType jt_pct_free;
  Rdbms::WideTextDataType jt_buffer_pool_ind;
  Rdbms::WideTextDataType jt_doc_9;
  Rdbms::WideTextDataType jt_doc_10;
  Rdbms::WideTextDataType jt_doc_11;
  Rdbms::WideTextDataType jt_doc_12;
  Rdbms::WideTextDataType jt_doc_13;
  Rdbms::WideTextDataType jt_doc_14;
  Rdbms::WideTextDataType jt_doc_15;
  Rdbms::WideTextDataType jt_doc_16;
  Rdbms::WideTextDataType jt_where;
  Rdbms::WideTextDataType jt_primary_index_unique;
  Rdbms::WideTextDataType jt_comments;
  Rdbms::WideTextDataType jt_indexspace;

  // Hands out the addresses of the fields above, so it is called on the row object that is to be
  // bound.
  ColumnBindings GetColumnBindings();
};

class IJoinTabTable {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~IJoinTabTable() = default;

  virtual std::shared_ptr<IRowSet<JoinTabTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  // Records that the join object has just been created in the database: both database dates
  // become the database's current time.
  virtual void SetDbCreatedAndModifiedByObjKey(std::int32_t objKey) = 0;
};

// The base class is inherited as protected, so its query helpers stay usable in here but can't be
// called from outside. The inherited constructors are the only ones declared, as the class adds no
// fields.
class JoinTabTable final : public IJoinTabTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<JoinTabTableRow>> GetByObjKey(std::int32_t objKey) override;
  void SetDbCreatedAndModifiedByObjKey(std::int32_t objKey) override;
};

// The position in the list decides the repository type: only the third place names a class, the
// other four are Refused. Moving JoinTabTable to another place would offer its SQL to a different
// kind of database.
struct JoinTabTableCreation : DaoCreationDefaults {
  using Interface = IJoinTabTable;
  using Classes = ClassesByRepositoryType<Refused, Refused, JoinTabTable, Refused, Refused>;
};

}  // namespace Kelvarin::Dao
