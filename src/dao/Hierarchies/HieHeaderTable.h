#pragma once
// The hierarchies defined on repository objects (kv_hie_header), read by key, owner or name.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct HieHeaderTableRow {
  Rdbms::IntegerDataType hh_hie_key;
  Rdbms::IntegerDataType hh_obj_key;
  Rdbms::WideTextDataType hh_name;
  Rdbms::WideTextDataType hh_description;
  Rdbms::WideTextDataType hh_maintained_ind;
  Rdbms::WideTextDataType hh_table_schema;
  Rdbms::WideTextDataType hh_table_name;

  ColumnBindings GetColumnBindings();
};

class IHieHeaderTable {
 public:
  virtual ~IHieHeaderTable() = default;

  virtual std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByHieKey(std::int32_t hieKey) = 0;
  virtual std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  // Names are compared without regard to case.
  virtual std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByName(const std::wstring& name) = 0;
  // Among the hierarchies of the one object of that name; several such objects make the
  // statement fail.
  virtual std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByObjNameAndName(const std::wstring& objName,
                                                                          const std::wstring& name) = 0;
  // The highest hierarchy key; 0 when the statement reports no data. On an empty table the
  // maximum is NULL: std::logic_error "Can't access null object".
  virtual std::int32_t GetMaxHieKey() = 0;
};

class HieHeaderTable final : public IHieHeaderTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByHieKey(std::int32_t hieKey) override;
  std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<HieHeaderTableRow>> GetByObjNameAndName(const std::wstring& objName,
                                                                  const std::wstring& name) override;
  std::int32_t GetMaxHieKey() override;

 private:
  std::shared_ptr<IRowSet<HieHeaderTableRow>> Select(const std::wstring& condition);
};

struct HieHeaderTableCreation : DaoCreationDefaults {
  using Interface = IHieHeaderTable;
  using Classes = EveryRepositoryType<HieHeaderTable>;
};

}  // namespace Kelvarin::Dao
