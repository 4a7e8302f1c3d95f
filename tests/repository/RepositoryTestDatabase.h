#pragma once
// A fresh repository file in a temp folder, attached as "kvrepo" to a session connection the way
// the engine attaches it, with small query helpers for the tests.

#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/support/TempFolder.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarin::Testing::Repository {

class RepositoryTestDatabase {
 public:
  using Session = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

  RepositoryTestDatabase() {
    CreateRepositoryDatabase(folder_ / "kvrepo.sqlite");
    db_ = OpenSession();
  }

  // A further connection of its own (one per thread or process), the repository attached.
  Session OpenSession() const {
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    Session session(raw, sqlite3_close);
    sqlite3_busy_timeout(raw, 10000);
    ExecuteSql(raw, "ATTACH DATABASE '" + (folder_ / "kvrepo.sqlite").string() + "' AS kvrepo");
    return session;
  }

  sqlite3* Db() const { return db_.get(); }
  const TempFolder& Folder() const { return folder_; }

  // The first column of every row of a query, as text (NULL as nullopt).
  std::vector<std::optional<std::string>> Column(const std::string& sql) const {
    std::vector<std::optional<std::string>> values;
    SqliteStatement statement(Db(), sql);
    while (statement.Step()) values.push_back(statement.OptionalText(0));
    return values;
  }

  // The one value of a query that returns exactly one row.
  std::optional<std::string> Value(const std::string& sql) const {
    const auto values = Column(sql);
    if (values.size() != 1) throw std::runtime_error("Expected one row from " + sql);
    return values.front();
  }

  std::int64_t Count(const std::string& sql) const { return std::stoll(Value(sql).value()); }

 private:
  TempFolder folder_;
  Session db_{nullptr, sqlite3_close};
};

}  // namespace Kelvarin::Testing::Repository
