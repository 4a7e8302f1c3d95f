#include "scheduler/CMainFrame.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "metacom/DefaultColumnNames.h"
#include "metacom/HadoopConnectorNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "platform/EventLog.h"
#include "platform/Files.h"
#include "platform/ProcessReports.h"
#include "platform/ReturnedProcesses.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "scheduler/CBroWnd.h"
#include "services/TemplateEngineClient.h"
#include "services/VynClient.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

constexpr std::int32_t kEventError = 1;
constexpr std::size_t kEventTextLimit = 8191;
constexpr std::int32_t kRepositoryTypeTeradata = 4;

}  // namespace

CMainFrame::CMainFrame(Platform::IClock& clock, Platform::ISleeper& sleeper)
    : logLockWait_(clock, sleeper), elsewhereLockWait_(clock, sleeper) {}

CMainFrame::~CMainFrame() {
  KvOdbcDispatcher::SetFatalMessageSink(nullptr);
  // No task runs any more: what cannot be ended goes to the log alone.
  Platform::SetUnendedProcessReporter([this](const std::wstring& message) { WriteLog(message, 1); });
  // The target operations report through the view and read through the metadata access
  // object: they go first. The objects stop the programs they still run (a service).
  if (metaCom) metaCom->SetTargetOperations(nullptr);
  targetOperations.reset();
  targetView.reset();
  metaCom.reset();
  jobThread.reset();
  // What the job's programs left running ends now, while the log can still tell what could not
  // be ended; the ending at exit then finds nothing left.
  Platform::EndLeftRunning();
  Platform::SetUnendedProcessReporter(nullptr);
  if (jobLogBegun_) {
    WriteLog(startRefused ? L"Varnholt closing down after a refused start" : L"Varnholt closing down", 9);
    CloseLog();
  }
}

CMainFrame::SchedulerTargetView::SchedulerTargetView(CKvlMetaCom& metaCom, CBroWnd& jobThread, LogCallback log)
    : SchedulerView(metaCom), jobThread_(jobThread), log_(std::move(log)) {}

void CMainFrame::SchedulerTargetView::ReportTaskMessage(std::int32_t type, std::int32_t objectKey,
                                                        const std::wstring& objectName, const std::wstring& kind,
                                                        const std::wstring& message, const std::wstring& detail,
                                                        std::int32_t number) {
  jobThread_.ReportMessage(type, objectKey, objectName, kind, message, detail, number);
}

bool CMainFrame::PrepareCommon(DsnArchitecture dsnArchitecture, CBroWnd& jobThread) {
  metaCom = std::make_unique<CKvlMetaCom>();
  metaCom->SetLogCallback([this](const std::wstring& text, int level) { WriteLog(text, level); });
  metaCom->SetVynServiceFactory(VYN::MakeAdapterService);
  metaCom->SetTemplateEngineSupportFactory(TemplateEngine::MakeClientSupport);
  metaCom->SetSleeper(*jobThread.sleeper);
  targetView = std::make_unique<SchedulerTargetView>(
      *metaCom, jobThread, [this](const std::wstring& text, std::int32_t level) { WriteLog(text, level); });
  targetOperations = std::make_unique<TargetAccess::TargetOperations>(*targetView);
  metaCom->SetTargetOperations(targetOperations.get());
  targetOperations->SetMetaCom(metaCom.get());
  SetHadoopConnectorNames();
  InitialiseMetadataSettings(metaDataSource, metaUserNameForSettings, metaPassword, metaDatabase, metaDatabasePrefix,
                             metaUserName, kRepositoryTypeTeradata, dsnArchitecture);
  statementTerminator = GetMetadataSettings().statementTerminator;
  // A failed read has reported itself through the repository's error procedure; the built-in
  // names stay where the repository gave none. The type names only name objects in messages; the
  // load-date column's name that could not be read fails the loads that would use it.
  metaCom->LoadObjectTypeNames();
  DefaultColumnNames columnNames;
  if (!metaCom->LoadDefaultColumnNames(columnNames)) {
    loadDateColumnName = Platform::Lookup<std::wstring>::Failed(
        L"The repository's names of the system columns could not be read: " + metaCom->LastErrorWithDiagnostic());
    WriteLog(loadDateColumnName.Failure(), 1);
  } else if (columnNames.loadDate && !columnNames.loadDate->name.empty()) {
    loadDateColumnName = Platform::Lookup<std::wstring>::Found(columnNames.loadDate->name);
  }
  return true;
}

void CMainFrame::Run() {
  PrepareRun();
  // The access layer ends the process on an internal failure; its reason belongs in the log too.
  KvOdbcDispatcher::SetFatalMessageSink([this](const std::wstring& message) { WriteLog(message, 1); });
  jobThread = std::make_unique<CBroWnd>();
  // What an ending could not end: in the log and, at the end of a task's run, in its audit.
  Platform::SetUnendedProcessReporter([this](const std::wstring& message) {
    WriteLog(message, 1);
    jobThread->AuditUnendedProcess(message);
  });
  jobThread->StartJobThread(*this);
}

void CMainFrame::PrepareRun() {
  std::wstring folder = modulePath;
  std::size_t slash = folder.rfind(L'/');
  programDirectory = slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
  if (programDirectory.empty()) {
    ReportEvent(kEventError, 1, L"Varnholt \u2013 Directory path is empty");
    programDirectory = L"/";
  }
  std::wstring appData = Platform::FromUtf8(Platform::CommonAppDataFolder().string());
  if (!companyFolderName.empty() && !appData.empty()) {
    defaultWorkDirectory = Platform::JoinPath(Platform::JoinPath(appData, companyFolderName), L"Work");
  } else {
    defaultWorkDirectory = programDirectory;
  }
  indentationWidth = 2;
  logFileName = ProgramFolderLog();
  threadNumber = 0;
  jobThreadNumber = 0;
  jobKey = 0;
  logLevel = 9;
  std::wstring version = versionStrings.fileVersion.empty() ? L"1.0.0.0" : versionStrings.fileVersion;
  std::wstring build = versionStrings.specialBuild.empty() ? L"1" : versionStrings.specialBuild;
  versionText = L"Varnholt Version " + version + L" (build " + build + L")";
}

