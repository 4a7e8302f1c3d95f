#pragma once
// The load object over real ODBC: a tdlite data source whose session holds the repository
// ("kvrepo") and the warehouse database the load tables live in ("dw"), as a Teradata repository
// lives in its warehouse; a second tdlite data source ("source", logon srcuser / "Src'pw") that
// ODBC transfers read; the stand-ins of the Teradata utilities on PATH. The job thread is a
// recording owner that writes nothing: the tests read what it was told.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loads/CObjLoadTeraCom.h"
#include "platform/Time.h"
#include "scheduler/shared/CMainFrameShared.h"
#include "scheduler/shared/IBroWnd.h"
#include "scheduler/shared/IResultMessageReporter.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

using Rows = std::vector<std::vector<std::string>>;

// The job thread as the load object sees it: messages and procedure runs are recorded.
class RecordingJobThread final : public IBroWnd, public IResultMessageReporter {
 public:
  struct Message {
    std::int32_t kind;
    std::wstring text;
  };

  std::wstring GetPrimaryIndexName(std::int32_t, std::int32_t, const std::wstring&) override { return {}; }
  std::wstring GetPrimaryIndexColumns(std::int32_t, std::int32_t) override { return {}; }
  std::wstring GetFirstColumnName(std::int32_t, std::int32_t) override { return {}; }
  // Hands the scripted outcome to the load object, as the job thread does for load tables.
  bool RunObjectProcedure(std::int32_t objectKey, const std::wstring&, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override;
  std::wstring SubstituteParameters(const std::wstring& text) override;
  void ReportMessage(std::int32_t, std::int32_t, const std::wstring&, const std::wstring&, const std::wstring&,
                     const std::wstring&, std::int32_t) override {}
  std::int32_t GetBackgroundTaskNumber() override { return backgroundTask; }
  std::int32_t GetModeFlag() override { return 1; }
  void SetAbortRequest(std::int32_t) override {}
  std::int32_t GetAbortRequest() override { return 0; }
  void SetProgressReporting(std::int32_t) override {}
  std::int32_t GetProgressReporting() override { return 0; }
  std::wstring GetMetaDatabasePrefix() override { return L"kvrepo."; }

  void WriteObjectMessage(std::int32_t kind, std::int32_t, const std::wstring&, const std::wstring& message,
                          std::int32_t) override {
    messages.push_back({kind, message});
  }
  void WriteObjectMessage(std::int32_t kind, std::int32_t, const std::wstring&, const std::wstring& message,
                          const std::wstring&, std::int32_t) override {
    messages.push_back({kind, message});
  }
  void WriteResultMessage(std::int32_t kind, const std::wstring&, const std::wstring&, const std::wstring& message,
                          const std::wstring&, std::int32_t) override {
    messages.push_back({kind, message});
  }
  void WriteResultMessage(std::int32_t kind, const std::wstring&, const std::wstring&, const std::wstring& message,
                          std::int32_t) override {
    messages.push_back({kind, message});
  }

  // The texts of the messages of one kind, in order.
  std::vector<std::wstring> Texts(std::int32_t kind) const;

  CKvlMetaCom* metaCom = nullptr;
  CObjLoadTeraCom* load = nullptr;
  std::int32_t backgroundTask = -1;
  std::vector<Message> messages;
  std::vector<std::int32_t> procedureRuns;
  std::int32_t procedureCode = 1;
  std::wstring procedureText = L"Procedure done.";
};

// A clock whose time moves only when the sleeper sleeps.
class SteppedTime final : public Platform::IClock, public Platform::ISleeper {
 public:
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(now * 1000); }
  std::time_t Now() override { return now; }
  void Sleep(std::uint32_t milliseconds) override {
    now += milliseconds / 1000;
    ++sleeps;
  }
  std::time_t now = std::time(nullptr);
  int sleeps = 0;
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

  // SQL on the warehouse or the source through the test data source's engine.
  Rows Warehouse(const std::string& sql);
  Rows Source(const std::string& sql);
  Rows Repository(const std::string& sql);

  std::filesystem::path Work() const { return folder_ / "work"; }
  std::filesystem::path Data() const { return folder_ / "data"; }
  void WriteFile(const std::filesystem::path& path, const std::string& text) const;
  std::string ReadFile(const std::filesystem::path& path) const;
  void WriteScenario(const std::string& text) const;

  bool RunLoad(int loadTableKey, const std::string& name);
  std::wstring LastError() const { return frame_.lastError; }
  std::vector<std::wstring> Messages(std::int32_t kind) const { return owner_.Texts(kind); }

  TempFolder folder_;
  std::unique_ptr<OdbcTestEnvironment> odbc_;
  sqlite3* repository_ = nullptr;
  int warehouse_ = 0;
  int source_ = 0;
  int windows_ = 0;
  std::string tdpid_;
  CMainFrameShared frame_;
  RecordingJobThread owner_;
  SteppedTime time_;
  std::unique_ptr<CObjLoadTeraCom> load_;
};

}  // namespace Kelvarin::Testing
