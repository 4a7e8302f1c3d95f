/*
 * Gives callers an interface for copying, restoring and reading the custom texts of a source
 * mapping, and one base class that implements it for the four repository types. The final classes
 * add only a distinct type, which CreateSourceMappingXatTable selects by the repository. Insert
 * stands outside the interface, so it can be called only through the class, which is what the
 * creating functions return.
 */
#pragma once
// kv_source_mapping_xat: a source mapping's custom generation text and custom where
// clause, each with two extensions, one row per mapping key. The same statements for every
// repository type, as the attribute rows (SourceMappingAttTable.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Field order follows the column order of GetColumnBindings; each text is bound with a length of
// 4000.
struct SourceMappingXatTableRow {
  Rdbms::IntegerDataType sourceMappingKey;
  Rdbms::WideTextDataType customGenSpec;
  Rdbms::WideTextDataType customGenSpecExtend1;
  Rdbms::WideTextDataType customGenSpecExtend2;
  Rdbms::WideTextDataType customWhere;
  Rdbms::WideTextDataType customWhereExtend1;
  Rdbms::WideTextDataType customWhereExtend2;

  // The bindings hold the addresses of this row's own fields, so they are good only while the row
  // exists and stays where it is.
  ColumnBindings GetColumnBindings();
};

class ISourceMappingXatTable {
 public:
  virtual ~ISourceMappingXatTable() = default;

  // The receiving key comes first, then the key of the row that is copied.
  virtual void InsertCopy(std::int32_t toKey, std::int32_t fromKey) = 0;
  // sourceMappingKey and versionNo together pick the saved row; toKey is where it goes. With three
  // plain integers, swapped arguments still compile.
  virtual void RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey, std::int32_t versionNo) = 0;
  virtual std::shared_ptr<IRowSet<SourceMappingXatTableRow>> GetBySourceMappingKey(std::int32_t sourceMappingKey) = 0;
};

// The data-access base is inherited as protected, which keeps its statement helpers out of
// callers' reach.
class SourceMappingXatTable : public ISourceMappingXatTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void InsertCopy(std::int32_t toKey, std::int32_t fromKey) override;
  void RestoreFromVersion(std::int32_t toKey, std::int32_t sourceMappingKey, std::int32_t versionNo) override;
  std::shared_ptr<IRowSet<SourceMappingXatTableRow>> GetBySourceMappingKey(std::int32_t sourceMappingKey) override;
  // The six texts in column order.
  void Insert(std::int32_t sourceMappingKey, const std::array<std::wstring, 6>& texts);
};

class SourceMappingXatTableSqlServer final : public SourceMappingXatTable {
 public:
  using SourceMappingXatTable::SourceMappingXatTable;
};
class SourceMappingXatTableDb2 final : public SourceMappingXatTable {
 public:
  using SourceMappingXatTable::SourceMappingXatTable;
};
class SourceMappingXatTableTeradata final : public SourceMappingXatTable {
 public:
  using SourceMappingXatTable::SourceMappingXatTable;
};
class SourceMappingXatTableOracle final : public SourceMappingXatTable {
 public:
  using SourceMappingXatTable::SourceMappingXatTable;
};

std::unique_ptr<SourceMappingXatTable> CreateSourceMappingXatTable(const Rdbms::IMetadataRepository& repository,
                                                                   std::shared_ptr<Rdbms::IStatement> statement);

struct SourceMappingXatTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingXatTable;
  // Supplies its own Create instead of a Classes list and passes the work on, so both ways of
  // creating the object yield the same class for a repository.
  static std::unique_ptr<SourceMappingXatTable> Create(const Rdbms::IMetadataRepository& repository,
                                                       std::shared_ptr<Rdbms::IStatement> statement) {
    return CreateSourceMappingXatTable(repository, std::move(statement));
  }
};

}  // namespace Kelvarin::Dao
