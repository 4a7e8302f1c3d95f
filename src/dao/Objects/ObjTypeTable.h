#pragma once
// kv_obj_type: one row per object type (the object-type number is the key, chosen by the caller)
// with its codes, names, tablespaces, display position and options. Inserts and updates write
// only the columns the caller sets.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/OptionalColumns.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjTypeTableRow {
  Rdbms::IntegerDataType typeKey;
  Rdbms::WideTextDataType shortCode;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType typeClass;
  Rdbms::WideTextDataType preFix;
  Rdbms::WideTextDataType postFix;
  Rdbms::WideTextDataType tablespace;
  Rdbms::WideTextDataType indexTablespace;
  Rdbms::IntegerDataType likeObj;
  Rdbms::IntegerDataType subType;
  Rdbms::IntegerDataType position;
  Rdbms::WideTextDataType endUserVisible;
  Rdbms::WideTextDataType flags;
  Rdbms::WideTextDataType indexOptions;
  Rdbms::WideTextDataType storageOptions;  // the column is ot_storage_otions
  Rdbms::WideTextDataType options;

  ColumnBindings GetColumnBindings();
};

class IObjTypeTable {
 public:
  // The columns an insert or update may write; an empty member leaves its column out (so no
  // statement writes NULL), a set one is written even when it is an empty text.
  struct OptionalColumns {
    std::optional<std::wstring> ot_short_code{};
    std::optional<std::wstring> ot_description{};
    std::optional<std::wstring> ot_class{};
    std::optional<std::wstring> ot_pre_fix{};
    std::optional<std::wstring> ot_post_fix{};
    std::optional<std::wstring> ot_tablespace{};
    std::optional<std::wstring> ot_index_tablespace{};
    std::optional<std::int32_t> ot_like_obj{};
    std::optional<std::int32_t> ot_sub_type{};
    std::optional<std::int32_t> ot_position{};
    std::optional<std::wstring> ot_end_user_visible{};
    std::optional<std::wstring> ot_flags{};
    std::optional<std::wstring> ot_index_options{};
    std::optional<std::wstring> ot_storage_otions{};
    std::optional<std::wstring> ot_options{};
  };
  // Both ends belong to the range.
  struct KeyRange {
    std::int32_t lowest;
    std::int32_t highest;
  };

  virtual ~IObjTypeTable() = default;

  virtual void Insert(std::int32_t typeKey, const OptionalColumns& columns) = 0;
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetAll() = 0;
  // The types with a position above 0 (within the range when one is given), by position.
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetPositioned(std::optional<KeyRange> range) = 0;
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByKey(std::int32_t typeKey) = 0;
  // Class and description are compared without regard to case.
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByKeyAndClass(std::int32_t typeKey, wchar_t typeClass) = 0;
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByDescription(const std::wstring& description) = 0;
  // By position.
  virtual std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByClass(wchar_t typeClass) = 0;
  // Runs nothing when no member is set.
  virtual void Update(std::int32_t typeKey, const OptionalColumns& columns) = 0;
};

// The settable columns of kv_obj_type in table order, each with its value text.
const OptionalColumnTable<IObjTypeTable::OptionalColumns>& ObjTypeOptionalColumnTable();

class ObjTypeTable final : public IObjTypeTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(std::int32_t typeKey, const OptionalColumns& columns) override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetPositioned(std::optional<KeyRange> range) override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByKey(std::int32_t typeKey) override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByKeyAndClass(std::int32_t typeKey, wchar_t typeClass) override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByDescription(const std::wstring& description) override;
  std::shared_ptr<IRowSet<ObjTypeTableRow>> GetByClass(wchar_t typeClass) override;
  void Update(std::int32_t typeKey, const OptionalColumns& columns) override;

 private:
  std::shared_ptr<IRowSet<ObjTypeTableRow>> Select(const std::wstring& where);
};

struct ObjTypeTableCreation : DaoCreationDefaults {
  using Interface = IObjTypeTable;
  using Classes = EveryRepositoryType<ObjTypeTable>;
};

}  // namespace Kelvarin::Dao
