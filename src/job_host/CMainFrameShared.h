#pragma once
// The part of the main frame that the job classes (loads, exports, join indexes, target
// operations) read and write through their pointer to it: the repository connection and its
// settings, the metadata access object, the target operations, the folders, and the last error
// and statement texts that a failed step leaves for the job thread. CMainFrame, in the
// scheduler, derives from it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "odbc_client/KvOdbcHandle.h"
#include "platform/Lookup.h"

namespace Kelvarin {

class CKvlMetaCom;
namespace TargetAccess {
class TargetOperations;
}

class CMainFrameShared {
 public:
  CMainFrameShared();
  virtual ~CMainFrameShared();
  CMainFrameShared(const CMainFrameShared&) = delete;
  CMainFrameShared& operator=(const CMainFrameShared&) = delete;

  // Keeps the text as the newest of the last three messages; the oldest is dropped.
  void RememberMessage(const std::wstring& text);
  // A line of the job thread's log, written when the log level reaches `level`; the frame of a
  // job-thread process writes it, this one drops it.
  virtual void WriteLog(const std::wstring& message, std::int32_t level);
  // The newest message: the text of the last failed statement or command.
  std::wstring& LastStatement() { return messageHistory[0]; }

  std::int32_t indentationWidth = 0;  // the indentation unit of the scripts the job classes write
  std::wstring metaDatabase;
  std::wstring dataWarehouseDatabase;  // dc_database_id of the connection marked "DataWarehouse;"
  // Why dataWarehouseDatabase could not be read: its read failed, or no connection is marked but a
  // list holds the mark's text. Empty when it was read, or when no list holds that text (the id is
  // then empty: a utility logs on to its default system).
  std::wstring dataWarehouseDatabaseFailure;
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
  std::wstring metaDatabasePrefix;  // the metadata database followed by "."
  std::wstring statementTerminator;
  std::wstring programDirectory;  // ends with "/"
  std::wstring defaultWorkDirectory;
  std::wstring defaultLoaderRoutine = L"FastLoad";
  // The repository's name of the load-date column (kv_meta_names), read at start; failed when that
  // read failed, so that no load takes the built-in name for it.
  Platform::Lookup<std::wstring> loadDateColumnName = Platform::Lookup<std::wstring>::Found(L"dw_load_date");
  std::unique_ptr<CKvlMetaCom> metaCom;
  std::unique_ptr<TargetAccess::TargetOperations> targetOperations;
};

}  // namespace Kelvarin
