#pragma once
// kv_dbc_connect: one row per connection of the data warehouse to a source or target system, and
// its version twin kv_dbc_connect_v. The key is the connection's object key, given by the caller.
// A connection names the mapping rule set it uses (dc_wizard_set_key); the data-warehouse
// connection is marked "DataWarehouse;" in its attributes (HasDataWarehouseMark). No statement
// differs by repository.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DbcConnectTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType method;
  Rdbms::WideTextDataType hostId;
  Rdbms::WideTextDataType dblinkId;
  Rdbms::WideTextDataType databaseId;
  Rdbms::WideTextDataType odbcSource;
  Rdbms::WideTextDataType extractUserid;
  Rdbms::WideTextDataType extractPwd;
  Rdbms::WideTextDataType adminUserid;
  Rdbms::WideTextDataType adminPwd;
  Rdbms::WideTextDataType workDir;
  Rdbms::WideTextDataType databaseHome;
  Rdbms::WideTextDataType preLoginAct;
  Rdbms::WideTextDataType loginPrompt;
  Rdbms::WideTextDataType passwordPrompt;
  Rdbms::WideTextDataType postLoginAct;
  Rdbms::WideTextDataType commandPrompt;
  Rdbms::WideTextDataType telnetAttributes;
  Rdbms::WideTextDataType attributes;
  Rdbms::WideTextDataType connectString;
  Rdbms::WideTextDataType server;
  std::array<Rdbms::WideTextDataType, 16> docs;  // dc_doc_1 .. dc_doc_16
  Rdbms::IntegerDataType wizardSetKey;           // NULL when the connection has no rule set
  Rdbms::IntegerDataType dbTypeInd;
  Rdbms::WideTextDataType authentication;

  ColumnBindings GetColumnBindings();
};

class IDbcConnectTable {
 public:
  // Every column but the key and the name. A member without a value leaves its column out of the
  // statement; one with a value is written, also an empty text. NULL cannot be written.
  struct OptionalColumns {
    std::optional<std::wstring> type;
    std::optional<std::wstring> method;
    std::optional<std::wstring> hostId;
    std::optional<std::wstring> dblinkId;
    std::optional<std::wstring> databaseId;
    std::optional<std::wstring> odbcSource;
    std::optional<std::wstring> extractUserid;
    std::optional<std::wstring> extractPwd;
    std::optional<std::wstring> adminUserid;
    std::optional<std::wstring> adminPwd;
    std::optional<std::wstring> workDir;
    std::optional<std::wstring> databaseHome;
    std::optional<std::wstring> preLoginAct;
    std::optional<std::wstring> loginPrompt;
    std::optional<std::wstring> passwordPrompt;
    std::optional<std::wstring> postLoginAct;
    std::optional<std::wstring> commandPrompt;
    std::optional<std::wstring> telnetAttributes;
    std::optional<std::wstring> attributes;
    std::optional<std::wstring> connectString;
    std::optional<std::wstring> server;
    std::optional<std::wstring> doc1;
    std::optional<std::wstring> doc2;
    std::optional<std::wstring> doc3;
    std::optional<std::wstring> doc4;
    std::optional<std::wstring> doc5;
    std::optional<std::wstring> doc6;
    std::optional<std::wstring> doc7;
    std::optional<std::wstring> doc8;
    std::optional<std::wstring> doc9;
    std::optional<std::wstring> doc10;
    std::optional<std::wstring> doc11;
    std::optional<std::wstring> doc12;
    std::optional<std::wstring> doc13;
    std::optional<std::wstring> doc14;
    std::optional<std::wstring> doc15;
    std::optional<std::wstring> doc16;
    std::optional<std::int32_t> wizardSetKey;
    std::optional<std::int32_t> dbTypeInd;
    std::optional<std::wstring> authentication;
  };

  virtual ~IDbcConnectTable() = default;

  // The caller's key; nothing is read back.
  virtual void Insert(std::int32_t objKey, const std::wstring& name, const OptionalColumns& columns) = 0;
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByKey(std::int32_t objKey) = 0;
  // Names compare without regard to case.
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByName(const std::wstring& name) = 0;
  // Connections of any of the type codes; none for an empty set.
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByTypes(const std::set<std::wstring>& types) = 0;
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByWizardSetKey(std::int32_t setKey) = 0;
  // Only connections of the types D, O and M.
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByNameAndDbType(const std::wstring& name,
                                                                          std::int32_t dbType) = 0;
  // Ordered by name; none for an empty list.
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByTypesOrderedByName(
      const std::vector<std::wstring>& types) = 0;
  virtual std::int32_t CountByWizardSetKey(std::int32_t setKey) = 0;
  // Every connection marked "DataWarehouse;" in its attributes, by the list's grammar
  // (HasDataWarehouseMark), in the order read.
  virtual std::shared_ptr<IRowSet<DbcConnectTableRow>> GetDataWarehouseConnections() = 0;
  // Writes the set members only; runs nothing when none is set.
  virtual void Update(std::int32_t objKey, const OptionalColumns& columns) = 0;
  // Renames every connection whose name matches, without regard to case.
  virtual void Rename(const std::wstring& oldName, const std::wstring& newName) = 0;
  virtual void CopyToVersion(std::int32_t version, std::int32_t objKey) = 0;
  // Detaches every connection from the rule set; false when none used it.
  virtual bool ClearWizardSetKey(std::int32_t setKey) = 0;
  virtual void Delete(std::int32_t objKey) = 0;
};

class DbcConnectTable final : public IDbcConnectTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(std::int32_t objKey, const std::wstring& name, const OptionalColumns& columns) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByTypes(const std::set<std::wstring>& types) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByWizardSetKey(std::int32_t setKey) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByNameAndDbType(const std::wstring& name,
                                                                  std::int32_t dbType) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetByTypesOrderedByName(const std::vector<std::wstring>& types) override;
  std::int32_t CountByWizardSetKey(std::int32_t setKey) override;
  std::shared_ptr<IRowSet<DbcConnectTableRow>> GetDataWarehouseConnections() override;
  void Update(std::int32_t objKey, const OptionalColumns& columns) override;
  void Rename(const std::wstring& oldName, const std::wstring& newName) override;
  void CopyToVersion(std::int32_t version, std::int32_t objKey) override;
  bool ClearWizardSetKey(std::int32_t setKey) override;
  void Delete(std::int32_t objKey) override;

 private:
  std::shared_ptr<IRowSet<DbcConnectTableRow>> Select(const std::wstring& rest);
};

struct DbcConnectTableCreation : DaoCreationDefaults {
  using Interface = IDbcConnectTable;
  using Classes = EveryRepositoryType<DbcConnectTable>;
};

}  // namespace Kelvarin::Dao
