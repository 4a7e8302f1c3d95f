#pragma once
// The columns of one object as the column reader hands them to the DDL builders and the
// storage reader: a fixed list of 2048 entries (numbered from 1) with a small head, made on the
// heap once per operation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvarin {

struct ColumnDefinition {
  std::int32_t columnKey = 0;
  std::wstring name;
  std::wstring dataType;
  std::wstring nullsFlag;  // upper case; "N" means NOT NULL
  std::wstring format;
  std::wstring displayName;
  std::wstring caseFlag;      // upper case
  std::wstring caseSpecific;  // the clause the case flag stands for
  bool isCompressed = false;
  std::wstring compressValue;  // empty unless isCompressed
  std::wstring defaultValue;
  std::wstring numericFlag;  // upper case
  std::wstring sourceTable;
  std::wstring sourceColumn;
  std::wstring sourceStrategy;
  std::wstring transformType;
  std::wstring transformCode;
  std::wstring sourceExpression;
  std::wstring zeroKeyValue;
  std::wstring characterSet;  // Teradata lists only
  std::int32_t joinKind = 0;  // 0 none, 1 joined, 2 manual join, 3 joined through a pre-join source
  std::int32_t rowJoinKind = 0;  // the join kind as the column's own row gave it
  std::wstring keyType;
  std::wstring attributes;
  std::wstring preJoinSource;
  bool isAdditive = false;
  bool eulFlag = false;
  bool isArtificialKey = false;
  bool isPartitionColumn = false;
  std::int32_t clusterPosition = 0;
  std::int32_t clusterSortPosition = 0;
  std::int32_t skew = 0;
  std::array<std::wstring, 16> documentation;
};

struct ColumnDefinitionList {
  static constexpr std::int32_t kCapacity = 2048;

  bool valid = false;  // set by a successful read
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::int32_t databaseType = -1;  // a Teradata list (4) gets the character sets
  std::int32_t columnCount = 0;
  std::array<ColumnDefinition, kCapacity + 1> entries;  // entry 0 is never used
};

// A new, empty list; null when it cannot be allocated.
std::unique_ptr<ColumnDefinitionList> MakeColumnDefinitionList();

// The clause of a case flag: "C" CASESPECIFIC, "N" NOT CASESPECIFIC, "U" UPPERCASE CASESPECIFIC,
// "B" UPPERCASE NOT CASESPECIFIC, anything else empty.
std::wstring CaseSpecificClause(const std::wstring& caseFlag);

}  // namespace Kelvarin
