/*
 * Answers questions about the numeric object and database type codes: what a code is called, which
 * class it falls in, which template codes go with it and how one object's kind is displayed. Names
 * come from two tables indexed by the code, a fixed built-in one and a process-wide one that
 * ResetObjectTypeNames and SetRepositoryObjectTypeName write and GetObjectTypeName reads first. A
 * reset wipes names stored earlier, so it belongs before the names are loaded. The class tests are
 * plain comparisons, apart from those that look up the repository's type when given a database
 * type of 0.
 */
#include "metacom/ObjectTypes.h"

#include <array>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kNameTableSize = 34;
// The bound for both tables; it has to stay one below kNameTableSize, or the range checks would
// let an index past the end.
constexpr std::int32_t kLastNamedType = 33;
// Marks an entry as having no repository name. The comparison is exact, so a stored "unused" in
// lower case counts as a real name.
constexpr std::wstring_view kUnusedName = L"Unused";

// The position is the object type code: 5 is "Fact Table", 26 "Data Store". Inserting or removing
// an entry shifts the name of each code after it.
constexpr std::array<std::wstring_view, kNameTableSize> kBuiltInNames = {
    L"",           L"Procedure",      L"KPI Fact Table", L"Host Script",    L"Template",   L"Fact Table",
    L"Dimension",  L"Stage Table",    L"Load Table",     L"Aggregate",      L"Index",      L"Connection",
    L"Dimension View", L"Export",     L"Group",          L"Cube",           L"Cube Virtual", L"Report",
    L"View",       L"File",           L"Join Index",     L"Retro",          L"Retro Copy", L"OLAP Cube",
    L"OLAP Dimension", L"OLAP Role",  L"Data Store",     L"EDW 3NF",        L"Hub",        L"Satellite",
    L"Link",       L"CUSTOM 1",       L"CUSTOM 2",       L""};

using NameTable = std::array<std::wstring, kNameTableSize>;

NameTable UnusedNames() {
  NameTable names;
  names.fill(std::wstring(kUnusedName));
  return names;
}

// Starts as after a reset, so that names read before the settings are stored are sound too.
NameTable& RepositoryNames() {
  // Built on the first call, so code running during static initialization also finds a filled
  // table.
  static NameTable names = UnusedNames();
  return names;
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// 26 to 32: Data Store, EDW 3NF, Hub, Satellite, Link and the two custom types.
bool IsWarehouseModelType(std::int32_t t) { return InRange(t, ObjectType::DataStore, ObjectType::Custom2); }

// The settings are consulted just for 0; another code passes through unchanged.
std::int32_t RepositoryTypeWhenZero(std::int32_t databaseType) {
  return databaseType == 0 ? GetMetadataSettings().repositoryType : databaseType;
}

}  // namespace

void ResetObjectTypeNames() { RepositoryNames() = UnusedNames(); }

void SetRepositoryObjectTypeName(std::int32_t index, std::wstring name) {
  // Codes beyond the table, such as 69 for a source mapping, are dropped silently, which keeps the
  // array access below in bounds.
  if (!InRange(index, 0, kLastNamedType)) return;
  RepositoryNames()[index] = std::move(name);
}

std::wstring GetObjectTypeName(std::int32_t objectType) {
  // 0 is left out although the table has a slot for it, so it reads "0"; likewise 69 reads "69".
  if (!InRange(objectType, 1, kLastNamedType)) return std::to_wstring(objectType);
  const std::wstring& stored = RepositoryNames()[objectType];
  // The result is a copy, so a later reset does not change names already handed out. With nothing
  // stored, 33 falls through to its empty built-in name.
  if (!stored.empty() && stored != kUnusedName) return stored;
  return std::wstring(kBuiltInNames[objectType]);
}

bool IsTableObjectType(std::int32_t databaseType, std::int32_t objectType) {
  databaseType = RepositoryTypeWhenZero(databaseType);
  // These two database types have no table objects at all, whatever the object type. The test must
  // follow the replacement of 0, so that a repository of either type is caught too.
  if (databaseType == DatabaseType::Pdw || databaseType == DatabaseType::Tabular) return false;
  switch (objectType) {
    case 2: case 5: case 6: case 7: case 8: case 9: case 12: case 18: case 21: case 22: return true;
    default: return IsWarehouseModelType(objectType);
  }
}

