#pragma once
// A data-access family of the tests, over the table kv_dao_probe, written the way the
// repository's families are: an interface, a row with its column map, a common class with one
// flavour per repository type, and the recipes the factory makes them by. ProbeCopiedTable is the
// same table in the copied-settings layout. The flavours only name themselves, so that a test can
// see which class the factory chose.

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SqlText.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao::Probe {

// Names are bound 64 characters wide; the column holds up to 100, so that a test can store a
// longer one.
inline constexpr std::uint64_t kProbeNameWidth = 64;

struct ProbeRow {
  Rdbms::IntegerDataType id;
  Rdbms::WideTextDataType name;
  Rdbms::TimestampDataType stamp;

  ColumnBindings GetColumnBindings() {
    return {{L"probe_id", &id, 1, 0}, {L"probe_name", &name, kProbeNameWidth, 0}, {L"probe_stamp", &stamp, 1, 0}};
  }
  std::wstring GetName() const { return Rdbms::ToWString(name); }
};

class IProbeTable {
 public:
  virtual ~IProbeTable() = default;

  virtual void Insert(std::int32_t id, const std::wstring& name, const std::optional<SQL_TIMESTAMP_STRUCT>& stamp) = 0;
  virtual void InsertNulls(std::int32_t id) = 0;
  // Ordered by probe_id.
  virtual std::shared_ptr<IRowSet<ProbeRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ProbeRow>> GetByIdRange(std::int32_t first, std::int32_t last) = 0;
  // Compared without regard to case.
  virtual std::optional<ProbeRow> GetByName(const std::wstring& name) = 0;
  virtual void DeleteAll() = 0;

  virtual std::wstring Flavour() const = 0;
  virtual const std::shared_ptr<Rdbms::IStatement>& Statement() const = 0;
};

// The operations of the table, written once for both layouts.
template <typename Layout>
class ProbeTableOperations : public IProbeTable, protected Layout {
 public:
  using Layout::Layout;

  // The name through QuoteSqlString; the stamp with six fraction digits, as a TIMESTAMP(6) column
  // of the Teradata dialect takes them.
  void Insert(std::int32_t id, const std::wstring& name, const std::optional<SQL_TIMESTAMP_STRUCT>& stamp) override {
    std::wostringstream sql;
    sql << L"INSERT INTO " << this->TableQualifier() << L"kv_dao_probe (probe_id, probe_name, probe_stamp)\n"
        << L"VALUES (" << id << L", " << QuoteSqlString(name) << L", "
        << (stamp ? L"'" + TimestampToSqlText(*stamp, 6) + L"'" : std::wstring(L"NULL")) << L")"
        << this->StatementTerminator();
    this->Execute(sql.str());
  }
  void InsertNulls(std::int32_t id) override {
    std::wostringstream sql;
    sql << L"INSERT INTO " << this->TableQualifier() << L"kv_dao_probe (probe_id, probe_name, probe_stamp)\n"
        << L"VALUES (" << id << L", NULL, NULL)" << this->StatementTerminator();
    this->Execute(sql.str());
  }
  std::shared_ptr<IRowSet<ProbeRow>> GetAll() override {
    std::wostringstream sql;
    sql << L"SELECT " << SelectList<ProbeRow>() << L"\n  FROM " << this->TableQualifier() << L"kv_dao_probe\n"
        << L"ORDER BY probe_id\n" << this->StatementTerminator();
    return this->template Query<ProbeRow>(sql.str());
  }
  std::shared_ptr<IRowSet<ProbeRow>> GetByIdRange(std::int32_t first, std::int32_t last) override {
    std::wostringstream sql;
    sql << L"SELECT " << SelectList<ProbeRow>() << L"\n  FROM " << this->TableQualifier() << L"kv_dao_probe\n"
        << L" WHERE probe_id BETWEEN " << first << L" AND " << last << L"\nORDER BY probe_id\n"
        << this->StatementTerminator();
    return this->template Query<ProbeRow>(sql.str());
  }
  // The name between quotes written here around EscapeQuotes.
  std::optional<ProbeRow> GetByName(const std::wstring& name) override {
    std::wostringstream sql;
    sql << L"SELECT " << SelectList<ProbeRow>() << L"\n  FROM " << this->TableQualifier() << L"kv_dao_probe\n"
        << L" WHERE UPPER(probe_name) = UPPER('" << EscapeQuotes(name) << L"')\n" << this->StatementTerminator();
    return this->template QuerySingle<ProbeRow>(sql.str());
  }
  void DeleteAll() override {
    this->Execute(L"DELETE FROM " + this->TableQualifier() + L"kv_dao_probe" + this->StatementTerminator());
  }

  const std::shared_ptr<Rdbms::IStatement>& Statement() const override { return this->GetStatement(); }
};

// The common class of the flavoured family; the factory builds only its flavours.
class ProbeTable : public ProbeTableOperations<RepositoryReferenceDao> {
 public:
  using ProbeTableOperations::ProbeTableOperations;
};

#define KV_PROBE_FLAVOUR(Name)                                           \
  class ProbeTable##Name final : public ProbeTable {                     \
   public:                                                               \
    using ProbeTable::ProbeTable;                                        \
    std::wstring Flavour() const override { return L"ProbeTable" #Name; } \
  };
KV_PROBE_FLAVOUR(SqlServer)
KV_PROBE_FLAVOUR(Db2)
KV_PROBE_FLAVOUR(Teradata)
KV_PROBE_FLAVOUR(Oracle)
#undef KV_PROBE_FLAVOUR

// The common class built for itself, where a rule of the flavours names it.
class ProbeTableCommon final : public ProbeTable {
 public:
  using ProbeTable::ProbeTable;
  std::wstring Flavour() const override { return L"ProbeTable"; }
};

class ProbeCopiedTable final : public ProbeTableOperations<CopiedSettingsDao> {
 public:
  using ProbeTableOperations::ProbeTableOperations;
  std::wstring Flavour() const override { return L"ProbeCopiedTable"; }
};

struct ProbeTableCreation : DaoCreationDefaults {
  using Interface = IProbeTable;
  using Classes = FourFlavours<ProbeTableSqlServer, ProbeTableDb2, ProbeTableTeradata, ProbeTableOracle>;
};

// The same classes, made as the few families that settle the statement before the type.
struct ProbeTableStatementFirstCreation : ProbeTableCreation {
  static constexpr StatementOrder statementOrder = StatementOrder::StatementFirst;
};

// Copied settings, and a lease form that builds on the record's statement.
struct ProbeCopiedTableCreation : DaoCreationDefaults {
  using Interface = IProbeTable;
  using Classes = EveryRepositoryType<ProbeCopiedTable>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

}  // namespace Kelvarin::Dao::Probe
