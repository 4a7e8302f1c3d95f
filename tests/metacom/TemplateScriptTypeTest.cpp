// Template script kinds, the normalisation of a header's type column and the purposes of
// templates.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "metacom/TemplateEngineClientSupport.h"
#include "metacom/TemplateScriptType.h"

namespace Kelvarin {
namespace {

using TemplateEngine::OperationType;

// For a user-defined script a missing key becomes number 0, which still counts as having a number.
// Other codes drop the key and the name they are given. A code that names no script is kept as it
// is and makes the type invalid rather than raising an error.
TEST(TemplateScriptTypes, FromCodeKeepsTheLanguageOnlyForUserDefinedScripts) {
  struct Case {
    char16_t code;
    std::optional<std::int32_t> key;
    std::wstring name;
    char16_t expectedCode;
    std::int32_t number;
    bool hasNumber;
    std::wstring expectedName;
    bool valid;
  };
  const Case cases[] = {
      {u'x', std::nullopt, L"Python", u'x', 0, true, L"Python", true},
      {u'x', 5, L"Perl", u'x', 5, true, L"Perl", true},
      {u'3', 17, L"ignored", u'3', 0, false, L"", true},
      {u'a', std::nullopt, L"", u'a', 0, false, L"", true},
      {u'0', 4, L"n", u'0', 0, false, L"", false},
      {u'z', std::nullopt, L"", u'z', 0, false, L"", false},
  };
  for (const Case& c : cases) {
    const TemplateScriptType type = TemplateScriptType::FromCode(c.code, c.key, c.name);
    EXPECT_EQ(type.Code(), c.expectedCode) << static_cast<char>(c.code);
    EXPECT_EQ(type.Number(), c.number) << static_cast<char>(c.code);
    EXPECT_EQ(type.HasNumber(), c.hasNumber) << static_cast<char>(c.code);
    EXPECT_EQ(type.Name(), c.expectedName) << static_cast<char>(c.code);
    EXPECT_EQ(type.IsValid(), c.valid) << static_cast<char>(c.code);
  }
  EXPECT_TRUE(TemplateScriptType::FromCode(u'0', std::nullopt, L"") == TemplateScriptType::None());
  EXPECT_FALSE(TemplateScriptType::None().IsValid());
}

TEST(TemplateScriptTypes, EqualityIgnoresTheNameAndOrderPutsUnnumberedFirst) {
  const auto user = [](std::int32_t key, const wchar_t* name) {
    return TemplateScriptType::FromCode(u'x', key, name);
  };
  EXPECT_TRUE(user(5, L"A") == user(5, L"B"));
  EXPECT_FALSE(user(5, L"A") == user(6, L"A"));
  // Number() is 0 for both, yet they differ in code and in having a number at all.
  EXPECT_FALSE(TemplateScriptType::BuiltIn(u'3') == TemplateScriptType::FromCode(u'x', 0, L""));
  EXPECT_TRUE(TemplateScriptType::BuiltIn(u'3') == TemplateScriptType::FromCode(u'3', 9, L"n"));

  // The set is filled out of order and sorts by operator<: the three types without a number come
  // first by code, 0, 1 and 9, then the user-defined ones by key, 2 before 7.
  const std::set<TemplateScriptType> ordered{user(7, L""), TemplateScriptType::BuiltIn(u'9'), user(2, L""),
                                             TemplateScriptType::None(), TemplateScriptType::BuiltIn(u'1')};
  std::wstring codes;
  for (const TemplateScriptType& type : ordered) codes += static_cast<wchar_t>(type.Code());
  EXPECT_EQ(codes, L"019xx");
  EXPECT_EQ(ordered.rbegin()->Number(), 7);

  for (char16_t code : std::u16string(u"123456789a")) EXPECT_TRUE(TemplateScriptType::BuiltIn(code).IsValid());
  // A user-defined script is refused here, since BuiltIn takes no language key to go with it.
  EXPECT_THROW(TemplateScriptType::BuiltIn(u'x'), std::invalid_argument);
}

TEST(TemplateScriptTypes, NormalisingTheTypeColumnGivesALetterOrAScriptKind) {
  struct Case {
    char16_t character;
    std::optional<std::int32_t> key;
    char16_t letter;
    char16_t scriptCode;
    std::int32_t number;
  };
  // U, B and W are letters of their own: they leave the script kind at 0 and drop the key. A
  // script code does the reverse and leaves the letter 0. Anything else, such as Q or a lower-case
  // u, gives neither, so the comparison is by case.
  const Case cases[] = {
      {u'U', 12, u'U', u'0', 0},          {u'B', std::nullopt, u'B', u'0', 0}, {u'W', 3, u'W', u'0', 0},
      {u'4', 12, 0, u'4', 0},             {u'x', 12, 0, u'x', 12},             {u'x', std::nullopt, 0, u'x', 0},
      {u'0', std::nullopt, 0, u'0', 0},   {u'Q', 1, 0, u'0', 0},               {u'u', 1, 0, u'0', 0},
  };
  for (const Case& c : cases) {
    const TemplateCodeRecord record = NormaliseTemplateCode(c.character, c.key, L"Lang");
    EXPECT_EQ(record.typeLetter, c.letter) << static_cast<char>(c.character);
    EXPECT_EQ(record.scriptType.Code(), c.scriptCode) << static_cast<char>(c.character);
    EXPECT_EQ(record.scriptType.Number(), c.number) << static_cast<char>(c.character);
  }
  // The language name passes through for a user-defined script, as FromCode keeps it.
  EXPECT_EQ(NormaliseTemplateCode(u'x', 4, L"Lang").scriptType.Name(), L"Lang");
}

TEST(TemplatePurposes, TheConstantsHoldCodeAndGroupAndOrderByGroupThenCode) {
  // The group sits in the upper 16 bits and the code character in the lower ones. For group 1 and
  // '3' (51) that is 65536 + 51 = 65587; None has group 0 and is just the character '0', 48.
  EXPECT_EQ(OperationType::CreateDdl.Value(), (1u << 16) | u'3');
  EXPECT_EQ(OperationType::DefaultViewCreateDdl.Value(), (2u << 16) | u'6');
  EXPECT_EQ(OperationType::None.Value(), static_cast<std::uint32_t>(u'0'));
  // With the group in the upper bits, any code of group 1 has a smaller value than any of group 2.
  EXPECT_TRUE(OperationType::TableAlterDdl < OperationType::DefaultTableCreateDdl);
  EXPECT_TRUE(OperationType::UpdateProcedure < OperationType::CustomProcedure);
  // The constructor takes the code first and the group second, the reverse of their places in the
  // value.
  EXPECT_TRUE(OperationType(u'4', 1) == OperationType::LoadScript);
}

}  // namespace
}  // namespace Kelvarin
