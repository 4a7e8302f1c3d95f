#pragma once
// kv_meta_wizard_set: the mapping rule sets, named groups of name rules (kv_meta_wizard_name) and
// data-type rules (kv_meta_wizard_type) that carry the set's key. A connection names the set it
// uses in dc_wizard_set_key. Deleting a set leaves its rules and the connections that name it as
// they are. The repository makes the key; each flavour inserts and reads it back its own way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaWizardSetTableRow {
  Rdbms::IntegerDataType wizardSetKey;
  Rdbms::WideTextDataType name;  // compared without regard to case
  Rdbms::WideTextDataType description;

  ColumnBindings GetColumnBindings();
};

class IMetaWizardSetTable {
 public:
  virtual ~IMetaWizardSetTable() = default;

  // The new set's key; -1 when the key read finds none.
  virtual std::int32_t Insert(const std::wstring& name, const std::wstring& description) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetByWizardSetKey(std::int32_t key) = 0;
  // The sets of that name but the one of `excludeKey` (-1: none excluded).
  virtual std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetByName(const std::wstring& name,
                                                                    std::int32_t excludeKey) = 0;
  // These are false when the database reports that no row was touched.
  virtual bool Update(std::int32_t key, const std::wstring& name, const std::wstring& description) = 0;
  virtual bool DeleteByWizardSetKey(std::int32_t key) = 0;
  virtual bool DeleteByName(const std::wstring& name) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class MetaWizardSetTable : public IMetaWizardSetTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetByWizardSetKey(std::int32_t key) override;
  std::shared_ptr<IRowSet<MetaWizardSetTableRow>> GetByName(const std::wstring& name, std::int32_t excludeKey) override;
  bool Update(std::int32_t key, const std::wstring& name, const std::wstring& description) override;
  bool DeleteByWizardSetKey(std::int32_t key) override;
  bool DeleteByName(const std::wstring& name) override;

 protected:
  // The insert; `key` is the value written into mws_wizard_set_key, or empty where the database
  // makes the key without being asked (the column is then not named).
  void InsertSet(std::wstring_view key, const std::wstring& name, const std::wstring& description);
  // The new set found by its name and description; fails when another set has both too.
  std::int32_t ReadBackByValues(const std::wstring& name, const std::wstring& description);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_META_WIZARD_SET_FLAVOUR(Name)                                                     \
  class MetaWizardSetTable##Name final : public MetaWizardSetTable {                         \
   public:                                                                                   \
    using MetaWizardSetTable::MetaWizardSetTable;                                            \
    std::int32_t Insert(const std::wstring& name, const std::wstring& description) override; \
  };
KV_META_WIZARD_SET_FLAVOUR(SqlServer)
KV_META_WIZARD_SET_FLAVOUR(Db2)
KV_META_WIZARD_SET_FLAVOUR(Teradata)
KV_META_WIZARD_SET_FLAVOUR(Oracle)
#undef KV_META_WIZARD_SET_FLAVOUR

struct MetaWizardSetTableCreation : DaoCreationDefaults {
  using Interface = IMetaWizardSetTable;
  using Classes = FourFlavours<MetaWizardSetTableSqlServer, MetaWizardSetTableDb2, MetaWizardSetTableTeradata,
                               MetaWizardSetTableOracle>;
};

}  // namespace Kelvarin::Dao
