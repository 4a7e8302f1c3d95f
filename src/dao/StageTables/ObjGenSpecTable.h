#pragma once
// The generation text of a table object or a source mapping (kind '1') and its custom
// generation text (kind '2'), each one text of up to 11,991 characters stored in three
// columns of at most 4,000: a main column and two extension columns. A text of more than 4,000
// characters is split, and its main column then begins with the marker "EXTENDED~"; reading joins
// the parts again. A view's main column may hold the generation text followed by the end marker
// "~ENDGEN~;" and text that belongs to the view itself; reading returns what precedes the marker.
//
// Where the parts live:
//   kind '1', source mapping (object type 69): smt_gen_spec of kv_source_mapping_tab, then
//     sma_gen_spec_extend_1 and _2 of kv_source_mapping_att;
//   kind '1', table object: <prefix>_gen_spec of the kind's record table, then ta_text_6 and
//     ta_text_7 of the object's 'P' row of kv_table_attributes;
//   kind '2', source mapping: smx_custom_gen_spec, _extend_1 and _2 of kv_source_mapping_xat;
//   kind '2', table object (any object type): ta_text_1 to ta_text_3 of the object's 'C' row.
// A write sets all three parts; the dependent rows ('P', 'C', kv_source_mapping_att and _xat)
// are made when the owning object exists and left alone when it does not. The statements are the
// same for every repository type; the Teradata flavour differs only in what a view's text
// without the end marker reads as.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

// The longest text the three parts can hold.
inline constexpr std::size_t kGenSpecMaxLength = 11991;

class IObjGenSpecTable {
 public:
  virtual ~IObjGenSpecTable() = default;

  // Empty when no row holds the main part. An empty kind or one other than '1' and '2' is refused
  // with std::runtime_error "invalid operation type" before any statement.
  virtual std::wstring GetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind) = 0;
  // A text longer than kGenSpecMaxLength is refused (std::runtime_error) before anything is
  // written: its third part could not be read back.
  virtual void SetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind,
                          const std::wstring& text) = 0;
};

class ObjGenSpecTable : public IObjGenSpecTable, private CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::wstring GetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind) override;
  void SetGenSpec(std::int32_t objectType, std::int32_t objKey, std::optional<wchar_t> kind,
                  const std::wstring& text) override;

 protected:
  // A view's main part without the end marker: it holds no generation text, so it
  // reads as empty.
  virtual void HandleViewGenSpecWithoutEndMarker(std::wstring& text);

 private:
  struct Parts {
    std::wstring main;
    std::wstring extension1;
    std::wstring extension2;
  };

  void UpdateTableGenSpec(std::int32_t objectType, std::int32_t objKey, const Parts& parts);
  void UpdateSourceMappingGenSpec(std::int32_t objKey, const Parts& parts);
  void MergeTableGenSpecExtension(std::int32_t objKey, const Parts& parts);
  void MergeSourceMappingGenSpecExtension(std::int32_t objKey, const Parts& parts);
  void MergeTableCustomGenSpec(std::int32_t objKey, const Parts& parts);
  void MergeSourceMappingCustomGenSpec(std::int32_t objKey, const Parts& parts);

  // A dependent row's columns and the parts written into them.
  using PartColumns = std::vector<std::pair<std::wstring_view, std::wstring>>;
  // The row of the kind of an object of kv_obj_object; nothing when the object does not exist.
  void MergeTableAttributesRow(std::int32_t objKey, wchar_t kind, const PartColumns& columns);
  // The row of `table` of a source mapping; nothing when the source mapping does not exist.
  void MergeSourceMappingRow(std::int32_t objKey, std::wstring_view table, std::wstring_view keyColumn,
                             const PartColumns& columns);

  static Parts Split(const std::wstring& text);
};

class ObjGenSpecTableTeradata final : public ObjGenSpecTable {
 public:
  using ObjGenSpecTable::ObjGenSpecTable;

 protected:
  // On Teradata a view's main part without the marker is the generation text itself.
  void HandleViewGenSpecWithoutEndMarker(std::wstring& text) override;
};

// The Teradata class for a Teradata repository, the common class for any other type.
struct ObjGenSpecTableCreation : DaoCreationDefaults {
  using Interface = IObjGenSpecTable;
  using Classes = ClassesByRepositoryType<ObjGenSpecTable, ObjGenSpecTable, ObjGenSpecTableTeradata, ObjGenSpecTable,
                                          ObjGenSpecTable>;
};

}  // namespace Kelvarin::Dao
