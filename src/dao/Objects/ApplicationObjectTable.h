#pragma once
// kv_app_obj: the objects of an installed application, each with an action, under the
// application's key. A batch of rows goes in as one request, in each repository's multi-row form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ApplicationObjectTableRow {
  Rdbms::IntegerDataType appKey;
  Rdbms::WideTextDataType object;
  Rdbms::WideTextDataType action;

  ColumnBindings GetColumnBindings();
};

inline constexpr const char* kApplicationObjectsNotAddedText = "Can't add application objects";

class IApplicationObjectTable {
 public:
  virtual ~IApplicationObjectTable() = default;

  // The rows in their order, as one request; nothing for no row. Every row is read before the
  // request runs, so a row without a key writes nothing at all. std::runtime_error when the
  // database reports that nothing was written.
  virtual void InsertMany(const std::vector<ApplicationObjectTableRow>& rows) = 0;
};

class ApplicationObjectTable : public IApplicationObjectTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

 protected:
  // "INSERT INTO <q>kv_app_obj(<columns>)\n".
  std::wstring InsertInto() const;
  // The row's values: its key, its object and its action quoted.
  static std::wstring Values(const ApplicationObjectTableRow& row);
  void Run(const std::wstring& sql);
};

#define KV_APPLICATION_OBJECT_FLAVOUR(Name)                                       \
  class ApplicationObjectTable##Name final : public ApplicationObjectTable {      \
   public:                                                                        \
    using ApplicationObjectTable::ApplicationObjectTable;                         \
    void InsertMany(const std::vector<ApplicationObjectTableRow>& rows) override; \
  };
KV_APPLICATION_OBJECT_FLAVOUR(SqlServer)
KV_APPLICATION_OBJECT_FLAVOUR(Db2)
KV_APPLICATION_OBJECT_FLAVOUR(Teradata)
KV_APPLICATION_OBJECT_FLAVOUR(Oracle)
#undef KV_APPLICATION_OBJECT_FLAVOUR

// The statement form settles its statement before it reads the repository type.
struct ApplicationObjectTableCreation : DaoCreationDefaults {
  using Interface = IApplicationObjectTable;
  using Classes = FourFlavours<ApplicationObjectTableSqlServer, ApplicationObjectTableDb2,
                               ApplicationObjectTableTeradata, ApplicationObjectTableOracle>;
  static constexpr StatementOrder statementOrder = StatementOrder::StatementFirst;
};

}  // namespace Kelvarin::Dao
