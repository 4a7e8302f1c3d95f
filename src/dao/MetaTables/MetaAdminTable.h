#pragma once
// kv_meta_admin: administration settings as typed rows. A row is known by its one-character type
// (ma_type, compared without regard to case) and carries twelve texts, twelve one-character
// indicators and twelve integers. The SQL is the same for every repository type; nothing reports
// how many rows a write touched.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kMetaAdminSlots = 12;

// Element n - 1 holds slot n: ma_text_n (4,000 characters), ma_ind_n, ma_val_n.
struct MetaAdminTableRow {
  Rdbms::WideTextDataType ma_type;
  std::array<Rdbms::WideTextDataType, kMetaAdminSlots> ma_text;
  std::array<Rdbms::WideTextDataType, kMetaAdminSlots> ma_ind;
  std::array<Rdbms::IntegerDataType, kMetaAdminSlots> ma_val;

  ColumnBindings GetColumnBindings();
};

// The slots a write sets, element n - 1 for slot n.
struct MetaAdminValues {
  std::array<std::wstring, kMetaAdminSlots> ma_text{};
  std::array<std::wstring, kMetaAdminSlots> ma_ind{};
  std::array<std::int32_t, kMetaAdminSlots> ma_val{};
};

class IMetaAdminTable {
 public:
  virtual ~IMetaAdminTable() = default;

  // Adds a row also when the type has one already.
  virtual void Insert(const std::wstring& type, const MetaAdminValues& values) = 0;
  virtual std::shared_ptr<IRowSet<MetaAdminTableRow>> GetByType(const std::wstring& type) = 0;
  // Every slot of every row of the type; the type itself stays.
  virtual void UpdateByType(const std::wstring& type, const MetaAdminValues& values) = 0;
  virtual void DeleteByType(const std::wstring& type) = 0;
};

class MetaAdminTable final : public IMetaAdminTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(const std::wstring& type, const MetaAdminValues& values) override;
  std::shared_ptr<IRowSet<MetaAdminTableRow>> GetByType(const std::wstring& type) override;
  void UpdateByType(const std::wstring& type, const MetaAdminValues& values) override;
  void DeleteByType(const std::wstring& type) override;
};

struct MetaAdminTableCreation : DaoCreationDefaults {
  using Interface = IMetaAdminTable;
  using Classes = EveryRepositoryType<MetaAdminTable>;
};

}  // namespace Kelvarin::Dao
