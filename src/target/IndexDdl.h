#pragma once
// The DDL of one index of a table in the dialect of the table's database type: the CREATE INDEX
// (or ALTER TABLE ... ADD CONSTRAINT ... PRIMARY KEY) statement with the statements that follow
// it, and the matching DROP. The texts come from the repository's index header and columns;
// the caller reads them, expands parameter tokens and runs what this builds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metacom/KvlObject.h"

namespace Kelvarin::TargetAccess {

// The entries of an index's option string (ih_index_options) that index creation knows.
struct IndexOptions {
  std::wstring functionIndex;  // the column list of an index without columns
  bool invisible = false;
  std::wstring createStats;
  bool columnstore = false;
  bool sortInTempDb = false;
  std::wstring buildOptions;  // with the data compression worked in
  bool computeStatistics = false;
  std::optional<std::int32_t> compression;  // a negative value writes nothing
};

// Entries are found by their key anywhere in the text; a malformed entry reads as absent.
IndexOptions ParseIndexOptions(std::wstring_view text);

// One row of kv_index_header as index creation and drop read it. Flags keep the stored text.
struct IndexHeader {
  std::wstring name;
  std::int32_t tableKey = 0;
  std::wstring indexType;  // first letter: "P" primary, "H" hash, "B" bitmap
  std::wstring keyType;    // "A": the alternate (primary-key) index
  std::wstring foreignFlag;
  std::wstring unique;
  std::wstring tablespace;
  std::int32_t initialKb = 0;
  std::int32_t nextKb = 0;
  std::int32_t minExtents = 0;
  std::int32_t maxExtents = 0;
  std::int32_t pctIncrease = 0;  // above 1000: PCTFREE in the thousands, PCTINCREASE in the rest
  std::wstring partitionType;    // not empty: partitioned; "L" local
  std::int32_t parallel = 0;
  std::wstring clustered;
  std::wstring options;
  std::wstring bufferPool;
  std::optional<std::int32_t> pctFree;  // NULL reads as -1 on DB2, else 0 (PercentOr)
  std::wstring hashPartition;           // the BY clause of a Teradata hash index
  std::wstring hashOrderBy;             // its ORDER BY clause
  std::optional<std::int32_t> pctFree2;
  std::optional<std::int32_t> minPctUsed;
  std::wstring where;
  std::wstring active;  // "N" (exactly): inactive

  bool IsUnique() const;
  bool IsAlternateKey() const;
  bool IsClustered() const;
  bool IsInactive() const { return active == L"N"; }
  bool IsPrimaryIndex() const { return KindIs(L'P'); }
  bool IsHashIndex() const { return KindIs(L'H'); }
  bool IsBitmapIndex() const { return KindIs(L'B'); }
  bool KindIs(wchar_t letter) const { return !indexType.empty() && indexType.front() == letter; }
};

// A stored percentage: its value, or -1 on DB2 and 0 elsewhere when NULL.
std::int32_t PercentOr(const std::optional<std::int32_t>& value, std::int32_t databaseType);

// The index name qualified like the table: the table's DDL name with the table name replaced.
std::wstring QualifiedIndexName(const structKvlObject& table, const std::wstring& indexName);

// Whether the index is created as a primary-key constraint: unique, alternate key, on SQL
// Server, DB2 or Oracle, and not a partitioned Oracle index.
bool IsPrimaryKeyForm(const IndexHeader& header, std::int32_t databaseType, bool partitioned);

// Whether creation reads the index's columns (a clustered PDW columnstore index has none).
bool ReadsIndexColumns(const IndexHeader& header, std::int32_t databaseType);

struct CreateIndexDdl {
  std::wstring statement;               // trimmed, with the table's statement terminator
  std::vector<std::wstring> followUps;  // ALTER statements run after it
};

// The creation statements; none when the index has neither columns nor a function-index text
// and is not clustered. `partitionNames` are the Oracle partitions of a partitioned index.
std::optional<CreateIndexDdl> BuildCreateIndexDdl(const IndexHeader& header, const structKvlObject& table,
                                                  const std::wstring& columns, const std::wstring& includedColumns,
                                                  bool partitioned, const std::vector<std::wstring>& partitionNames);

// The drop statement, with the table's statement terminator; `constraintForm` drops the
// primary-key constraint instead of an index.
std::wstring BuildDropIndexDdl(const IndexHeader& header, const structKvlObject& table, bool constraintForm);

}  // namespace Kelvarin::TargetAccess
