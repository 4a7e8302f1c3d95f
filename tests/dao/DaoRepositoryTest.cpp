#include "tests/dao/DaoRepositoryTest.h"

#include <stdexcept>

#include "metacom/MetadataSettings.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing {

void DaoRepositoryTest::SetUp() {
  const std::filesystem::path file = folder_ / "kvrepo.db";
  Repository::CreateRepositoryDatabase(file);
  const DaoDataSource source = TdLiteDaoDataSource();
  settings_ = source.prepare(folder_.Path());
  handles_ = std::make_unique<CallerHandles>(settings_);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  db_.reset(db);
  sqlite3_busy_timeout(db, 10000);
  seed_ = std::make_unique<Repository::RepositorySeed>(db, "main");
}

std::unique_ptr<TwoConnectionMetadataDaoFactory> DaoRepositoryTest::MakeFactory(std::int32_t repositoryType) {
  InitialiseMetadataSettings(settings_.dataSource, settings_.user, settings_.password, L"kvrepo",
                             TdLiteDaoDataSource().tableQualifier, L"", repositoryType, settings_.architecture);
  return std::make_unique<TwoConnectionMetadataDaoFactory>(handles_->environment, handles_->connection,
                                                           handles_->connection);
}

TwoConnectionMetadataDaoFactory& DaoRepositoryTest::Factory() {
  if (factory_ == nullptr) factory_ = MakeFactory(4);
  return *factory_;
}

std::optional<std::string> DaoRepositoryTest::Value(const std::string& sql) const {
  Repository::SqliteStatement statement(db_.get(), sql);
  if (!statement.Step()) throw std::runtime_error("no row from " + sql);
  return statement.OptionalText(0);
}

std::int64_t DaoRepositoryTest::Count(const std::string& sql) const { return std::stoll(Value(sql).value()); }

}  // namespace Kelvarin::Testing
