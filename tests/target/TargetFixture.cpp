/*
 * Gives each test its own set of databases in one temporary folder and joins the metadata access,
 * the recording view and the target operations on top of them. A test seeds repository rows, turns
 * them into objects by lookup, runs an operation, and then reads the result from the database
 * files, the journals or the view. The helpers for seeding and checking open the files directly,
 * while the operations go through ODBC, so the two sides meet only in the files. Scripted answers
 * are read when a connection opens, so they have to be written before the first lease or be
 * followed by closing the slots.
 */
#include "tests/target/TargetFixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/TemplateEngineClientSupport.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing {
namespace {

using Repository::SqlValue;

// Keeps no state of its own. Answers and recorded calls live in the engine it refers to, so a test
// can change the answer between calls and see calls made through different instances in one list.
class ScriptedTemplateSupport final : public TemplateEngine::ClientSupport {
 public:
  explicit ScriptedTemplateSupport(ScriptedTemplateEngine& engine) : engine_(engine) {}
  bool EvaluateSynchronous(const std::wstring& templateName, std::int32_t objectKey, std::int32_t objectType,
                           const std::wstring&, TemplateEngine::OperationType operation, std::wstring& result,
                           std::wstring& error, std::vector<std::wstring>& outputLines) override {
    // The call is recorded before the error is looked at, so failed evaluations are counted too,
    // and they also leave their output line.
    engine_.calls.push_back({templateName, objectKey, objectType, operation.Value()});
    outputLines.push_back(L"evaluate " + templateName);
    // A non-empty error decides the outcome. The result is then left untouched, even if a text is
    // scripted as well.
    if (!engine_.error.empty()) {
      error = engine_.error;
      return false;
    }
    result = engine_.text;
    return true;
  }

 private:
  ScriptedTemplateEngine& engine_;
};

}  // namespace

void TargetFixture::SetUp() {
  suffix_ = folder_.Path().filename().string();
  Repository::CreateRepositoryDatabase(folder_ / "kvrepo.db");
  // Creates the file empty, so that a test without scripted answers still has one to read at
  // connect time.
  WriteAnswers("");
  odbc_ = std::make_unique<OdbcTestEnvironment>(folder_ / "odbc");
  odbc_->AddDataSource("kvrepo_" + suffix_, TDLITE_DRIVER_PATH, {{"Databases", "kvrepo=" + (folder_ / "kvrepo.db").string()}});
  // The warehouse file does not exist yet, hence CreateDatabases. The repository source above goes
  // without it because its file has just been created.
  odbc_->AddDataSource("warehouse_" + suffix_, TDLITE_DRIVER_PATH,
                       {{"Databases", "dw=" + (folder_ / "dw.db").string()},
                        {"CreateDatabases", "Yes"},
                        {"LogonUser", "dwuser"},
                        {"LogonPassword", kWarehousePassword},
                        {"Journal", (folder_ / "warehouse.journal").string()}});
  // All database types except Teradata share this source, so they also share one answers file and
  // one journal.
  odbc_->AddDataSource("scripted_" + suffix_, TDLITE_DRIVER_PATH,
                       {{"Databases", "scratch=" + (folder_ / "scratch.db").string()},
                        {"CreateDatabases", "Yes"},
                        {"Answers", (folder_ / "answers.txt").string()},
                        {"Journal", (folder_ / "scripted.journal").string()}});
  // Writes the configuration once all three sources are known and before anything connects through
  // them.
  odbc_->Write();

  if (sqlite3_open((folder_ / "kvrepo.db").c_str(), &repository_) != SQLITE_OK) {
    throw std::runtime_error("cannot open the repository");
  }
  // This handle and the ODBC driver work on the same file. The timeout makes SQLite wait up to ten
  // seconds for the other's lock where it would otherwise report busy at once.
  sqlite3_busy_timeout(repository_, 10000);
  // The database type is not given, so the seed's default applies, and it has to agree with the
  // Teradata key used in the map.
  connections_[DatabaseType::Teradata] = Seed().AddConnection({.name = "warehouse",
                                                               .odbcSource = "warehouse_" + suffix_,
                                                               .databaseId = "dw",
                                                               .extractUser = "dwuser",
                                                               .extractPassword = kWarehousePassword,
                                                               .attributes = "OdbcDsnArch~=2;64"});
  for (std::int32_t type : {DatabaseType::Other, DatabaseType::SqlServer, DatabaseType::Db2, DatabaseType::Oracle,
                            DatabaseType::Netezza, DatabaseType::Greenplum, DatabaseType::ParAccel, DatabaseType::Pdw,
                            DatabaseType::Custom}) {
    connections_[type] = Seed().AddConnection({.name = "scripted_" + std::to_string(type),
                                               .databaseType = type,
                                               .odbcSource = "scripted_" + suffix_,
                                               .databaseId = "scratch",
                                               .extractUser = "scripter",
                                               .extractPassword = "scripted",
                                               .attributes = "OdbcDsnArch~=2;64"});
  }

  // The repository's user has a quote: it reaches the targets only as a literal.
  InitialiseMetadataSettings(Platform::FromUtf8("kvrepo_" + suffix_), L"kv'user", L"kv password", L"kvrepo",
                             L"kvrepo.", L"dwuser", DatabaseType::Teradata, DsnArchitecture::Bits64);
  // Each object is built on the one before: the view takes the metadata access and the operations
  // take the view. The last calls then link operations and metadata access in both directions,
  // which a constructor could not do.
  metaCom_ = std::make_unique<CKvlMetaCom>();
  view_ = std::make_unique<RecordingView>(*metaCom_);
  target_ = std::make_unique<TargetAccess::TargetOperations>(*view_);
  target_->SetClock(clock_);
  target_->SetMetaCom(metaCom_.get());
  metaCom_->SetTargetOperations(target_.get());
}

