#pragma once
// The process-wide main frame: version texts, folders, the job thread's log file and the values
// the job classes read through their pointer to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"
#include "platform/TextFile.h"
#include "scheduler/VersionResource.h"
#include "job_host/CMainFrameShared.h"
#include "target/SchedulerView.h"

namespace Kelvarin {

class CBroWnd;

// A line on standard error, one line whatever the text holds.
void WriteStandardErrorLine(const std::wstring& text);

class CMainFrame : public CMainFrameShared {
 public:
  // The target operations' view in a job thread: lines go to the log at level 9, task
  // messages become the job thread's audit and error rows.
  class SchedulerTargetView : public TargetAccess::SchedulerView {
   public:
    using LogCallback = std::function<void(const std::wstring&, std::int32_t)>;
    SchedulerTargetView(CKvlMetaCom& metaCom, CBroWnd& jobThread, LogCallback log);

    void ShowMessage(const std::wstring& text) override { log_(text, 9); }
    void ShowWarning(const std::wstring& text) override { log_(text, 9); }
    void ShowError(const std::wstring& text) override { log_(text, 9); }
    void ReportTaskMessage(std::int32_t type, std::int32_t objectKey, const std::wstring& objectName,
                           const std::wstring& kind, const std::wstring& message, const std::wstring& detail,
                           std::int32_t number) override;

   private:
    CBroWnd& jobThread_;
    LogCallback log_;
  };

  // `clock` and `sleeper` time the log's waits for another's lock on its file.
  explicit CMainFrame(Platform::IClock& clock = Platform::SystemClock(),
                      Platform::ISleeper& sleeper = Platform::SystemSleeper());
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Folders, default log name and version text, then the job thread; returns when it has ended.
  void Run();
  // Folders, default log name and version text from the version strings.
  void PrepareRun();
  // After the logon: the metadata access object, the target operations with their view (linked
  // both ways) and the process-wide metadata settings.
  bool PrepareCommon(DsnArchitecture dsnArchitecture, CBroWnd& jobThread);

  // Writes "<local time> <message>" when the log level reaches `level`, every control character
  // of the message written out ("\n", "\x1B"), so that an entry is always one line. Any thread
  // may write (the child processes' watcher reports through it); one waiting for another's lock on
  // the file holds up no other. A line is in the log whole or not at all: one the log file cannot
  // take whole goes to the program folder's log, after the name of the file it was meant for.
  void WriteLog(const std::wstring& message, std::int32_t level) override;
  void CloseLog();
  void ReportEvent(std::int32_t eventType, std::int32_t eventNumber, const std::wstring& text);

  // "Varnholt.log" in the program's folder: the log until the command line names one, and where
  // lines go that the named one cannot take.
  std::wstring ProgramFolderLog() const { return programDirectory + L"Varnholt.log"; }
  // The log file name with the job suffix worked in once the job key is known.
  static std::wstring LogPathForJob(const std::wstring& logFileName, std::int32_t jobKey, std::int32_t jobThreadNo);

  std::int32_t logLevel = 9;
  std::int32_t threadNumber = 0;
  std::int32_t jobThreadNumber = 0;
  std::int32_t jobKey = 0;
  std::wstring versionText;
  std::wstring logFileName;
  bool logOpen = false;
  // The start was refused as a second process of a run or of a job thread: the closing line,
  // written into the log of the process that runs or died, says so.
  bool startRefused = false;
  std::wstring logPath;
  std::wstring modulePath;
  std::vector<std::wstring> commandLine;  // the process's arguments, the program's path first
  Util::OemStrings versionStrings;
  std::wstring companyFolderName;
  std::wstring metaUserNameForSettings;
  std::unique_ptr<CBroWnd> jobThread;
  std::unique_ptr<SchedulerTargetView> targetView;

 private:
  void CloseLogLocked();
  // The line (its time and message) that the log file `path` could not take, for `failure`, written
  // to the program folder's log; the first time, also why, there and on standard error. Lets go of
  // `held` (the log mutex) before it writes.
  void WriteElsewhere(std::unique_lock<std::mutex>& held, const std::wstring& path, const std::wstring& time,
                      const std::wstring& message, const std::wstring& failure);

  std::mutex logMutex_;
  // Shared with the threads that write a line to it, so that a close leaves their line whole.
  std::shared_ptr<Platform::TextFileAppender> logFile_;
  // What this process knows of another's hold on the lock of the log file, and of the program
  // folder's log (opened for each line).
  Platform::AppendLockWait logLockWait_, elsewhereLockWait_;
  bool unwritableSaid_ = false;  // the log file's failure has been told
  // A line was meant for the job's log: its closing line follows, wherever the lines went (the
  // log, the program folder's log, the system log).
  bool jobLogBegun_ = false;
};

}  // namespace Kelvarin
