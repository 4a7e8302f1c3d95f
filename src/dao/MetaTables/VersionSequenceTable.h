#pragma once
// kv_version_sequence hands out the numbers of the repository's version sequence: each draw adds
// a row whose number the database makes (vs_sequence, an identity column) and returns it. Each
// flavour draws and reads the number its own way; an Oracle repository takes it from the
// sequence kv_version_seq and writes no row.

#include <cstdint>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

class IVersionSequenceTable {
 public:
  virtual ~IVersionSequenceTable() = default;

  // The number drawn; -1 when the number cannot be read back (the new row stays). A NULL number
  // is refused ("Can't access null object").
  virtual std::int32_t GetNextVersionSequence() = 0;
};

class VersionSequenceTable : public IVersionSequenceTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;
};

#define KV_VERSION_SEQUENCE_FLAVOUR(Name)                                \
  class VersionSequenceTable##Name final : public VersionSequenceTable { \
   public:                                                               \
    using VersionSequenceTable::VersionSequenceTable;                    \
    std::int32_t GetNextVersionSequence() override;                      \
  };
KV_VERSION_SEQUENCE_FLAVOUR(SqlServer)
KV_VERSION_SEQUENCE_FLAVOUR(Db2)
KV_VERSION_SEQUENCE_FLAVOUR(Teradata)  // the highest number of the current session
KV_VERSION_SEQUENCE_FLAVOUR(Oracle)
#undef KV_VERSION_SEQUENCE_FLAVOUR

struct VersionSequenceTableCreation : DaoCreationDefaults {
  using Interface = IVersionSequenceTable;
  using Classes = FourFlavours<VersionSequenceTableSqlServer, VersionSequenceTableDb2, VersionSequenceTableTeradata,
                               VersionSequenceTableOracle>;
};

}  // namespace Kelvarin::Dao
