#pragma once
// kv_tem_header: one header row per template (its lines lie in kv_tem_line, its links in
// kv_table_attributes and kv_source_mapping_att), with the version twin kv_tem_header_v. The
// flavours differ only in the current-time function of the insert and of the update mark.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "metacom/TemplateEngineClientSupport.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct TemHeaderTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType purpose;
  Rdbms::WideTextDataType type;
  Rdbms::TimestampDataType created;
  Rdbms::TimestampDataType updated;
  Rdbms::WideTextDataType author;
  Rdbms::IntegerDataType userKey;
  Rdbms::WideTextDataType status;
  Rdbms::IntegerDataType scriptLanguageKey;

  ColumnBindings GetColumnBindings();
};

class ITemHeaderTable {
 public:
  // An object or source mapping (type 69) that links a template, and for what.
  struct ObjectInfo {
    std::int32_t objectKey = 0;
    std::int32_t objectType = 0;
    TemplateEngine::OperationType operationType = TemplateEngine::OperationType::None;
  };

  virtual ~ITemHeaderTable() = default;

  // Edit lock 0, created and updated now; the language key is written only when given.
  virtual bool Insert(std::int32_t key, const std::wstring& name, const std::wstring& purpose,
                      const std::wstring& type, const std::wstring& author,
                      std::optional<std::int32_t> scriptLanguageKey) = 0;
  virtual std::shared_ptr<IRowSet<TemHeaderTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByKey(std::int32_t key) = 0;
  // Names are compared without regard to case.
  virtual std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByName(const std::wstring& name) = 0;
  virtual std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByUserKey(std::int32_t userKey) = 0;
  // One entry per link slot that names the template, in row order and slot order; slots whose
  // code is not valid for the linking object's type are passed over.
  virtual std::vector<ObjectInfo> GetObjectsUsingTemplate(std::int32_t templateKey) = 0;
  virtual void MarkUpdated(std::int32_t key) = 0;
  // The language key becomes NULL when none is given.
  virtual bool UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& purpose,
                           const std::wstring& type, const std::wstring& author,
                           std::optional<std::int32_t> scriptLanguageKey) = 0;
  // The name only selects the row.
  virtual bool UpdateByName(const std::wstring& name, const std::wstring& purpose, const std::wstring& type,
                            const std::wstring& author, std::optional<std::int32_t> scriptLanguageKey) = 0;
  // The language key stays as it is.
  virtual bool UpdateByUserKey(std::int32_t userKey, const std::wstring& name, const std::wstring& purpose,
                               const std::wstring& type, const std::wstring& author) = 0;
  virtual bool SetEditLock(std::int32_t key, std::int32_t userKey) = 0;
  virtual bool ClearEditLock(std::int32_t key) = 0;
  virtual bool DeleteByKey(std::int32_t key) = 0;
  virtual bool DeleteByName(const std::wstring& name) = 0;
  virtual bool DeleteByUserKey(std::int32_t userKey) = 0;
  virtual void CopyToVersion(std::int32_t versionNo, std::int32_t key) = 0;
};

// Everything but the two statements that write the current time; the factory builds the flavours.
class TemHeaderTable : public ITemHeaderTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<TemHeaderTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByKey(std::int32_t key) override;
  std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByName(const std::wstring& name) override;
  std::shared_ptr<IRowSet<TemHeaderTableRow>> GetByUserKey(std::int32_t userKey) override;
  std::vector<ObjectInfo> GetObjectsUsingTemplate(std::int32_t templateKey) override;
  bool UpdateByKey(std::int32_t key, const std::wstring& name, const std::wstring& purpose, const std::wstring& type,
                   const std::wstring& author, std::optional<std::int32_t> scriptLanguageKey) override;
  bool UpdateByName(const std::wstring& name, const std::wstring& purpose, const std::wstring& type,
                    const std::wstring& author, std::optional<std::int32_t> scriptLanguageKey) override;
  bool UpdateByUserKey(std::int32_t userKey, const std::wstring& name, const std::wstring& purpose,
                       const std::wstring& type, const std::wstring& author) override;
  bool SetEditLock(std::int32_t key, std::int32_t userKey) override;
  bool ClearEditLock(std::int32_t key) override;
  bool DeleteByKey(std::int32_t key) override;
  bool DeleteByName(const std::wstring& name) override;
  bool DeleteByUserKey(std::int32_t userKey) override;
  void CopyToVersion(std::int32_t versionNo, std::int32_t key) override;

 protected:
  bool InsertHeader(const wchar_t* now, std::int32_t key, const std::wstring& name, const std::wstring& purpose,
                    const std::wstring& type, const std::wstring& author,
                    std::optional<std::int32_t> scriptLanguageKey);
  void MarkUpdatedAt(const wchar_t* now, std::int32_t key);

 private:
  std::shared_ptr<IRowSet<TemHeaderTableRow>> Select(const std::wstring& condition);
};

#define KV_TEM_HEADER_FLAVOUR(Name)                                                                             \
  class TemHeaderTable##Name final : public TemHeaderTable {                                                    \
   public:                                                                                                      \
    using TemHeaderTable::TemHeaderTable;                                                                       \
    bool Insert(std::int32_t key, const std::wstring& name, const std::wstring& purpose, const std::wstring& type, \
                const std::wstring& author, std::optional<std::int32_t> scriptLanguageKey) override;             \
    void MarkUpdated(std::int32_t key) override;                                                                \
  };
KV_TEM_HEADER_FLAVOUR(SqlServer)
KV_TEM_HEADER_FLAVOUR(Db2)
KV_TEM_HEADER_FLAVOUR(Teradata)
KV_TEM_HEADER_FLAVOUR(Oracle)
#undef KV_TEM_HEADER_FLAVOUR

struct TemHeaderTableCreation : DaoCreationDefaults {
  using Interface = ITemHeaderTable;
  using Classes =
      FourFlavours<TemHeaderTableSqlServer, TemHeaderTableDb2, TemHeaderTableTeradata, TemHeaderTableOracle>;
};

}  // namespace Kelvarin::Dao
