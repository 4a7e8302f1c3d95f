/*
 * Checks how the metadata settings are stored, how they reach child processes and how references
 * to them are resolved. Initialisation writes one process-wide record that later calls read back,
 * and it also clears the object type names taken from the repository. The same values are
 * published as ORV_META_ variables, which a spawned shell and the token translation both see.
 * Because that state outlives a test, those that depend on it initialise it first.
 */
#include "metacom/MetadataSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "metacom/EnvironmentToken.h"
#include "metacom/ObjectTypes.h"
#include "platform/Process.h"
#include "platform/TextFile.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

TEST(DsnArchitecture, TextConversions) {
  EXPECT_EQ(DsnArchitectureToText(DsnArchitecture::Bits32), L"32");
  EXPECT_EQ(DsnArchitectureToText(DsnArchitecture::Bits64), L"64");
  try {
    DsnArchitectureToText(static_cast<DsnArchitecture>(2));
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Invalid architecture enum");
  }

  // Only the exact texts are accepted: "64 " and " 64" both give nullopt, so a caller holding
  // padded text has to trim it before asking.
  struct Case {
    std::wstring text;
    std::optional<DsnArchitecture> architecture;
  } cases[] = {
      {L"32", DsnArchitecture::Bits32}, {L"64", DsnArchitecture::Bits64}, {L"64 ", std::nullopt},
      {L" 64", std::nullopt},          {L"", std::nullopt},             {L"x64", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DsnArchitectureFromText(c.text), c.architecture) << c.text;
}

TEST(MetadataSettings, StoredValuesAndTheStatementTerminator) {
  struct Case {
    // The other arguments are the same on each pass, so the terminator can only follow the
    // repository type: ";" for 2, 3 and 4, nothing for 5.
    std::int32_t repositoryType;
    std::wstring terminator;
  } cases[] = {{2, L";"}, {3, L";"}, {4, L";"}, {5, L""}};
  for (const auto& c : cases) {
    InitialiseMetadataSettings(L"REPO", L"kvuser", L"pw", L"D", L"D.", L"dwuser", c.repositoryType,
                               DsnArchitecture::Bits32);
    const MetadataSettings& s = GetMetadataSettings();
    EXPECT_EQ(s.statementTerminator, c.terminator) << c.repositoryType;
    EXPECT_EQ(s.repositoryType, c.repositoryType);
    EXPECT_EQ(s.dsn, L"REPO");
    EXPECT_EQ(s.userName, L"kvuser");
    // The session identifier has no argument of its own; it takes the user name, not the warehouse
    // user "dwuser".
    EXPECT_EQ(s.sessionIdentifier, L"kvuser");
    EXPECT_EQ(s.password, L"pw");
    EXPECT_EQ(s.database, L"D");
    EXPECT_EQ(s.schemaPrefix, L"D.");
    EXPECT_EQ(s.warehouseUser, L"dwuser");
    EXPECT_EQ(s.dsnArchitecture, DsnArchitecture::Bits32);
  }
}

TEST(MetadataSettings, InitialisationResetsTheRepositoryObjectTypeNames) {
  // The name has to be set before the initialisation, or there would be nothing for the reset to
  // remove and the last expectation would prove nothing.
  SetRepositoryObjectTypeName(5, L"Facts");
  InitialiseMetadataSettings(L"REPO", L"u", L"p", L"D", L"D.", L"u", 4, DsnArchitecture::Bits64);
  for (std::int32_t type = 1; type <= 32; ++type) EXPECT_NE(GetObjectTypeName(type), L"Unused");
  EXPECT_EQ(GetObjectTypeName(5), L"Fact Table");
}

TEST(MetadataSettings, ChildProcessesSeeThePublishedValuesAndTheProcessEnvironmentStaysUntouched) {
  const char* before = std::getenv("ORV_META_DSN_ARCH");
  // Copied into a string because the pointer from getenv may not survive later environment
  // changes. An unset variable and an empty one both become "", so the final comparison does not
  // tell them apart.
  const std::string inherited = before ? before : "";
  InitialiseMetadataSettings(L"KV_REPO_DSN", L"kvuser", L"p\u00e4ss 'w\"rd", L"KVREPO", L"KVREPO.", L"kvuser", 4,
                             DsnArchitecture::Bits64);

  Testing::TempFolder folder;
  Platform::SpawnOptions options;
  // Each variable is expanded inside double quotes, so the password with its blank and quotes
  // stays one argument and printf writes one line per value.
  options.arguments = {"/bin/sh", "-c",
                       "printf '%s\\n' \"$ORV_META_USER\" \"$ORV_META_PWD\" \"$ORV_META_DSN\" \"$ORV_META_SCHEMA\" "
                       "\"$ORV_META_DB\" \"$ORV_META_DSN_ARCH\""};
  options.standardOutput = folder / "env.txt";
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  ASSERT_NE(child, nullptr) << error;
  // The file is complete only once the shell has exited, so the wait must come before the read.
  ASSERT_EQ(child->Wait(Platform::kInfinite), Platform::WaitResult::Exited);
  EXPECT_EQ(child->ExitCode(), 0);

  const auto output = Platform::ReadTextFile(folder / "env.txt");
  ASSERT_TRUE(output.IsFound());
  EXPECT_EQ(output.Value(), L"kvuser\np\u00e4ss 'w\"rd\nKV_REPO_DSN\nKVREPO.\nKVREPO\n64\n");

  const char* after = std::getenv("ORV_META_DSN_ARCH");
  EXPECT_EQ(after ? after : "", inherited) << "published through the overlay, not the process environment";
}

TEST(EnvironmentTokens, AReferenceResolvesThroughThePublishedValues) {
  InitialiseMetadataSettings(L"KV_REPO_DSN", L"kvuser", L"secret", L"KVREPO", L"KVREPO.", L"kvuser", 4,
                             DsnArchitecture::Bits64);
  std::wstring dsn = MakeEnvironmentToken(L"ORV_META_DSN");
  EXPECT_EQ(dsn, L"KVENV~ORV_META_DSN~");
  // The translation works in place: the string holding the token afterwards holds the published
  // value.
  TranslateEnvironmentToken(dsn);
  EXPECT_EQ(dsn, L"KV_REPO_DSN");

  // This token resolves to the text "64", which then parses. Left untranslated it would parse to
  // nullopt and the comparison would fail.
  std::wstring architecture = L"KVENV~ORV_META_DSN_ARCH~";
  TranslateEnvironmentToken(architecture);
  EXPECT_EQ(DsnArchitectureFromText(architecture), DsnArchitecture::Bits64);
}

}  // namespace
}  // namespace Kelvarin
