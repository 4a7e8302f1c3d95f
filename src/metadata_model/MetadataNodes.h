#pragma once
// The table, column and change nodes of the metadata picture, and how each is written as JSON.
// Only the table-changes form of a template request carries them.

#include <string>
#include <variant>
#include <vector>

#include "metadata_model/Enumeration.h"

namespace web::json {
class value;
}

namespace Kelvarin {

struct AdditionalInformation {
  std::wstring key;
  std::wstring description;
  std::wstring value;
};

struct ColumnNode {
  std::wstring name;
  std::wstring dataType;
  std::vector<AdditionalInformation> additionalInformation;
};

struct TableNode {
  std::wstring catalog;
  std::wstring schema;
  std::wstring name;
  std::vector<AdditionalInformation> additionalInformation;
  std::vector<ColumnNode> columns;
};

// The differences between a table as defined and as found, in the order of the "ChangeType"
// enumeration: an entry's index in ChangeEntry is its change type's position.
namespace Changes {
struct TableCreation {};
struct TableAdditionalInformationChange {
  std::wstring changedKey, changedDescription, expectedValue, actualValue;
};
struct ColumnOrderChange {};
struct ColumnDeletion {
  std::wstring columnName;
};
struct ColumnAddition {
  std::wstring columnName;
};
struct ColumnNameChange {
  std::wstring columnName, actualColumnName;
};
struct ColumnDataTypeChange {
  std::wstring columnName, dataType, actualDataType;
};
struct ColumnAdditionalInformationChange {
  std::wstring columnName, changedKey, changedDescription, expectedValue, actualValue;
};
}  // namespace Changes

using ChangeEntry =
    std::variant<Changes::TableCreation, Changes::TableAdditionalInformationChange, Changes::ColumnOrderChange,
                 Changes::ColumnDeletion, Changes::ColumnAddition, Changes::ColumnNameChange,
                 Changes::ColumnDataTypeChange, Changes::ColumnAdditionalInformationChange>;

// The one "ChangeType" enumeration of the process, each change type mapped to itself.
const Enumeration<std::wstring, std::wstring>& ChangeTypeEnum();

web::json::value AdditionalInformationToJson(const AdditionalInformation& information);
web::json::value ColumnNodeToJson(const ColumnNode& column);
web::json::value TableNodeToJson(const TableNode& table);
// {"changeType": reference of its type, "data": its fields}; an entry left without a value
// throws std::bad_variant_access.
web::json::value ChangeEntryToJson(const ChangeEntry& change);
// {"changeType": the reference of `changeTypeName` in ChangeTypeEnum, "data": data}; a name that
// is no change type is refused as the enumeration refuses it.
web::json::value WriteChangeNode(const std::wstring& changeTypeName, const web::json::value& data);

}  // namespace Kelvarin
