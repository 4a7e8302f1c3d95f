#pragma once
// kv_pro_header: one header row per procedure (its text lies in kv_pro_line), with the version
// twin kv_pro_header_v. On a Teradata repository the inserts and the time-stamp updates write
// kv_zt_pro_header instead; every other operation works on kv_pro_header whatever the type. The
// flavours write the repository's own time functions and timestamp literals.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ProHeaderTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType purpose;
  Rdbms::WideTextDataType type;
  Rdbms::IntegerDataType userKey;
  Rdbms::TimestampDataType created;
  Rdbms::TimestampDataType updated;
  Rdbms::TimestampDataType compiled;
  Rdbms::WideTextDataType author;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType lockInd;
  Rdbms::WideTextDataType kvlInd;
  Rdbms::WideTextDataType doc1;
  Rdbms::WideTextDataType doc2;
  Rdbms::WideTextDataType doc3;
  Rdbms::IntegerDataType checkoutBy;
  Rdbms::TimestampDataType checkoutTill;
  Rdbms::WideTextDataType checkoutReason;
  Rdbms::WideTextDataType modified;
  Rdbms::WideTextDataType createdBy;
  Rdbms::WideTextDataType lastModifyBy;
  Rdbms::WideTextDataType modifyHistory;
  Rdbms::WideTextDataType templateType;
  Rdbms::IntegerDataType templateKey;
  Rdbms::IntegerDataType connectKey;

  ColumnBindings GetColumnBindings();
};

// Every column of a header, in column order, for the insert that writes them all.
struct ProHeaderTableValues {
  std::int32_t objKey = 0;
  std::wstring name;
  std::wstring purpose;
  std::wstring type;
  std::int32_t userKey = 0;
  SQL_TIMESTAMP_STRUCT created{};
  SQL_TIMESTAMP_STRUCT updated{};
  SQL_TIMESTAMP_STRUCT compiled{};
  std::wstring author;
  std::wstring status;
  std::wstring lockInd;
  std::wstring kvlInd;
  std::wstring doc1;
  std::wstring doc2;
  std::wstring doc3;
  std::int32_t checkoutBy = 0;
  SQL_TIMESTAMP_STRUCT checkoutTill{};
  std::wstring checkoutReason;
  std::wstring modified;
  std::wstring createdBy;
  std::wstring lastModifyBy;
  std::wstring modifyHistory;
  std::wstring templateType;
  std::int32_t templateKey = 0;
  std::int32_t connectKey = 0;
};

class IProHeaderTable {
 public:
  virtual ~IProHeaderTable() = default;

  // User key 0, created now, compiled NULL, updated NULL or (with `setUpdated`) a moment before
  // now. False when the database reports that no row was written.
  virtual bool Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose,
                      const std::wstring& type, const std::wstring& author, const std::wstring& status, bool setUpdated,
                      std::int32_t connectKey) = 0;
  // Writes no NULL: every text as a literal (empty ones too) and every timestamp.
  virtual void InsertAllColumns(const ProHeaderTableValues& values) = 0;
  virtual void CopyToVersion(std::int32_t version, std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ProHeaderTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ProHeaderTableRow>> GetByKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ProHeaderTableRow>> GetAllOrderByName() = 0;
  // By the first character of `type`, without regard to case; an empty type is refused
  // (std::out_of_range) before any statement runs.
  virtual std::shared_ptr<IRowSet<ProHeaderTableRow>> GetByType(const std::wstring& type) = 0;
  // Compared without regard to case; more than one match is an error of the metadata.
  virtual std::optional<ProHeaderTableRow> GetByName(const std::wstring& name) = 0;
  virtual void SetType(std::int32_t objKey, const std::wstring& type) = 0;
  virtual void SetConnectKey(std::int32_t objKey, std::int32_t connectKey) = 0;
  // The time stamp becomes now; the executed text goes into `executedSql` when one is given.
  virtual void SetCompiled(std::int32_t objKey, std::wstring* executedSql) = 0;
  virtual void SetUpdated(std::int32_t objKey, std::wstring* executedSql) = 0;
  virtual void DeleteByKey(std::int32_t objKey) = 0;
};

// The operations that are the same for every repository type; the factory builds the flavours.
class ProHeaderTable : public IProHeaderTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void CopyToVersion(std::int32_t version, std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ProHeaderTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<ProHeaderTableRow>> GetByKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ProHeaderTableRow>> GetAllOrderByName() override;
  std::shared_ptr<IRowSet<ProHeaderTableRow>> GetByType(const std::wstring& type) override;
  std::optional<ProHeaderTableRow> GetByName(const std::wstring& name) override;
  void SetType(std::int32_t objKey, const std::wstring& type) override;
  void SetConnectKey(std::int32_t objKey, std::int32_t connectKey) override;
  void DeleteByKey(std::int32_t objKey) override;

  // What a flavour writes differently.
  struct Dialect {
    const wchar_t* table;                                    // that the inserts and time-stamp updates write
    const wchar_t* now;                                      // the current time
    const wchar_t* beforeNow;                                // the time that marks an updated header
    const wchar_t* noTime;                                   // a NULL timestamp
    std::wstring (*timestamp)(const SQL_TIMESTAMP_STRUCT&);  // a timestamp literal
  };

 protected:
  bool InsertHeader(const Dialect& dialect, std::int32_t objKey, const std::wstring& name, const std::wstring& purpose,
                    const std::wstring& type, const std::wstring& author, const std::wstring& status, bool setUpdated,
                    std::int32_t connectKey);
  void InsertAll(const Dialect& dialect, const ProHeaderTableValues& values);
  void SetCompiledNow(const Dialect& dialect, std::int32_t objKey, std::wstring* executedSql);
  void SetUpdatedNow(const Dialect& dialect, std::int32_t objKey, std::wstring* executedSql);

 private:
  std::shared_ptr<IRowSet<ProHeaderTableRow>> Select(const std::wstring& condition);
  void ExecuteAndKeep(std::wstring sql, std::wstring* executedSql);
};

#define KV_PRO_HEADER_FLAVOUR(Name)                                                                                   \
  class ProHeaderTable##Name final : public ProHeaderTable {                                                          \
   public:                                                                                                            \
    using ProHeaderTable::ProHeaderTable;                                                                             \
    bool Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose, const std::wstring& type, \
                const std::wstring& author, const std::wstring& status, bool setUpdated,                              \
                std::int32_t connectKey) override;                                                                    \
    void InsertAllColumns(const ProHeaderTableValues& values) override;                                               \
    void SetCompiled(std::int32_t objKey, std::wstring* executedSql) override;                                        \
    void SetUpdated(std::int32_t objKey, std::wstring* executedSql) override;                                         \
  };
KV_PRO_HEADER_FLAVOUR(SqlServer)
KV_PRO_HEADER_FLAVOUR(Db2)
KV_PRO_HEADER_FLAVOUR(Teradata)  // writes kv_zt_pro_header; an updated header is marked one second back
KV_PRO_HEADER_FLAVOUR(Oracle)
#undef KV_PRO_HEADER_FLAVOUR

struct ProHeaderTableCreation : DaoCreationDefaults {
  using Interface = IProHeaderTable;
  using Classes =
      FourFlavours<ProHeaderTableSqlServer, ProHeaderTableDb2, ProHeaderTableTeradata, ProHeaderTableOracle>;
};

}  // namespace Kelvarin::Dao
