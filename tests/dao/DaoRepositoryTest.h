#pragma once
// A fresh repository on the Teradata-dialect test data source, reached through the real driver
// manager by a data-access factory made as a job thread makes it (type 4, qualifier "kvrepo.").
// The repository file is open beside it to seed rows and to read back what the data-access
// objects wrote.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/dao/DaoDataSources.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

// One row read from the repository file, each value as text (NULL as nullopt).
using RepositoryRow = std::vector<std::optional<std::string>>;

class DaoRepositoryTest : public ::testing::Test {
 protected:
  using Row = RepositoryRow;

  void SetUp() override;
  void TearDown() override;

  TwoConnectionMetadataDaoFactory& Factory() { return *factory_; }
  Repository::RepositorySeed& Seed() { return *seed_; }

  // Every row of a query on the repository file, each value as text (NULL as nullopt).
  std::vector<Row> Rows(const std::string& sql) const;
  // The one value of a query that returns one row.
  std::optional<std::string> Value(const std::string& sql) const;
  std::int64_t Count(const std::string& sql) const;

 private:
  TempFolder folder_;
  std::unique_ptr<CallerHandles> handles_;
  std::unique_ptr<TwoConnectionMetadataDaoFactory> factory_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
  std::optional<Repository::RepositorySeed> seed_;
};

// A factory of one repository type whose settings name no data source and that holds no
// connection: for data-access objects made on a statement of the test's own (RecordingStatement).
std::unique_ptr<TwoConnectionMetadataDaoFactory> MakeFactoryWithoutConnections(std::int32_t repositoryType);

// The text of the exception an action throws, or "no exception".
std::string ExceptionText(const std::function<void()>& action);

}  // namespace Kelvarin::Testing
