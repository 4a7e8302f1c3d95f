#pragma once
// A metadata access object over a fresh repository of one data source (RepositoryDataSources.h),
// with the repository file open beside it for seeding rows and reading them back.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "metacom/KvlMetaCom.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/metacom/RepositoryDataSources.h"
#include "tests/metacom/TestTargetOperations.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

inline Repository::SqlValue Number(std::int64_t value) { return Repository::SqlValue{value}; }
inline Repository::SqlValue Text(std::string value) { return Repository::SqlValue{std::move(value)}; }

class MetaComRepositoryTest : public ::testing::TestWithParam<RepositoryDataSource> {
 protected:
  // The targets are reached as this user (TestTargetOperations logs on with it).
  static constexpr wchar_t kWarehouseUser[] = L"o'neil";
  static constexpr wchar_t kRepositoryDatabase[] = L"kvrepo";

  void SetUp() override;

  // Stores the metadata settings for this repository (or another data source name).
  void InitialiseSettings(const std::wstring& dataSource);
  // A new metadata access object linked to the test's target operations.
  std::unique_ptr<CKvlMetaCom> MakeMetaCom();

  const RepositoryDataSource& Source() const { return GetParam(); }
  bool IsTeradataRepository() const;
  Repository::RepositorySeed& Seed() { return *seed_; }
  sqlite3* Db() const { return db_.get(); }

  // The one value of a query on the repository file (NULL as nullopt).
  std::optional<std::string> Value(const std::string& sql) const;
  std::int64_t Count(const std::string& sql) const;

  TempFolder folder_;
  PreparedRepository repository_;
  TestTargetOperations targets_;
  std::unique_ptr<CKvlMetaCom> metaCom_;

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
  std::optional<Repository::RepositorySeed> seed_;
};

// The next handle number the access layer gives out. Its handles come from one counter and are
// never reused, so the difference of two readings counts every handle made in between (plus
// the one this reading makes and frees).
std::uint64_t NextAccessLayerHandle();

}  // namespace Kelvarin::Testing
