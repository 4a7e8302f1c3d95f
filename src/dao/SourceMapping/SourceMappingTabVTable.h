#pragma once
// The version copies of the four source-mapping tables (kv_source_mapping_tab_v, _col_v, _att_v,
// _xat_v): a base row with its version number in front. Each class stores the rows of every
// mapping of one parent object under a version number and reads a version back; the same SQL
// for every repository type. The base tables restore from these copies with SQL of their own.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingXatTable.h"

namespace Kelvarin::Dao {

// A row of a version table: the version number (in `Column`), then the base row's columns.
template <typename BaseRow, const wchar_t* Column>
struct SourceMappingVersionRow : BaseRow {
  using Base = BaseRow;
  static constexpr const wchar_t* kVersionColumn = Column;

  Rdbms::IntegerDataType versionNo;

  ColumnBindings GetColumnBindings() {
    ColumnBindings columns{{Column, &versionNo, 1, 0}};
    for (const ColumnBinding& column : BaseRow::GetColumnBindings()) columns.push_back(column);
    return columns;
  }
};

inline constexpr wchar_t kSmtVersionColumn[] = L"smt_version_no";
inline constexpr wchar_t kSmcVersionColumn[] = L"smc_version_no";
inline constexpr wchar_t kSmaVersionColumn[] = L"sma_version_no";
inline constexpr wchar_t kSmxVersionColumn[] = L"smx_version_no";

using SourceMappingTabVTableRow = SourceMappingVersionRow<SourceMappingTabTableRow, kSmtVersionColumn>;
using SourceMappingColVTableRow = SourceMappingVersionRow<SourceMappingColTableRow, kSmcVersionColumn>;
using SourceMappingAttVTableRow = SourceMappingVersionRow<SourceMappingAttTableRow, kSmaVersionColumn>;
using SourceMappingXatVTableRow = SourceMappingVersionRow<SourceMappingXatTableRow, kSmxVersionColumn>;

// The operations every version class has.
template <typename Row>
class ISourceMappingVersionTable {
 public:
  virtual ~ISourceMappingVersionTable() = default;

  // The rows of every mapping of the parent object, under the version number; a version stored
  // before is not looked at.
  virtual void CopyToVersion(std::int32_t versionNo, std::int32_t parentObjKey) = 0;
  // The rows of every parent object stored under the version number.
  virtual std::shared_ptr<IRowSet<Row>> GetByVersion(std::int32_t versionNo) = 0;
};

class ISourceMappingTabVTable : public ISourceMappingVersionTable<SourceMappingTabVTableRow> {
 public:
  virtual std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> GetByVersionAndParentObjectKey(
      std::int32_t versionNo, std::int32_t parentObjKey) = 0;
  // Every version of the parent's mappings.
  virtual std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> GetByParentObjectKey(std::int32_t parentObjKey) = 0;
};
// Classes rather than aliases, so that the factory's header can declare them ahead.
class ISourceMappingColVTable : public ISourceMappingVersionTable<SourceMappingColVTableRow> {};
class ISourceMappingAttVTable : public ISourceMappingVersionTable<SourceMappingAttVTableRow> {};
class ISourceMappingXatVTable : public ISourceMappingVersionTable<SourceMappingXatVTableRow> {};

// `BaseTable` is the table the class keeps versions of. The header table selects its parent's rows
// directly (no `KeyColumn`), the others their rows whose `KeyColumn` is a mapping of the parent.
template <typename Interface, typename Row, const wchar_t* BaseTable, const wchar_t* KeyColumn = nullptr>
class SourceMappingVersionTable : public Interface, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void CopyToVersion(std::int32_t versionNo, std::int32_t parentObjKey) override {
    const std::wstring parentFilter = L"smt_parent_obj_key = " + std::to_wstring(parentObjKey);
    std::wstring filter = L" WHERE " + parentFilter;
    if constexpr (KeyColumn != nullptr) {
      filter = std::wstring(L" WHERE ") + KeyColumn + L" IN\n(SELECT smt_source_mapping_key FROM " + TableQualifier() +
               L"kv_source_mapping_tab WHERE " + parentFilter + L")";
    }
    Execute(L"INSERT INTO " + VersionTableName() + L" (" + SelectList<Row>() + L")\nSELECT " +
            std::to_wstring(versionNo) + L", " + SelectList<typename Row::Base>() + L"\nFROM " + TableQualifier() +
            BaseTable + filter + StatementTerminator());
  }
  std::shared_ptr<IRowSet<Row>> GetByVersion(std::int32_t versionNo) override {
    return SelectWhere(std::wstring(L"WHERE ") + Row::kVersionColumn + L" = " + std::to_wstring(versionNo));
  }

 protected:
  std::wstring VersionTableName() const { return TableQualifier() + BaseTable + L"_v"; }
  std::shared_ptr<IRowSet<Row>> SelectWhere(const std::wstring& filter) {
    return Query<Row>(L"SELECT " + SelectList<Row>() + L"\nFROM " + VersionTableName() + L"\n" + filter +
                      StatementTerminator());
  }
};

inline constexpr wchar_t kSourceMappingTab[] = L"kv_source_mapping_tab";
inline constexpr wchar_t kSourceMappingCol[] = L"kv_source_mapping_col";
inline constexpr wchar_t kSourceMappingAtt[] = L"kv_source_mapping_att";
inline constexpr wchar_t kSourceMappingXat[] = L"kv_source_mapping_xat";
inline constexpr wchar_t kSmcKeyColumn[] = L"smc_source_mapping_key";
inline constexpr wchar_t kSmaKeyColumn[] = L"sma_source_mapping_key";
inline constexpr wchar_t kSmxKeyColumn[] = L"smx_source_mapping_key";

class SourceMappingTabVTable final
    : public SourceMappingVersionTable<ISourceMappingTabVTable, SourceMappingTabVTableRow, kSourceMappingTab> {
 public:
  using SourceMappingVersionTable::SourceMappingVersionTable;

  std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> GetByVersionAndParentObjectKey(
      std::int32_t versionNo, std::int32_t parentObjKey) override;
  std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> GetByParentObjectKey(std::int32_t parentObjKey) override;
};

class SourceMappingColVTable final
    : public SourceMappingVersionTable<ISourceMappingColVTable, SourceMappingColVTableRow, kSourceMappingCol,
                                       kSmcKeyColumn> {
 public:
  using SourceMappingVersionTable::SourceMappingVersionTable;
};

class SourceMappingAttVTable final
    : public SourceMappingVersionTable<ISourceMappingAttVTable, SourceMappingAttVTableRow, kSourceMappingAtt,
                                       kSmaKeyColumn> {
 public:
  using SourceMappingVersionTable::SourceMappingVersionTable;
};

class SourceMappingXatVTable final
    : public SourceMappingVersionTable<ISourceMappingXatVTable, SourceMappingXatVTableRow, kSourceMappingXat,
                                       kSmxKeyColumn> {
 public:
  using SourceMappingVersionTable::SourceMappingVersionTable;
};

struct SourceMappingTabVTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingTabVTable;
  using Classes = EveryRepositoryType<SourceMappingTabVTable>;
};
struct SourceMappingColVTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingColVTable;
  using Classes = EveryRepositoryType<SourceMappingColVTable>;
};
struct SourceMappingAttVTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingAttVTable;
  using Classes = EveryRepositoryType<SourceMappingAttVTable>;
};
struct SourceMappingXatVTableCreation : DaoCreationDefaults {
  using Interface = ISourceMappingXatVTable;
  using Classes = EveryRepositoryType<SourceMappingXatVTable>;
};

}  // namespace Kelvarin::Dao
