#include "job_host/JobSequence.h"

#include <iostream>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin {

void ShowOperatorNotice(CMainFrameShared& frame, const std::wstring& text) {
  std::cerr << Platform::ToUtf8(text) << "\n";
  frame.WriteLog(Platform::TrimRight(text), 2);
}

std::int32_t NextJobSequence(CMainFrameShared& frame, std::int32_t jobSequence) {
  if (jobSequence >= 1) return jobSequence;
  const std::wstring insert = L"Insert into " + frame.metaDatabasePrefix +
                              L"kv_wrk_sequence(kv_sequence, kv_date, kv_session)  values (NULL, CURRENT_TIMESTAMP,SESSION)";
  {
    OwnedStatement statement(frame.connection1);
    if (!Succeeded(ExecuteText(statement.Handle(), insert))) {
      frame.LastStatement() = insert;
      ShowOperatorNotice(frame, L"Attempt to add to kv_wrk_sequence has failed!\n" +
                                    ReadFirstDiagnostic(frame.environment, frame.connection1, statement.Handle()).message);
      return 0;
    }
  }
  const std::wstring select =
      L"Select MAX(kv_sequence) from " + frame.metaDatabasePrefix + L"kv_wrk_sequence where kv_session = SESSION";
  OwnedStatement statement(frame.connection1);
  RepositoryRead read(frame.environment, frame.connection1, statement.Handle());
  read.BindInteger();
  const RepositoryRead::Outcome outcome = read.Run(select);
  if (outcome != RepositoryRead::Outcome::Done) {
    frame.LastStatement() = select;
    ShowOperatorNotice(frame, (outcome == RepositoryRead::Outcome::ExecuteFailed
                                   ? L"Attempt to acquire sequence kv_script_seq.nextval has failed!\n"
                                   : L"Attempt to read kv_script_seq.nextval has failed!\n") +
                                  read.Diagnostic().message);
    frame.lastError = read.Diagnostic().message;
    return 0;
  }
  return read.Integer(1);
}

}  // namespace Kelvarin