void TargetFixture::TearDown() {
  // GoogleTest runs TearDown even when SetUp has thrown, so the operations may not exist yet. The
  // leases have to be counted before the reset below destroys the pool.
  if (target_) {
    EXPECT_EQ(LeasedSlots(), 0) << "a lease outlived its operation";
  }
  // Destroys in the reverse order of construction, so that the view and the metadata access
  // outlive the objects holding references to them.
  target_.reset();
  view_.reset();
  metaCom_.reset();
  if (repository_ != nullptr) sqlite3_close(repository_);
}

// The new key is returned but not entered in connections_, so ConnectionOf still gives the
// standard warehouse connection.
int TargetFixture::AddWarehouseConnection(const std::string& name, const std::string& password) {
  return Seed().AddConnection({.name = name,
                               .odbcSource = "warehouse_" + suffix_,
                               .databaseId = "dw",
                               .extractUser = "dwuser",
                               .extractPassword = password,
                               .attributes = "OdbcDsnArch~=2;64"});
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// complete on disk when the function returns.
void TargetFixture::WriteAnswers(const std::string& text) const { std::ofstream(folder_ / "answers.txt") << text; }

std::vector<std::string> TargetFixture::JournalLines(const std::string& name) const {
  // A journal that does not exist yet simply gives no lines.
  std::ifstream in(folder_ / name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each call opens its own session on the file, outside the connection pool, so it leaves no lease
// behind. A missing database is created, which lets a test make its tables before any ODBC
// connection exists.
Rows TargetFixture::Warehouse(const std::string& sql) {
  TdLite::SessionOptions options;
  options.databases = {{"dw", folder_ / "dw.db"}};
  options.createMissingDatabases = true;
  options.userName = "dwuser";
  TdLite::Session session(options);
  return TdLite::TextRows(session.Execute(sql));
}

Rows TargetFixture::Repository(const std::string& sql) {
  Repository::SqliteStatement statement(repository_, sql);
  Rows rows;
  while (statement.Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < statement.ColumnCount(); ++i) {
      // NULL gets a visible marker, so an expected row can tell it from an empty string.
      row.push_back(statement.OptionalText(i).value_or("<NULL>"));
    }
    rows.push_back(row);
  }
  return rows;
}

void TargetFixture::UseTemplateEngine(ScriptedTemplateEngine& engine) {
  // The factory captures the engine by reference and ignores its arguments, so whatever is asked
  // for is served from the same script.
  metaCom_->SetTemplateEngineSupportFactory(
      [&engine](int, const std::wstring&) { return std::make_unique<ScriptedTemplateSupport>(engine); });
}

// The link is an attribute row of type "L" on the owner, with the operation code in ta_ind_1 and
// the template's key in ta_val_1.
int TargetFixture::LinkTemplate(int ownerKey, const std::string& name, const std::string& kind) {
  const int key = Seed().AddObject(name, ObjectType::Template);
  Seed().Insert("kv_tem_header", {{"th_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                  {"th_name", std::string(name)}, {"th_type", std::string("3")}});
  Seed().AddTableAttributes(ownerKey, "L",
                            {{"ta_ind_1", std::string(kind)}, {"ta_val_1", Repository::SqlValue{std::int64_t{key}}}});
  return key;
}

int TargetFixture::AddTable(const std::string& name, int connectionKey, const std::string& description,
                            const std::vector<std::pair<std::string, std::string>>& columns) {
  // Each table gets a target of its own, such as "orders_target" for "orders", so tables in one
  // test can sit on different connections.
  const int target = Seed().AddTarget({.name = name + "_target", .connectionKey = connectionKey, .database = "dw"});
  const int key = Seed().AddObject(name, 7, target);
  Seed().Insert("kv_stage_tab", {{"st_obj_key", SqlValue{std::int64_t{key}}},
                                 {"st_table_name", name},
                                 {"st_short_name", name},
                                 {"st_description", description.empty() ? SqlValue{nullptr} : SqlValue{description}}});
  int order = 0;
  for (const auto& [column, comment] : columns) {
    // An empty comment is stored as NULL, like an empty description above. The order is
    // incremented before use, so columns are numbered from 1.
    Seed().Insert("kv_stage_col", {{"sc_obj_key", SqlValue{std::int64_t{key}}},
                                   {"sc_col_name", column},
                                   {"sc_src_strategy", comment.empty() ? SqlValue{nullptr} : SqlValue{comment}},
                                   {"sc_order", SqlValue{std::int64_t{++order}}}});
  }
  return key;
}

structKvlObject TargetFixture::Lookup(int objectKey) {
  structKvlObject object;
  object.objectKey = objectKey;
  // Throws because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
  // The test ends here and does not go on with a half-filled object.
  if (metaCom_->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    throw std::runtime_error("object lookup failed: " + Platform::ToUtf8(metaCom_->LastError));
  }
  return object;
}

int TargetFixture::AddIndex(int tableKey, const std::string& name, const std::vector<std::string>& columns,
                            const Repository::ColumnValues& values, int indexKey) {
  Repository::ColumnValues row = {{"ih_obj_key", SqlValue{std::int64_t{tableKey}}},
                                  {"ih_index_name", name},
                                  {"ih_active", std::string("Y")},
                                  {"ih_rebuild_freq", std::string("Daily")}};
  if (indexKey > 0) row.emplace_back("ih_index_key", SqlValue{std::int64_t{indexKey}});
  for (const auto& value : values) {
    // A given value replaces the default of the same column, so ih_active "N" overrides "Y", and
    // other columns are appended. Adding them blindly would name a column twice in the insert.
    auto same = std::find_if(row.begin(), row.end(), [&](const auto& entry) { return entry.first == value.first; });
    if (same != row.end()) {
      same->second = value.second;
    } else {
      row.push_back(value);
    }
  }
  // The value returned by the insert links the column rows to the header and is also the result,
  // whether or not an index key was passed in.
  const int key = static_cast<int>(Seed().Insert("kv_index_header", row));
  int number = 0;
  for (const std::string& column : columns) {
    // A leading "+" marks an included column: "+amount" is stored as "amount" with flag "Y". Names
    // must not be empty, since front() needs at least one character.
    const bool included = column.front() == '+';
    Seed().Insert("kv_index_col", {{"ic_obj_key", SqlValue{std::int64_t{tableKey}}},
                                   {"ic_index_key", SqlValue{std::int64_t{key}}},
                                   {"ic_column_no", SqlValue{std::int64_t{++number}}},
                                   {"ic_column", included ? column.substr(1) : column},
                                   {"ic_include_flag", std::string(included ? "Y" : "N")}});
  }
  return key;
}

// Closes slots without asking whether they are leased, so it belongs between operations and not
// inside one.
void TargetFixture::CloseEverySlot() {
  for (int slot = 0; slot < TargetAccess::TargetOperations::kPoolSize; ++slot) target_->CloseConnectionSlot(slot);
}

int TargetFixture::LeasedSlots() const {
  int leased = 0;
  for (int slot = 0; slot < TargetAccess::TargetOperations::kPoolSize; ++slot) leased += target_->Slot(slot).leased;
  return leased;
}

SQLRETURN TargetFixture::Run(std::int32_t connectionKey, const std::wstring& statement) {
  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  // A failed lease and a failed statement can both come back as SQL_ERROR, so the code alone does
  // not tell them apart.
  if (!target_->AcquireTargetConnection(connectionKey, slot, environment, connection, handle)) return SQL_ERROR;
  // The converted text is kept in a variable because the driver reads it through a pointer up to
  // its terminating zero.
  const std::u16string text = Platform::ToSqlWide(statement);
  const SQLRETURN code = SQLExecDirectW(handle, AsSqlWChar(text), SQL_NTS);
  // Released whatever the statement returned, otherwise the lease check in TearDown would fail the
  // test. The handle must not be used after this.
  target_->ReleaseTargetConnection(slot);
  return code;
}

}  // namespace Kelvarin::Testing
