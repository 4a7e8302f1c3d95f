#include "tests/loads/LoadFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/Environment.h"
#include "platform/Text.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/support/OrdersLoadTable.h"

namespace Kelvarin::Testing {
namespace {

// Each call opens its own session and ends it on return, so session state does not carry over from
// one statement to the next. A database file that does not exist yet is created, which is how
// dw.db and the source files come into being.
Rows EngineRows(const std::vector<TdLite::DatabaseFile>& databases, const std::string& user, const std::string& sql) {
  TdLite::SessionOptions options;
  options.databases = databases;
  options.userName = user;
  options.createMissingDatabases = true;
  TdLite::Session session(options);
  return TdLite::TextRows(session.Execute(sql));
}

}  // namespace

void LoadFixture::SetUp() {
  // The folder's name goes into the data source names, so they differ between fixtures as long as
  // their folders do.
  const std::string suffix = folder_.Path().filename().string();
  tdpid_ = "kvrepo_" + suffix;
  std::filesystem::create_directories(Work());
  std::filesystem::create_directories(Data());
  Repository::CreateRepositoryDatabase(folder_ / "kvrepo.db");
  odbc_ = std::make_unique<OdbcTestEnvironment>(folder_ / "odbc");
  OdbcTestEnvironment::Attributes repository = {
      {"Databases", "kvrepo=" + (folder_ / "kvrepo.db").string() + ";dw=" + (folder_ / "dw.db").string()},
      {"CreateDatabases", "Yes"},
      {"LogonUser", "kvuser"},
      {"LogonPassword", kRepositoryPassword},
      {"AmpCount", "21"}};
  // Answers and Journal are set only if their files already exist at this point; a test that wants
  // them has to put them in place before SetUp runs.
  if (std::filesystem::exists(RepositoryAnswers())) repository.emplace_back("Answers", RepositoryAnswers().string());
  if (std::filesystem::exists(RepositoryJournal())) repository.emplace_back("Journal", RepositoryJournal().string());
  odbc_->AddDataSource(tdpid_, TDLITE_DRIVER_PATH, repository);
  odbc_->AddDataSource("source_" + suffix, TDLITE_DRIVER_PATH,
                       {{"Databases", "src=" + (folder_ / "src.db").string()},
                        {"CreateDatabases", "Yes"},
                        {"LogonUser", "srcuser"},
                        {"LogonPassword", kSourcePassword}});
  odbc_->Write();
  // The utilities are the stand-ins; their scenario and journal are the test's.
  const char* path = std::getenv("PATH");
  Platform::SetChildEnvironmentVariable(L"PATH", Platform::FromUtf8(std::string(KV_STANDIN_BIN) + ":" +
                                                                     (path == nullptr ? "/usr/bin:/bin" : path)));
  Platform::SetChildEnvironmentVariable(Platform::FromUtf8(StandIns::kScenarioVariable),
                                        Platform::FromUtf8((folder_ / "scenario.txt").string()));
  Platform::SetChildEnvironmentVariable(Platform::FromUtf8(StandIns::kJournalVariable),
                                        Platform::FromUtf8((folder_ / "journal").string()));
  // Starts with an empty scenario file, so the path handed to the children exists even in a test
  // that never writes one.
  WriteScenario("");

  if (sqlite3_open((folder_ / "kvrepo.db").c_str(), &repository_) != SQLITE_OK) {
    throw std::runtime_error("cannot open the repository");
  }
  // The data source opens this same file, so wait up to 10000 ms for a lock to clear instead of
  // failing at once.
  sqlite3_busy_timeout(repository_, 10000);
  warehouse_ = Seed().AddConnection({.name = "DataWarehouse",
                                     .odbcSource = tdpid_,
                                     .databaseId = tdpid_,
                                     .extractUser = "kvuser",
                                     .extractPassword = kRepositoryPassword,
                                     .attributes = "DataWarehouse;"});
  source_ = Seed().AddConnection({.name = "Source",
                                  .type = "O",
                                  .odbcSource = "source_" + suffix,
                                  .databaseId = "src",
                                  .extractUser = "srcuser",
                                  .extractPassword = kSourcePassword,
                                  .attributes = "OdbcDsnArch~=2;64"});
  windows_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = Work().string()});
  // The keys of these two run rows must equal the ones given to load_ below, or the load would run
  // under a job and task that the repository does not hold.
  Seed().Insert("kv_wrk_task_run", {{"wtr_job_key", Repository::SqlValue{std::int64_t{kJobKey}}},
                                    {"wtr_sequence", Repository::SqlValue{std::int64_t{kSequence}}},
                                    {"wtr_task_key", Repository::SqlValue{std::int64_t{kTaskKey}}},
                                    {"wtr_name", std::string("load task")}});
  Seed().Insert("kv_wrk_job_run", {{"wjr_job_key", Repository::SqlValue{std::int64_t{kJobKey}}},
                                   {"wjr_sequence", Repository::SqlValue{std::int64_t{kSequence}}},
                                   {"wjr_detail_count", Repository::SqlValue{std::int64_t{0}}}});

  // Logs on through the data source registered above, with the same user and password, so
  // odbc_->Write() has to come first.
  harness_ = std::make_unique<LoadHarness>(tdpid_, "kvuser", kRepositoryPassword);
  // load_, frame_ and owner_ point into the harness and own nothing; they dangle once TearDown
  // resets it.
  load_ = harness_->load.get();
  frame_ = &harness_->frame;
  owner_ = &harness_->owner;
  // One object is both sleeper and clock, so waiting and reading the time go through the same
  // test-controlled source.
  load_->sleeper = &time_;
  load_->clock = &time_;
  load_->jobSequence = kSequence;
  load_->jobKey = kJobKey;
  load_->auditJobKey = kJobKey;
  load_->taskKey = kTaskKey;
  load_->auditTaskKey = kTaskKey;
  // The apostrophe makes quoting matter wherever the job name ends up inside an SQL literal.
  load_->jobName = L"Nightly's";
  load_->taskName = L"load task";
  load_->workDirectoryOverride = Platform::FromUtf8(Work().string());
  load_->schedulerLog = Platform::FromUtf8((folder_ / "job.log").string());
}

