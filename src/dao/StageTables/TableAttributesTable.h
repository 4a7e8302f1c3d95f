#pragma once
// kv_table_attributes: the repository's general store of typed attribute rows. A row belongs to
// an owner (ta_obj_key: an object, 0 for a repository-wide row, negative for some kinds) and has
// a one-character kind (ta_type); besides these it has twelve texts, twelve one-character
// indicators and twelve integers, which each kind uses in its own way. Other classes keep their
// rows of their own kinds here too (template links 'L', generation-text parts 'P' and
// 'C', disabled load-type mappings 'Y', runner settings 'R').
//
// This class reads, writes and deletes rows by owner and kind, keeps the repository-wide 'M' row,
// copies an owner's rows into the version table and tells whether a UI configuration is assigned
// to some object through an 'N' row. The SQL is the same for every repository type.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/OptionalColumns.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

inline constexpr std::size_t kTableAttributeSlots = 12;

// The general columns of a kv_table_attributes row (and of its version copy), element n - 1
// holding column n: ta_text_n (4,000 characters), ta_ind_n (one character), ta_val_n.
struct TableAttributeGeneralColumns {
  std::array<Rdbms::WideTextDataType, kTableAttributeSlots> ta_text;
  std::array<Rdbms::WideTextDataType, kTableAttributeSlots> ta_ind;
  std::array<Rdbms::IntegerDataType, kTableAttributeSlots> ta_val;

  // ta_text_1 .. ta_text_12, ta_ind_1 .. ta_ind_12, ta_val_1 .. ta_val_12, appended in that order.
  void AppendColumnBindings(ColumnBindings& bindings);
};

struct TableAttributesTableRow : TableAttributeGeneralColumns {
  Rdbms::IntegerDataType ta_obj_key;
  Rdbms::WideTextDataType ta_type;

  // ta_obj_key, ta_type, then the general columns.
  ColumnBindings GetColumnBindings();
};

class ITableAttributesTable {
 public:
  // The general columns an insert or update may set; an empty member leaves its column out.
  struct OptionalColumns {
    std::optional<std::wstring> ta_text_1, ta_text_2, ta_text_3, ta_text_4, ta_text_5, ta_text_6, ta_text_7, ta_text_8,
        ta_text_9, ta_text_10, ta_text_11, ta_text_12;
    std::optional<std::wstring> ta_ind_1, ta_ind_2, ta_ind_3, ta_ind_4, ta_ind_5, ta_ind_6, ta_ind_7, ta_ind_8,
        ta_ind_9, ta_ind_10, ta_ind_11, ta_ind_12;
    std::optional<std::int32_t> ta_val_1, ta_val_2, ta_val_3, ta_val_4, ta_val_5, ta_val_6, ta_val_7, ta_val_8,
        ta_val_9, ta_val_10, ta_val_11, ta_val_12;
  };

  virtual ~ITableAttributesTable() = default;

  virtual void Insert(std::int32_t objKey, const std::wstring& kind, const OptionalColumns& columns) = 0;
  // Updates the 'M' row (owner 0) or inserts it when there is none; without indicator6 an update
  // keeps the stored ta_ind_6 and an insert stores NULL there. Two 'M' rows are an error of the
  // metadata, and nothing is written.
  virtual void InsertOrUpdateMRow(const std::wstring& text1, const std::wstring& text2, const std::wstring& text3,
                                  const std::wstring& text4, std::int32_t value1, std::int32_t value2,
                                  std::int32_t value3, const std::wstring& indicator1, const std::wstring& indicator2,
                                  const std::wstring& indicator3, const std::wstring& indicator4,
                                  const std::optional<std::wstring>& indicator6, const std::wstring& indicator7) = 0;
  // Copies every row of the owner into kv_table_attributes_v under the caller's version number.
  virtual void CopyToVersion(std::int32_t versionNo, std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<TableAttributesTableRow>> GetByObjKeyAndType(std::int32_t objKey,
                                                                               const std::wstring& kind) = 0;
  // Runs nothing when no member is set.
  virtual void UpdateByObjKeyAndType(std::int32_t objKey, const std::wstring& kind, const OptionalColumns& columns) = 0;
  virtual void UpdateText1ByObjKeyAndType(std::int32_t objKey, const std::wstring& kind, const std::wstring& text) = 0;
  // ta_text_10 of the 'M' row, which is made with only that column when there is none.
  virtual void InsertOrUpdateMRowText10(const std::wstring& text) = 0;
  virtual void DeleteByObjKey(std::int32_t objKey) = 0;
  // False when no row was deleted.
  virtual bool DeleteByObjKeyAndType(std::int32_t objKey, const std::wstring& kind) = 0;
  // Whether an 'N' row assigns the configuration: "ConnectionProperties" looks at ta_val_1,
  // "LoadTableProperties" at ta_val_2, "ColumnProperties" at ta_val_3 (names compared exactly);
  // any other type is refused (std::invalid_argument) without a statement.
  virtual bool IsUiConfigurationInUse(std::int32_t uiConfigKey, const std::wstring& configurationType) = 0;
};

// The optional columns in table order, each value as its SQL literal (texts quoted, integers in
// decimal).
const OptionalColumnTable<ITableAttributesTable::OptionalColumns>& TableAttributesOptionalColumnTable();

class TableAttributesTable final : public ITableAttributesTable, private CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(std::int32_t objKey, const std::wstring& kind, const OptionalColumns& columns) override;
  void InsertOrUpdateMRow(const std::wstring& text1, const std::wstring& text2, const std::wstring& text3,
                          const std::wstring& text4, std::int32_t value1, std::int32_t value2, std::int32_t value3,
                          const std::wstring& indicator1, const std::wstring& indicator2,
                          const std::wstring& indicator3, const std::wstring& indicator4,
                          const std::optional<std::wstring>& indicator6, const std::wstring& indicator7) override;
  void CopyToVersion(std::int32_t versionNo, std::int32_t objKey) override;
  std::shared_ptr<IRowSet<TableAttributesTableRow>> GetByObjKeyAndType(std::int32_t objKey,
                                                                       const std::wstring& kind) override;
  void UpdateByObjKeyAndType(std::int32_t objKey, const std::wstring& kind, const OptionalColumns& columns) override;
  void UpdateText1ByObjKeyAndType(std::int32_t objKey, const std::wstring& kind, const std::wstring& text) override;
  void InsertOrUpdateMRowText10(const std::wstring& text) override;
  void DeleteByObjKey(std::int32_t objKey) override;
  bool DeleteByObjKeyAndType(std::int32_t objKey, const std::wstring& kind) override;
  bool IsUiConfigurationInUse(std::int32_t uiConfigKey, const std::wstring& configurationType) override;

 private:
  bool HasMRow();
};

// The lease form builds on the statement the caller's lease record holds, leasing nothing.
struct TableAttributesTableCreation : DaoCreationDefaults {
  using Interface = ITableAttributesTable;
  using Classes = EveryRepositoryType<TableAttributesTable>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

}  // namespace Kelvarin::Dao
