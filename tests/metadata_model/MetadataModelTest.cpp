// The JSON pieces of template requests: reference paths, the merge, the nodes and the change
// entries.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "metadata_model/JsonReference.h"
#include "metadata_model/MetadataNodes.h"
#include "platform/Text.h"
// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

using web::json::value;

// Checks the JSON built for template requests as serialized text: reference paths, the merge,
// table nodes and change entries. Parse turns a literal into a JSON value and Serialized turns a
// value back into text, so a test compares two strings. The library writes object members sorted
// by name by default, which is why the literals compared directly list theirs alphabetically and
// not in the order of the struct fields.
value Parse(const std::string& text) { return value::parse(text); }
std::string Serialized(const value& json) { return json.serialize(); }

TEST(JsonReferences, PathsJoinTheirSegmentsWithOneSlash) {
  struct Case {
    JsonReference reference;
    std::wstring path;
  };
  // Slashes at the edges of a segment are dropped and a segment left empty adds nothing, so {"/",
  // "a", "/"} gives "/a". With no segment at all the path is still "/". Blanks and percent signs
  // pass through unescaped.
  const Case cases[] = {
      {{{L"objectsById", L"42"}}, L"/objectsById/42"},
      {{{L"table", L"codeGenSettings", L"3"}}, L"/table/codeGenSettings/3"},
      {{{L"options"}}, L"/options"},
      {{}, L"/"},
      {{{L"objectsById", L""}}, L"/objectsById"},
      {{{L"/", L"a", L"/"}}, L"/a"},
      {{{L"/lead", L"trail/", L"/both"}}, L"/lead/trail/both"},
      {{{L"with blank", L"x%y"}}, L"/with blank/x%y"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonReferencePath(c.reference), c.path);
  // In JSON a reference is an object whose single member "_REF" holds the joined path.
  EXPECT_EQ(Serialized(JsonReferenceToJson({{L"options"}})), R"({"_REF":"/options"})");
}

// The collection picks the first segment and the id, in decimal with its sign, becomes the second:
// -3 among the view aliases gives "/viewAliasesById/-3".
TEST(JsonReferences, ObjectReferencesNameTheirCollectionAndKey) {
  EXPECT_EQ(JsonReferencePath(MakeObjectReference(42, ObjectCollection::Objects)), L"/objectsById/42");
  EXPECT_EQ(JsonReferencePath(MakeObjectReference(7, ObjectCollection::SourceMappings)), L"/sourceMappingsById/7");
  EXPECT_EQ(JsonReferencePath(MakeObjectReference(-3, ObjectCollection::ViewAliases)), L"/viewAliasesById/-3");
}

TEST(JsonMerge, ObjectsMergeMemberByMemberAndAnythingElseIsReplaced) {
  struct Case {
    const char* base;
    const char* overlay;
    const char* merged;
  };
  // Only two objects are merged, at each depth: {"c":3} over {"b":1,"c":2} keeps b and replaces c.
  // Arrays are not joined, so [4] over [1,2,3] leaves [4]. A null in the overlay is stored as a
  // value and does not remove the member.
  const Case cases[] = {
      {R"({"env":null,"options":{"_REF":"/options"}})", R"({"table":{"_REF":"/objectsById/1"}})",
       R"({"env":null,"options":{"_REF":"/options"},"table":{"_REF":"/objectsById/1"}})"},
      {R"({"a":{"b":1,"c":2}})", R"({"a":{"c":3}})", R"({"a":{"b":1,"c":3}})"},
      {R"({"a":[1,2,3]})", R"({"a":[4]})", R"({"a":[4]})"},
      {R"(5)", R"({"a":1})", R"({"a":1})"},
      {R"({"a":{"b":1}})", R"({"a":null})", R"({"a":null})"},
      {R"({"a":1})", R"("text")", R"("text")"},
  };
  for (const Case& c : cases) {
    // The expected text is parsed and serialized too, so its spacing and member order cannot make
    // a case fail.
    EXPECT_EQ(Serialized(MergeJson(Parse(c.base), Parse(c.overlay))), Serialized(Parse(c.merged))) << c.base;
  }
}

TEST(MetadataNodes, TablesColumnsAndAdditionalInformation) {
  // Empty lists are written as [] and not left out.
  EXPECT_EQ(Serialized(TableNodeToJson({L"cat", L"dbo", L"t", {}, {}})),
            R"({"additionalInformation":[],"catalog":"cat","columns":[],"name":"t","schema":"dbo"})");
  // An information entry is given as key, description, value, so {"k", "d", "v"} comes out with
  // "d" under "description". An empty description, as on column c2, is written as "".
  const TableNode table{L"", L"s", L"t", {{L"k", L"d", L"v"}}, {{L"c1", L"INT", {}}, {L"c2", L"DATE", {{L"n", L"", L"x"}}}}};
  const value json = TableNodeToJson(table);
  EXPECT_EQ(Serialized(json.at("additionalInformation")), R"([{"description":"d","key":"k","value":"v"}])");
  EXPECT_EQ(Serialized(json.at("columns")),
            R"([{"additionalInformation":[],"dataType":"INT","name":"c1"},)"
            R"({"additionalInformation":[{"description":"","key":"n","value":"x"}],"dataType":"DATE","name":"c2"}])");
}

TEST(MetadataNodes, ChangeEntriesNameTheirTypeByReference) {
  using namespace Changes;
  struct Case {
    ChangeEntry entry;
    const char* type;
    const char* data;
  };
  // The strings of an entry are positional: for a data type change the second is the "dataType"
  // and the third the "actualDataType". An entry without fields still carries "data" as an empty
  // object.
  const Case cases[] = {
      {TableCreation{}, "TableCreation", "{}"},
      {TableAdditionalInformationChange{L"k", L"d", L"e", L"a"}, "TableAdditionalInformationChange",
       R"({"actualValue":"a","changedDescription":"d","changedKey":"k","expectedValue":"e"})"},
      {ColumnOrderChange{}, "ColumnOrderChange", "{}"},
      {ColumnDeletion{L"c"}, "ColumnDeletion", R"({"columnName":"c"})"},
      {ColumnAddition{L"c"}, "ColumnAddition", R"({"columnName":"c"})"},
      {ColumnNameChange{L"c", L"d"}, "ColumnNameChange", R"({"actualColumnName":"d","columnName":"c"})"},
      {ColumnDataTypeChange{L"c", L"INT", L"BIGINT"}, "ColumnDataTypeChange",
       R"({"actualDataType":"BIGINT","columnName":"c","dataType":"INT"})"},
      {ColumnAdditionalInformationChange{L"c", L"k", L"d", L"e", L"a"}, "ColumnAdditionalInformationChange",
       R"({"actualValue":"a","changedDescription":"d","changedKey":"k","columnName":"c","expectedValue":"e"})"},
  };
  for (const Case& c : cases) {
    const value json = ChangeEntryToJson(c.entry);
    // Only the change type is a reference; "data" holds its fields directly.
    EXPECT_EQ(Serialized(json.at("changeType")), std::string(R"({"_REF":"/Types/ChangeType/)") + c.type + "\"}");
    EXPECT_EQ(Serialized(json.at("data")), c.data) << c.type;
  }
}

TEST(MetadataNodes, UnknownChangeTypesAndEmptyEntriesAreRefused) {
  try {
    // The code is looked up in the enum by its text, and the error names both the code and the
    // enum.
    WriteChangeNode(L"TableDrop", value::object());
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "code 'TableDrop' not found in enum 'ChangeType'");
  }
  // Both calls must return the same object, so the enum is one shared instance and not a copy for
  // each caller.
  EXPECT_EQ(&ChangeTypeEnum(), &ChangeTypeEnum());
  EXPECT_EQ(ChangeTypeEnum().Name(), L"ChangeType");

  // An assignment that throws leaves the entry without a value.
  struct Throwing {
    operator Changes::ColumnDeletion() const { throw std::runtime_error("no"); }
  };
  ChangeEntry entry = Changes::TableCreation{};
  // The old TableCreation is destroyed before the conversion to ColumnDeletion runs, so when that
  // throws there is no value to go back to.
  EXPECT_THROW(entry.emplace<Changes::ColumnDeletion>(Throwing{}), std::runtime_error);
  ASSERT_TRUE(entry.valueless_by_exception());
  // With no alternative held there is nothing to write, and the caller gets an exception instead
  // of a node.
  EXPECT_THROW(ChangeEntryToJson(entry), std::bad_variant_access);
}

}  // namespace
}  // namespace Kelvarin
