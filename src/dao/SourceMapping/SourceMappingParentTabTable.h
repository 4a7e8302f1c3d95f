#pragma once
// Brings the table-level settings of one source mapping into its parent object, and takes them
// out again: the generation text, where clause, build and update keys of the parent's table
// record, and the parent's rows of kv_table_attributes ('P' extensions and build parameter, 'A'
// auto-add settings, 'C' custom settings, 'L' template links of kinds '1' update and '2' custom).
// The same SQL for every repository type; no statement runs inside a transaction of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The parent's key, build key and update key, named with its table prefix.
struct SourceMappingParentTabTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType updateKey;

  ColumnBindings GetColumnBindings(const std::wstring& tablePrefix);
};

class ISourceMappingParentTabTable {
 public:
  virtual ~ISourceMappingParentTabTable() = default;

  virtual std::shared_ptr<IRowSet<SourceMappingParentTabTableRow>> GetByObjectKey(std::int32_t objectType,
                                                                                  std::int32_t objKey) = 0;
  // Empties the table record's settings and the 'P', 'A', 'C' texts, and frees the '1' and '2'
  // template links; false (and nothing further) as soon as one statement changes no row.
  virtual bool ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) = 0;
  // The mapping's settings into the table record of `objKey` and the attribute rows of the
  // mapping's parent; its template keys into the lowest free link slots. False (and nothing
  // further) as soon as one statement changes no row.
  virtual bool ApplySourceMapping(std::int32_t objectType, std::int32_t objKey, std::int32_t sourceMappingKey) = 0;
};

class SourceMappingParentTabTable final : public ISourceMappingParentTabTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<SourceMappingParentTabTableRow>> GetByObjectKey(std::int32_t objectType,
                                                                          std::int32_t objKey) override;
  bool ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) override;
  bool ApplySourceMapping(std::int32_t objectType, std::int32_t objKey, std::int32_t sourceMappingKey) override;

 private:
  // The merge of the mapping's template key of one kind ('1' update, '2' custom) into the lowest
  // free slot of the parent's 'L' row.
  std::wstring LinkStatement(std::int32_t sourceMappingKey, wchar_t kind, const std::wstring& word) const;
};

struct SourceMappingParentTabTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingParentTabTable;
  using Classes = EveryRepositoryType<SourceMappingParentTabTable>;
};

}  // namespace Kelvarin::Dao
