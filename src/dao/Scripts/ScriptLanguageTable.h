#pragma once
// kv_script_language: how a host script of a language is stored as a file (the extension of its
// body) and started (the command, where "$SCRIPT_NAME$" stands for the body file). The
// host-script writer looks a language up by key. ScriptLanguageUsageJoin lists each language with
// the templates and host scripts that refer to it. The flavours differ only in how an insert
// supplies the key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ScriptLanguageTableRow {
  Rdbms::IntegerDataType key;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType fileExtension;  // without the dot
  Rdbms::WideTextDataType command;

  ColumnBindings GetColumnBindings();
};

// A language with one template or host script that refers to it; the usage columns are NULL for
// a language nothing refers to.
struct ScriptLanguageUsageJoinRow {
  ScriptLanguageTableRow language;
  Rdbms::IntegerDataType usageObjKey;
  Rdbms::IntegerDataType usageObjType;  // 4 template, 3 host script
  Rdbms::WideTextDataType usageObjName;

  ColumnBindings GetColumnBindings();
};

class IScriptLanguageTable {
 public:
  virtual ~IScriptLanguageTable() = default;

  // Ordered by name as the database sorts it.
  virtual std::shared_ptr<IRowSet<ScriptLanguageTableRow>> GetAll() = 0;
  // More than one match is an error of the metadata.
  virtual std::optional<ScriptLanguageTableRow> GetByKey(std::int32_t key) = 0;
  // Compared without regard to case.
  virtual std::optional<ScriptLanguageTableRow> GetByName(const std::wstring& name) = 0;
  // The repository makes the key; it is not read back.
  virtual void Insert(const std::wstring& name, const std::wstring& description, const std::wstring& fileExtension,
                      const std::wstring& command) = 0;
  // Every column but the key.
  virtual void Update(std::int32_t key, const std::wstring& name, const std::wstring& description,
                      const std::wstring& fileExtension, const std::wstring& command) = 0;
  // Removes the language and clears it from the host scripts and templates that refer to it.
  virtual void DeleteByKey(std::int32_t key) = 0;
};

class IScriptLanguageUsageJoin {
 public:
  virtual ~IScriptLanguageUsageJoin() = default;

  // Ordered by the language key.
  virtual std::shared_ptr<IRowSet<ScriptLanguageUsageJoinRow>> GetAll() = 0;
};

// Every operation but the insert; the factory builds the flavours.
class ScriptLanguageTable : public IScriptLanguageTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ScriptLanguageTableRow>> GetAll() override;
  std::optional<ScriptLanguageTableRow> GetByKey(std::int32_t key) override;
  std::optional<ScriptLanguageTableRow> GetByName(const std::wstring& name) override;
  void Update(std::int32_t key, const std::wstring& name, const std::wstring& description,
              const std::wstring& fileExtension, const std::wstring& command) override;
  void DeleteByKey(std::int32_t key) override;

 protected:
  // `key` is the value written into sl_key, or empty where the database makes the key without
  // being asked (the column is then not named).
  void InsertLanguage(std::wstring_view key, const std::wstring& name, const std::wstring& description,
                      const std::wstring& fileExtension, const std::wstring& command);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_SCRIPT_LANGUAGE_FLAVOUR(Name)                                                                      \
  class ScriptLanguageTable##Name final : public ScriptLanguageTable {                                        \
   public:                                                                                                    \
    using ScriptLanguageTable::ScriptLanguageTable;                                                           \
    void Insert(const std::wstring& name, const std::wstring& description, const std::wstring& fileExtension, \
                const std::wstring& command) override;                                                        \
  };
KV_SCRIPT_LANGUAGE_FLAVOUR(SqlServer)
KV_SCRIPT_LANGUAGE_FLAVOUR(Db2)
KV_SCRIPT_LANGUAGE_FLAVOUR(Teradata)
KV_SCRIPT_LANGUAGE_FLAVOUR(Oracle)
#undef KV_SCRIPT_LANGUAGE_FLAVOUR

class ScriptLanguageUsageJoin final : public IScriptLanguageUsageJoin, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ScriptLanguageUsageJoinRow>> GetAll() override;
};

// The lease forms of both build on the statement the caller's record holds.
struct ScriptLanguageTableCreation : DaoCreationDefaults {
  using Interface = IScriptLanguageTable;
  using Classes = FourFlavours<ScriptLanguageTableSqlServer, ScriptLanguageTableDb2, ScriptLanguageTableTeradata,
                               ScriptLanguageTableOracle>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

struct ScriptLanguageUsageJoinCreation : DaoCreationDefaults {
  using Interface = IScriptLanguageUsageJoin;
  using Classes = EveryRepositoryType<ScriptLanguageUsageJoin>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

}  // namespace Kelvarin::Dao
