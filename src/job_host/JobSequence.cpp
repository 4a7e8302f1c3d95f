/*
 * Draws a job sequence number by adding a row to kv_wrk_sequence and reading back the session's
 * largest number. Both statements must run on connection1, because SESSION is what links the row
 * to its reader. A failure leaves its statement in LastStatement, is shown to the operator and is
 * returned as the failed lookup's reason.
 */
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

Platform::Lookup<std::int32_t> NextJobSequence(CMainFrameShared& frame, std::int32_t jobSequence) {
  using Sequence = Platform::Lookup<std::int32_t>;
  // A number the caller already has is kept without touching the database; 0 or less asks for a
  // new one.
  if (jobSequence >= 1) return Sequence::Found(jobSequence);
  const std::wstring insert = L"Insert into " + frame.metaDatabasePrefix +
                              L"kv_wrk_sequence(kv_sequence, kv_date, kv_session)  values (NULL, CURRENT_TIMESTAMP,SESSION)";
  {
    // The block ends the insert's statement object before the read makes its own on the same
    // connection.
    OwnedStatement statement(frame.connection1);
    if (!Succeeded(ExecuteText(statement.Handle(), insert))) {
      frame.LastStatement() = insert;
      const std::wstring failure =
          L"Attempt to add to kv_wrk_sequence has failed!\n" +
          ReadFirstDiagnostic(frame.environment, frame.connection1, statement.Handle()).message;
      ShowOperatorNotice(frame, failure);
      return Sequence::Failed(failure);
    }
  }
  // A session that has drawn before can have several rows; MAX reduces them to one value.
  const std::wstring select =
      L"Select MAX(kv_sequence) from " + frame.metaDatabasePrefix + L"kv_wrk_sequence where kv_session = SESSION";
  OwnedStatement statement(frame.connection1);
  RepositoryRead read(frame.environment, frame.connection1, statement.Handle());
  const std::size_t drawn = read.BindInteger();
  const RepositoryRead::Outcome outcome = read.Run(select);
  if (outcome != RepositoryRead::Outcome::Done) {
    frame.LastStatement() = select;
    const std::wstring failure = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                      ? L"Attempt to acquire sequence kv_script_seq.nextval has failed!\n"
                                      : L"Attempt to read kv_script_seq.nextval has failed!\n") +
                                 read.Diagnostic().message;
    ShowOperatorNotice(frame, failure);
    frame.lastError = read.Diagnostic().message;
    return Sequence::Failed(failure);
  }
  // The row just inserted is this session's: without it no number was drawn.
  if (read.RowCount() == 0 || read.IsNull(drawn)) {
    frame.LastStatement() = select;
    const std::wstring failure = L"No sequence of this session was found in kv_wrk_sequence after one was added.";
    ShowOperatorNotice(frame, failure);
    frame.lastError = failure;
    return Sequence::Failed(failure);
  }
  return Sequence::Found(read.Integer(drawn));
}

}  // namespace Kelvarin
