// Validation of uiConfig definition and value documents and the reading of a connection's values.
#include <gtest/gtest.h>

#include "metacom/uiconfig/UiConfigDefinitionValidator.h"
#include "metacom/uiconfig/UiConfigValues.h"
#include "platform/Text.h"

// Last: its macro U would break the formatting library's templates included after it.
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

using Messages = std::vector<std::wstring>;
// Short names for the caller's type argument; which members a document must or may have depends on
// it.
constexpr auto kConnection = UiConfigType::ConnectionProperties;
constexpr auto kLoadTable = UiConfigType::LoadTableProperties;
constexpr auto kColumn = UiConfigType::ColumnProperties;

// The line breaks in this raw string fall between members, where JSON allows white space. Anything
// written inside the quotes, a comment included, would become part of the document.
const std::wstring kVisibility =
    LR"({"databaseType":true,"databaseID":true,"odbcDataSourceName":true,"workDirectory":true,"extractUserID":true,
"extractUserPassword":true,"administratorUserID":true,"administratorUserPassword":true,"defaultSchemaForBrowsing":true,
"windowsHostName":true,"dbServerHomeDirectory":true,"windowsUser":true,"windowsUserPassword":true})";

// A field definition; `members` replaces or adds members after the common ones.
std::wstring Field(const std::wstring& name, const std::wstring& type, const std::wstring& members) {
  // `members` is pasted in just before the closing brace, so it must be empty or start with a
  // comma. Name and type go in unescaped. A member repeated there does not displace the first:
  // ,"order":2 gives a field with two orders, which the duplicate case relies on. Other cases swap
  // "order":1 or "name" by text replacement, so changing their spelling here would leave those
  // cases testing an unaltered field.
  return LR"({"name":")" + name + LR"(","type":")" + type +
         LR"(","displayName":"d","page":"p","group":"g","required":true,"description":"d","order":1)" + members + L"}";
}
// The members a connection field needs beyond the common ones.
const std::wstring kConnectionMembers = LR"(,"masked":false,"setEnvVarForScripts":true,"documentation":false)";
// Starts with a comma because it is appended to other members. It is the default for
// ConnectionField, whose default type is textbox.
const std::wstring kTextBox = LR"(,"textBoxSettings":{"multiLineEdit":false,"length":10})";

// `extra` takes the place of the text box settings instead of adding to them. A numeric field
// therefore passes its numericSettings alone, while a text box with one more member passes
// kTextBox plus that member.
std::wstring ConnectionField(const std::wstring& name, const std::wstring& extra = kTextBox,
                             const std::wstring& type = L"textbox") {
  return Field(name, type, kConnectionMembers + extra);
}

// `fields` is the inside of the array, with commas between several fields. `top` lands after the
// array at the level of the document, and so needs a leading comma, as in ,"uiConfigName":"n".
std::wstring ConnectionDefinition(const std::wstring& fields, const std::wstring& propertiesType = L"Source",
                                  const std::wstring& top = L"") {
  return LR"({"ConnectionProperties":{"connectionPropertiesType":")" + propertiesType +
         LR"(","kelVarinFieldVisibility":)" + kVisibility + LR"(},"uiConfigFields":[)" + fields + L"]" + top + L"}";
}

// A bare member without the braces around it; the case that uses it adds those and the field list.
const std::wstring kLoadTableProperties =
    LR"("LoadTableProperties":{"kelVarinFieldVisibility":{"sourceTab":{"databaseSourceOptions":true,
"sourceFileOptions":true,"triggerFileOptions":true,"loaderOptions":true,"sqoopOptions":true,"ssisOptions":true,
"tptOptions":true}}})";

