#pragma once
// kv_scr_header: one header row per host script (its text lies in kv_scr_line), with the version
// twin kv_scr_header_v. The flavours write the repository's own current-time functions.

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

struct ScrHeaderTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType purpose;
  Rdbms::WideTextDataType type;
  Rdbms::IntegerDataType userKey;
  Rdbms::IntegerDataType connectKey;
  Rdbms::TimestampDataType created;
  Rdbms::TimestampDataType updated;
  Rdbms::TimestampDataType compiled;
  Rdbms::WideTextDataType author;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType doc1;
  Rdbms::WideTextDataType doc2;
  Rdbms::WideTextDataType doc3;
  Rdbms::WideTextDataType lockInd;
  Rdbms::IntegerDataType checkoutBy;
  Rdbms::TimestampDataType checkoutTill;
  Rdbms::WideTextDataType checkoutReason;
  Rdbms::WideTextDataType modified;
  Rdbms::WideTextDataType createdBy;
  Rdbms::WideTextDataType lastModifyBy;
  Rdbms::WideTextDataType modifyHistory;
  Rdbms::WideTextDataType templateType;
  Rdbms::IntegerDataType templateKey;
  Rdbms::IntegerDataType scriptLanguageKey;  // kv_script_language; NULL when none

  ColumnBindings GetColumnBindings();
};

class IScrHeaderTable {
 public:
  virtual ~IScrHeaderTable() = default;

  // The caller's key; user key 0, created now, compiled NULL, updated NULL or (with
  // `setUpdated`) a moment before now. False when the database reports that no row was written.
  virtual bool Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose,
                      const std::wstring& type, const std::wstring& author, const std::wstring& status, bool setUpdated,
                      std::optional<std::int32_t> scriptLanguageKey, std::int32_t connectKey) = 0;
  virtual void CopyToVersion(std::int32_t version, std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ScrHeaderTableRow>> GetByKey(std::int32_t objKey) = 0;
  // Ordered by the upper-cased name.
  virtual std::shared_ptr<IRowSet<ScrHeaderTableRow>> GetAll() = 0;
  // Compared without regard to case; more than one match is an error of the metadata.
  virtual std::optional<ScrHeaderTableRow> GetByName(const std::wstring& name) = 0;
  virtual void SetTypeAndScriptLanguage(std::int32_t objKey, const std::wstring& type,
                                        std::optional<std::int32_t> scriptLanguageKey) = 0;
  // sh_updated becomes now.
  virtual void SetUpdated(std::int32_t objKey) = 0;
  // The script's lines stay (IScrLineTable::DeleteByObjectKey removes them).
  virtual void DeleteByKey(std::int32_t objKey) = 0;
};

// Every operation but the insert and SetUpdated; the factory builds the flavours.
class ScrHeaderTable : public IScrHeaderTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void CopyToVersion(std::int32_t version, std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ScrHeaderTableRow>> GetByKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ScrHeaderTableRow>> GetAll() override;
  std::optional<ScrHeaderTableRow> GetByName(const std::wstring& name) override;
  void SetTypeAndScriptLanguage(std::int32_t objKey, const std::wstring& type,
                                std::optional<std::int32_t> scriptLanguageKey) override;
  void DeleteByKey(std::int32_t objKey) override;

 protected:
  // The time expressions of a flavour.
  struct TimeFunctions {
    std::wstring_view now;
    std::wstring_view beforeNow;  // now less the offset that marks a header as updated
    std::wstring_view noTime;     // a NULL timestamp
  };
  bool InsertHeader(const TimeFunctions& times, std::int32_t objKey, const std::wstring& name,
                    const std::wstring& purpose, const std::wstring& type, const std::wstring& author,
                    const std::wstring& status, bool setUpdated, std::optional<std::int32_t> scriptLanguageKey,
                    std::int32_t connectKey);
  void SetUpdatedTo(std::wstring_view now, std::int32_t objKey);

 private:
  std::wstring SelectFromTable() const;
};

#define KV_SCR_HEADER_FLAVOUR(Name)                                                                                   \
  class ScrHeaderTable##Name final : public ScrHeaderTable {                                                          \
   public:                                                                                                            \
    using ScrHeaderTable::ScrHeaderTable;                                                                             \
    bool Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose, const std::wstring& type, \
                const std::wstring& author, const std::wstring& status, bool setUpdated,                              \
                std::optional<std::int32_t> scriptLanguageKey, std::int32_t connectKey) override;                     \
    void SetUpdated(std::int32_t objKey) override;                                                                    \
  };
KV_SCR_HEADER_FLAVOUR(SqlServer)
KV_SCR_HEADER_FLAVOUR(Db2)
KV_SCR_HEADER_FLAVOUR(Teradata)  // an updated header is marked one second back, not one day
KV_SCR_HEADER_FLAVOUR(Oracle)
#undef KV_SCR_HEADER_FLAVOUR

struct ScrHeaderTableCreation : DaoCreationDefaults {
  using Interface = IScrHeaderTable;
  using Classes =
      FourFlavours<ScrHeaderTableSqlServer, ScrHeaderTableDb2, ScrHeaderTableTeradata, ScrHeaderTableOracle>;
};

}  // namespace Kelvarin::Dao
