/*
 * Sets up a repository file before each test and opens it twice over: directly through SQLite for
 * seeding and checking, and through the data source for the object under test. The metadata
 * settings and the warehouse logon are in place before that object is made. Value and Count read
 * single results for the checks.
 */
#include "tests/metacom/MetaComRepositoryTest.h"

#include <stdexcept>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing {

void MetaComRepositoryTest::SetUp() {
  repository_ = Source().prepare(folder_.Path());
  sqlite3* raw = nullptr;
  if (sqlite3_open(repository_.file.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open repository");
  db_.reset(raw);
  // Waits up to ten seconds for a lock held by another connection to the file instead of failing
  // at once.
  sqlite3_busy_timeout(raw, 10000);
  seed_.emplace(raw, "main");
  InitialiseSettings(repository_.dataSource);
  targets_.UseDataSource(repository_.dataSource, kWarehouseUser, L"warehouse password");
  metaCom_ = MakeMetaCom();
}

void MetaComRepositoryTest::InitialiseSettings(const std::wstring& dataSource) {
  InitialiseMetadataSettings(dataSource, repository_.user, repository_.password, kRepositoryDatabase,
                             Source().schemaPrefix, kWarehouseUser, Source().repositoryType, DsnArchitecture::Bits64);
}

std::unique_ptr<CKvlMetaCom> MetaComRepositoryTest::MakeMetaCom() {
  auto metaCom = std::make_unique<CKvlMetaCom>();
  metaCom->SetTargetOperations(&targets_);
  return metaCom;
}

bool MetaComRepositoryTest::IsTeradataRepository() const {
  return Source().repositoryType == DatabaseType::Teradata;
}

// No row throws, while a NULL comes back as an empty optional, on which Count throws.
std::optional<std::string> MetaComRepositoryTest::Value(const std::string& sql) const {
  Repository::SqliteStatement statement(db_.get(), sql);
  if (!statement.Step()) throw std::runtime_error("no row from " + sql);
  return statement.OptionalText(0);
}

std::int64_t MetaComRepositoryTest::Count(const std::string& sql) const { return std::stoll(Value(sql).value()); }

// Allocates an environment only to learn its handle number, then frees it.
std::uint64_t NextAccessLayerHandle() {
  KvOdbcHandle probe;
  if (SQLAllocEnv(&probe) != SQL_SUCCESS) throw std::runtime_error("the access layer gave no environment");
  SQLFreeEnv(probe);
  return probe.Value();
}

}  // namespace Kelvarin::Testing