// Each case compares the complete list of messages, so an extra message fails it just as a missing
// or misplaced one does.
TEST(UiConfigDefinition, MessagesInOrder) {
  const std::wstring valid = ConnectionDefinition(ConnectionField(L"Host"));
  const std::wstring misses = L"Connection-UiConfigField doesn't contain documentation Field";
  // Complete apart from the documentation member, so it yields exactly the message in `misses`
  // wherever its attributes are checked.
  const std::wstring noDocumentation =
      Field(L"Second", L"textbox", LR"(,"masked":false,"setEnvVarForScripts":true)" + kTextBox);
  // Several documents lack more than one thing and are expected to get just the first message:
  // {"uiConfigType":5} also has no name, and the one without a name also has no description.
  // Changing the order of the checks would change these answers.
  struct Case {
    const char* name;
    // Values and keys differ in how they treat case. SOURCE, ListView and KELVARIN are accepted in
    // any case, whereas a key written "Name" counts as a missing name, and the fields ab and AB
    // are two different names.
    std::wstring text;
    UiConfigType type;
    // When true, the type is read from the document and overrides the one passed: the column
    // document is given kConnection and still passes. It also makes the uiConfigType, uiConfigName
    // and uiConfigDescription members required, whereas with false a connection document carrying
    // uiConfigName is refused.
    bool typeFromDocument;
    // Two messages can come together. A wrong properties type does not stop the check of the first
    // field, so Target gives its own message and then `misses`. Likewise a settings problem in
    // field N is followed by the attribute problem of the next field, Second. If N comes last, its
    // message stands alone.
    Messages expected;
  } cases[] = {
      {"empty text", L"", kConnection, false, {L"Invalid Json Structure"}},
      {"not JSON", L"{\"a\":", kConnection, false, {L"Invalid Json Structure"}},
      {"JSON null", L"null", kConnection, true, {L"Invalid Json Structure"}},
      {"an array", L"[]", kConnection, false, {L"Connection doesn't contain ConnectionProperties Field"}},
      {"valid connection", valid, kConnection, false, {}},
      {"a name that the caller's type does not allow", ConnectionDefinition(ConnectionField(L"Host"), L"Source",
                                                                              LR"(,"uiConfigName":"n")"),
       kConnection, false, {L"Unrecognized field uiConfigName"}},
      {"no type in the document", valid, kConnection, true, {L"uiConfigType not found"}},
      {"type not a string", LR"({"uiConfigType":5})", kConnection, true, {L"uiConfigType should be string"}},
      {"no name", LR"({"uiConfigType":"ColumnProperties"})", kConnection, true, {L"uiConfigName not found"}},
      {"unknown type", LR"({"uiConfigType":"Bogus","uiConfigName":"n"})", kConnection, true, {L"Invalid Config Type"}},
      {"no description", LR"({"uiConfigType":"ColumnProperties","uiConfigName":"n","uiConfigFields":[]})", kConnection,
       true, {L"Config doesn't contain uiConfigDescription Field"}},
      {"a column document naming its type",
       LR"({"uiConfigType":"ColumnProperties","uiConfigName":"n","uiConfigDescription":"","uiConfigFields":[]})",
       kConnection, true, {}},
      {"properties type in capitals", ConnectionDefinition(ConnectionField(L"Host"), L"SOURCE"), kConnection, false, {}},
      {"target properties: the first field is still checked", ConnectionDefinition(noDocumentation, L"Target"),
       kConnection, false, {L"conenctionPropertiesType should be \"Source\"", misses}},
      {"a blank in a name", ConnectionDefinition(ConnectionField(L"a b")), kConnection, false,
       {L"name should not contain spaces or special characters"}},
      {"an underscore in a name", ConnectionDefinition(ConnectionField(L"a_1")), kConnection, false,
       {L"name should not contain spaces or special characters"}},
      {"two fields of one name", ConnectionDefinition(ConnectionField(L"Ab9") + L"," + ConnectionField(L"Ab9")),
       kConnection, false, {L"UI Config Field 'name' already in use"}},
      {"names differing in case", ConnectionDefinition(ConnectionField(L"ab") + L"," + ConnectionField(L"AB")),
       kConnection, false, {}},
      {"list view in any case",
       ConnectionDefinition(ConnectionField(L"L", LR"(,"listViewSettings":{"list":["a"],"editable":false})", L"ListView")),
       kConnection, false, {}},
      {"unknown field type", ConnectionDefinition(ConnectionField(L"Combo", kTextBox, L"combo")), kConnection, false,
       {L"Invalid Field type for Combo. Valid types are listview, textbox, numeric and checkbox"}},
      {"connection field with a text flag",
       ConnectionDefinition(Field(L"F", L"textbox", LR"(,"masked":false,"setEnvVarForScripts":"yes","documentation":false)" + kTextBox)),
       kConnection, false, {L"setEnvVarForScripts should have boolean Type"}},
      {"column field with a text flag",
       LR"({"uiConfigFields":[)" + Field(L"F", L"textbox", LR"(,"masked":false,"documentation":false,"setEnvVarForScripts":"yes")" + kTextBox) + L"]}",
       kColumn, false, {L"setEnvVarForScripts should have a boolean value."}},
      {"load-table field that is masked",
       L"{" + kLoadTableProperties + LR"(,"uiConfigFields":[)" + Field(L"F", L"textbox", LR"(,"documentation":false,"masked":true)" + kTextBox) + L"]}",
       kLoadTable, false, {L"Unrecognized field masked"}},
      {"connection field without documentation", ConnectionDefinition(noDocumentation), kConnection, false, {misses}},
      {"encryption in capitals", ConnectionDefinition(ConnectionField(L"F", kTextBox + LR"(,"encryption":"KELVARIN")")),
       kConnection, false, {}},
      {"unknown encryption", ConnectionDefinition(ConnectionField(L"F", kTextBox + LR"(,"encryption":"rot13")")),
       kConnection, false, {L"encryption should be none|kelvarin|external"}},
      {"numeric default with a fraction",
       ConnectionDefinition(ConnectionField(L"N", LR"(,"numericSettings":{"defaultValue":2.5})", L"numeric")), kConnection,
       false, {L"numericSettings defaultValue should be a number"}},
      {"numeric default 3", ConnectionDefinition(ConnectionField(L"N", LR"(,"numericSettings":{"defaultValue":3})", L"numeric")),
       kConnection, false, {}},
      {"checkbox without settings", ConnectionDefinition(ConnectionField(L"C", L"", L"checkbox")), kConnection, false,
       {L"checkBoxSettings missing from checkbox uiConfig Item"}},
      {"editable list without length",
       ConnectionDefinition(ConnectionField(L"L", LR"(,"listViewSettings":{"list":["a"],"editable":true})", L"listview")),
       kConnection, false, {L"length should be provided for editable list item"}},
      {"list of a number", ConnectionDefinition(ConnectionField(L"L", LR"(,"listViewSettings":{"list":[1],"editable":false})", L"listview")),
       kConnection, false, {L"listViewSettings list doesn't contain valid items. It can contain only strings."}},
      {"text box default not a text",
       ConnectionDefinition(ConnectionField(L"T", LR"(,"textBoxSettings":{"multiLineEdit":false,"length":1,"default":1})")),
       kConnection, false, {L"Default Value for textbox should be string"}},
      {"settings problem in the last field",
       ConnectionDefinition(ConnectionField(L"A") + L"," + ConnectionField(L"N", LR"(,"numericSettings":{"defaultValue":2.5})", L"numeric")),
       kConnection, false, {L"numericSettings defaultValue should be a number"}},
      {"settings problem in an earlier field",
       ConnectionDefinition(ConnectionField(L"N", LR"(,"numericSettings":{"defaultValue":2.5})", L"numeric") + L"," + noDocumentation),
       kConnection, false, {L"numericSettings defaultValue should be a number", misses}},
      {"order -7", ConnectionDefinition(Platform::Replace(ConnectionField(L"F"), LR"("order":1)", LR"("order":-7)")),
       kConnection, false, {}},
      {"a member given twice", ConnectionDefinition(Field(L"F", L"textbox", kConnectionMembers + kTextBox + LR"(,"order":2)")),
       kConnection, false, {L"Duplicate definition of order Field"}},
      {"order 5.0", ConnectionDefinition(Platform::Replace(ConnectionField(L"F"), LR"("order":1)", LR"("order":5.0)")),
       kConnection, false, {L"order should have int Type"}},
      {"order 1e3", ConnectionDefinition(Platform::Replace(ConnectionField(L"F"), LR"("order":1)", LR"("order":1e3)")),
       kConnection, false, {L"order should have int Type"}},
      {"a key differing in case", ConnectionDefinition(Platform::Replace(ConnectionField(L"F"), LR"("name")", LR"("Name")")),
       kConnection, false, {L"Connection-UiConfigField doesn't contain name Field"}},
  };
  // Numbers are judged by how they are written as well as by their value: order -7 passes, while
  // 5.0 and 1e3 are refused although both are whole. For a numeric default, 3 passes and 2.5 does
  // not.
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateUiConfigDefinition(c.text, c.type, c.typeFromDocument), c.expected) << c.name;
  }
}

