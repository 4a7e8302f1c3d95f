/*
 * Sets up a real repository for data-access tests and reaches it by two routes. The objects under
 * test go through the ODBC driver and the caller's handles, while the seeding methods write to the
 * same database file through a direct SQLite connection. Rows added by the helpers are thus what
 * the factory's objects read. The handles and the seed exist only after SetUp, and the factory is
 * made on first use.
 */
#include "tests/dao/DaoRepository.h"

#include "metacom/MetadataSettings.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing {

// The file must exist with its schema before the handles connect, because the data source is
// configured with this very path.
void DaoRepositoryTest::SetUp() {
  // The data source attaches the file as the repository database "kvrepo".
  Repository::CreateRepositoryDatabase(folder_ / "kvrepo.db");
  settings_ = TdLiteDaoDataSource().prepare(folder_.Path());
  handles_ = std::make_unique<CallerHandles>(settings_);
  ASSERT_EQ(sqlite3_open((folder_ / "kvrepo.db").c_str(), &db_), SQLITE_OK);
  // Two connections share the file, so a write may meet a lock held by the other; SQLite then
  // retries for up to ten seconds before it reports busy.
  sqlite3_busy_timeout(db_, 10000);
  // On the direct connection the file is SQLite's own "main" database, not "kvrepo".
  seed_ = std::make_unique<Repository::RepositorySeed>(db_, "main");
}

void DaoRepositoryTest::TearDown() {
  // The factory and the seed go before the close, as the seed works on this connection.
  factory_.reset();
  seed_.reset();
  sqlite3_close(db_);
}

TwoConnectionMetadataDaoFactory& DaoRepositoryTest::Factory() {
  if (factory_ == nullptr) factory_ = MakeFactory(4);
  return *factory_;
}

std::unique_ptr<TwoConnectionMetadataDaoFactory> DaoRepositoryTest::MakeFactory(std::int32_t repositoryType) {
  // The factory copies these process-wide settings in its constructor, so they have to be set
  // first.
  InitialiseMetadataSettings(settings_.dataSource, settings_.user, settings_.password, L"kvrepo", L"kvrepo.", L"",
                             repositoryType, settings_.architecture);
  return std::make_unique<TwoConnectionMetadataDaoFactory>(handles_->environment, handles_->connection,
                                                           handles_->connection);
}

int DaoRepositoryTest::AddTableObject(const std::string& name, int objectType, const std::string& table,
                                      const std::string& prefix, const Repository::ColumnValues& columns,
                                      int targetKey) {
  // The object row comes first because its key links the table row to it.
  const int key = seed_->AddObject(name, objectType, targetKey);
  Repository::ColumnValues values = {{prefix + "_obj_key", std::int64_t{key}}, {prefix + "_table_name", name}};
  // The caller's columns are appended to the fixed ones, so they should not name the key or table
  // name again.
  values.insert(values.end(), columns.begin(), columns.end());
  seed_->Insert(table, values);
  return key;
}

int DaoRepositoryTest::AddColumn(const std::string& table, const std::string& prefix, int objectKey,
                                 const std::string& name, const std::string& sourceTable,
                                 const std::string& sourceColumn, int order, const Repository::ColumnValues& columns) {
  Repository::ColumnValues values = {{prefix + "_obj_key", std::int64_t{objectKey}},
                                     {prefix + "_col_name", name},
                                     {prefix + "_src_table", sourceTable},
                                     {prefix + "_src_column", sourceColumn},
                                     {prefix + "_order", std::int64_t{order}}};
  values.insert(values.end(), columns.begin(), columns.end());
  return static_cast<int>(seed_->Insert(table, values));
}

void DaoRepositoryTest::AddToProject(int objectKey, int projectKey) {
  seed_->Insert("kv_obj_pro_map", {{"opm_project_key", std::int64_t{projectKey}}, {"opm_obj_key", std::int64_t{objectKey}}});
}

void DaoRepositoryTest::Run(const std::string& sql) const { Repository::ExecuteSql(db_, sql); }

}  // namespace Kelvarin::Testing
