#pragma once
// The table records of any kind of table-like object (kv_load_tab, kv_stage_tab, kv_fact_tab,
// ...), read whole or as one of three groups of procedure and script keys, and the key groups
// updated. As with the column records, every operation takes the record table's name and the
// column prefix and writes both as they are.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// True for the prefixes of the record tables without a display name: et, lt, st and smt, exactly.
bool IsTablePrefixWithoutDisplayName(const std::wstring& prefix);

// A table record. The column map is made for a prefix; where a kind's table lacks a column the
// map selects NULL (texts) or 0 (the procedure keys of load and export tables) in its place.
struct ObjTableTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType tableName;
  Rdbms::WideTextDataType displayName;
  Rdbms::WideTextDataType shortName;
  Rdbms::WideTextDataType schema;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType active;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType updateKey;
  Rdbms::WideTextDataType author;
  Rdbms::WideTextDataType typeInd;
  Rdbms::WideTextDataType genSpec;
  Rdbms::WideTextDataType attributes;
  std::array<Rdbms::WideTextDataType, 16> docs;
  Rdbms::WideTextDataType where;
  Rdbms::WideTextDataType comments;

  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

struct ObjTableScriptKeyProcedureKeyRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType scriptKey;
  Rdbms::IntegerDataType procedureKey;

  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

struct ObjTableBuildKeyUpdateKeyRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType updateKey;

  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

struct ObjTableBuildKeyUpdateKeyGetKeyRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType buildKey;
  Rdbms::IntegerDataType updateKey;
  Rdbms::IntegerDataType getKey;

  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

class IObjTableTable {
 public:
  virtual ~IObjTableTable() = default;

  virtual std::shared_ptr<IRowSet<ObjTableScriptKeyProcedureKeyRow>> GetScriptKeyProcedureKey(
      std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) = 0;
  virtual std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyRow>> GetBuildKeyUpdateKey(std::int32_t objKey,
                                                                                      const std::wstring& table,
                                                                                      const std::wstring& prefix) = 0;
  virtual std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyGetKeyRow>> GetBuildKeyUpdateKeyGetKey(
      std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) = 0;
  virtual std::shared_ptr<IRowSet<ObjTableTableRow>> GetByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                                    const std::wstring& prefix) = 0;
  // Compared without regard to case.
  virtual std::shared_ptr<IRowSet<ObjTableTableRow>> GetByTableName(const std::wstring& tableName,
                                                                    const std::wstring& table,
                                                                    const std::wstring& prefix) = 0;
  // The updates write only the keys given (never NULL) and run nothing when none is given.
  virtual void UpdateScriptKeyProcedureKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                           std::optional<std::int32_t> scriptKey,
                                           std::optional<std::int32_t> procedureKey) = 0;
  virtual void UpdateBuildKeyUpdateKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                       std::optional<std::int32_t> buildKey, std::optional<std::int32_t> updateKey) = 0;
  virtual void UpdateBuildKeyUpdateKeyGetKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                             std::optional<std::int32_t> buildKey,
                                             std::optional<std::int32_t> updateKey,
                                             std::optional<std::int32_t> getKey) = 0;
};

class ObjTableTable final : public IObjTableTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ObjTableScriptKeyProcedureKeyRow>> GetScriptKeyProcedureKey(
      std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) override;
  std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyRow>> GetBuildKeyUpdateKey(std::int32_t objKey,
                                                                              const std::wstring& table,
                                                                              const std::wstring& prefix) override;
  std::shared_ptr<IRowSet<ObjTableBuildKeyUpdateKeyGetKeyRow>> GetBuildKeyUpdateKeyGetKey(
      std::int32_t objKey, const std::wstring& table, const std::wstring& prefix) override;
  std::shared_ptr<IRowSet<ObjTableTableRow>> GetByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                            const std::wstring& prefix) override;
  std::shared_ptr<IRowSet<ObjTableTableRow>> GetByTableName(const std::wstring& tableName, const std::wstring& table,
                                                            const std::wstring& prefix) override;
  void UpdateScriptKeyProcedureKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                   std::optional<std::int32_t> scriptKey,
                                   std::optional<std::int32_t> procedureKey) override;
  void UpdateBuildKeyUpdateKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                               std::optional<std::int32_t> buildKey, std::optional<std::int32_t> updateKey) override;
  void UpdateBuildKeyUpdateKeyGetKey(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                                     std::optional<std::int32_t> buildKey, std::optional<std::int32_t> updateKey,
                                     std::optional<std::int32_t> getKey) override;

 private:
  template <typename Row>
  std::shared_ptr<IRowSet<Row>> Select(const std::wstring& table, const std::wstring& prefix,
                                       const std::wstring& where);
  template <typename Row>
  std::shared_ptr<IRowSet<Row>> SelectByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                  const std::wstring& prefix);
  // The keys as (column suffix, value) in argument order; an empty value is left out.
  void UpdateKeys(std::int32_t objKey, const std::wstring& table, const std::wstring& prefix,
                  std::initializer_list<std::pair<const wchar_t*, std::optional<std::int32_t>>> keys);
};

struct ObjTableTableCreation : DaoCreationDefaults {
  using Interface = IObjTableTable;
  using Classes = EveryRepositoryType<ObjTableTable>;
};

}  // namespace Kelvarin::Dao
