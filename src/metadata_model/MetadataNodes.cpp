/*
 * Writes table, column and change nodes as JSON objects whose members are mostly plain text. A
 * table node nests its columns, and both carry lists of additional information, built element by
 * element through one array helper. For a change, the variant's alternative selects both the
 * function that writes its data and, by its index, the type name. That name is then turned into a
 * reference through the shared enumeration, so the name table, the variant and the enumeration
 * have to stay in step.
 */
#include "metadata_model/MetadataNodes.h"

#include <iterator>
#include <string_view>

#include "platform/Text.h"
// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

using web::json::value;

constexpr std::string_view kChangeTypeField = "changeType";
constexpr std::string_view kChangeDataField = "data";
static_assert(kChangeTypeField != kChangeDataField, "the discriminator must not hide the data");

// Indexed by ChangeEntry::index(), so the order must be that of the variant's alternatives. Index
// 3, for instance, is ColumnDeletion in both.
const wchar_t* const kChangeTypeNames[] = {
    L"TableCreation",        L"TableAdditionalInformationChange", L"ColumnOrderChange",
    L"ColumnDeletion",       L"ColumnAddition",                   L"ColumnNameChange",
    L"ColumnDataTypeChange", L"ColumnAdditionalInformationChange",
};
// Catches a missing or surplus name only; two names swapped would still compile and label changes
// wrongly.
static_assert(std::size(kChangeTypeNames) == std::variant_size_v<ChangeEntry>);

value JsonText(const std::wstring& text) { return value::string(Platform::ToUtf8(text)); }

// Calls the writer once per element and keeps the order; an empty vector gives an empty array, not
// a missing member.
template <typename Element, typename Writer>
value ArrayOf(const std::vector<Element>& elements, Writer write) {
  value array = value::array(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) array[index] = write(elements[index]);
  return array;
}

value Members(std::initializer_list<std::pair<const char*, std::wstring>> members) {
  value object = value::object();
  for (const auto& [name, text] : members) object[name] = JsonText(text);
  return object;
}

// The column name is the overlay of the merge, so it would win over a "columnName" already in the
// data.
value WithColumnName(const value& data, const std::wstring& columnName) {
  return MergeJson(data, Members({{"columnName", columnName}}));
}

// One overload per alternative of ChangeEntry. The visitor in ChangeEntryToJson needs them all, so
// a new alternative without its own overload does not compile. Changes without fields still give
// an empty object, which keeps "data" present in the node.
value ChangeData(const Changes::TableCreation&) { return value::object(); }
value ChangeData(const Changes::ColumnOrderChange&) { return value::object(); }
value ChangeData(const Changes::TableAdditionalInformationChange& c) {
  return Members({{"changedKey", c.changedKey},
                  {"changedDescription", c.changedDescription},
                  {"expectedValue", c.expectedValue},
                  {"actualValue", c.actualValue}});
}
value ChangeData(const Changes::ColumnDeletion& c) { return Members({{"columnName", c.columnName}}); }
value ChangeData(const Changes::ColumnAddition& c) { return Members({{"columnName", c.columnName}}); }
value ChangeData(const Changes::ColumnNameChange& c) {
  return WithColumnName(Members({{"actualColumnName", c.actualColumnName}}), c.columnName);
}
value ChangeData(const Changes::ColumnDataTypeChange& c) {
  return WithColumnName(Members({{"dataType", c.dataType}, {"actualDataType", c.actualDataType}}), c.columnName);
}
value ChangeData(const Changes::ColumnAdditionalInformationChange& c) {
  return WithColumnName(Members({{"changedKey", c.changedKey},
                                 {"changedDescription", c.changedDescription},
                                 {"expectedValue", c.expectedValue},
                                 {"actualValue", c.actualValue}}),
                        c.columnName);
}

}  // namespace

const Enumeration<std::wstring, std::wstring>& ChangeTypeEnum() {
  // Built on the first call and shared from then on; the language makes this initialization happen
  // once even when threads race for it.
  static const Enumeration<std::wstring, std::wstring> changeTypes = [] {
    // Keys are already text, so the same function serves for both the key text and the text used
    // in error messages.
    const auto same = [](const std::wstring& key) { return key; };
    return Enumeration<std::wstring, std::wstring>(
        L"ChangeType", same, same,
        {{kChangeTypeNames[0], kChangeTypeNames[0]}, {kChangeTypeNames[1], kChangeTypeNames[1]},
         {kChangeTypeNames[2], kChangeTypeNames[2]}, {kChangeTypeNames[3], kChangeTypeNames[3]},
         {kChangeTypeNames[4], kChangeTypeNames[4]}, {kChangeTypeNames[5], kChangeTypeNames[5]},
         {kChangeTypeNames[6], kChangeTypeNames[6]}, {kChangeTypeNames[7], kChangeTypeNames[7]}});
  }();
  return changeTypes;
}

value AdditionalInformationToJson(const AdditionalInformation& information) {
  return Members({{"key", information.key}, {"description", information.description}, {"value", information.value}});
}

value ColumnNodeToJson(const ColumnNode& column) {
  value json = Members({{"name", column.name}, {"dataType", column.dataType}});
  json["additionalInformation"] = ArrayOf(column.additionalInformation, AdditionalInformationToJson);
  return json;
}

value TableNodeToJson(const TableNode& table) {
  value json = Members({{"catalog", table.catalog}, {"schema", table.schema}, {"name", table.name}});
  json["additionalInformation"] = ArrayOf(table.additionalInformation, AdditionalInformationToJson);
  json["columns"] = ArrayOf(table.columns, ColumnNodeToJson);
  return json;
}

value ChangeEntryToJson(const ChangeEntry& change) {
  // Visiting comes before the name lookup: an entry without a value throws here, before its index,
  // which would then be variant_npos, could be used on the array.
  const value data = std::visit([](const auto& entry) { return ChangeData(entry); }, change);
  return WriteChangeNode(kChangeTypeNames[change.index()], data);
}

value WriteChangeNode(const std::wstring& changeTypeName, const value& data) {
  value node = value::object();
  // The lookup throws for an unknown name, so no node with an unresolved type is ever returned.
  // "ColumnDeletion" becomes {"_REF": "/Types/ChangeType/ColumnDeletion"}.
  node[std::string(kChangeTypeField)] = ChangeTypeEnum().Reference(changeTypeName);
  node[std::string(kChangeDataField)] = data;
  return node;
}

}  // namespace Kelvarin
