#pragma once
// The physical storage settings of one table or view as the repository defines them, gathered
// for its DDL: extents and free space, tablespaces, the primary or clustered index and its
// columns, distribution, partitioning, Hive lists and the extended storage attributes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "metacom/TableStorageOptions.h"

namespace Kelvarin {

// The table attribute of kind 16 of an object: Hive storage and row formats, external
// location, clustering and skew, tabular settings and free table properties.
struct ExtendedStorageAttributes {
  std::wstring text;  // the attribute text itself
  bool external = false;
  std::wstring externalLocation;  // read only when external
  bool clustered = false;
  std::int32_t bucketCount = 0;  // read only when clustered
  bool skewed = false;
  bool skewStoredAsDirectories = false;  // read only when skewed
  std::wstring skewValues;               // read only when skewed
  bool firstRowIsHeader = false;
  std::int32_t tabularProcessingType = 0;
  bool tabularHidden = false;
  bool native = true;
  std::wstring storageFormat;
  std::wstring storageClass;
  std::wstring storageSerDeProperties;
  std::wstring fileFormat;
  std::wstring inputFormatClass;
  std::wstring outputFormatClass;
  std::wstring fieldDelimiter;
  std::wstring escapeCharacter;
  std::wstring nullText;
  std::wstring lineDelimiter;
  std::wstring serDeName;
  std::wstring serDeProperties;
  std::wstring rowProperties;
  std::map<std::wstring, std::wstring> tableProperties;  // a repeated name keeps the later value
};

// Fills every member from `text`; absent items read as empty, false or 0.
void ParseExtendedStorageAttributes(std::wstring_view text, ExtendedStorageAttributes& attributes);

struct TableStorageInfo {
  bool found = false;
  std::int32_t databaseType = 0;  // input: the target's database type; 0 stands for the repository's
  std::int32_t objectKey = 0;     // input
  std::int32_t objectType = 0;    // input
  TableStorageOptions options;
  std::wstring postFix;
  std::int32_t initialKb = 0;
  std::int32_t nextKb = 0;
  std::int32_t minExtents = 0;
  std::int32_t maxExtents = 0;
  std::int32_t pctIncrease = 0;
  std::int32_t pctFree = 0;  // -1 when not set on DB2 and Teradata
  std::wstring bufferPool;   // "Keep", "Recycle", "Default" or "(None)"
  bool multiset = false;
  bool fallback = false;
  std::wstring dataBlockSize;
  std::int32_t indexKey = 0;
  std::int32_t hasIndex = 0;
  std::wstring indexKind;
  std::int32_t indexUnique = 0;
  std::wstring indexName;
  std::wstring indexColumns;  // joined by ","
  std::wstring distribution;
  std::wstring distributionColumns;
  std::wstring ind1Columns;
  std::wstring partitionFunction;
  std::wstring partitionScheme;
  std::wstring indexspace;
  std::wstring partitionColumns;
  std::wstring clusterColumns;
  std::wstring clusterSortColumns;
  std::wstring skewColumns;
  ExtendedStorageAttributes extendedAttributes;
};

}  // namespace Kelvarin
