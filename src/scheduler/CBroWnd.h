#pragma once
// The job thread: one process runs one thread of one job. It reads the command line, logs on to
// the metadata repository, starts a NEW run of its job or RESTARTs one, claims the job's waiting
// tasks one at a time beside the job's other threads, runs each by its action and object type,
// and, when it wins the election at the end, closes the job and runs its publish command. Every
// outcome is in the log and, once logged on, in the repository.
//
// The job classes reach it only through IBroWnd and IResultMessageReporter.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"
#include "platform/Lookup.h"
#include "platform/Time.h"
#include "job_host/RepositoryStatement.h"
#include "job_host/IBroWnd.h"
#include "job_host/IResultMessageReporter.h"

namespace Kelvarin {

class CKvlMetaCom;
class CMainFrame;
struct IndexList;
struct structKvlObject;
namespace TargetAccess {
class TargetOperations;
}
class CObjExportTeraCom;
class CObjLoadTeraCom;
class CObjTeraCom;

class CBroWnd : public IBroWnd, public IResultMessageReporter {
 public:
  CBroWnd();
  ~CBroWnd() override;
  CBroWnd(const CBroWnd&) = delete;
  CBroWnd& operator=(const CBroWnd&) = delete;

  // Runs the whole job thread; every outcome is in the log and, once logged on, the repository.
  void StartJobThread(CMainFrame& mainFrame);
  // Makes the three job classes and links them to this object and the main frame.
  void CreateJobClasses(CMainFrame& mainFrame);

  std::int32_t OdbcLogon();
  // False when the read failed (said on standard error and in the log, with the statement).
  bool ReadSessionNumber();
  std::wstring GetDataWarehouseDatabase();
  void OdbcLogoff();

  void Log(const std::wstring& message, std::int32_t level);
  // A failure that ends the start of the job thread (or its work): logged, and written to
  // standard error too, so that whoever started the runner sees it whatever the log level.
  void ReportStartFailure(const std::wstring& message, std::int32_t level);
  // A start refused because its run or its job thread has a process already: this process's
  // lines share that one's log, and its closing line says it was refused.
  void NoteRefusedStart();
  // What is wrong with the start parameters, each naming its option; empty when nothing is.
  std::wstring MissingParameters() const;
  void LogParameters();

  // Runs one labelled statement on the caller's statement; 1 when it succeeded or counts as
  // succeeded, 0 after logging the failure and writing its audit row.
  std::int32_t ExecuteStatement(const std::wstring& statementText, KvOdbcHandle statement, std::int32_t level,
                                const std::wstring& status, const std::wstring& label);
  // A statement and its step label. A step with a refusal is a write guarded by its own check
  // (an insert of a row only where none like it exists): when it writes no row, the check found
  // what it guards against, and the refusal is reported as the step's failure.
  struct LabelledStep {
    std::wstring text;
    const wchar_t* label = L"";
    std::wstring refusalWithoutRow{};
  };
  // ExecuteStatement for a labelled step, its refusal included.
  std::int32_t ExecuteStep(const LabelledStep& step, KvOdbcHandle statement, std::int32_t level,
                           const std::wstring& status);
  // How a transaction ended: committed; failed (rolled back, or its open work undone by closing
  // its connection); or committed, but its connection could not be switched back to autocommit,
  // so that what it wrote holds and connection 1 is closed.
  enum class TransactionEnd { Committed, Failed, CommittedConnectionClosed };
  // Runs the labelled steps on connection 1 as one transaction, so that a job thread that dies
  // half-way leaves all of them done or none. Committed once they are; Failed when one failed or
  // the transaction could not be begun or committed: it is then rolled back, and the failure is
  // logged and written as an audit row afterwards, so that the row stays. When the rollback or
  // the switch back to autocommit fails, connection 1 is closed (which rolls open work back) and
  // is null from then on: the caller ends the job thread, and audit rows go through connection 2.
  // A switch that fails after the commit is reported as a failure too, and the caller says what
  // the committed work leaves (CommittedConnectionClosed). `purpose` names the whole in the failure
  // text ("start the run").
  TransactionEnd ExecuteTransaction(std::span<const LabelledStep> steps, KvOdbcHandle statement, std::int32_t level,
                                    const std::wstring& status, const std::wstring& purpose);
  // A statement's or read's failure, or a refusal (no statement): its text, the statement to log
  // with it, and whether it is written as an audit row too.
  struct StepFailure {
    std::wstring text;
    std::wstring statementText;
    bool audited = true;
  };
  // ExecuteTransaction for any work on `statement` (reads and steps, each decided on what the reads
  // before it found): the work returns the failure or refusal that rolls the transaction back, which
  // is reported as a failed step once the transaction has ended, or nothing to commit.
  TransactionEnd RunTransaction(const std::function<std::optional<StepFailure>()>& work, KvOdbcHandle statement,
                                std::int32_t level, const std::wstring& status, const std::wstring& purpose);
  void WriteAuditRow(const std::wstring& message, const std::wstring& status);
  void WriteErrorRow(const std::wstring& message, const std::wstring& status);
  // A process that an ending could not end, reported on the thread that ended it: when that is
  // this job thread while it runs a task (the task's programs ended with their runs), the report
  // goes into the task's audit as well. Any thread may call it.
  void AuditUnendedProcess(const std::wstring& message);