// The harness goes first, while the child environment and the repository connection it was set up
// with are still in place.
void LoadFixture::TearDown() {
  harness_.reset();
  // The last two names are spelled out here but come from StandIns constants in SetUp, so a change
  // to either must be made in both places.
  for (const wchar_t* name : {L"PATH", L"KV_STANDIN_SCENARIO", L"KV_STANDIN_JOURNAL"}) {
    Platform::ResetChildEnvironmentVariable(name);
  }
  // Still null if SetUp stopped before opening the repository.
  if (repository_ != nullptr) sqlite3_close(repository_);
}

// Adds a further source whose driver behaves as the settings say, and returns the key of its
// connection for use in a load table.
int LoadFixture::AddSourceDriver(const std::string& name, const OdbcTestEnvironment::Attributes& settings) {
  const std::string dataSource = name + "_" + folder_.Path().filename().string();
  OdbcTestEnvironment::Attributes attributes = {{"LogonUser", "srcuser"}, {"LogonPassword", kSourcePassword}};
  // Settings are appended, not merged, so the default database is added only when the caller names
  // none; otherwise Databases would appear twice.
  if (std::none_of(settings.begin(), settings.end(), [](const auto& setting) { return setting.first == "Databases"; })) {
    attributes.emplace_back("Databases", SourceDatabases({"src"}));
  }
  attributes.insert(attributes.end(), settings.begin(), settings.end());
  odbc_->AddDataSource(dataSource, TDLITE_DRIVER_PATH, attributes);
  // SetUp has already written the configuration, so it must be written again for the new data
  // source to be found.
  odbc_->Write();
  return Seed().AddConnection({.name = name,
                               .type = "O",
                               .odbcSource = dataSource,
                               .databaseId = "src",
                               .workDir = Work().string(),
                               .extractUser = "srcuser",
                               .extractPassword = kSourcePassword,
                               .attributes = "OdbcDsnArch~=2;64"});
}

// Both files are opened in one session, so a statement can name dw and kvrepo tables together.
Rows LoadFixture::Warehouse(const std::string& sql) {
  return EngineRows({{"dw", folder_ / "dw.db"}, {"kvrepo", folder_ / "kvrepo.db"}}, "kvuser", sql);
}

// Joins name=path pairs with semicolons and no trailing one: stage and sales give
// stage=<folder>/stage.db;sales=<folder>/sales.db. An empty list gives an empty string.
std::string LoadFixture::SourceDatabases(const std::vector<std::string>& names) const {
  std::string databases;
  for (const std::string& name : names) {
    databases += (databases.empty() ? "" : ";") + name + "=" + (folder_ / (name + ".db")).string();
  }
  return databases;
}

Rows LoadFixture::Source(const std::string& sql) { return Source({"src"}, sql); }

Rows LoadFixture::Source(const std::vector<std::string>& databases, const std::string& sql) {
  std::vector<TdLite::DatabaseFile> files;
  for (const std::string& name : databases) files.push_back({name, folder_ / (name + ".db")});
  return EngineRows(files, "srcuser", sql);
}

// Reads the file directly through SQLite, past the driver and engine. Nulls come back as <NULL>,
// which keeps them apart from empty text.
Rows LoadFixture::Repository(const std::string& sql) {
  Repository::SqliteStatement statement(repository_, sql);
  Rows rows;
  while (statement.Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < statement.ColumnCount(); ++i) row.push_back(statement.OptionalText(i).value_or("<NULL>"));
    rows.push_back(row);
  }
  return rows;
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is on file before the caller goes on; binary mode keeps line ends as given.
void LoadFixture::WriteFile(const std::filesystem::path& path, const std::string& text) const {
  std::ofstream(path, std::ios::binary) << text;
}

