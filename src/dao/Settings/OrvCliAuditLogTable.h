#pragma once
// kv_orv_api_audit_log: one entry per call of the product's command-line and programming
// interface: name, description, start and finish times, result and the numbers of rows it
// inserted, updated and deleted; an entry may belong to a parent entry. The flavours differ in how
// the key is supplied and how timestamps are written. No insert reads its key back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "odbc_client/OdbcTypes.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct OrvCliAuditLogTableRow {
  Rdbms::IntegerDataType key;
  Rdbms::IntegerDataType parentKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;
  Rdbms::TimestampDataType timeStarted;
  Rdbms::TimestampDataType timeFinished;
  Rdbms::IntegerDataType resultCode;
  Rdbms::WideTextDataType resultMessage;
  Rdbms::IntegerDataType numInserted;
  Rdbms::IntegerDataType numUpdated;
  Rdbms::IntegerDataType numDeleted;

  ColumnBindings GetColumnBindings();
};

class IOrvCliAuditLogTable {
 public:
  virtual ~IOrvCliAuditLogTable() = default;

  virtual void InsertWithParent(std::int32_t parentKey, const std::wstring& name, const std::wstring& description,
                                const SQL_TIMESTAMP_STRUCT& timeStarted, const SQL_TIMESTAMP_STRUCT& timeFinished,
                                std::int32_t resultCode, const std::wstring& resultMessage, std::int32_t numInserted,
                                std::int32_t numUpdated, std::int32_t numDeleted) = 0;
  virtual void Insert(const std::wstring& name, const std::wstring& description,
                      const SQL_TIMESTAMP_STRUCT& timeStarted, const SQL_TIMESTAMP_STRUCT& timeFinished,
                      std::int32_t resultCode, const std::wstring& resultMessage, std::int32_t numInserted,
                      std::int32_t numUpdated, std::int32_t numDeleted) = 0;
  // None of the reads sorts.
  virtual std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByKey(std::int32_t key) = 0;
  virtual std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByParentKey(std::int32_t parentKey) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByName(const std::wstring& name) = 0;
};

// The reads; the factory builds the flavours, which write the entries.
class OrvCliAuditLogTable : public IOrvCliAuditLogTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void InsertWithParent(std::int32_t parentKey, const std::wstring& name, const std::wstring& description,
                        const SQL_TIMESTAMP_STRUCT& timeStarted, const SQL_TIMESTAMP_STRUCT& timeFinished,
                        std::int32_t resultCode, const std::wstring& resultMessage, std::int32_t numInserted,
                        std::int32_t numUpdated, std::int32_t numDeleted) final;
  void Insert(const std::wstring& name, const std::wstring& description, const SQL_TIMESTAMP_STRUCT& timeStarted,
              const SQL_TIMESTAMP_STRUCT& timeFinished, std::int32_t resultCode, const std::wstring& resultMessage,
              std::int32_t numInserted, std::int32_t numUpdated, std::int32_t numDeleted) final;
  std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByKey(std::int32_t key) override;
  std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByParentKey(std::int32_t parentKey) override;
  std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> GetByName(const std::wstring& name) override;

 protected:
  // What sets the flavours apart: the value written into oaal_key (empty: the column is not
  // named, the database makes the key), and a timestamp's literal.
  virtual std::wstring_view KeyValue() const = 0;
  virtual std::wstring TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const = 0;

 private:
  void InsertEntry(std::optional<std::int32_t> parentKey, const std::wstring& name, const std::wstring& description,
                   const SQL_TIMESTAMP_STRUCT& timeStarted, const SQL_TIMESTAMP_STRUCT& timeFinished,
                   std::int32_t resultCode, const std::wstring& resultMessage, std::int32_t numInserted,
                   std::int32_t numUpdated, std::int32_t numDeleted);
  std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> Select(const std::wstring& rest);
};

#define KV_ORV_CLI_AUDIT_LOG_FLAVOUR(Name)                                               \
  class OrvCliAuditLogTable##Name final : public OrvCliAuditLogTable {                   \
   public:                                                                               \
    using OrvCliAuditLogTable::OrvCliAuditLogTable;                                      \
                                                                                         \
   protected:                                                                            \
    std::wstring_view KeyValue() const override;                                         \
    std::wstring TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const override; \
  };
KV_ORV_CLI_AUDIT_LOG_FLAVOUR(SqlServer)
KV_ORV_CLI_AUDIT_LOG_FLAVOUR(Db2)
KV_ORV_CLI_AUDIT_LOG_FLAVOUR(Teradata)
KV_ORV_CLI_AUDIT_LOG_FLAVOUR(Oracle)
#undef KV_ORV_CLI_AUDIT_LOG_FLAVOUR

struct OrvCliAuditLogTableCreation : DaoCreationDefaults {
  using Interface = IOrvCliAuditLogTable;
  using Classes = FourFlavours<OrvCliAuditLogTableSqlServer, OrvCliAuditLogTableDb2, OrvCliAuditLogTableTeradata,
                               OrvCliAuditLogTableOracle>;
};

}  // namespace Kelvarin::Dao
