#pragma once
// kv_meta_wizard_name: the name rules of the mapping rule sets (kv_meta_wizard_set). Each maps an
// input name to an output name and display name; the rules are stored and returned as given, not
// interpreted. The repository makes a rule's key; each flavour inserts and reads it back its own
// way. The reads and deletes by a name look at every rule set.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaWizardNameTableRow {
  Rdbms::IntegerDataType wizardSetKey;
  Rdbms::IntegerDataType wizardKey;
  Rdbms::WideTextDataType nameIn;
  Rdbms::IntegerDataType order;
  Rdbms::WideTextDataType activeFlag;
  Rdbms::WideTextDataType nameOut;
  Rdbms::WideTextDataType displayNameOut;
  Rdbms::WideTextDataType attributes;

  ColumnBindings GetColumnBindings();
};

class IMetaWizardNameTable {
 public:
  virtual ~IMetaWizardNameTable() = default;

  // The new rule's key (`wizardKey` is not used); -1 when the key read finds none.
  virtual std::int32_t Insert(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& nameIn,
                              std::int32_t order, const std::wstring& activeFlag, const std::wstring& nameOut,
                              const std::wstring& displayNameOut, const std::wstring& attributes) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByWizardSetKey(std::int32_t setKey) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByWizardKey(std::int32_t wizardKey) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByNameIn(const std::wstring& nameIn) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByNameOut(const std::wstring& nameOut) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByDisplayNameOut(const std::wstring& displayNameOut) = 0;
  // Rewrites every column of the rule but its key (so it can move the rule to another set). It and
  // the deletes are false when the database reports that no row was touched.
  virtual bool Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& nameIn, std::int32_t order,
                      const std::wstring& activeFlag, const std::wstring& nameOut, const std::wstring& displayNameOut,
                      const std::wstring& attributes) = 0;
  virtual bool DeleteByWizardSetKey(std::int32_t setKey) = 0;
  virtual bool DeleteByWizardKey(std::int32_t wizardKey) = 0;
  virtual bool DeleteByNameIn(const std::wstring& nameIn) = 0;
  virtual bool DeleteByNameOut(const std::wstring& nameOut) = 0;
  virtual bool DeleteByDisplayNameOut(const std::wstring& displayNameOut) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class MetaWizardNameTable : public IMetaWizardNameTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByWizardSetKey(std::int32_t setKey) override;
  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByWizardKey(std::int32_t wizardKey) override;
  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByNameIn(const std::wstring& nameIn) override;
  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByNameOut(const std::wstring& nameOut) override;
  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> GetByDisplayNameOut(const std::wstring& displayNameOut) override;
  bool Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& nameIn, std::int32_t order,
              const std::wstring& activeFlag, const std::wstring& nameOut, const std::wstring& displayNameOut,
              const std::wstring& attributes) override;
  bool DeleteByWizardSetKey(std::int32_t setKey) override;
  bool DeleteByWizardKey(std::int32_t wizardKey) override;
  bool DeleteByNameIn(const std::wstring& nameIn) override;
  bool DeleteByNameOut(const std::wstring& nameOut) override;
  bool DeleteByDisplayNameOut(const std::wstring& displayNameOut) override;

 protected:
  // The insert; `key` is the value written into mwn_wizard_key, or empty where the database makes
  // the key without being asked (the column is then not named).
  void InsertRule(std::wstring_view key, std::int32_t setKey, const std::wstring& nameIn, std::int32_t order,
                  const std::wstring& activeFlag, const std::wstring& nameOut, const std::wstring& displayNameOut,
                  const std::wstring& attributes);
  // The new rule found by its set and input name; fails when another rule of the set has the
  // same input name.
  std::int32_t ReadBackByValues(std::int32_t setKey, const std::wstring& nameIn);

 private:
  std::shared_ptr<IRowSet<MetaWizardNameTableRow>> Select(const std::wstring& where);
  bool Delete(const std::wstring& where);
};

#define KV_META_WIZARD_NAME_FLAVOUR(Name)                                                                            \
  class MetaWizardNameTable##Name final : public MetaWizardNameTable {                                               \
   public:                                                                                                           \
    using MetaWizardNameTable::MetaWizardNameTable;                                                                  \
    std::int32_t Insert(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& nameIn, std::int32_t order, \
                        const std::wstring& activeFlag, const std::wstring& nameOut,                                 \
                        const std::wstring& displayNameOut, const std::wstring& attributes) override;                \
  };
KV_META_WIZARD_NAME_FLAVOUR(SqlServer)
KV_META_WIZARD_NAME_FLAVOUR(Db2)
KV_META_WIZARD_NAME_FLAVOUR(Teradata)
KV_META_WIZARD_NAME_FLAVOUR(Oracle)
#undef KV_META_WIZARD_NAME_FLAVOUR

struct MetaWizardNameTableCreation : DaoCreationDefaults {
  using Interface = IMetaWizardNameTable;
  using Classes = FourFlavours<MetaWizardNameTableSqlServer, MetaWizardNameTableDb2, MetaWizardNameTableTeradata,
                               MetaWizardNameTableOracle>;
};

}  // namespace Kelvarin::Dao
