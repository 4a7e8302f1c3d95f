#pragma once
// A fresh repository (every table of the schema) on the Teradata test data source, reached the
// way a job thread reaches it: a factory over the caller's handles, through the access layer and
// the real driver manager. The repository file is open beside it for seeding rows and reading
// them back.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/dao/CallerHandles.h"
#include "tests/dao/DaoDataSources.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

class DaoRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A new factory whose settings name the repository type (4 Teradata); the process-wide
  // settings keep that type afterwards.
  std::unique_ptr<TwoConnectionMetadataDaoFactory> MakeFactory(std::int32_t repositoryType);
  // The Teradata factory of the test, made on first use.
  TwoConnectionMetadataDaoFactory& Factory();

  Repository::RepositorySeed& Seed() { return *seed_; }
  // The one value of a query on the repository file (NULL as no value).
  std::optional<std::string> Value(const std::string& sql) const;
  std::int64_t Count(const std::string& sql) const;

  TempFolder folder_;

 private:
  DaoConnectionSettings settings_;
  std::unique_ptr<CallerHandles> handles_;
  std::unique_ptr<TwoConnectionMetadataDaoFactory> factory_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
  std::unique_ptr<Repository::RepositorySeed> seed_;
};

}  // namespace Kelvarin::Testing
