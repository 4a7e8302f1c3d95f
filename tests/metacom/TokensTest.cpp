// SQL dialect tokens and environment references.
#include <gtest/gtest.h>

#include "metacom/EnvironmentToken.h"
#include "metacom/MetadataSettings.h"
#include "metacom/SqlDialect.h"
#include "platform/Environment.h"

namespace Kelvarin {
namespace {

// One text with five tokens is run through several types. Type 3 alone uses the type named in
// %KVNULL(integer)%, giving cast(null as integer); the others drop it and give a bare NULL. Types
// 0 and 11 are expected to yield the same SQL.
TEST(SqlDialect, TokensByDatabaseType) {
  const std::wstring text =
      L"select %KVSUBSTRING%(a,1,2), %KVLENGTH%(b), %KVNOW%, %KVCOALESCE%(c,0), %KVNULL(integer)%";
  struct Case {
    std::int32_t type;
    std::wstring expected;
  } cases[] = {
      {2, L"select substring(a,1,2), len(b), getdate(), coalesce(c,0), NULL"},
      {3, L"select substr(a,1,2), length(b), current timestamp, coalesce(c,0), cast(null as integer)"},
      {4, L"select substr(a,1,2), character_length(b), current_timestamp, coalesce(c,0), NULL"},
      {5, L"select substr(a,1,2), length(b), sysdate, nvl(c,0), NULL"},
      {0, L"select substr(a,1,2), length(b), current_timestamp, coalesce(c,0), NULL"},
      {11, L"select substr(a,1,2), length(b), current_timestamp, coalesce(c,0), NULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplySqlDialect(text, c.type), c.expected) << c.type;
}

// Tokens are matched in exact case, and a null token needs both a type and its closing characters.
// One that is malformed stays as text without stopping the rest: after %KVNULL()% the %KVNOW% is
// still replaced.
TEST(SqlDialect, TypedNullsAndTextsThatAreNoTokens) {
  struct Case {
    std::wstring text;
    std::int32_t type;
    // In the nested case the inner %KVNULL(int)% becomes NULL first, which leaves %KVNULL(date)%;
    // that is a token again and becomes NULL in turn.
    std::wstring expected;
  } cases[] = {
      {L"%KVNULL(integer)%, %KVNULL(date)%, %KVNULL(integer)%", 3,
       L"cast(null as integer), cast(null as date), cast(null as integer)"},
      {L"%KVNULL(integer)%, %KVNULL(date)%", 5, L"NULL, NULL"},
      {L"%kvnow% %KVNow%", 4, L"%kvnow% %KVNow%"},
      {L"x %KVNULL(integer", 3, L"x %KVNULL(integer"},
      {L"%KVNULL()% %KVNOW%", 3, L"%KVNULL()% current timestamp"},
      {L"%KV%KVNULL(int)%(date)%", 4, L"NULL"},  // a replacement that forms a new token
      {L"", 4, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplySqlDialect(c.text, c.type), c.expected) << c.text;
}

TEST(SqlDialect, DefaultsToTheRepositoryType) {
  // Called without a type, ApplySqlDialect takes the one set here, so 5 gives nvl.
  InitialiseMetadataSettings(L"D", L"u", L"p", L"DB", L"DB.", L"u", 5, DsnArchitecture::Bits64);
  EXPECT_EQ(ApplySqlDialect(L"%KVCOALESCE%"), L"nvl");
  // Setting the type again has to show at once: a dialect remembered from the first call would
  // still answer nvl.
  InitialiseMetadataSettings(L"D", L"u", L"p", L"DB", L"DB.", L"u", 0, DsnArchitecture::Bits64);
  EXPECT_EQ(ApplySqlDialect(L"%KVCOALESCE%"), L"coalesce");
}

TEST(EnvironmentTokens, References) {
  Platform::SetChildEnvironmentVariable(L"KV_TOKEN_TEST_SET", L"value from overlay");
  // An empty value counts as not set: the reference stays in the text and found is false, yet the
  // name is reported.
  Platform::SetChildEnvironmentVariable(L"KV_TOKEN_TEST_UNSET", L"");
  struct Case {
    std::wstring text, expected;
    // Empty where the text is no reference at all, as with a leading blank, a prefix in lower case
    // or nothing between the markers.
    std::wstring name;  // of the variable referred to, reported whether it was set or not
  } cases[] = {
      {L"KVENV~KV_TOKEN_TEST_SET~", L"value from overlay", L"KV_TOKEN_TEST_SET"},
      {L"KVENV~KV_TOKEN_TEST_SET#", L"value from overlay", L"KV_TOKEN_TEST_SET"},  // any closing character
      {L"KVENV~KV_TOKEN_TEST_UNSET~", L"KVENV~KV_TOKEN_TEST_UNSET~", L"KV_TOKEN_TEST_UNSET"},
      {L" KVENV~KV_TOKEN_TEST_SET~", L" KVENV~KV_TOKEN_TEST_SET~", L""},
      {L"kvenv~KV_TOKEN_TEST_SET~", L"kvenv~KV_TOKEN_TEST_SET~", L""},
      {L"KVENV~", L"KVENV~", L""},
      {L"KVENV~~", L"KVENV~~", L""},
      {L"KVENV~KV_TOKEN_TEST_SET=x~", L"KVENV~KV_TOKEN_TEST_SET=x~", L"KV_TOKEN_TEST_SET=x"},
      {L"plain text", L"plain text", L""},
  };
  for (const auto& c : cases) {
    std::wstring text = c.text;
    // Works on the text in place, hence the copy of the case's text, which is still needed for the
    // comparisons below.
    const EnvironmentTokenUse use = TranslateEnvironmentToken(text);
    EXPECT_EQ(text, c.expected) << c.text;
    EXPECT_EQ(use.name, c.name) << c.text;
    // A changed text can stand for a found variable because no value used here equals its own
    // reference.
    EXPECT_EQ(use.found, text != c.text) << c.text;
  }
  EXPECT_EQ(MakeEnvironmentToken(L"ORV_META_PWD"), L"KVENV~ORV_META_PWD~");
  // No name gives no reference, rather than the KVENV~~ that would not be recognised when read
  // back.
  EXPECT_EQ(MakeEnvironmentToken(L""), L"");
  // The overlay outlives the test, so both names are taken out again for the tests that follow.
  Platform::ResetChildEnvironmentVariable(L"KV_TOKEN_TEST_SET");
  Platform::ResetChildEnvironmentVariable(L"KV_TOKEN_TEST_UNSET");
}

// A value is read whole however long, never taken in part nor counted as absent.
TEST(EnvironmentTokens, ValuesOfAnyLengthAreReadWhole) {
  for (const std::size_t length : {std::size_t{2048}, std::size_t{2049}, std::size_t{70000}}) {
    // The differing last character reveals a value that lost its end or had it replaced. The
    // lengths lie at 2048, just above it and far beyond it.
    const std::wstring value = std::wstring(length - 1, L'v') + L"w";
    Platform::SetChildEnvironmentVariable(L"KV_TOKEN_TEST_LIMIT", value);
    EnvironmentValue read = GetEnvironmentValue(L"KV_TOKEN_TEST_LIMIT");
    EXPECT_TRUE(read.found) << length;
    // Compared inside EXPECT_TRUE so that a mismatch prints two lengths instead of up to 70000
    // characters.
    EXPECT_TRUE(read.value == value) << length << ": " << read.value.size();
  }
  Platform::ResetChildEnvironmentVariable(L"KV_TOKEN_TEST_LIMIT");

  EnvironmentValue absent = GetEnvironmentValue(L"KV_TOKEN_TEST_NEVER_SET");
  EXPECT_FALSE(absent.found);
  // An empty name is answered as not found instead of raising an error.
  EXPECT_FALSE(GetEnvironmentValue(L"").found);
}

}  // namespace
}  // namespace Kelvarin
