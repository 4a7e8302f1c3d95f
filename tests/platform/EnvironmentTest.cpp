/*
 * Checks that changes to the child environment show in lookups and in the list built for children,
 * while std::getenv still sees the process's own values. The changes persist between calls, so the
 * test resets both names before its last step.
 */
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace Kelvarin::Platform {
namespace {

bool Has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

bool HasName(const std::vector<std::string>& env, const std::string& name) {
  // rfind from position 0 is a prefix test, and the added "=" keeps KV_A from matching "KV_A_B=1".
  return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(EnvironmentOverlay, SetReadRemoveWithoutTouchingTheProcessEnvironment) {
  ::setenv("KV_ENV_TEST_INHERITED", "parent", 1);
  SetChildEnvironmentVariable(L"KV_ENV_TEST_NEW", L"w\u00e9rt");
  EXPECT_EQ(std::getenv("KV_ENV_TEST_NEW"), nullptr);
  EXPECT_EQ(GetEnvironmentVariable(L"KV_ENV_TEST_NEW"), L"w\u00e9rt");
  EXPECT_EQ(GetEnvironmentVariable(L"KV_ENV_TEST_INHERITED"), L"parent");

  auto env = BuildChildEnvironment();
  // The wide U+00E9 arrives as its two UTF-8 bytes, C3 A9.
  EXPECT_TRUE(Has(env, "KV_ENV_TEST_NEW=w\xC3\xA9rt"));
  EXPECT_TRUE(Has(env, "KV_ENV_TEST_INHERITED=parent"));

  // An empty value removes the variable for children, even one the process has.
  SetChildEnvironmentVariable(L"KV_ENV_TEST_INHERITED", L"");
  EXPECT_EQ(GetEnvironmentVariable(L"KV_ENV_TEST_INHERITED"), std::nullopt);
  EXPECT_FALSE(HasName(BuildChildEnvironment(), "KV_ENV_TEST_INHERITED"));
  EXPECT_STREQ(std::getenv("KV_ENV_TEST_INHERITED"), "parent");

  // Unlike setting an empty value, a reset uncovers the inherited "parent" again.
  ResetChildEnvironmentVariable(L"KV_ENV_TEST_INHERITED");
  ResetChildEnvironmentVariable(L"KV_ENV_TEST_NEW");
  EXPECT_EQ(GetEnvironmentVariable(L"KV_ENV_TEST_INHERITED"), L"parent");
  EXPECT_EQ(GetEnvironmentVariable(L"KV_ENV_TEST_NEW"), std::nullopt);

  // Extra entries apply last.
  env = BuildChildEnvironment({"KV_ENV_TEST_EXTRA=1", "KV_ENV_TEST_INHERITED="});
  EXPECT_TRUE(Has(env, "KV_ENV_TEST_EXTRA=1"));
  // After the resets, only the extra entry's empty value can remove this name.
  EXPECT_FALSE(HasName(env, "KV_ENV_TEST_INHERITED"));
  ::unsetenv("KV_ENV_TEST_INHERITED");
}

}  // namespace
}  // namespace Kelvarin::Platform
