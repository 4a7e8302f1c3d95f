#pragma once
// The load object over real ODBC: a tdlite data source whose session holds the repository
// ("kvrepo") and the warehouse database the load tables live in ("dw"), as a Teradata repository
// lives in its warehouse; a second tdlite data source ("source", logon srcuser / "Src'pw") that
// ODBC transfers read; the stand-ins of the Teradata utilities on PATH. The job thread is a
// recording one that writes nothing: the tests read what it was told.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "loads/CObjLoadTeraCom.h"
#include "platform/Time.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/loads/LoadHarness.h"
#include "tests/support/FileText.h"
#include "tests/support/OrdersLoadTable.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

using Rows = std::vector<std::vector<std::string>>;

// A clock whose time moves only when the sleeper sleeps; `whileSleeping`, when set, is what
// happens in the world meanwhile.
class SteppedTime final : public Platform::IClock, public Platform::ISleeper {
 public:
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(now * 1000); }
  std::time_t Now() override { return now; }
  void Sleep(std::uint32_t milliseconds) override {
    now += milliseconds / 1000;
    ++sleeps;
    if (whileSleeping) whileSleeping();
  }
  std::time_t now = std::time(nullptr);
  int sleeps = 0;
  std::function<void()> whileSleeping;
};

class LoadFixture : public ::testing::Test {
 protected:
  static constexpr char kRepositoryPassword[] = "Pa55'word";
  static constexpr char kSourcePassword[] = "Src'pw";
  static constexpr std::int32_t kJobKey = 42;
  static constexpr std::int32_t kTaskKey = 7;
  static constexpr std::int32_t kSequence = 3;

  void SetUp() override;
  void TearDown() override;

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(repository_, "main"); }
  // The warehouse connection (the repository's data source, marked as the data warehouse), an
  // ODBC connection to the source data source and a Windows connection whose work folder is
  // the test's.
  int WarehouseConnection() const { return warehouse_; }
  int SourceConnection() const { return source_; }
  int WindowsConnection() const { return windows_; }
  // A data source of the source's database (or of the databases its own "Databases" names) whose
  // driver has the test data source's further `settings` (README.md, "The test data source's
  // settings": a text driver's name, a fault), and an ODBC connection to it named `name`, with the
  // source's logon and the test's work folder.
  int AddSourceDriver(const std::string& name, const OdbcTestEnvironment::Attributes& settings);
  // The "Databases" setting of a data source of the source databases of the names, each the file
  // <name>.db of the test's folder.
  std::string SourceDatabases(const std::vector<std::string>& names) const;

  // SQL on the warehouse or the source through the test data source's engine.
  Rows Warehouse(const std::string& sql);
  Rows Source(const std::string& sql);
  // SQL through the engine on the source databases of the names (SourceDatabases).
  Rows Source(const std::vector<std::string>& databases, const std::string& sql);
  Rows Repository(const std::string& sql);

  // The scripted answers (testing/tdlite/engine/ScriptedAnswers.h) of the repository's data source,
  // when a test writes the file before this fixture's SetUp connects.
  std::filesystem::path RepositoryAnswers() const { return folder_ / "repository-answers.txt"; }
  // The journal of every request of the repository's data source, when a test makes the file before
  // this fixture's SetUp connects.
  std::filesystem::path RepositoryJournal() const { return folder_ / "repository.journal"; }
  std::filesystem::path Work() const { return folder_ / "work"; }
  std::filesystem::path Data() const { return folder_ / "data"; }
  void WriteFile(const std::filesystem::path& path, const std::string& text) const;
  void WriteScenario(const std::string& text) const;

  // The source's load_orders (order_id, region: two rows) and a load of it into dw.<name>, which
  // holds one row (99, 'kept') that the load's pre-load action deletes; of type `loadType` ("O"
  // the transfer, "T" the TPT load) over the connection, from the source schema `sourceSchema`.
  // Its REGIONX comes from load_orders.regionx, a source column that need not be there, and is not;
  // or as `source` says, read through its From.
  int AddOrdersLoad(const std::string& name, const std::string& loadType, int connection,
                    const std::string& sourceSchema = "src", const OrdersSource& source = {});

  bool RunLoad(int loadTableKey, const std::string& name);
  // Runs the orders load `name` and checks what it did: refused before its pre-load action with
  // the look-up failure of its `refusedColumn`, whose reason is `outcome`'s text, dw.<name> keeping
  // its row; or loaded, dw.<name> holding `outcome`'s rows (a missing REGIONX read as '').
  void ExpectOrdersLoad(int loadTableKey, const std::string& name, const std::variant<std::wstring, Rows>& outcome,
                        const std::string& refusedColumn = "ORDER_ID");
  // The source's stage.load_orders (order_id, region: (1, N), (2, S)) and stage.one_row (one: 1),
  // and sales.load_orders (order_id, regionx: (7, W)), the same table's name in another schema.
  void AddStageAndSalesOrders();
  // A case of the orders load on the ODBC roads.
  struct OrdersLoadCase {
    std::string name;
    int connection;
    OrdersSource source;
    std::string schema;                        // lt_source_schema, which only the transfer reads
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
    std::string refusedColumn = "ORDER_ID";    // the load column whose look-up a refusal names
  };
  // Each case's orders load as ExpectOrdersLoad checks it, on the transfer ("O") and, where the case
  // names no lt_source_schema, which it never reads, on the TPT load ("T"), whose refusal is the
  // transfer's as `tptRefusal` makes it (the way out it names may differ).
  void ExpectOrdersLoads(const std::vector<OrdersLoadCase>& cases,
                         const std::function<std::wstring(const std::wstring&)>& tptRefusal = {});
  std::wstring LastError() const { return harness_->frame.lastError; }
  std::vector<std::wstring> Messages(std::int32_t kind) const { return harness_->owner.Texts(kind); }

  TempFolder folder_;
  std::unique_ptr<OdbcTestEnvironment> odbc_;
  sqlite3* repository_ = nullptr;
  int warehouse_ = 0;
  int source_ = 0;
  int windows_ = 0;
  std::string tdpid_;
  bool ordersSource_ = false;  // whether the source's load_orders is made
  SteppedTime time_;
  std::unique_ptr<LoadHarness> harness_;
  // The harness's parts, as the tests use them.
  CObjLoadTeraCom* load_ = nullptr;
  CMainFrameShared* frame_ = nullptr;
  RecordingJobThread* owner_ = nullptr;
};

}  // namespace Kelvarin::Testing