  // ---- The job: NEW or RESTART, the task loop, job completion ----

  // NEW or RESTART by the flag, the task loop, the logoff and the finisher's publish command.
  void RunJob();
  // 1 when the run exists and this thread is registered; 0 when the start failed or was refused.
  std::int32_t StartNewJob();
  std::int32_t RestartJob();
  // What the mark of every program this runner starts names (see Platform::RunMark): the run,
  // "sequence=S thread=T ", then the job, as JobMarkText gives it.
  std::wstring RunMarkText() const;
  // "job=NAME repository=DATABASE@DSN", and the ODBC configuration files that resolve the data
  // source where they are set: names upper-cased as the repository compares them, each value with
  // "%", blanks, "=" and control characters written "%XX".
  std::wstring JobMarkText() const;
  // Before this thread runs a task: what runners of this job that are gone left running is ended,
  // each process reported in the log and an audit row.
  void EndWhatGoneRunnersLeft();
  // 1 when this thread ended its part of the job in order (its thread row removed), 0 when a step
  // or a read failed, or when it must keep its row on the run (a task it ran stays marked running).
  std::int32_t RunTaskLoop();
  // Runs the claimed task and writes its final status row; always 1.
  std::int32_t TaskProcess();

  std::int32_t RunLoadTask(std::int32_t objectKey, const std::wstring& name, std::int32_t first, std::int32_t second);
  std::int32_t RunNativeLoadTask(std::int32_t objectKey, const std::wstring& name, std::int32_t first,
                                 std::int32_t second, std::int32_t sourceConnectionKey, std::int32_t loadObjectType);

  // ---- Services for the job classes ----

  Platform::Lookup<std::wstring> GetPrimaryIndexName(std::int32_t objectType, std::int32_t objectKey,
                                                     const std::wstring& unused) override;
  Platform::Lookup<std::wstring> GetPrimaryIndexColumns(std::int32_t objectKey, std::int32_t objectType) override;
  Platform::Lookup<std::wstring> GetFirstColumnName(std::int32_t objectKey, std::int32_t objectType) override;
  bool RunObjectProcedure(std::int32_t objectKey, const std::wstring& objectName, std::int32_t objectType,
                          std::int32_t unused, std::int32_t runUpdate, std::int32_t keepStartTime) override;
  Platform::Lookup<std::wstring> SubstituteParameters(const std::wstring& text) override;
  void ReportMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& objectName,
                     const std::wstring& category, const std::wstring& message, const std::wstring& detail,
                     std::int32_t context) override;
  std::int32_t GetBackgroundTaskNumber() override { return backgroundTaskNumber; }
  std::int32_t GetModeFlag() override { return modeFlag; }
  void SetAbortRequest(std::int32_t value) override { abortRequest = value; }
  std::int32_t GetAbortRequest() override { return abortRequest; }
  void SetProgressReporting(std::int32_t value) override { progressReporting = value; }
  std::int32_t GetProgressReporting() override { return progressReporting; }
  std::wstring GetMetaDatabasePrefix() override { return metaDatabasePrefix; }

