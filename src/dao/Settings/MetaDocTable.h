/*
 * Sets out the reads and writes on kv_meta_doc, the row that the reads fill, and the one class
 * that carries them out. Writes take whole arrays of sixteen, so a caller changing a single entry
 * must supply the other fifteen too, for instance from a row read before. Insert and Update share
 * one parameter list. The data access base is inherited as protected, which keeps its statement
 * helpers out of the reach of outside callers.
 */
#pragma once
// kv_meta_doc: the documentation settings of an object type: an active flag and sixteen numbered
// entries, each a label, a short label, three one-character settings and an order number. The
// values are written as given; no statement differs by repository.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Sizes the arrays and bounds the loops in the writes, so it must agree with the table: each group
// needs columns numbered 1 to 16.
inline constexpr std::size_t kMetaDocEntries = 16;

// Element n - 1 of each array is entry n.
struct MetaDocTableRow {
  Rdbms::IntegerDataType objTypeKey;
  // A text rather than a boolean: it is bound with length 1, and the writes take it as a string
  // too.
  Rdbms::WideTextDataType active;
  std::array<Rdbms::WideTextDataType, kMetaDocEntries> labels;
  std::array<Rdbms::WideTextDataType, kMetaDocEntries> shortLabels;
  std::array<Rdbms::WideTextDataType, kMetaDocEntries> beforeSettings;
  std::array<Rdbms::WideTextDataType, kMetaDocEntries> userSettings;
  // The only group held as integers; the writes put these in unquoted.
  std::array<Rdbms::IntegerDataType, kMetaDocEntries> orders;
  std::array<Rdbms::WideTextDataType, kMetaDocEntries> cascadeSettings;

  ColumnBindings GetColumnBindings();
};

// Callers work through this type, whose array aliases fix the entry count at compile time: an
// array of another size does not convert.
class IMetaDocTable {
 public:
  using Texts = std::array<std::wstring, kMetaDocEntries>;
  using Numbers = std::array<std::int32_t, kMetaDocEntries>;

  virtual ~IMetaDocTable() = default;

  // Names all 98 columns in one statement and does not look first for a row with the same key.
  virtual void Insert(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels,
                      const Texts& shortLabels, const Texts& beforeSettings, const Texts& userSettings,
                      const Numbers& orders, const Texts& cascadeSettings) = 0;
  virtual std::shared_ptr<IRowSet<MetaDocTableRow>> GetAll() = 0;
  // Gives a row set, not a single row, so a caller must allow for no match or several.
  virtual std::shared_ptr<IRowSet<MetaDocTableRow>> GetByObjectTypeKey(std::int32_t objTypeKey) = 0;
  // Rewrites every column of the object type's rows.
  virtual void Update(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels,
                      const Texts& shortLabels, const Texts& beforeSettings, const Texts& userSettings,
                      const Numbers& orders, const Texts& cascadeSettings) = 0;
  virtual void DeleteByObjectTypeKey(std::int32_t objTypeKey) = 0;
};

// Inherits its constructors from the base and adds no fields, so it holds no state of its own
// between calls.
class MetaDocTable final : public IMetaDocTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels, const Texts& shortLabels,
              const Texts& beforeSettings, const Texts& userSettings, const Numbers& orders,
              const Texts& cascadeSettings) override;
  std::shared_ptr<IRowSet<MetaDocTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<MetaDocTableRow>> GetByObjectTypeKey(std::int32_t objTypeKey) override;
  void Update(std::int32_t objTypeKey, const std::wstring& active, const Texts& labels, const Texts& shortLabels,
              const Texts& beforeSettings, const Texts& userSettings, const Numbers& orders,
              const Texts& cascadeSettings) override;
  void DeleteByObjectTypeKey(std::int32_t objTypeKey) override;
};

struct MetaDocTableCreation : DaoCreationDefaults {
  using Interface = IMetaDocTable;
  using Classes = EveryRepositoryType<MetaDocTable>;
};

}  // namespace Kelvarin::Dao