void LoadFixture::WriteScenario(const std::string& text) const { WriteFile(folder_ / "scenario.txt", text); }

// Returns the load table's key. The name also becomes a new warehouse table, so it must be unused
// within the test.
int LoadFixture::AddOrdersLoad(const std::string& name, const std::string& loadType, int connection,
                               const std::string& sourceSchema, const OrdersSource& source) {
  // The source table is shared by all loads of one test and may be created only once.
  if (!ordersSource_) {
    Source("CREATE TABLE src.load_orders (order_id INTEGER, region VARCHAR(10))");
    Source("INSERT INTO src.load_orders VALUES (1, 'N')");
    Source("INSERT INTO src.load_orders VALUES (2, 'S')");
    ordersSource_ = true;
  }
  Warehouse("CREATE TABLE dw." + name + " (ORDER_ID INTEGER, REGIONX VARCHAR(10))");
  // This row is the marker: a refused load must leave it alone, and after a successful one the
  // comparison of the whole table shows whether it was replaced.
  Warehouse("INSERT INTO dw." + name + " VALUES (99, 'kept')");
  return Seed().AddLoadTable(OrdersLoadTable(name, loadType, connection, sourceSchema, source));
}

// Clears the error and result of an earlier run first, so that leftovers cannot pass for this
// run's outcome; the starting code of -3 differs from the 1 that success is checked against.
bool LoadFixture::RunLoad(int loadTableKey, const std::string& name) {
  frame_->lastError.clear();
  load_->resultText = L"No return information provided";
  load_->resultCode = -3;
  return load_->Load(loadTableKey, Platform::FromUtf8(name), 1, 0);
}

// The outcome's type picks the expectation: a wstring is the reason at the end of the refusal
// message, while Rows are the full table contents after a successful load.
void LoadFixture::ExpectOrdersLoad(int loadTableKey, const std::string& name,
                                   const std::variant<std::wstring, Rows>& outcome, const std::string& refusedColumn) {
  const bool refused = std::holds_alternative<std::wstring>(outcome);
  EXPECT_EQ(RunLoad(loadTableKey, name), !refused) << name << ": " << Platform::ToUtf8(LastError());
  if (refused) {
    EXPECT_EQ(LastError(), L"Attempt to look up the source's columns has failed!\nThe source of the load column \"" +
                               Platform::FromUtf8(refusedColumn) + L"\" could not be looked up: " +
                               std::get<std::wstring>(outcome))
        << name;
    // A refusal must come before the target is touched, so the marker row is still the only one.
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + name), (Rows{{"99", "kept"}})) << name;
    return;
  }
  EXPECT_EQ(load_->resultCode, 1) << name;
  // Null regions compare as empty text, and sorting by order id makes the row order dependable.
  EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + name + " ORDER BY 1"),
            std::get<Rows>(outcome))
      << name;
}

// Stage holds the same two orders as src, while sales holds only order 7 and calls its column
// regionx, so the loaded rows tell which database was read.
void LoadFixture::AddStageAndSalesOrders() {
  Source({"stage"}, "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Source({"stage"}, "INSERT INTO stage.load_orders VALUES (1, 'N')");
  Source({"stage"}, "INSERT INTO stage.load_orders VALUES (2, 'S')");
  Source({"stage"}, "CREATE TABLE stage.one_row (one INTEGER)");
  Source({"stage"}, "INSERT INTO stage.one_row VALUES (1)");
  Source({"sales"}, "CREATE TABLE sales.load_orders (order_id INTEGER, regionx VARCHAR(10))");
  Source({"sales"}, "INSERT INTO sales.load_orders VALUES (7, 'W')");
}

// Runs each case as load type O and then T, each with its own target: a case named plain loads
// plain_O and plain_T. Cases that name a schema run as O only.
void LoadFixture::ExpectOrdersLoads(const std::vector<OrdersLoadCase>& cases,
                                    const std::function<std::wstring(const std::wstring&)>& tptRefusal) {
  for (const OrdersLoadCase& c : cases) {
    for (const std::string road : {"O", "T"}) {
      if (road == "T" && !c.schema.empty()) continue;
      const std::string name = c.name + "_" + road;
      std::variant<std::wstring, Rows> outcome = c.outcome;
      // tptRefusal turns the O wording of a refusal into the one expected for T. Without it both
      // types must give the same text, and expected rows are never changed.
      if (road == "T" && tptRefusal && std::holds_alternative<std::wstring>(outcome)) {
        outcome = tptRefusal(std::get<std::wstring>(outcome));
      }
      ExpectOrdersLoad(AddOrdersLoad(name, road, c.connection, c.schema, c.source), name, outcome, c.refusedColumn);
    }
  }
}

}  // namespace Kelvarin::Testing
