/*
 * Checks script types made from a code, an optional language key and a display name: what the
 * factories keep of these parts, which kind and description follow from them, and what equality
 * compares. The key matters as much as the code, since adding one to the Unix code gives a type
 * that is no longer Unix, while the display name has no part in equality.
 */
#include "metacom/ScriptType.h"

#include <gtest/gtest.h>

namespace Kelvarin {
namespace {

TEST(ScriptType, FromLanguage) {
  ScriptType userDefined = ScriptType::FromLanguage(L"X", 12, 4, L"");
  EXPECT_EQ(userDefined.Code(), L"X");
  EXPECT_EQ(userDefined.LanguageKey(), 12);
  EXPECT_EQ(userDefined.DisplayName(), L"Unknown");

  // A third argument of -1 turns the key into 0 although 12 was passed, but the type still has a
  // key and keeps its name.
  ScriptType nullKey = ScriptType::FromLanguage(L"X", 12, -1, L"Python");
  EXPECT_EQ(nullKey.LanguageKey(), 0);
  EXPECT_EQ(nullKey.DisplayName(), L"Python");

  // The Unix code drops both the key and the name it is given; otherwise the result would not
  // equal ScriptType::Unix(), which has no key.
  ScriptType unix = ScriptType::FromLanguage(L"U", 12, 4, L"ignored");
  EXPECT_FALSE(unix.LanguageKey().has_value());
  EXPECT_EQ(unix.DisplayName(), L"Unix");
  EXPECT_EQ(unix, ScriptType::Unix());
}

TEST(ScriptType, KindsAndDescriptions) {
  struct Case {
    ScriptType type;
    bool isUnix, isWindows, isUserDefined;
    std::wstring description;
  } cases[] = {
      {ScriptType::Unix(), true, false, false, L"Unix script"},
      {ScriptType::Windows(), false, true, false, L"Windows script"},
      {ScriptType::PowerShell(), false, true, false, L"PowerShell (32-bit) script"},
      {ScriptType::FromLanguage(L"X", 3, 0, L""), false, true, true, L"Unknown script"},
      {ScriptType::FromCode(L"Xyz"), false, true, true, L"User-defined script"},
      {ScriptType(L"U", 5, L"Unix"), false, false, false, L"Unix script"},  // a key makes it another kind
      {ScriptType::FromCode(L"u"), false, false, false, L"Unknown script"},
      {ScriptType::FromCode(L"B"), false, false, false, L"Block"},
      {ScriptType::FromCode(L"O"), false, false, false, L"OLAP (XML/A) script"},
      {ScriptType::FromCode(L""), false, false, false, L"None"},
      {ScriptType::FromCode(L"Unix"), false, false, false, L"Unix script"},  // whole codes are compared
  };
  // User-defined types answer true to IsWindows as well, so code that treats the two differently
  // has to ask IsUserDefined first.
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.IsUnix(), c.isUnix) << c.type.Code();
    EXPECT_EQ(c.type.IsWindows(), c.isWindows) << c.type.Code();
    EXPECT_EQ(c.type.IsUserDefined(), c.isUserDefined) << c.type.Code();
    EXPECT_EQ(c.type.GetDescription(), c.description) << c.type.Code();
  }
}

TEST(ScriptType, EqualityIgnoresDisplayNames) {
  EXPECT_EQ(ScriptType(L"X", 5, L"A"), ScriptType(L"X", 5, L"B"));
  EXPECT_FALSE(ScriptType(L"X", 5, L"A") == ScriptType(L"X", 6, L"A"));
  // A key of 0 is a key: it differs from having none.
  EXPECT_FALSE(ScriptType(L"X", 0, L"A") == ScriptType(L"X", std::nullopt, L"A"));
}

}  // namespace
}  // namespace Kelvarin