std::wstring CMainFrame::LogPathForJob(const std::wstring& name, std::int32_t key, std::int32_t jobThreadNo) {
  if (key == 0) return name;
  std::wstring suffix = Platform::Format(L"_%012d_%03d.log", key, jobThreadNo);
  // Only the file's own name takes the suffix: a folder named "x.log.d" must stay the folder it is.
  const std::size_t fileStart = name.rfind(L'/') + 1;
  const std::wstring fileName = name.substr(fileStart);
  if (fileName.find(L".log") == std::wstring::npos) return name + suffix;
  return name.substr(0, fileStart) + Platform::Replace(fileName, L".log", suffix);
}

void CMainFrame::WriteLog(const std::wstring& text, std::int32_t level) {
  std::unique_lock lock(logMutex_);
  if (logLevel < level) return;
  if (jobKey != 0) jobLogBegun_ = true;
  // One entry, one line, whatever the text holds: a line break or an escape sequence in a name
  // or a message from outside can neither forge lines nor hide them.
  const std::wstring message = Platform::EscapeControlCharacters(text);
  const std::wstring time = Platform::FormatLocalTimeNow(L"%d/%m/%y %H:%M:%S ");
  // A file removed while it is open (or its folder) would take lines that nobody reads: it is
  // opened again by its name, which makes it anew where its folder is still there.
  if (logOpen && logFile_->Unlinked()) CloseLogLocked();
  if (!logOpen) {
    logPath = LogPathForJob(logFileName, jobKey, jobThreadNumber);
    auto file = std::make_shared<Platform::TextFileAppender>(logLockWait_);
    // Appends to an existing file, creates a missing one.
    if (!file->Open(Platform::ToUtf8(logPath))) {
      int error = errno;
      std::wstring event =
          Platform::Format(L"%s %s %s %d.%s", std::wstring(L"An attempt by Varnholt to create the file"), logPath,
                           std::wstring(L" Has Failed.!!! Error Number "), error, message);
      ReportEvent(kEventError, 0, event);
      WriteElsewhere(lock, logPath, time, message, file->Failure());
      return;
    }
    logFile_ = std::move(file);
    logOpen = true;
  }
  const std::shared_ptr<Platform::TextFileAppender> file = logFile_;
  const std::wstring path = logPath;
  // Another's lock on the file may keep this line waiting: not the other threads' lines.
  lock.unlock();
  const Platform::FileWritten appended = file->Append(time + message + L"\n");
  lock.lock();
  const bool current = logFile_ == file;
  if (!appended) {
    // A full disk, say, or a file that is a device: the next line opens the file by its name again.
    if (current) CloseLogLocked();
    WriteElsewhere(lock, path, time, message, appended.failure);
    return;
  }
  // Until the job key is known the file name is not final.
  if (jobKey == 0 && current) CloseLogLocked();
}

void CMainFrame::WriteElsewhere(std::unique_lock<std::mutex>& held, const std::wstring& path,
                                const std::wstring& time, const std::wstring& message, const std::wstring& failure) {
  const bool tell = !unwritableSaid_;
  unwritableSaid_ = true;
  const std::wstring notice = Platform::Format(L"Varnholt cannot write its log file %s: %s.", path, failure);
  const std::wstring elsewhere = ProgramFolderLog();
  const std::wstring told = notice + Platform::Format(L" Its lines go to %s.", elsewhere);
  const std::wstring prefix = time + Platform::EscapeControlCharacters(path) + L": ";
  const bool same = elsewhere == path;
  held.unlock();
  if (same) {
    if (tell) WriteStandardErrorLine(notice);
    return;
  }
  // Opened for each line, as the log is before the job key is known: every runner of the
  // installation may write there.
  Platform::TextFileAppender file(elsewhereLockWait_);
  const Platform::FileWritten written =
      file.Open(Platform::ToUtf8(elsewhere))
          ? file.Append((tell ? prefix + Platform::EscapeControlCharacters(told) + L"\n" : L"") + prefix + message + L"\n")
          : Platform::FileWritten{file.Failure()};
  if (!tell) return;
  WriteStandardErrorLine(written ? told
                                 : notice + Platform::Format(L" Nor can it write %s: %s.", elsewhere, written.failure));
}

void WriteStandardErrorLine(const std::wstring& text) {
  std::cerr << Platform::ToUtf8(Platform::EscapeControlCharacters(text)) << std::endl;
}

void CMainFrame::CloseLog() {
  std::lock_guard lock(logMutex_);
  CloseLogLocked();
}

void CMainFrame::CloseLogLocked() {
  if (!logOpen) return;
  // Closed once the lines being written to it are.
  logFile_.reset();
  logOpen = false;
}

void CMainFrame::ReportEvent(std::int32_t eventType, std::int32_t eventNumber, const std::wstring& text) {
  (void)eventNumber;
  Platform::EventType type = eventType == kEventError ? Platform::EventType::Error
                             : eventType == 2         ? Platform::EventType::Warning
                                                      : Platform::EventType::Information;
  Platform::ReportEvent(type, text.substr(0, kEventTextLimit));
}

}  // namespace Kelvarin
