#pragma once
// Brings the column settings of one source mapping into the parent object's own column records,
// and takes them out again, with one MERGE per operation. The flavours differ in how they find the
// "MANUAL_JOIN;" marker, join texts and cut the marker out.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

class ISourceMappingParentColTable {
 public:
  virtual ~ISourceMappingParentColTable() = default;

  // The parent's columns lose their source settings; the source strategy only where the column's
  // own join is automatic; the first "MANUAL_JOIN;" leaves the attributes. False when no column
  // was touched.
  virtual bool ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) = 0;
  // The parent's columns with a row in the mapping take its settings; the source strategy only
  // when the mapping's join is automatic; the mapping's attributes are appended.
  virtual bool ApplySourceMapping(std::int32_t objectType, std::int32_t objKey, std::int32_t sourceMappingKey) = 0;
};

class SourceMappingParentColTable : public ISourceMappingParentColTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  bool ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) override;
  bool ApplySourceMapping(std::int32_t objectType, std::int32_t objKey, std::int32_t sourceMappingKey) override;

 protected:
  // The repository type whose SQL the flavour writes.
  virtual std::int32_t Dialect() const = 0;
};

#define KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR(Name, Type)                               \
  class SourceMappingParentColTable##Name final : public SourceMappingParentColTable { \
   public:                                                                             \
    using SourceMappingParentColTable::SourceMappingParentColTable;                    \
                                                                                       \
   protected:                                                                          \
    std::int32_t Dialect() const override { return Type; }                             \
  };
KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR(SqlServer, 2)
KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR(Db2, 3)
KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR(Teradata, 4)
KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR(Oracle, 5)
#undef KV_SOURCE_MAPPING_PARENT_COL_FLAVOUR

struct SourceMappingParentColTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingParentColTable;
  using Classes = FourFlavours<SourceMappingParentColTableSqlServer, SourceMappingParentColTableDb2,
                               SourceMappingParentColTableTeradata, SourceMappingParentColTableOracle>;
};

}  // namespace Kelvarin::Dao
