#pragma once
// The join-index class: builds the DDL of Teradata join indexes. The job thread makes one at
// start-up and lets it copy the repository connection and prefix from the main frame.

#include <cstdint>
#include <string>

#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin {

class CMainFrameShared;
class IBroWnd;

class CObjTeraCom {
 public:
  CObjTeraCom();
  virtual ~CObjTeraCom();
  CObjTeraCom(const CObjTeraCom&) = delete;
  CObjTeraCom& operator=(const CObjTeraCom&) = delete;

  // Keeps the frame and copies its repository handles, kind flags and prefix as they are now.
  void Init(CMainFrameShared* mainFrame);

  // The CREATE JOIN INDEX statement of the join index, its tokens expanded, ending with "\n;";
  // empty when it cannot be built, the reason in the frame's last error (and a failed query in
  // its last statement). The name is only handed on to the owner's primary-index lookup. Each
  // column's name stands quoted (QuoteTeradataName) as its alias, in the ORDER BY and as the
  // fallback primary index; its source table and column stay as written.
  std::wstring CreateJoinIndex(std::int32_t objectKey, const std::wstring& objectName, std::int32_t objectType);

  CMainFrameShared* frame = nullptr;
  IBroWnd* owner = nullptr;
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  std::int32_t sqlServer = 0;
  std::int32_t teradata = 0;
  std::int32_t oracle = 0;
  std::wstring metaDatabasePrefix;

 private:
  std::wstring Fail(const std::wstring& message);
  std::wstring FailStatement(const std::wstring& statement, const std::wstring& message);
};

}  // namespace Kelvarin
