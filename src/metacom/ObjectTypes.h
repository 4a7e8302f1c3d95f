#pragma once
// Object types of the repository: their names (built in, overridable by the repository's
// kv_obj_type), the classes they belong to, and the template purposes that apply to them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Kelvarin {

namespace ObjectType {
inline constexpr std::int32_t Procedure = 1;
inline constexpr std::int32_t KpiFactTable = 2;
inline constexpr std::int32_t HostScript = 3;
inline constexpr std::int32_t Template = 4;
inline constexpr std::int32_t FactTable = 5;
inline constexpr std::int32_t Dimension = 6;
inline constexpr std::int32_t StageTable = 7;
inline constexpr std::int32_t LoadTable = 8;
inline constexpr std::int32_t Aggregate = 9;
inline constexpr std::int32_t Index = 10;
inline constexpr std::int32_t Connection = 11;
inline constexpr std::int32_t DimensionView = 12;
inline constexpr std::int32_t Export = 13;
inline constexpr std::int32_t View = 18;
inline constexpr std::int32_t JoinIndex = 20;
inline constexpr std::int32_t Retro = 21;
inline constexpr std::int32_t RetroCopy = 22;
inline constexpr std::int32_t DataStore = 26;
inline constexpr std::int32_t Edw3nf = 27;
inline constexpr std::int32_t Custom2 = 32;
inline constexpr std::int32_t SourceMapping = 69;
}  // namespace ObjectType

// Names: entries 1 to 32 are built in, 0 and 33 empty. Before the repository's names are loaded
// every repository entry reads "Unused".
void ResetObjectTypeNames();
// Stores a repository name for object types 0 to 33; other indexes have no name to replace.
void SetRepositoryObjectTypeName(std::int32_t index, std::wstring name);
// For 1 to 33 the repository's name unless it is empty or "Unused", else the built-in one;
// any other number written in decimal.
std::wstring GetObjectTypeName(std::int32_t objectType);

// Classes of object types. A database type of 0 stands for the repository's type.
bool IsTableObjectType(std::int32_t databaseType, std::int32_t objectType);
bool IsIndexableObjectType(std::int32_t objectType);
bool HasTableStorageOptions(std::int32_t objectType);
bool IsViewObjectType(std::int32_t objectType);
bool IsLoadTableType(std::int32_t objectType);
bool IsExportObjectType(std::int32_t objectType);
// False for Dimension, Aggregate and Dimension View, true for every other type.
bool GetObjectTypeKindFlags(std::int32_t objectType);

// Classes of database types.
bool IsRelationalDatabaseType(std::int32_t databaseType);
bool IsSqlServerDb2OrOracle(std::int32_t databaseType);  // 0: the repository's type
bool IsGreenplumOrParAccel(std::int32_t databaseType);
bool IsOracleNetezzaGreenplumOrParAccel(std::int32_t databaseType);  // 0: the repository's type
bool UsesStorageClause(std::int32_t objectType, std::int32_t databaseType);
bool IsValidDataTypeCode(std::int32_t code);  // -1 (repository default) and 0 to 13

// Whether a type code is one of `codes`.
inline bool IsOneOf(std::int32_t code, std::initializer_list<std::int32_t> codes) {
  for (std::int32_t candidate : codes) {
    if (candidate == code) return true;
  }
  return false;
}

// Template purposes: 1 for table-like objects, 2 for connections, 0 for the rest.
std::int32_t GetTemplateGroup(std::int32_t objectType);
// The (code, group) pair when the group accepts the code, else ('0', 0).
std::pair<char16_t, std::uint16_t> ClassifyTemplateCode(char16_t code, std::uint16_t group);

// Display name of an object's kind from its type indicator (only its first letter counts, in
// upper case). A database type of 0 stands for the repository's type.
std::wstring GetTableKindName(std::int32_t objectType, std::wstring typeIndicator, std::int32_t databaseType);

}  // namespace Kelvarin
