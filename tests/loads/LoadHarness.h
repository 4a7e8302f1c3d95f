#pragma once
// The load object wired as the job thread wires it, for tests and benchmarks: a frame connected to
// a repository data source, a metadata access object, and a job thread that records what it is
// told (messages, procedure runs) and substitutes parameters through the metadata access object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loads/CObjLoadTeraCom.h"
#include "odbc_client/DsnArchitecture.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/IResultMessageReporter.h"
#include "platform/Lookup.h"
#include "target/SchedulerView.h"

namespace Kelvarin {
class CKvlMetaCom;
}

namespace Kelvarin::Testing {

class RecordingJobThread final : public IBroWnd, public IResultMessageReporter {
 public:
  struct Message {
    std::int32_t kind;
    std::wstring text;
  };

  Platform::Lookup<std::wstring> GetPrimaryIndexName(std::int32_t, std::int32_t, const std::wstring&) override {
    return primaryIndexName;
  }
  Platform::Lookup<std::wstring> GetPrimaryIndexColumns(std::int32_t, std::int32_t) override {
    return primaryIndexColumns;
  }
  Platform::Lookup<std::wstring> GetFirstColumnName(std::int32_t, std::int32_t) override { return firstColumnName; }
  // Hands the scripted outcome to the job class that asked (the load object unless the outcome
  // fields point elsewhere), as the job thread does.
  bool RunObjectProcedure(std::int32_t objectKey, const std::wstring&, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override;
  Platform::Lookup<std::wstring> SubstituteParameters(const std::wstring& text) override;
  void ReportMessage(std::int32_t kind, std::int32_t, const std::wstring&, const std::wstring&,
                     const std::wstring& message, const std::wstring&, std::int32_t) override {
    reports.push_back({kind, message});
  }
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

  // The texts of the messages (or reports) of one kind, in order.
  std::vector<std::wstring> Texts(std::int32_t kind) const;
  std::vector<std::wstring> ReportTexts(std::int32_t kind) const;

  CKvlMetaCom* metaCom = nullptr;
  CObjLoadTeraCom* load = nullptr;
  std::int32_t backgroundTask = -1;
  std::vector<Message> messages;
  std::vector<Message> reports;  // ReportMessage's, by its own kinds
  std::int32_t* procedureOutcomeCode = nullptr;
  std::wstring* procedureOutcomeText = nullptr;
  std::vector<std::int32_t> procedureRuns;
  // What the primary-index lookups answer.
  Platform::Lookup<std::wstring> primaryIndexName = Platform::Lookup<std::wstring>::Absent();
  Platform::Lookup<std::wstring> primaryIndexColumns = Platform::Lookup<std::wstring>::Absent();
  Platform::Lookup<std::wstring> firstColumnName = Platform::Lookup<std::wstring>::Absent();
  std::int32_t procedureCode = 1;
  std::wstring procedureText = L"Procedure done.";
};

// The target operations' view: audit and error rows through the metadata access object, the
// task messages of the target operations (the pre-load action's) recorded.
class RecordingTargetView final : public TargetAccess::SchedulerView {
 public:
  using SchedulerView::SchedulerView;
  void ShowMessage(const std::wstring&) override {}
  void ShowWarning(const std::wstring&) override {}
  void ShowError(const std::wstring&) override {}
  void ReportTaskMessage(std::int32_t, std::int32_t, const std::wstring&, const std::wstring&,
                         const std::wstring& message, const std::wstring&, std::int32_t) override {
    taskMessages.push_back(message);
  }

  std::vector<std::wstring> taskMessages;
};

// The frame's two repository connections to a Teradata repository "kvrepo" of the data source
// (whose metadata settings it initialises), its metadata access object, and the load object
// linked to it and to the recording job thread. The warehouse (tdpid) is the same data source,
// reached in process unless another architecture is named.
class LoadHarness {
 public:
  LoadHarness(const std::string& dataSource, const std::string& user, const std::string& password,
              DsnArchitecture architecture = DsnArchitecture::Bits64);
  ~LoadHarness();
  LoadHarness(const LoadHarness&) = delete;
  LoadHarness& operator=(const LoadHarness&) = delete;

  CMainFrameShared frame;
  RecordingJobThread owner;
  std::unique_ptr<RecordingTargetView> targetView;
  std::unique_ptr<CObjLoadTeraCom> load;
};

}  // namespace Kelvarin::Testing
