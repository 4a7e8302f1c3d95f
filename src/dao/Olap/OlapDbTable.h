#pragma once
// kv_olap_db (OLAP databases) and kv_cube_db (cube databases), two tables of one shape: a key the
// database makes, a name, a description, the times of creation and last change, a status, an
// attributes text, a generation text and eight documentation texts. Both add a database
// and return its key, and find databases by name; OLAP databases are also found by key. Each
// flavour makes and reads back the key its own way, and the OLAP flavours compare names with
// their own SQL.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kDatabaseTableDocuments = 8;

// The columns of either table without their prefix ("odb_", "cdb_").
struct DatabaseTableColumns {
  Rdbms::IntegerDataType db_key;
  Rdbms::WideTextDataType db_name;
  Rdbms::WideTextDataType description;
  Rdbms::TimestampDataType created;
  Rdbms::TimestampDataType updated;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType attributes;
  Rdbms::WideTextDataType gen_spec;
  std::array<Rdbms::WideTextDataType, kDatabaseTableDocuments> doc;  // element n - 1 holds doc_n

 protected:
  ColumnBindings ColumnBindingsWithPrefix(const std::wstring& prefix);
};

struct OlapDbTableRow : DatabaseTableColumns {
  ColumnBindings GetColumnBindings() { return ColumnBindingsWithPrefix(L"odb_"); }
};

struct CubeDbTableRow : DatabaseTableColumns {
  ColumnBindings GetColumnBindings() { return ColumnBindingsWithPrefix(L"cdb_"); }
};

class IOlapDbTable {
 public:
  virtual ~IOlapDbTable() = default;

  // The key of the new row, -1 when it cannot be read back; the row stays in every case. Where
  // the key is found by the name and description written, a second row holding them is a
  // failure (kNewRowKeyNotUniqueText).
  virtual std::int32_t Insert(const std::wstring& name, const std::wstring& description) = 0;
  virtual std::shared_ptr<IRowSet<OlapDbTableRow>> GetByKey(std::int32_t key) = 0;
  // Every database of the name, compared without regard to case.
  virtual std::shared_ptr<IRowSet<OlapDbTableRow>> GetByName(const std::wstring& name) = 0;
};

class ICubeDbTable {
 public:
  virtual ~ICubeDbTable() = default;

  // As IOlapDbTable::Insert.
  virtual std::int32_t Insert(const std::wstring& name, const std::wstring& description) = 0;
  virtual std::shared_ptr<IRowSet<CubeDbTableRow>> GetByName(const std::wstring& name) = 0;
};

// The statements both tables share, by the table's names.
class DatabaseTableDao : protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  struct Names {
    const wchar_t* table;     // kv_olap_db
    const wchar_t* prefix;    // odb_
    const wchar_t* sequence;  // kv_olap_db_seq
  };

 protected:
  enum class Flavour { SqlServer, Db2, Teradata, Oracle };

  // Inserts the database as the flavour does and reads its key back.
  std::int32_t InsertDatabase(const Names& names, Flavour flavour, const std::wstring& name,
                              const std::wstring& description);
  // SELECT ... FROM the table + `condition` + the quoted name + ")".
  template <typename Row>
  std::shared_ptr<IRowSet<Row>> SelectByName(const Names& names, const std::wstring& condition,
                                             const std::wstring& name);
};

class OlapDbTable : public IOlapDbTable, protected DatabaseTableDao {
 public:
  using DatabaseTableDao::DatabaseTableDao;

  std::shared_ptr<IRowSet<OlapDbTableRow>> GetByKey(std::int32_t key) override;
};

class CubeDbTable : public ICubeDbTable, protected DatabaseTableDao {
 public:
  using DatabaseTableDao::DatabaseTableDao;

  std::shared_ptr<IRowSet<CubeDbTableRow>> GetByName(const std::wstring& name) override;
};

#define KV_OLAP_DB_FLAVOUR(Name)                                                             \
  class OlapDbTable##Name final : public OlapDbTable {                                       \
   public:                                                                                   \
    using OlapDbTable::OlapDbTable;                                                          \
    std::int32_t Insert(const std::wstring& name, const std::wstring& description) override; \
    std::shared_ptr<IRowSet<OlapDbTableRow>> GetByName(const std::wstring& name) override;   \
  };                                                                                         \
  class CubeDbTable##Name final : public CubeDbTable {                                       \
   public:                                                                                   \
    using CubeDbTable::CubeDbTable;                                                          \
    std::int32_t Insert(const std::wstring& name, const std::wstring& description) override; \
  };
KV_OLAP_DB_FLAVOUR(SqlServer)
KV_OLAP_DB_FLAVOUR(Db2)
KV_OLAP_DB_FLAVOUR(Teradata)
KV_OLAP_DB_FLAVOUR(Oracle)
#undef KV_OLAP_DB_FLAVOUR

struct OlapDbTableCreation : DaoCreationDefaults {
  using Interface = IOlapDbTable;
  using Classes = FourFlavours<OlapDbTableSqlServer, OlapDbTableDb2, OlapDbTableTeradata, OlapDbTableOracle>;
};

struct CubeDbTableCreation : DaoCreationDefaults {
  using Interface = ICubeDbTable;
  using Classes = FourFlavours<CubeDbTableSqlServer, CubeDbTableDb2, CubeDbTableTeradata, CubeDbTableOracle>;
};

}  // namespace Kelvarin::Dao
