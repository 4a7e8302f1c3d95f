#pragma once
// The job thread: one process runs one thread of one job. It reads the command line, logs on to
// the metadata repository and runs the job, reporting every outcome in its log and the repository.

#include <cstdint>
#include <string>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin {

class CMainFrame;

class CBroWnd {
 public:
  CBroWnd();
  virtual ~CBroWnd();
  CBroWnd(const CBroWnd&) = delete;
  CBroWnd& operator=(const CBroWnd&) = delete;

  // Runs the whole job thread; every outcome is in the log and, once logged on, the repository.
  void StartJobThread(CMainFrame& mainFrame);

  std::int32_t OdbcLogon();
  void ReadSessionNumber();
  std::wstring GetDataWarehouseDatabase();
  void OdbcLogoff();

  void Log(const std::wstring& message, std::int32_t level);
  void LogParameters();

  // Runs one labelled statement on the caller's statement; 1 when it succeeded or counts as
  // succeeded, 0 after logging the failure and writing its audit row.
  std::int32_t ExecuteStatement(const std::wstring& statementText, KvOdbcHandle statement, std::int32_t level,
                                const std::wstring& status, const std::wstring& label);
  void WriteAuditRow(const std::wstring& message, const std::wstring& status);
  void WriteErrorRow(const std::wstring& message, const std::wstring& status);

  std::wstring GetMetaDatabasePrefix() const { return metaDatabasePrefix; }

  CMainFrame* mainFrame = nullptr;
  std::wstring schedulerLogName;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  std::int32_t modeFlag = 0;
  std::int32_t backgroundTaskNumber = 0;
  bool detailFlag = false;
  std::wstring versionText;
  std::wstring metaUserName;
  std::wstring metaPassword;
  std::wstring metaDataSource;
  DsnArchitecture dsnArchitecture = DsnArchitecture::Bits32;
  std::wstring metaDatabase;
  std::wstring metaDatabasePrefix;
  std::wstring logFileName;
  std::wstring workDirectory;
  std::wstring jobKeyText;
  std::wstring sequenceText;
  std::int32_t sessionNumber = 0;
  std::int32_t threadNumber = 0;
  std::int32_t jobKey = 0;
  std::int32_t currentTaskKey = 0;
  std::int32_t currentLogLevel = 3;
  std::int32_t jobSequence = 0;
  std::int32_t jobThreadNumber = 0;
  std::wstring jobName;
  std::wstring taskName;
  std::wstring flag;
  KvOdbcHandle environment;
  KvOdbcHandle connection1;
  KvOdbcHandle connection2;
  std::int32_t auditJobKey = 0;
  std::int32_t auditTaskKey = 0;
  std::wstring scriptJobName;
  std::wstring scriptTaskName;

 private:
  struct Diagnostic {
    bool found = false;
    std::wstring state;
    std::int32_t nativeError = 0;
    std::wstring message;
  };
  Diagnostic ReadDiagnostic(KvOdbcHandle connection, KvOdbcHandle statement, std::size_t messageCharacters);
  void CallLogProcedure(const std::wstring& procedure, const std::wstring& message, const std::wstring& status,
                        bool cutMessage, const std::wstring& extraArguments);
};

}  // namespace Kelvarin