bool IsIndexableObjectType(std::int32_t t) {
  // Differs from HasTableStorageOptions by one code: 10, the index itself, is included here and
  // left out there.
  return t == 2 || InRange(t, 5, 10) || InRange(t, 20, 22) || IsWarehouseModelType(t);
}

bool HasTableStorageOptions(std::int32_t t) {
  return t == 2 || InRange(t, 5, 9) || InRange(t, 20, 22) || IsWarehouseModelType(t);
}

bool IsViewObjectType(std::int32_t t) { return t == ObjectType::DimensionView || t == ObjectType::View; }
bool IsLoadTableType(std::int32_t t) { return t == ObjectType::LoadTable; }
bool IsExportObjectType(std::int32_t t) { return t == ObjectType::Export; }

bool GetObjectTypeKindFlags(std::int32_t t) {
  return t != ObjectType::Dimension && t != ObjectType::Aggregate && t != ObjectType::DimensionView;
}

// 0 is not replaced by the repository's type here, so the caller passes an actual database type.
bool IsRelationalDatabaseType(std::int32_t d) { return InRange(d, 2, 7) || d == DatabaseType::ParAccel; }

bool IsSqlServerDb2OrOracle(std::int32_t d) {
  d = RepositoryTypeWhenZero(d);
  return d == DatabaseType::SqlServer || d == DatabaseType::Db2 || d == DatabaseType::Oracle;
}

bool IsGreenplumOrParAccel(std::int32_t d) { return d == DatabaseType::Greenplum || d == DatabaseType::ParAccel; }

bool IsOracleNetezzaGreenplumOrParAccel(std::int32_t d) {
  // Replaced before the call below, because IsGreenplumOrParAccel takes its argument as it is.
  d = RepositoryTypeWhenZero(d);
  return d == DatabaseType::Oracle || d == DatabaseType::Netezza || IsGreenplumOrParAccel(d);
}

bool UsesStorageClause(std::int32_t objectType, std::int32_t databaseType) {
  // Hive qualifies for any object type; the other three databases qualify for fact tables (5)
  // alone, not for KPI fact tables (2).
  if (databaseType == DatabaseType::Hive) return true;
  return objectType == ObjectType::FactTable &&
         (databaseType == DatabaseType::SqlServer || databaseType == DatabaseType::Db2 ||
          databaseType == DatabaseType::Oracle);
}

bool IsValidDataTypeCode(std::int32_t code) { return InRange(code, -1, DatabaseType::Custom); }

std::int32_t GetTemplateGroup(std::int32_t t) {
  if (t == ObjectType::Connection) return 2;
  // Index (10) falls between the ranges and gets 0, as do procedures, host scripts and templates.
  if (t == 2 || InRange(t, 5, 9) || t == 12 || t == 13 || t == 18 || InRange(t, 20, 22) ||
      IsWarehouseModelType(t) || t == ObjectType::SourceMapping) {
    return 1;
  }
  return 0;
}

// The group survives only with an accepted code. For example, '6' is accepted in group 2 but not
// in group 1, so ('6', 1) comes back as ('0', 0), with both halves replaced.
std::pair<char16_t, std::uint16_t> ClassifyTemplateCode(char16_t code, std::uint16_t group) {
  bool allowed = false;
  switch (group) {
    case 0: allowed = code == u'0'; break;
    case 1: allowed = (code >= u'1' && code <= u'5') || (code >= u'7' && code <= u'9'); break;
    case 2: allowed = code == u'3' || code == u'4' || (code >= u'6' && code <= u'9'); break;
    default: break;
  }
  if (allowed) return {code, group};
  return {u'0', 0};
}

