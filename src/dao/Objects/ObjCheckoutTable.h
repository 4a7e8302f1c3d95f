#pragma once
// kv_obj_checkout: which objects are checked out, by whom and until when. Read and removed here;
// nothing here writes a check-out.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "metacom/ObjectTypeTables.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjCheckoutTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType userKey;
  Rdbms::TimestampDataType checkoutDate;
  Rdbms::TimestampDataType checkoutTill;
  Rdbms::WideTextDataType checkoutBy;
  Rdbms::WideTextDataType checkoutPwd;
  Rdbms::WideTextDataType checkoutReason;
  Rdbms::WideTextDataType checkoutContact;
  Rdbms::WideTextDataType checkoutFlags;

  ColumnBindings GetColumnBindings();
};

class IObjCheckoutTable {
 public:
  virtual ~IObjCheckoutTable() = default;

  virtual std::shared_ptr<IRowSet<ObjCheckoutTableRow>> GetByObjectKey(std::int32_t objKey) = 0;
  // The check-outs of the objects of that name (compared without regard to case), whatever their
  // type; for an index (type 10) the name is the indexed table's, and the check-outs are those of
  // the objects that carry such index headers, once per header.
  virtual std::shared_ptr<IRowSet<ObjCheckoutTableRow>> GetByObjectName(std::int32_t objType,
                                                                        const std::wstring& name) = 0;
  // False when no row holds an object key other than 0 as the smallest one.
  virtual bool IsAnyObjectCheckedOut() = 0;
  // False when no row was removed.
  virtual bool DeleteByObjectKey(std::int32_t objKey) = 0;
};

class ObjCheckoutTable final : public IObjCheckoutTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ObjCheckoutTableRow>> GetByObjectKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ObjCheckoutTableRow>> GetByObjectName(std::int32_t objType,
                                                                const std::wstring& name) override;
  bool IsAnyObjectCheckedOut() override;
  bool DeleteByObjectKey(std::int32_t objKey) override;

 private:
  std::wstring SelectFromTable() const;
};

struct ObjCheckoutTableCreation : DaoCreationDefaults {
  using Interface = IObjCheckoutTable;
  using Classes = EveryRepositoryType<ObjCheckoutTable>;
};

}  // namespace Kelvarin::Dao
