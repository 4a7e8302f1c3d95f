#pragma once
// kv_meta_wizard_type: the data-type rules of the mapping rule sets (kv_meta_wizard_set). Each
// pairs an input data type with an output one, with transformation, format and flag columns, at
// a position (mwt_order) in its set. The repository makes a rule's key; each flavour inserts and
// reads it back its own way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaWizardTypeTableRow {
  Rdbms::IntegerDataType wizardSetKey;
  Rdbms::IntegerDataType wizardKey;
  Rdbms::WideTextDataType dataTypeIn;
  Rdbms::IntegerDataType order;
  Rdbms::WideTextDataType activeFlag;
  Rdbms::WideTextDataType dataTypeOut;
  Rdbms::WideTextDataType transformType;
  Rdbms::WideTextDataType transformModel;
  Rdbms::WideTextDataType transformCode;
  Rdbms::WideTextDataType attributes;
  Rdbms::WideTextDataType nulls;
  Rdbms::WideTextDataType numeric;
  Rdbms::WideTextDataType additive;
  Rdbms::WideTextDataType collationOut;
  Rdbms::WideTextDataType formatOut;

  ColumnBindings GetColumnBindings();
};

class IMetaWizardTypeTable {
 public:
  virtual ~IMetaWizardTypeTable() = default;

  // The new rule's key; -1 when the key read finds none.
  virtual std::int32_t Insert(std::int32_t setKey, const std::wstring& dataTypeIn, std::int32_t order,
                              const std::wstring& activeFlag, const std::wstring& dataTypeOut,
                              const std::wstring& transformType, const std::wstring& transformModel,
                              const std::wstring& transformCode, const std::wstring& attributes,
                              const std::wstring& nulls, const std::wstring& numeric, const std::wstring& additive,
                              const std::wstring& collationOut, const std::wstring& formatOut) = 0;
  // Ordered by position.
  virtual std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> GetByWizardSetKey(std::int32_t setKey) = 0;
  virtual std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> GetByWizardKey(std::int32_t wizardKey) = 0;
  // Rewrites every column of the rule but its key. It and the deletes are false when the database
  // reports that no row was touched.
  virtual bool Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& dataTypeIn, std::int32_t order,
                      const std::wstring& activeFlag, const std::wstring& dataTypeOut,
                      const std::wstring& transformType, const std::wstring& transformModel,
                      const std::wstring& transformCode, const std::wstring& attributes, const std::wstring& nulls,
                      const std::wstring& numeric, const std::wstring& additive, const std::wstring& collationOut,
                      const std::wstring& formatOut) = 0;
  virtual bool DeleteByWizardSetKey(std::int32_t setKey) = 0;
  virtual bool DeleteByWizardKey(std::int32_t wizardKey) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class MetaWizardTypeTable : public IMetaWizardTypeTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> GetByWizardSetKey(std::int32_t setKey) override;
  std::shared_ptr<IRowSet<MetaWizardTypeTableRow>> GetByWizardKey(std::int32_t wizardKey) override;
  bool Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& dataTypeIn, std::int32_t order,
              const std::wstring& activeFlag, const std::wstring& dataTypeOut, const std::wstring& transformType,
              const std::wstring& transformModel, const std::wstring& transformCode, const std::wstring& attributes,
              const std::wstring& nulls, const std::wstring& numeric, const std::wstring& additive,
              const std::wstring& collationOut, const std::wstring& formatOut) override;
  bool DeleteByWizardSetKey(std::int32_t setKey) override;
  bool DeleteByWizardKey(std::int32_t wizardKey) override;

 protected:
  // The values of a rule in insert order, set key to output format.
  struct Rule {
    std::int32_t setKey;
    const std::wstring& dataTypeIn;
    std::int32_t order;
    const std::wstring& activeFlag;
    const std::wstring& dataTypeOut;
    const std::wstring& transformType;
    const std::wstring& transformModel;
    const std::wstring& transformCode;
    const std::wstring& attributes;
    const std::wstring& nulls;
    const std::wstring& numeric;
    const std::wstring& additive;
    const std::wstring& collationOut;
    const std::wstring& formatOut;
  };
  // The insert; `key` is the value written into mwt_wizard_key, or empty where the database makes
  // the key without being asked (the column is then not named).
  void InsertRule(std::wstring_view key, const Rule& rule);
  // The new rule found by its set, types and position; fails when another rule has them too.
  std::int32_t ReadBackByValues(const Rule& rule);
};

#define KV_META_WIZARD_TYPE_FLAVOUR(Name)                                                                             \
  class MetaWizardTypeTable##Name final : public MetaWizardTypeTable {                                                \
   public:                                                                                                            \
    using MetaWizardTypeTable::MetaWizardTypeTable;                                                                   \
    std::int32_t Insert(std::int32_t setKey, const std::wstring& dataTypeIn, std::int32_t order,                      \
                        const std::wstring& activeFlag, const std::wstring& dataTypeOut,                              \
                        const std::wstring& transformType, const std::wstring& transformModel,                        \
                        const std::wstring& transformCode, const std::wstring& attributes, const std::wstring& nulls, \
                        const std::wstring& numeric, const std::wstring& additive, const std::wstring& collationOut,  \
                        const std::wstring& formatOut) override;                                                      \
  };
KV_META_WIZARD_TYPE_FLAVOUR(SqlServer)
KV_META_WIZARD_TYPE_FLAVOUR(Db2)
KV_META_WIZARD_TYPE_FLAVOUR(Teradata)
KV_META_WIZARD_TYPE_FLAVOUR(Oracle)
#undef KV_META_WIZARD_TYPE_FLAVOUR

struct MetaWizardTypeTableCreation : DaoCreationDefaults {
  using Interface = IMetaWizardTypeTable;
  using Classes = FourFlavours<MetaWizardTypeTableSqlServer, MetaWizardTypeTableDb2, MetaWizardTypeTableTeradata,
                               MetaWizardTypeTableOracle>;
};

}  // namespace Kelvarin::Dao
