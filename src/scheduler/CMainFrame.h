#pragma once
// The process-wide main frame: version texts, folders, the job thread's log file and the values
// the job classes read through their pointer to it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client/KvOdbcHandle.h"
#include "platform/TextFile.h"
#include "scheduler/VersionResource.h"

namespace Kelvarin {

class CBroWnd;

class CMainFrame {
 public:
  CMainFrame();
  virtual ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Folders, default log name and version text, then the job thread; returns when it has ended.
  void Run();
  // Folders, default log name and version text from the version strings.
  void PrepareRun();

  // Writes "<local time> <message>" when the log level reaches `level`.
  void WriteLog(const std::wstring& message, std::int32_t level);
  void CloseLog();
  void ReportEvent(std::int32_t eventType, std::int32_t eventNumber, const std::wstring& text);
  void RememberMessage(const std::wstring& text);

  // The log file name with the job suffix worked in once the job key is known.
  static std::wstring LogPathForJob(const std::wstring& logFileName, std::int32_t jobKey, std::int32_t jobThreadNo);

  std::int32_t indentationWidth = 0;
  std::wstring metaDatabase;
  std::wstring dataWarehouseDatabase;
  std::wstring metaDataSource;
  std::wstring metaUserName;
  std::wstring metaPassword;
  std::array<std::wstring, 3> messageHistory;  // newest first
  std::wstring lastError;
  std::int32_t sqlServer = 0;
  std::int32_t teradata = 0;
  std::int32_t oracle = 0;
  KvOdbcHandle environment;
  KvOdbcHandle connection1;
  KvOdbcHandle connection2;
  std::wstring metaDatabasePrefix;
  std::wstring statementTerminator;
  std::int32_t logLevel = 9;
  std::int32_t threadNumber = 0;
  std::int32_t jobThreadNumber = 0;
  std::int32_t jobKey = 0;
  std::wstring versionText;
  std::wstring logFileName;
  bool logOpen = false;
  std::wstring logPath;
  std::wstring modulePath;
  std::wstring programDirectory;
  std::vector<std::wstring> commandLine;  // the process's arguments, the program's path first
  std::wstring defaultWorkDirectory;
  Util::OemStrings versionStrings;
  std::wstring companyFolderName;
  std::wstring defaultLoaderRoutine = L"FastLoad";
  std::wstring metaUserNameForSettings;
  std::wstring loadDateColumnName = L"dw_load_date";
  std::unique_ptr<CBroWnd> jobThread;

 private:
  Platform::TextFileWriter logFile_;
};

}  // namespace Kelvarin
