/*
 * Gives each test its own repository file and two ways into it. SetUp creates the schema, prepares
 * the data source, fills the metadata settings, and only then builds the connection handles and
 * the factory that works through them. A separate SQLite handle on the same file serves the seed
 * helper and Rows, on which Value and Count build, so stored data is checked without going through
 * the data-access objects under test.
 */
#include "tests/dao/DaoRepositoryTest.h"

#include <stdexcept>

#include "metacom/MetadataSettings.h"
#include "testing/repository/RepositorySchema.h"

namespace Kelvarin::Testing {

void DaoRepositoryTest::SetUp() {
  const DaoDataSource source = TdLiteDaoDataSource();
  const std::filesystem::path file = folder_ / "kvrepo.db";
  Repository::CreateRepositoryDatabase(file);
  const DaoConnectionSettings settings = source.prepare(folder_.Path());
  InitialiseMetadataSettings(settings.dataSource, settings.user, settings.password, L"kvrepo", source.tableQualifier,
                             L"", 4, settings.architecture);
  handles_ = std::make_unique<CallerHandles>(settings);
  factory_ = std::make_unique<TwoConnectionMetadataDaoFactory>(handles_->environment, handles_->connection,
                                                              handles_->connection);
  sqlite3* raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open the repository file");
  db_.reset(raw);
  // Two connections share the file, so a statement that meets a lock retries for up to 10 seconds
  // before it fails as busy.
  sqlite3_busy_timeout(raw, 10000);
  seed_.emplace(raw, "main");
}

void DaoRepositoryTest::TearDown() {
  // The factory was built on the connection in handles_, so it goes first.
  factory_.reset();
  handles_.reset();
}

std::vector<DaoRepositoryTest::Row> DaoRepositoryTest::Rows(const std::string& sql) const {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + " in " + sql);
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  std::vector<Row> rows;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    Row row;
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      // SQLite returns a null pointer for NULL but an empty string for empty text, which keeps the
      // two apart.
      row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error, and without this check a partial result would pass as
  // complete.
  if (step != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + " in " + sql);
  return rows;
}

std::optional<std::string> DaoRepositoryTest::Value(const std::string& sql) const {
  const std::vector<Row> rows = Rows(sql);
  if (rows.size() != 1 || rows.front().empty()) throw std::runtime_error("expected one value from " + sql);
  return rows.front().front();
}

std::int64_t DaoRepositoryTest::Count(const std::string& sql) const { return std::stoll(Value(sql).value()); }

std::unique_ptr<TwoConnectionMetadataDaoFactory> MakeFactoryWithoutConnections(std::int32_t repositoryType) {
  InitialiseMetadataSettings(L"no_data_source", L"kvuser", L"", L"kvrepo", L"kvrepo.", L"", repositoryType,
                             DsnArchitecture::Bits64);
  return std::make_unique<TwoConnectionMetadataDaoFactory>(KvOdbcHandle(), KvOdbcHandle(), KvOdbcHandle());
}

std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no exception";
}

}  // namespace Kelvarin::Testing
