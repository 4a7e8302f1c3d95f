#include "target/TabularToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

TEST(TabularToolRunner, CommandLineNamesVariablesAndQuotesEveryValue) {
  structKvlObject object;
  object.name = L"../it's\n$(rm -rf x)";
  structKvlTarget target;
  target.connection.attributeValues.msasClientVersion = L"2016";
  TabularToolRunner runner(object, target);
  runner.repositoryType = 4;
  runner.password = L"se'cret";
  EXPECT_EQ(runner.ToolFileName(), L"KvlTab13");
  std::wstring detail, audit;
  const std::wstring line = runner.BuildCommandLine(detail, audit);
  EXPECT_EQ(line.find(L"se'cret"), std::wstring::npos);
  EXPECT_NE(line.find(L"--meta-password='KVENV~ORV_META_PWD~' "), std::wstring::npos) << Platform::ToUtf8(line);
  EXPECT_EQ(line.find(L"--meta-user"), std::wstring::npos);
  EXPECT_NE(line.find(L"--meta-dsn-arch='KVENV~ORV_META_DSN_ARCH~' "), std::wstring::npos);
  // The log files stay in the temporary directory whatever the object's name.
  const auto folder = std::filesystem::temp_directory_path();
  for (const std::wstring& log : {detail, audit}) {
    EXPECT_EQ(std::filesystem::path(Platform::ToUtf8(log)).parent_path(), folder) << Platform::ToUtf8(log);
  }
  target.connection.attributeValues.msasClientVersion.clear();
  EXPECT_EQ(runner.ToolFileName(), L"KvlTab11");
}

}  // namespace
}  // namespace Kelvarin
