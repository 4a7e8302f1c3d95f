#pragma once
// kv_meta_names: the repository's naming conventions. Each row gives, for one named item
// (mn_object, such as the system column dw_create_time), a default indicator, a prefix, a
// postfix and the name to use. Items and names are compared without regard to case. The SQL is
// the same for every repository type.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct MetaNamesTableRow {
  Rdbms::WideTextDataType mn_object;
  Rdbms::WideTextDataType mn_default;
  Rdbms::WideTextDataType mn_prefix;
  Rdbms::WideTextDataType mn_postfix;
  Rdbms::WideTextDataType mn_name;

  ColumnBindings GetColumnBindings();
};

class IMetaNamesTable {
 public:
  virtual ~IMetaNamesTable() = default;

  virtual void Insert(const std::wstring& item, const std::wstring& defaultIndicator, const std::wstring& prefix,
                      const std::wstring& postfix, const std::wstring& name) = 0;
  virtual std::shared_ptr<IRowSet<MetaNamesTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<MetaNamesTableRow>> GetByObject(const std::wstring& item) = 0;
  virtual std::shared_ptr<IRowSet<MetaNamesTableRow>> GetByName(const std::wstring& name) = 0;
  // The updates and the delete change every matching row; false when none matched.
  // Every column but the name.
  virtual bool UpdateByName(const std::wstring& name, const std::wstring& item, const std::wstring& defaultIndicator,
                            const std::wstring& prefix, const std::wstring& postfix) = 0;
  // The default indicator stays.
  virtual bool UpdateByObject(const std::wstring& item, const std::wstring& name, const std::wstring& prefix,
                              const std::wstring& postfix) = 0;
  virtual bool SetNameByObject(const std::wstring& item, const std::wstring& name) = 0;
  virtual bool DeleteByName(const std::wstring& name) = 0;
};

class MetaNamesTable final : public IMetaNamesTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(const std::wstring& item, const std::wstring& defaultIndicator, const std::wstring& prefix,
              const std::wstring& postfix, const std::wstring& name) override;
  std::shared_ptr<IRowSet<MetaNamesTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<MetaNamesTableRow>> GetByObject(const std::wstring& item) override;
  std::shared_ptr<IRowSet<MetaNamesTableRow>> GetByName(const std::wstring& name) override;
  bool UpdateByName(const std::wstring& name, const std::wstring& item, const std::wstring& defaultIndicator,
                    const std::wstring& prefix, const std::wstring& postfix) override;
  bool UpdateByObject(const std::wstring& item, const std::wstring& name, const std::wstring& prefix,
                      const std::wstring& postfix) override;
  bool SetNameByObject(const std::wstring& item, const std::wstring& name) override;
  bool DeleteByName(const std::wstring& name) override;

 private:
  std::shared_ptr<IRowSet<MetaNamesTableRow>> Select(const std::wstring& condition);
};

struct MetaNamesTableCreation : DaoCreationDefaults {
  using Interface = IMetaNamesTable;
  using Classes = EveryRepositoryType<MetaNamesTable>;
};

}  // namespace Kelvarin::Dao
