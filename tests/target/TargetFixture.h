#pragma once
// The target operations over real ODBC: a tdlite repository ("kvrepo"), a tdlite warehouse
// ("dw", logon dwuser / "Dw'secret") and a tdlite data source with scripted answers that stands
// for the other database types. Each has a journal of its requests. The repository holds one
// connection per database type: the warehouse's is Teradata, every other type reaches the
// scripted data source. The pool's clock is the test's.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "metacom/KvlMetaCom.h"
#include "platform/Time.h"
#include "target/SchedulerView.h"
#include "target/TargetOperations.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

using Rows = std::vector<std::vector<std::string>>;

class ManualClock final : public Platform::IClock {
 public:
  std::uint32_t TickCount() override { return tick; }
  std::time_t Now() override { return std::time(nullptr); }
  std::uint32_t tick = 5000;
};

// Writes rows through the repository as the scheduler's view does and records everything else.
class RecordingView final : public TargetAccess::SchedulerView {
 public:
  using SchedulerView::SchedulerView;

  struct TaskMessage {
    std::int32_t type;
    std::int32_t objectKey;
    std::wstring objectName;
    std::wstring message;
    std::wstring detail;
    std::int32_t number;
  };

  void ShowMessage(const std::wstring& text) override { lines.push_back(L"message: " + text); }
  void ShowWarning(const std::wstring& text) override { lines.push_back(L"warning: " + text); }
  void ShowError(const std::wstring& text) override { lines.push_back(L"error: " + text); }
  void ShowSqlStatement(const std::wstring& text) override { lines.push_back(L"sql: " + text); }
  void BeginWait(const std::wstring& text, bool) override { lines.push_back(L"wait: " + text); }
  void ReportTaskMessage(std::int32_t type, std::int32_t objectKey, const std::wstring& objectName,
                         const std::wstring&, const std::wstring& message, const std::wstring& detail,
                         std::int32_t number) override {
    taskMessages.push_back({type, objectKey, objectName, message, detail, number});
  }

  std::vector<std::wstring> lines;
  std::vector<TaskMessage> taskMessages;
};

// The template engine's answers, scripted: `text`, or with `error` set that error; each call is
// recorded and leaves one output line naming the template.
struct ScriptedTemplateEngine {
  struct Call {
    std::wstring templateName;
    std::int32_t objectKey;
    std::int32_t objectType;
    std::uint32_t operation;
  };
  std::wstring text = L"";
  std::wstring error = L"";
  std::vector<Call> calls = {};
};

class TargetFixture : public ::testing::Test {
 protected:
  static constexpr char kWarehousePassword[] = "Dw'secret";

  // The metadata access object's template engine becomes `engine`, which must outlive it.
  void UseTemplateEngine(ScriptedTemplateEngine& engine);
  // A template object with its header, linked to the owner for the operation code `kind`.
  int LinkTemplate(int ownerKey, const std::string& name, const std::string& kind);

  void SetUp() override;
  void TearDown() override;

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(repository_, "main"); }
  // The repository connection of a database type (4 the warehouse, the others scripted).
  int ConnectionOf(std::int32_t databaseType) const { return connections_.at(databaseType); }
  // A connection to the warehouse with other credentials.
  int AddWarehouseConnection(const std::string& name, const std::string& password);

  // The scripted data source's answers (read at each of its connects) and the journals.
  void WriteAnswers(const std::string& text) const;
  std::vector<std::string> ScriptedJournal() const { return JournalLines("scripted.journal"); }
  std::vector<std::string> WarehouseJournal() const { return JournalLines("warehouse.journal"); }
  std::vector<std::string> JournalLines(const std::string& name) const;

  // Runs SQL on the warehouse (its DBC views included) through the test data source's engine.
  Rows Warehouse(const std::string& sql);
  // A query on the repository file.
  Rows Repository(const std::string& sql);
  Rows ErrorRows() { return Repository("SELECT wd_status, wd_message FROM kv_wrk_error_log ORDER BY rowid"); }

  // A stage table (type 7) on the target of the connection, with its description and columns
  // (name, comment) in the repository.
  int AddTable(const std::string& name, int connectionKey, const std::string& description,
               const std::vector<std::pair<std::string, std::string>>& columns = {});
  structKvlObject Lookup(int objectKey);
  // An index row of kv_index_header with its columns in kv_index_col; `values` are further columns.
  int AddIndex(int tableKey, const std::string& name, const std::vector<std::string>& columns,
               const Repository::ColumnValues& values = {}, int indexKey = 0);

  // Every pool slot closed: the next leases connect afresh (and read the answers anew).
  void CloseEverySlot();
  // How many pool slots are leased: none once an operation has returned, whatever its outcome.
  int LeasedSlots() const;
  // One statement on a lease of the connection; its code.
  SQLRETURN Run(std::int32_t connectionKey, const std::wstring& statement);

  TempFolder folder_;
  std::string suffix_;  // data source names are the folder's own: the driver manager caches configurations
  std::unique_ptr<OdbcTestEnvironment> odbc_;
  sqlite3* repository_ = nullptr;
  std::map<std::int32_t, int> connections_;
  ManualClock clock_;
  std::unique_ptr<CKvlMetaCom> metaCom_;
  std::unique_ptr<RecordingView> view_;
  std::unique_ptr<TargetAccess::TargetOperations> target_;
};

}  // namespace Kelvarin::Testing
