#pragma once
// The values of extended properties (kv_ext_prop_value): one text per holder and definition. A
// holder is an object (oo_obj_key) or an index, which holds its values under its index key.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ExtPropValueTableRow {
  Rdbms::IntegerDataType epv_def_key;
  Rdbms::IntegerDataType epv_obj_key;
  Rdbms::WideTextDataType epv_value;

  ColumnBindings GetColumnBindings();
};

class IExtPropValueTable {
 public:
  virtual ~IExtPropValueTable() = default;

  // Values whose definition is gone.
  virtual std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetWithoutDefinition() = 0;
  // Values whose holder is no object.
  virtual std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetWithoutObject() = 0;
  // The variable name is compared without regard to case.
  virtual std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetByObjKeyAndVariableName(
      std::int32_t objectKey, const std::wstring& variableName) = 0;
  virtual void Insert(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) = 0;
  // Every value of the source is inserted again for the target, also where the target holds one.
  virtual void CopyValues(std::int32_t sourceObjectKey, std::int32_t targetObjectKey) = 0;
  virtual void UpdateByVariableName(std::int32_t objectKey, const std::wstring& variableName,
                                    const std::wstring& value) = 0;
  virtual void Update(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) = 0;
  virtual void DeleteByVariableName(std::int32_t objectKey, const std::wstring& variableName) = 0;
  virtual void Delete(std::int32_t objectKey, std::int32_t definitionKey) = 0;
  virtual void DeleteByObjKey(std::int32_t objectKey) = 0;
  // The values of these definitions, for every holder. Each key is a decimal integer text;
  // anything else is refused with std::invalid_argument before any statement runs.
  virtual void DeleteByDefKeys(const std::set<std::wstring>& definitionKeys) = 0;
};

class ExtPropValueTable final : public IExtPropValueTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetWithoutDefinition() override;
  std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetWithoutObject() override;
  std::shared_ptr<IRowSet<ExtPropValueTableRow>> GetByObjKeyAndVariableName(std::int32_t objectKey,
                                                                            const std::wstring& variableName) override;
  void Insert(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) override;
  void CopyValues(std::int32_t sourceObjectKey, std::int32_t targetObjectKey) override;
  void UpdateByVariableName(std::int32_t objectKey, const std::wstring& variableName,
                            const std::wstring& value) override;
  void Update(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) override;
  void DeleteByVariableName(std::int32_t objectKey, const std::wstring& variableName) override;
  void Delete(std::int32_t objectKey, std::int32_t definitionKey) override;
  void DeleteByObjKey(std::int32_t objectKey) override;
  void DeleteByDefKeys(const std::set<std::wstring>& definitionKeys) override;

 private:
  std::shared_ptr<IRowSet<ExtPropValueTableRow>> Select(const std::wstring& condition);
  // "AND epv_def_key = (" the key of the variable name ")".
  std::wstring DefinitionOfVariableName(const std::wstring& variableName) const;
};

struct ExtPropValueTableCreation : DaoCreationDefaults {
  using Interface = IExtPropValueTable;
  using Classes = EveryRepositoryType<ExtPropValueTable>;
};

}  // namespace Kelvarin::Dao