std::wstring GetTableKindName(std::int32_t t, std::wstring typeIndicator, std::int32_t databaseType) {
  // An empty indicator becomes the character 0, which matches no case label, so each switch below
  // ends in its default.
  const wchar_t x = typeIndicator.empty() ? L'\0' : Platform::ToUpper(typeIndicator.substr(0, 1))[0];
  const bool onTeradata = RepositoryTypeWhenZero(databaseType) == DatabaseType::Teradata;

  switch (t) {
    case ObjectType::KpiFactTable:
    case ObjectType::FactTable:
      switch (x) {
        case L'D': case L'P': return L"Detail";
        case L'R': case L'Q': return L"Rollup";
        case L'E': return L"Exchange Partition";
        case L'S': return L"KPI";
        case L'W': return L"Work Table";
        // The two fact kinds share their letters and differ just in this fallback.
        default: return t == ObjectType::FactTable ? L"Fact" : L"KPI";
      }
    case ObjectType::Dimension:
    case ObjectType::DimensionView:
    case ObjectType::View: {
      // Three types share this switch, so a letter's text can depend on the type: 'W' is "Work
      // Table" for a dimension and "Work View" for the two views.
      const bool isDimension = t == ObjectType::Dimension;
      switch (x) {
        case L'D': return t == ObjectType::View ? L"Dimension View" : L"Dimension";
        case L'V': return t == ObjectType::View ? L"View" : L"Dimension View";
        case L'F': return L"Fact View";
        case L'O': return L"Other Table View";
        case L'T': return onTeradata ? L"Time" : L"Time Dimension";
        case L'P': return L"Previous Dimension";
        case L'R': return L"Ranged Dimension";
        case L'C': return L"Changing Dimension";
        case L'M':
          // 'M' depends on both type and database: a dimension is "Model Table" on Teradata and
          // "Mapping Table" elsewhere.
          if (isDimension) return onTeradata ? L"Model Table" : L"Mapping Table";
          return onTeradata ? L"Model View" : L"Mapping View";
        case L'W': return isDimension ? L"Work Table" : L"Work View";
        case L'U': return L"User Defined View";
        case L'H': return L"History Table";
        default:
          if (onTeradata) return L"Model Table";
          return isDimension ? L"Dimension" : L"View";
      }
    }
    case ObjectType::StageTable:
      switch (x) {
        case L'D': return L"Data Vault Stage";
        case L'W': return L"Work Table";
        case L'P': return L"Permanent Stage";
        default: return L"Stage";
      }
    case ObjectType::LoadTable: return L"Load Table";
    case ObjectType::Aggregate:
      switch (x) {
        case L'S': return L"Summary";
        case L'W': return L"Work Table";
        case L'D': return L"Dimension Join Table";
        case L'F': return L"Fact Join Table";
        case L'J': return L"Join Table";
        default: return L"Aggregate";
      }
    case ObjectType::Export:
      switch (x) {
        case L'S': return L"Script based export";
        case L'F': return L"File export";
        case L'I': return L"Integration Services export";
        default: return L"Export";
      }
    case ObjectType::JoinIndex: return L"Join Index";
    case ObjectType::Retro:
    case ObjectType::RetroCopy:
      switch (x) {
        case L'W': return L"Work Table";
        case L'C': return L"Copy";
        default: return L"Definition";
      }
    case ObjectType::DataStore: return x == L'H' ? L"History" : L"Data Store";
    case ObjectType::Edw3nf:
      if (x == L'N') return L"Normalized";
      if (x == L'H') return L"History";
      // The fallback goes through GetObjectTypeName, so a name stored by the repository shows up
      // here.
      return GetObjectTypeName(t);
    case ObjectType::SourceMapping: return L"Source Mapping";
    default:
      // Reached by 28 to 32, since 26 and 27 have cases of their own above.
      if (IsWarehouseModelType(t)) {
        if (x == L'D') return L"Detail";
        if (x == L'H') return L"History";
        return GetObjectTypeName(t);
      }
      // A type without kind names shows its upper-case letter: a procedure with indicator "abc"
      // gives "A", and with an empty one an empty text.
      return x == L'\0' ? std::wstring() : std::wstring(1, x);
  }
}

}  // namespace Kelvarin