  void WriteObjectMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& category,
                          const std::wstring& message, std::int32_t context) override;
  void WriteObjectMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& category,
                          const std::wstring& message, const std::wstring& detail, std::int32_t context) override;
  void WriteResultMessage(std::int32_t messageType, const std::wstring& objectName, const std::wstring& category,
                          const std::wstring& message, const std::wstring& detail, std::int32_t context) override;
  void WriteResultMessage(std::int32_t messageType, const std::wstring& objectName, const std::wstring& category,
                          const std::wstring& message, std::int32_t context) override;

  bool RunBteqProcedure(const std::wstring& procedureName, std::int32_t sequence, std::int32_t procedureObjectKey,
                        std::int32_t number);
  // The build (custom) or update procedure key of an object (0 for a NULL key); absent when the
  // object has no row, or its type no such procedure.
  Platform::Lookup<std::int32_t> GetCustomProcedureKey(std::int32_t objectType, std::int32_t objectKey);
  Platform::Lookup<std::int32_t> GetUpdateProcedureKey(std::int32_t objectType, std::int32_t objectKey);
  // One upper-case letter, "P" for a procedure without a type; absent when it has no row.
  Platform::Lookup<std::wstring> GetProcedureType(std::int32_t procedureKey);
  Platform::Lookup<std::wstring> GetObjectName(std::int32_t key);
  // The key of the first object of the name, compared trimmed and without regard to case.
  Platform::Lookup<std::int32_t> GetObjectKeyByName(const std::wstring& name);

  // ---- Actions run outside the job thread ----

  bool RunLoad();
  bool RunRetroLoad();
  bool RunExport();
  // 1 when the SQL runner ran and its result file was read; the result code and text carry the
  // outcome.
  std::int32_t RunSqlBlock(const std::wstring& name, std::int32_t sequence, std::int32_t key, std::int32_t unused);
  // 2 when the object is not on a Tabular target (nothing written), 0 when the update
  // succeeded, 1 when it failed.
  std::int32_t RunTabularUpdate(std::wstring& auditStatus, std::wstring& runStatus, std::wstring& returnMessage);
  // A cube's or an OLAP cube's or dimension's tool run for action 2 (create) or 8 (process).
  std::int32_t ProcessCube(std::int32_t key, const std::wstring& name, std::int32_t action);
  std::int32_t ProcessOlapObject(std::int32_t key, const std::wstring& name, std::int32_t action);
  // 1 when the join index was created (its statistics then run), -1 when its statement failed, 0
  // when what it is made of could not be read (the reason in the frame's last error, an audit row).
  std::int32_t CreateJoinIndex(std::int32_t key);
  // 1 when the join index was dropped, -1 when it was not (one that does not exist is only noted),
  // 0 when it could not be looked up: no statement is sent, the reason is as for CreateJoinIndex.
  std::int32_t DropJoinIndex(std::int32_t key);
  // The 0 of the two above: the reason logged, written as an audit row "E" and kept as the frame's
  // last error.
  std::int32_t FailJoinIndexTask(const std::wstring& reason);
  // What an index step over the task's object came to: its list read and worked through (whatever
  // each index's outcome), nothing to do on a database type without indexes, or the object or its
  // list could not be read (the reason in the target operations' last error).
  enum class IndexStep { Done, NoIndexSupport, Failed };
  // The pre-drop indexes of the task's object dropped.
  IndexStep PreDropIndexes(std::uint32_t& dropped, std::int32_t& failed);
  // The indexes due today (or the task's index) dropped and created again; `warned` as for
  // BuildListedIndexes.
  IndexStep BuildIndexes(std::uint32_t& built, std::int32_t& failed, std::int32_t& dropped, bool& warned);

  // The sleeper of every fixed wait of the job (2,000 ms after a task, 200 ms between idle
  // scans, the idle-thread wait, the secondary threads' polls); tests replace it.
  Platform::ISleeper* sleeper = &Platform::SystemSleeper();

  std::unique_ptr<CObjTeraCom> teradataObject;
  std::unique_ptr<CObjLoadTeraCom> loadObject;
  std::unique_ptr<CObjExportTeraCom> exportObject;
  CMainFrame* mainFrame = nullptr;
  CKvlMetaCom* metaCom = nullptr;  // owned by the main frame
  std::wstring schedulerLogName;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  std::int32_t abortRequest = 0;
  std::int32_t progressReporting = 0;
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
  // Connection 1 could not be closed while its transaction was open: only the end of the process
  // ends that session and so rolls its work back. Until then nothing more reaches the repository
  // (no audit row, no publish command), as it could wait for that work's locks.
  bool transactionLeftOpen = false;
  // NEW or RESTART is under way: each failure that LogFailure reports ends the start.
  bool jobStarting = false;
  // The thread that runs the job, set as it starts, and whether it runs a task now (read by any
  // thread that reports an ending).
  std::thread::id jobThreadId;
  std::atomic<bool> runningTask = false;
  std::int32_t auditJobKey = 0;
  std::int32_t auditTaskKey = 0;
  std::wstring scriptJobName;
  std::wstring scriptTaskName;
  std::int32_t actionType = 0;
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::wstring publishCommand;
  std::wstring finalAuditStatus;
  std::wstring finalJobStatus;
  std::wstring finalJobMessage;
  std::wstring taskKeyText;
  std::int32_t idleThreadWait = 30;
  std::int32_t maxThreads = 0;
  // This thread won the election at the job's end: it alone finishes the run, and it keeps its row
  // when it cannot, as a closer that died does.
  bool closingRun = false;
  // A task this thread ran stays marked running, as its final status could not be written: no
  // other thread can end it, and this one cannot wait for it.
  bool taskLeftRunning = false;
  // This thread moved its run to the logs, but lost connection 1 before it could leave it.
  bool runMovedToLogs = false;

 private:
  // The width of wtr_return_msg: a longer message would make a task's final update fail and leave
  // the task running for ever.
  static constexpr std::size_t kReturnMessageWidth = 1024;

  // The three texts a task ends with in its run row.
  struct TaskOutcome {
    std::wstring auditStatus;
    std::wstring runStatus;
    std::wstring returnMessage;
    void Set(std::wstring audit, std::wstring run, std::wstring message);
  };
  enum class ReadKind { Job, Loop };

  void CallLogProcedure(const std::wstring& procedure, const std::wstring& message, const std::wstring& status,
                        bool cutMessage, const std::wstring& extraArguments);
  KvOdbcHandle NewStatement(KvOdbcHandle connection);
  static void FreeStatement(KvOdbcHandle statement);
  RepositoryRead NewRead(KvOdbcHandle statement, KvOdbcHandle connection);
  // The failure text of a labelled statement ("Attempt to <label> has failed!" and the
  // diagnostic), nothing when it succeeded or counts as succeeded; nothing is reported. With
  // `rowCount`, the rows the statement wrote as the driver counts them (0 unless it succeeded); a
  // count that cannot be read is a failure, the statement having run, and reads -1, and so is an
  // answer that counts as success only where no count is asked for (native error 10510, a warning).
  std::optional<std::wstring> TryStatement(const std::wstring& statementText, KvOdbcHandle statement,
                                           const std::wstring& label, SQLLEN* rowCount = nullptr);
  // TryStatement for a labelled step, which fails with its refusal when it must write a row and
  // wrote none.
  std::optional<StepFailure> TryStep(const LabelledStep& step, KvOdbcHandle statement);
  // TryStep for each step in turn, up to the first that fails.
  std::optional<StepFailure> TrySteps(std::span<const LabelledStep> steps, KvOdbcHandle statement);
  // Runs the read; when it fails, the failure: `readFailure` (the statement was refused) or
  // `scanFailure` (a fetch failed), then the diagnostic, with the statement. Nothing is reported.
  std::optional<StepFailure> TryRead(RepositoryRead& read, const std::wstring& text, const wchar_t* readFailure,
                                     const wchar_t* scanFailure, const std::function<void()>& onRow = {});
  // A failed statement's or read's text, logged at `level`; while the job starts, where such a
  // failure ends the start, it goes to standard error too.
  void LogFailure(const std::wstring& failure, std::int32_t level);
  // Logs a failed step's text and its statement (when there is one) at `level` and writes the
  // text as an audit row with `status` (none when it is empty).
  void ReportFailedStep(const std::wstring& failure, const std::wstring& statementText, std::int32_t level,
                        const std::wstring& status);
  // Logs `failure` + the diagnostic at `level`, then the statement text; writes an audit row
  // with the first line and the diagnostic when `auditStatus` is not empty.
  void ReportFailedRead(const std::wstring& failure, const RepositoryRead& read, const std::wstring& text,
                        std::int32_t level, const std::wstring& auditStatus);
  // This job thread's row in kv_wrk_job_thread, written only where no row of its number is
  // registered on the run: the check and the write are one statement, so that of two starts of one
  // job thread only one is registered, however close together they come. Refused otherwise, as a
  // job thread that is already running.
  LabelledStep ThreadRegistration(const wchar_t* label) const;
  // Closes connection 1, whose transaction could not be ended in order, with the caller's
  // statement on it, and nulls it. The refusal's text when it stays open (transactionLeftOpen).
  std::optional<std::wstring> CloseConnection1(KvOdbcHandle statement);

  // NEW and RESTART.
  std::int32_t WaitForRunningJob(KvOdbcHandle statement, bool restart);
  // Job thread 0's start, NEW or RESTART: one transaction that first takes the start lock
  // (StartLock), then reads what it decides on and writes what it decided, so that each decision
  // holds when it is written.
  std::int32_t StartNewJobPrimary(KvOdbcHandle statement);
  std::int32_t RestartJobPrimary(KvOdbcHandle statement);
  // The modifier that puts the first read of a start of job thread 0 under the lock that every
  // such start takes, of any job and sequence, NEW or RESTART, and so does a thread that leaves its
  // run: a write lock of the table of runs, which every start reads its decision from and writes,
  // held until the start's (or the leaving's) transaction ends.
  // Of two starts of one job the second reads only once the first has written all it decided. A
  // table, as no row is there for every start to lock: a first start finds no run, and a job that
  // runs once has no control row left after its start.
  std::wstring StartLock() const;
  // The count of a `select count(*)`, and the failure when the read failed or answered no count (no
  // row, or a NULL: `readFailure` and why), never 0 in its place (nothing is reported).
  std::optional<StepFailure> TryCount(KvOdbcHandle statement, const std::wstring& text, const wchar_t* readFailure,
                                      const wchar_t* scanFailure, std::int32_t& count);
  // TryCount, its failure reported (level 2, an audit row "F").
  std::int32_t CountRows(KvOdbcHandle statement, const std::wstring& text, const wchar_t* readFailure,
                         const wchar_t* scanFailure, bool& ok);
  // " from ... where ..." of the rows of kv_wrk_job_thread that register a job thread on the run
  // of `job` and `sequence` (numbers, or the columns of a run row that the statement around it
  // reads, named by their table or correlation name), `exceptThread`'s row aside. A row registers
  // a job thread only with the run's sequence and the thread's number, as a job thread writes it:
  // one that lacks either (never a job thread's) registers none, for every start, wait and leave
  // alike.
  std::wstring RegisteredThreadRows(const std::wstring& job, const std::wstring& sequence,
                                    std::optional<std::int32_t> exceptThread = std::nullopt) const;
  // The condition on a run of the job (a row of kv_wrk_job_run) that a job thread is registered on
  // it (`registered`), or that none is; `exceptThread`'s row does not count. A run with a thread
  // registered on it is that thread's, whatever its status.
  std::wstring RegisteredRunCondition(bool registered, std::optional<std::int32_t> exceptThread = std::nullopt) const;
  // The condition on a run of the job that a start of another sequence is blocked behind: it runs
  // (any status but failed), or it failed and a job thread is still registered on it.
  std::wstring HeldRunCondition() const;
  // The update that sets the job's Blocked control status back to waiting, where no run of the job
  // is left that a start is blocked behind (HeldRunCondition); `besideThisRun` leaves this
  // sequence's run out, as in its start.
  std::wstring ReleaseBlockedStatus(bool besideThisRun) const;
  // ReleaseBlockedStatus as a thread that left a run sends it, a failure logged at level 4 with an
  // audit row "E".
  void ReleaseBlockedStarts(KvOdbcHandle statement);
  void ClearOldLogs(std::int32_t avgCount);
  // The job's next start as the repository's Kv_Job_Get_Start gives it, written to its control row.
  // A failure of either is logged and written as an audit row "W", and the start goes on: its run
  // is made and running.
  void RescheduleJob(KvOdbcHandle statement);

  // The task loop.
  // False when a read or a step failed (reported); the loop then ends.
  bool CheckParents(KvOdbcHandle statement, std::int32_t task, bool& free, bool& halt);
  // Failed: a read or a step failed (reported). RunGone: the candidate's row is gone with the
  // whole run, which another job thread has closed meanwhile, or which was given up or removed.
  enum class TakeUp { Done, Failed, RunGone };
  TakeUp TakeUpTask(KvOdbcHandle statement, std::int32_t task, bool& takenUp, bool& claimed);
  bool CountTasksByStatus(KvOdbcHandle statement, bool atCompletion, std::int32_t& running, std::int32_t& waiting,
                          std::int32_t& halted, std::int32_t& failed);
  // Where a thread's look at the end of its work on the run got to: it left the run (its row
  // removed), it stays on it and goes on with the loop as no other registered job thread would
  // finish the run (Stays: beside running tasks that no such thread runs; StaysToFinish: the run
  // runs with no task running and no other thread registered on it, which this one then
  // finishes), it ends with its row kept on the run (a task of its own is still marked running),
  // or a read or a step failed (reported).
  enum class RunEnd { Left, Stays, StaysToFinish, Kept, Failed };
  RunEnd CompleteJob(KvOdbcHandle statement, bool dependencyLoop);
  // The removal of this job thread's row, under the label of the step that leaves.
  LabelledStep ThreadRowRemoval(const wchar_t* label) const;
  // This thread leaves the run by `removal`, decided under the start lock in one transaction with
  // the removal: only when the run is running no more (closed, failed, gone), or when another job
  // thread is registered on it and every task of the run that is running is such a thread's, so
  // that a registered thread finishes the run. Otherwise it stays, its row in place, or, when a
  // task it ran is still marked running (taskLeftRunning), keeps its row and ends. A thread that
  // left a run that runs no more releases the starts blocked behind it (ReleaseBlockedStarts).
  RunEnd LeaveRun(KvOdbcHandle statement, const LabelledStep& removal);
  // The count of the run's tasks marked running that no job thread registered on the run but
  // this one's number runs: a dead thread's, whose row was removed, or one of this number.
  std::wstring UnownedRunningTasks() const;
  // After a failure that ends this thread's work on the run: it leaves the run as LeaveRun
  // decides, and, when it cannot (or it was closing the run, which no other thread finishes),
  // says that its row stays (ReportRowStays).
  void LeaveAfterFailure();
  // This job thread ends with its row left in kv_wrk_job_thread, which it cannot remove: says so
  // at level 2 and in an audit row "W", for the README's recovery. Its run is not finished, or it
  // is, moved to the logs by this thread (runMovedToLogs).
  void ReportRowStays();
  // A task this thread claimed but could not read back fails with the read's reason where its
  // claim set it running, and stays as it is where another thread had taken it; false when the
  // update failed (reported).
  bool FailUnreadClaim(KvOdbcHandle statement, const std::wstring& taskRow, const std::wstring& reason);
  // This thread's run is no longer in the work tables: closed by another job thread (the logs hold
  // it completed), said at level 9, or given up or removed, said at level 2 and in an audit row
  // "W"; the thread's row is removed.
  RunEnd LeaveGoneRun(KvOdbcHandle statement);
  void RunPublishCommand();
  // Copies the job thread's context into the load object before a call.
  void PrepareLoadObject();

  // Task dispatch.
  // Every error text, statement and result that a task may leave, back to none.
  void ClearTaskErrorState();
  void DispatchTask(TaskOutcome& outcome);
  void RunProcedureAction(TaskOutcome& outcome);
  // The call form of a procedure run; returns the status it answered (0 when the call failed).
  std::int32_t CallRepositoryProcedure(const std::wstring& name, const std::wstring& type, TaskOutcome& outcome);
  void MapJobClassOutcome(bool returned, bool cubeCall, TaskOutcome& outcome);
  // Host scripts: the wrapper or the remote-execution program, and the run's audit and error files.
  void RunHostScript(TaskOutcome& outcome);
  // "Script execute failed!!!!", the message (and the failed statement) in the log and as an
  // audit row "F"; the task ends "E".
  void FailHostScript(const std::wstring& message, TaskOutcome& outcome, const std::wstring& statementText = {});
  // What the task's action is, in a message: "load", "host script run", ...
  std::wstring TaskRoad() const;
  void WriteFinalTaskStatus(TaskOutcome& outcome);

  // Actions.
  // Logs the action, empties the frame's last error and statement, presets the result.
  void PrepareJobClassCall(const std::wstring& action);
  void ReportJobClassOutcome(bool returned, bool skipDuplicateOfLastError);
  bool RunTabularUpdateTool(const structKvlObject& object);
  // The cube tool of the object run with its output into the work directory's "Task<key><suffix>";
  // 1 when it ran and its log was read (the result code and text carry the outcome), else 0.
  std::int32_t RunCubeTool(std::int32_t key, const std::wstring& name, std::int32_t action,
                           const std::wstring& logSuffix);
  // Reads a tool's result file a line at a time, each right-trimmed: line 1 is the result code,
  // line 2 the result text; the further lines go to `furtherLine`. Whether it was read whole.
  Platform::Lookup<Platform::Present> ReadToolResult(const std::wstring& path,
                                                     const std::function<void(const std::wstring&)>& furtherLine);
  // "Failure to access audit file <path>. Errno 2" for a result file that is not there, else with
  // the reason it could not be read (`read`, ReadToolResult's answer).
  static std::wstring ToolResultUnread(const std::wstring& path, const Platform::Lookup<Platform::Present>& read);
  // The names of a primary-index read joined by ","; absent when it gave none.
  Platform::Lookup<std::wstring> ReadPrimaryIndexColumnList(KvOdbcHandle statement, const std::wstring& text,
                                                            const wchar_t* readFailure, const wchar_t* scanFailure);
  Platform::Lookup<std::int32_t> ReadProcedureKey(std::int32_t objectType, std::int32_t objectKey, bool update);
  // "Attempt to read <what> has failed!\n" (the execute) or "Attempt to scan <what> has failed!\n"
  // (a fetch), then the driver's message.
  static std::wstring ReadFailureText(RepositoryRead::Outcome outcome, const wchar_t* what, const RepositoryRead& read);
  // The first row's value of a one-column read on connection 1 (every row fetched); absent when it
  // gave no row, failed (ReadFailureText of `what`) when the execute or any fetch failed.
  Platform::Lookup<std::wstring> ReadFirstText(const std::wstring& text, std::size_t characters, const wchar_t* what);
  bool RunObjectProcedureCall(const std::wstring& name, const std::wstring& type, std::int32_t objectKey,
                              const std::wstring& objectName, std::int32_t objectType);
  // A procedure's outcome where the job class that asked for the run reads it: the load object's
  // (type 8), the export object's (13), else the job thread's own.
  void KeepProcedureOutcome(std::int32_t objectTypeOfCall, const std::wstring& text, std::int32_t code);
  // A primary-index lookup's failure (`failure` and the read's diagnostic) logged with its statement
  // at level 2 and written as an audit row "w"; that failure.
  Platform::Lookup<std::wstring> LookupFailure(const std::wstring& failure, const RepositoryRead& read,
                                               const std::wstring& text);

  // Index actions.
  // Unreached: the target could not be reached, so that every other step on it would fail the same
  // way; the reason is written once, as the index's failure, and the indexes after it are not tried.
  enum class IndexDrop { Dropped, Missing, Failed, Unreached };
  // BuiltWithWarning: built, its warning's reason written as an audit row "W".
  enum class IndexBuild { Built, BuiltWithWarning, Failed, Unreached };
  TargetAccess::TargetOperations& Target();
  // What the target operations said of their last failure or warning; where they said nothing, which
  // task's target operation it was, so that no audit row of it goes without a reason.
  std::wstring TargetFailureText();
  // Logs the target operations' last failure (TargetFailureText) and statement and writes the
  // failure as an audit row.
  void LogTargetFailure(const std::wstring& auditStatus);
  // Whether the target operations build indexes on the database type.
  static bool SupportsIndexes(std::int32_t databaseType);
  // The task's object; on failure the repository's error is the target operations' last error, or,
  // where the lookup said nothing, that the object of the key could not be looked up.
  bool LookupIndexedObject(structKvlObject& object);
  bool ReadIndexList(IndexList& list, bool byIndexKey, bool preDropOnly, bool dueOnly);
  IndexDrop DropListedIndex(const structKvlObject& object, std::int32_t indexKey, const std::wstring& name);
  // Every index of the list dropped; a failure is logged and written as an audit row "E". Once the
  // target could not be reached, the rest count as failed without being tried.
  void DropListedIndexes(const structKvlObject& object, const IndexList& list, std::uint32_t& dropped,
                         std::int32_t& failed);
  // One index of a build's list, dropped first when `dropFirst` (a pre-dropped index is gone
  // already), then created. A drop that fails is no failure of the build: it is logged and written
  // as an audit row "W", always or with `warnOnDetail` only while the detail flag is set. A drop
  // that could not read what it drops (its header, its table, its partitions) fails the index, the
  // reason an audit row "E", and the create is not tried.
  IndexBuild BuildListedIndex(const structKvlObject& object, std::int32_t indexKey, const std::wstring& name,
                              bool dropFirst, bool warnOnDetail, std::int32_t& dropped);
  // Every index of a build's list; once the target could not be reached, the rest count as failed
  // without being tried. `warned` tells whether an index was built with a warning.
  void BuildListedIndexes(const structKvlObject& object, const IndexList& list, bool dropAll, bool warnOnDetail,
                          std::int32_t& built, std::int32_t& failed, std::int32_t& dropped, bool& warned);
  // The index steps around the work of a process action: the pre-drop before it, the build after
  // it; an object without index support has neither, and a build that fails fails the task.
  // The pre-drop of a process action: false, the task's outcome set ("E", the reason), when the
  // object or its list of indexes could not be read, so that its work does not run.
  bool PreDropIndexesBeforeProcess(TaskOutcome& outcome);
  // "Database type doesn't support indexes." in the log and as an audit row "E".
  void ReportNoIndexSupport();
  // An index step that did not get through its list says why (in the log and an audit row "E");
  // true then.
  bool ReportFailedIndexStep(IndexStep step);
  void BuildIndexesAfterProcess(TaskOutcome& outcome);
  void DropIndexesAction(TaskOutcome& outcome);
  void PreDropIndexesAction(TaskOutcome& outcome);
  void BuildIndexesAction(TaskOutcome& outcome);
  void RebuildAllIndexesAction(TaskOutcome& outcome);
  void DropIndexObject(TaskOutcome& outcome);
  void CreateIndexObject(TaskOutcome& outcome);

  // ---- Tables and views (CBroWndTargetActions.cpp) ----

  void DropTargetObject(TaskOutcome& outcome);
  void CreateTargetObject(TaskOutcome& outcome);
  // The statistics stored with an object, run after its create succeeded; a failure only warns.
  void RunStatisticsAfterCreate(const structKvlObject& object);
  // Sets the comments of an object just created; comments that cannot be read or set leave it
  // without them, which the task reports as a warning instead of a whole create: false then, its
  // reason written as an audit row "W".
  bool ApplyCommentsAfterCreate(const structKvlObject& object);
  // Whether the target operations' last step ended with a warning, its reason then written as an
  // audit row "W" before a later step clears it.
  bool ReportTargetWarning();
  // Action 15 of a retro copy: its table, then its load.
  void CreateAndLoadRetroCopy(TaskOutcome& outcome);
  void TruncateTargetObject(TaskOutcome& outcome);
  void UpdateTargetStatistics(TaskOutcome& outcome);
  // The lookup failure of a truncate or statistics task, logged and written twice.
  void ReportLookupFailure(const std::wstring& message);
};

}  // namespace Kelvarin