TEST(UiConfigValues, MessagesInOrder) {
  // Valid as it stands, with a null value and an encryption in capitals. It is used twice in one
  // list to show that value documents may repeat a name, which definitions may not, and once with
  // NONE swapped for an unknown encryption.
  const std::wstring element = LR"({"name":"a","value":null,"encryption":"NONE","setEnvVarForScripts":true})";
  struct Case {
    const char* name;
    std::wstring text;
    // The type decides about encryption: a connection value without it is refused, and a
    // load-table value with it is refused too. An empty field list passes for a column.
    UiConfigType type;
    // No case expects more than one message, as checking a value document ends at the first
    // problem.
    Messages expected;
  } cases[] = {
      {"empty text", L"", kConnection, {L"Invalid Json Structure"}},
      {"no field list", L"{}", kConnection, {L"ConnectionPersisted doesn't contain uiConfigFields Field"}},
      {"an extra member", LR"({"uiConfigFields":[],"x":1})", kConnection, {L"Unrecognized field x"}},
      {"empty list", LR"({"uiConfigFields":[]})", kColumn, {}},
      {"two elements of one name", LR"({"uiConfigFields":[)" + element + L"," + element + L"]}", kConnection, {}},
      {"a number element", LR"({"uiConfigFields":[42]})", kConnection,
       {L"uiConfigFields contains invalid data. All elements should be json objects"}},
      {"no encryption", LR"({"uiConfigFields":[{"name":"a","value":1,"setEnvVarForScripts":true}]})", kConnection,
       {L"uiConfigField doesn't contain encryption Field"}},
      {"unknown encryption", Platform::Replace(LR"({"uiConfigFields":[)" + element + L"]}", L"NONE", L"plain"),
       kConnection, {L"encryption should be none|kelvarin|external"}},
      {"encryption of a load-table value", LR"({"uiConfigFields":[{"name":"a","value":1,"encryption":"none"}]})",
       kLoadTable, {L"Unrecognized field encryption"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateUiConfigValues(c.text, c.type), c.expected) << c.name;
}

TEST(UiConfigValues, ReadsEveryValueAsText) {
  std::vector<UiConfigProperty> properties;
  // The document mixes numbers, a text and a boolean, all of which have to arrive as text.
  ReadUiConfigValues(properties, LR"({"uiConfigFields":[
      {"name":"n","value":42,"encryption":"NONE","setEnvVarForScripts":true},
      {"name":"m","value":-7,"encryption":"kelvarin","setEnvVarForScripts":false},
      {"name":"s","value":"it's","encryption":"none","setEnvVarForScripts":true},
      {"name":"b","value":false,"encryption":"none","setEnvVarForScripts":true}]})");
  // ASSERT rather than EXPECT, because the lines below index the four elements and must not run
  // with fewer.
  ASSERT_EQ(properties.size(), 4u);
  EXPECT_EQ(properties[0].value, L"42");
  // Kept as written: the validator accepts NONE in any case, but reading does not turn it into
  // lower case, so users of the value have to compare accordingly.
  EXPECT_EQ(properties[0].encryption, L"NONE");
  EXPECT_TRUE(properties[0].setEnvVarForScripts);
  // The sign survives the conversion, so -7 does not become 7.
  EXPECT_EQ(properties[1].value, L"-7");
  EXPECT_FALSE(properties[1].setEnvVarForScripts);
  // The apostrophe comes through single; no quoting for SQL or scripts happens at this point.
  EXPECT_EQ(properties[2].value, L"it's");
  EXPECT_EQ(properties[3].value, L"false");

  // A value without a text raises; what was read before stays.
  properties.clear();
  // The first field is stored with the value x before the fraction 2.5 in the second raises, so a
  // caller that catches the exception holds a partial list.
  EXPECT_THROW(ReadUiConfigValues(properties, LR"({"uiConfigFields":[
      {"name":"n","value":"x","encryption":"none","setEnvVarForScripts":true},
      {"name":"f","value":2.5,"encryption":"none","setEnvVarForScripts":true}]})"),
               web::json::json_exception);
  // One element, n; the failing field f leaves no half-filled entry behind.
  EXPECT_EQ(properties.size(), 1u);
  // Reading gives no messages: a text that is not JSON raises the library's exception.
  EXPECT_THROW(ReadUiConfigValues(properties, L"not json"), web::json::json_exception);
  // The validator answers a missing uiConfigFields with a message, but the reader raises, so
  // callers should validate first or be ready to catch.
  EXPECT_THROW(ReadUiConfigValues(properties, L"{}"), web::json::json_exception);
}

}  // namespace
}  // namespace Kelvarin
