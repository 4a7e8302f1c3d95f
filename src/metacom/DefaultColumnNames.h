#pragma once
// The repository's names of the system columns (kv_meta_names): each entry is present only when
// a row names it, a later row replacing an earlier one.

#include <optional>
#include <string>

namespace Kelvarin {

struct DefaultColumnName {
  bool used = true;  // read for the source-system, create-time and count columns
  std::wstring name;
  std::wstring keyColumnName;     // source system and fact table
  std::wstring numberColumnName;  // batch table
};

struct DefaultColumnNames {
  std::optional<DefaultColumnName> sourceSystem;
  std::optional<DefaultColumnName> factTable;
  std::optional<DefaultColumnName> updateTime;
  std::optional<DefaultColumnName> createTime;
  std::optional<DefaultColumnName> startDate;
  std::optional<DefaultColumnName> endDate;
  std::optional<DefaultColumnName> version;
  std::optional<DefaultColumnName> currentFlag;
  std::optional<DefaultColumnName> count;
  std::optional<DefaultColumnName> fileName;
  std::optional<DefaultColumnName> batchTable;
  std::optional<DefaultColumnName> loadDate;
  std::optional<DefaultColumnName> recordSource;
  std::optional<DefaultColumnName> changeHash;
};

}  // namespace Kelvarin
