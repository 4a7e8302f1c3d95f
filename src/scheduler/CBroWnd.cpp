#include "scheduler/CBroWnd.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "exports/CObjExportTeraCom.h"
#include "exports/CObjTeraCom.h"
#include "loads/CObjLoadTeraCom.h"
#include "metacom/ConnectionAttributes.h"
#include "metacom/DataWarehouseCandidates.h"
#include "metacom/EnvironmentToken.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "metacom/PasswordUnscrambler.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/DriverInformation.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Environment.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"
#include "platform/Text.h"
#include "scheduler/CMainFrame.h"
#include "scheduler/CommandLine.h"
#include "scheduler/JobMark.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

bool SetAutoCommit(KvOdbcHandle connection, SQLULEN value) {
  // SQL_ATTR_AUTOCOMMIT takes its value in the pointer argument.
  return Succeeded(SQLSetConnectAttrW(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}

// "Attempt to commit the transaction to start the run has failed!"
std::wstring FailedTransactionAttempt(const std::wstring& action, const std::wstring& transaction) {
  return L"Attempt to " + action + L" " + transaction + L" has failed!";
}

// The attempt that left a transaction open: its rollback, or else the switch back to autocommit
// after it was rolled back or committed.
std::wstring UnendedTransactionAttempt(const std::wstring& transaction, bool rollbackFailed, bool rolledBack) {
  if (rollbackFailed) return FailedTransactionAttempt(L"roll back", transaction);
  return FailedTransactionAttempt(rolledBack ? L"switch autocommit back on after rolling back"
                                             : L"switch autocommit back on after committing",
                                  transaction);
}

// What closing the connection of an unended transaction did for it.
std::wstring ClosedConnectionNote(bool rollbackFailed) {
  return rollbackFailed ? L" Its connection was closed to roll it back.\n" : L" Its connection was closed.\n";
}

// Teradata's "no rows affected" style completions that the job treats as success.
constexpr std::int32_t kIgnoredNativeError = 10510;

// Set only by end-to-end tests: every fixed wait of the job thread is cut to this share (1 to
// 100 percent), so that a job's threads meet in seconds. Never longer than the waits themselves.
constexpr const wchar_t* kTestWaitPercentVariable = L"KVL_TEST_WAIT_PERCENT";

Platform::ISleeper* JobThreadSleeper() {
  std::optional<std::wstring> text = Platform::GetEnvironmentVariable(kTestWaitPercentVariable);
  std::int32_t percent = 0;
  if (!text || !ParseLeadingInteger(Platform::Trim(*text), percent) || percent < 1 || percent >= 100) {
    return &Platform::SystemSleeper();
  }
  static Platform::ScaledSleeper scaled(Platform::SystemSleeper(), static_cast<std::uint32_t>(percent));
  return &scaled;
}

constexpr std::size_t kLongestDatabaseName = 128;

// The repository database goes into every statement as a name: only a plain identifier may.
bool IsPlainIdentifier(const std::wstring& name) {
  if (name.empty() || name.size() > kLongestDatabaseName) return false;
  return std::all_of(name.begin(), name.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'$' || c == L'#';
  });
}

}  // namespace

std::wstring CBroWnd::MissingParameters() const {
  // Without a user name every value is the empty development default: that one option says it all.
  if (metaUserName.empty()) return L"--meta-user-name is empty";
  const std::pair<const std::wstring*, const wchar_t*> texts[] = {
      {&metaPassword, L"--meta-password"}, {&metaDataSource, L"--meta-dsn"},   {&metaDatabase, L"--meta-database"},
      {&logFileName, L"--log-file-name"},  {&workDirectory, L"--work-dir"},    {&jobName, L"--job-name"},
      {&taskName, L"--task-name"},         {&flag, L"--flag"},
  };
  std::wstring missing;
  auto add = [&](const std::wstring& problem) { missing += (missing.empty() ? L"" : L", ") + problem; };
  for (const auto& [value, option] : texts) {
    if (value->empty()) add(std::wstring(option) + L" is empty");
  }
  if (jobKey <= 0) add(L"--job-key is not above 0");
  return missing;
}

void CBroWnd::TaskOutcome::Set(std::wstring audit, std::wstring run, std::wstring message) {
  auditStatus = std::move(audit);
  runStatus = std::move(run);
  returnMessage = std::move(message);
}

CBroWnd::CBroWnd() = default;

CBroWnd::~CBroWnd() {
  exportObject.reset();
  loadObject.reset();
  teradataObject.reset();
}

void CBroWnd::CreateJobClasses(CMainFrame& frame) {
  teradataObject = std::make_unique<CObjTeraCom>();
  teradataObject->owner = this;
  teradataObject->Init(&frame);
  loadObject = std::make_unique<CObjLoadTeraCom>(this);
  loadObject->owner = this;
  loadObject->SetMainFrame(&frame);
  exportObject = std::make_unique<CObjExportTeraCom>();
  exportObject->owner = this;
  exportObject->SetMainFrame(&frame);
}

KvOdbcHandle CBroWnd::NewStatement(KvOdbcHandle connection) {
  KvOdbcHandle statement;
  SQLAllocStmt(connection, &statement);
  return statement;
}

void CBroWnd::FreeStatement(KvOdbcHandle statement) {
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLFreeStmt(statement, SQL_DROP);
}

RepositoryRead CBroWnd::NewRead(KvOdbcHandle statement, KvOdbcHandle connection) {
  return RepositoryRead(environment, connection, statement);
}

void CBroWnd::ReportFailedRead(const std::wstring& failure, const RepositoryRead& read, const std::wstring& text,
                               std::int32_t level, const std::wstring& auditStatus) {
  ReportFailedStep(failure + read.Diagnostic().message, text, level, auditStatus);
}

std::optional<CBroWnd::StepFailure> CBroWnd::TryRead(RepositoryRead& read, const std::wstring& text,
                                                     const wchar_t* readFailure, const wchar_t* scanFailure,
                                                     const std::function<void()>& onRow) {
  const RepositoryRead::Outcome outcome = read.Run(text, onRow);
  if (outcome == RepositoryRead::Outcome::Done) return std::nullopt;
  return StepFailure{(outcome == RepositoryRead::Outcome::ExecuteFailed ? readFailure : scanFailure) +
                         read.Diagnostic().message,
                     text};
}

void CBroWnd::Log(const std::wstring& message, std::int32_t level) {
  if (currentLogLevel >= level && mainFrame != nullptr) mainFrame->WriteLog(message, level);
}

void CBroWnd::ReportStartFailure(const std::wstring& message, std::int32_t level) {
  Log(message, level);
  WriteStandardErrorLine(message);
}

void CBroWnd::NoteRefusedStart() {
  if (mainFrame != nullptr) mainFrame->startRefused = true;
}

void CBroWnd::LogFailure(const std::wstring& failure, std::int32_t level) {
  if (jobStarting) {
    ReportStartFailure(failure, level);
  } else {
    Log(failure, level);
  }
}

void CBroWnd::StartJobThread(CMainFrame& frame) {
  // The key that unscrambles stored passwords is read once, here, and no child inherits it.
  TakeScrambleKeyFromEnvironment();
  jobThreadId = std::this_thread::get_id();
  sleeper = JobThreadSleeper();
  Platform::ShortenEndingLimitForTests();
  CreateJobClasses(frame);
  loadObject->sleeper = sleeper;
  mainFrame = &frame;
  versionText = frame.versionText;
  backgroundTaskNumber = -1;
  modeFlag = 1;

  Scheduler::CommandLineOptions options;
  try {
    options = Scheduler::ParseCommandLine(frame.commandLine);
  } catch (const Scheduler::CommandLineError& e) {
    std::wstring text = Platform::FromUtf8(e.what());
    WriteStandardErrorLine(text);
    frame.WriteLog(text, 1);
    return;
  }
  if (options.help) {
    std::cout << Scheduler::DescribeCommandLineOptions();
    return;
  }
  metaDataSource = options.metaDsn;
  metaUserName = options.metaUserName;
  metaPassword = options.metaPassword;
  metaDatabase = options.metaDatabase;
  logFileName = options.logFileName;
  workDirectory = options.workDir;
  threadNumber = options.threadNo;
  jobKey = options.jobKey;
  jobSequence = options.jobSequence;
  jobThreadNumber = options.jobThreadNo;
  currentLogLevel = options.logLevel;
  jobName = options.jobName;
  taskName = options.taskName;
  flag = options.flag;
  std::wstring architectureText = options.metaDsnArch;

  frame.logFileName = logFileName;
  frame.CloseLog();
  frame.threadNumber = threadNumber;
  frame.jobThreadNumber = jobThreadNumber;
  frame.jobKey = jobKey;
  frame.logLevel = currentLogLevel;

  schedulerLogName = logFileName;
  Log(Platform::Format(L"Scheduler log variable set as follows: %s", schedulerLogName), 9);
  frame.WriteLog(Platform::Format(L"%s Starting...", versionText), 3);
  frame.CloseLog();

  if (metaUserName.empty()) {
    // No built-in repository or job: the defaults carry none, so the check below refuses them.
    metaPassword.clear();
    metaDataSource.clear();
    metaDatabase.clear();
    threadNumber = 0;
    jobKey = 0;
    jobSequence = 0;
    jobThreadNumber = 0;
    currentLogLevel = 9;
    jobName.clear();
    taskName.clear();
    flag = L"NEW";
  }

  const wchar_t* parametersLine = L"%s: MetaDsn=[%s], MetaUserName=[%s], MetaDatabase=[%s], MetaDsnArchitecture=[%s]";
  Log(Platform::Format(parametersLine, std::wstring(L"The command line contains"), metaDataSource,
                       metaUserName, metaDatabase, architectureText),
      9);
  for (std::wstring* credential : {&metaDataSource, &metaUserName, &metaPassword, &metaDatabase, &architectureText}) {
    const EnvironmentTokenUse token = TranslateEnvironmentToken(*credential);
    if (token.name.empty()) continue;
    // Left as it stands, the token would only show as a refused logon.
    if (!token.found) {
      ReportStartFailure(Platform::Format(L"The environment variable %s named on the command line by %s is not set",
                                          token.name, MakeEnvironmentToken(token.name)),
                         1);
    } else if (credential == &metaPassword) {
      // The runner has the password now; no child inherits the variable that held it.
      Platform::SetChildEnvironmentVariable(token.name, L"");
    }
  }
  Log(Platform::Format(parametersLine, std::wstring(L"After being translated by env vars"), metaDataSource,
                       metaUserName, metaDatabase, architectureText),
      9);

  jobName = Platform::TrimRight(jobName);
  taskName = Platform::ToUpper(Platform::TrimRight(taskName));
  metaDatabase = Platform::TrimRight(metaDatabase);
  metaDatabasePrefix = metaDatabase + L".";
  frame.metaDatabasePrefix = metaDatabasePrefix;
  currentTaskKey = 0;
  jobKeyText = Platform::Format(L"%d", jobKey);
  sequenceText = Platform::Format(L"%d", jobSequence);
  frame.metaDataSource = metaDataSource;
  frame.metaUserName = metaUserName;
  frame.metaPassword = metaPassword;
  frame.metaDatabase = metaDatabase;
  // An empty or unknown architecture text means the 32-bit drivers, as the option's default does.
  dsnArchitecture = DsnArchitectureFromText(architectureText).value_or(DsnArchitecture::Bits32);
  frame.metaUserNameForSettings = metaUserName;
  auditJobKey = jobKey;
  auditTaskKey = 0;
  scriptJobName = jobName;
  scriptTaskName = taskName;
  frame.teradata = 1;
  frame.sqlServer = 0;
  frame.oracle = 0;
  if (currentLogLevel < 1) currentLogLevel = 1;

  LogParameters();

  if (const std::wstring missing = MissingParameters(); !missing.empty()) {
    ReportStartFailure(L"Invalid Parameters passed (" + missing + L"). Aborting....", 1);
    return;
  }
  if (!IsPlainIdentifier(metaDatabase)) {
    ReportStartFailure(Platform::Format(L"Invalid metadata database name [%s]: only letters, digits, _, $ and # are "
                                        L"allowed, at most 128 characters. Aborting....",
                                        metaDatabase),
                       1);
    return;
  }

  // A mark that cannot name its ODBC configuration would let a later start take another job's
  // processes for this one's, or miss this one's.
  if (const std::optional<std::wstring> failure = JobMark(jobName, metaDatabase, metaDataSource).Failure()) {
    ReportStartFailure(L"The run's mark cannot name the ODBC configuration: " + *failure + L". Aborting....", 1);
    return;
  }
  // Every program started from here on carries the run's mark, which no program could be started
  // with were it longer than an environment entry may be.
  Platform::SetRunName(Platform::ToUtf8(RunMarkText()));
  if (const std::size_t length = Platform::RunMarkEntry().size(); length > Platform::LongestEnvironmentEntry()) {
    ReportStartFailure(Platform::Format(L"The run's mark %s would be %d bytes long, longer than the %d bytes a program's "
                                        L"environment entry may hold: the job's name, the repository's database and "
                                        L"data source and the ODBC configuration's paths are too long together. "
                                        L"Aborting....",
                                        Platform::FromUtf8(Platform::kRunMarkVariable), length,
                                        Platform::LongestEnvironmentEntry()),
                       1);
    return;
  }
  Log(Platform::Format(L"Job: %s, Job Number: %d, Thread %d starting....", jobName, jobKey, jobThreadNumber), 3);
  if (OdbcLogon() == 0) {
    ReportStartFailure(Platform::Format(L"Job Number: %d failed ODBC logon to DataWarehouse", jobKey), 1);
    return;
  }
  Log(Platform::Format(L"Job Number: %d ODBC logon to DataWarehouse complete", jobKey), 9);

  if (!ReadSessionNumber()) {
    ReportStartFailure(Platform::Format(L"Job Number: %d could not start: its repository session could not be read",
                                        jobKey),
                       1);
    OdbcLogoff();
    return;
  }
  frame.dataWarehouseDatabase = GetDataWarehouseDatabase();
  frame.PrepareCommon(dsnArchitecture, *this);
  metaCom = frame.metaCom.get();
  detailFlag = currentLogLevel > 3;
  RunJob();
}

void CBroWnd::LogParameters() {
  CMainFrame& frame = *mainFrame;
  frame.WriteLog(Scheduler::CommandLineForLog(frame.commandLine), 9);
  frame.WriteLog(Platform::Format(L"Odbc User = %s", metaUserName), 9);
  // The password itself never reaches the log.
  frame.WriteLog(Platform::Format(L"Odbc Password = %s", std::wstring(metaPassword.empty() ? L"" : L"********")), 9);
  frame.WriteLog(Platform::Format(L"Odbc Source = %s", metaDataSource), 9);
  frame.WriteLog(Platform::Format(L"DSN Architecture = %s", DsnArchitectureToText(dsnArchitecture)), 9);
  frame.WriteLog(Platform::Format(L"Meta Database = %s", metaDatabase), 9);
  frame.WriteLog(Platform::Format(L"Work Dir = %s", workDirectory), 9);
  frame.WriteLog(Platform::Format(L"Job = %s", jobName), 9);
  frame.WriteLog(Platform::Format(L"Task = %s", taskName), 9);
  frame.WriteLog(Platform::Format(L"Flag = %s", flag), 9);
  frame.WriteLog(Platform::Format(L"Thread Number = %d", threadNumber), 9);
  frame.WriteLog(Platform::Format(L"Job Number = %d", jobKey), 9);
  frame.WriteLog(Platform::Format(L"Sequence = %d", jobSequence), 9);
  frame.WriteLog(Platform::Format(L"Job Thread = %d", jobThreadNumber), 9);
  frame.WriteLog(Platform::Format(L"Log Level = %d", currentLogLevel), 9);
}

std::int32_t CBroWnd::OdbcLogon() {
  SQLRETURN allocated = SQL_ERROR;
  try {
    allocated = SQLAllocEnv(&environment);
  } catch (const std::exception& e) {
    // The access layer could not be set up, typically because the driver manager is missing.
    ReportStartFailure(L"The ODBC access layer could not be started: " + Platform::FromUtf8(e.what()), 1);
  }
  if (!Succeeded(allocated)) {
    ReportStartFailure(L"Unable to allocate ODBC Environment", 2);
    return 0;
  }
  if (!Succeeded(SQLAllocConnect(environment, &connection1))) {
    ReportStartFailure(L"Unable to allocate ODBC Connection", 2);
    return 0;
  }
  if (!Succeeded(SQLAllocConnect(environment, &connection2))) {
    ReportStartFailure(L"Unable to allocate 2nd ODBC Connection", 2);
    return 0;
  }
  auto source = Platform::ToSqlWide(metaDataSource);
  auto user = Platform::ToSqlWide(metaUserName);
  auto password = Platform::ToSqlWide(metaPassword);
  struct Attempt {
    KvOdbcHandle connection;
    const wchar_t* failure;
  } attempts[] = {{connection1, L"ODBC Connection  to %s failed.\n"}, {connection2, L"2nd ODBC Connection  to %s failed.\n"}};
  for (const auto& attempt : attempts) {
    if (Succeeded(SQLConnectWithArchitectureW(attempt.connection, source, user, password, dsnArchitecture))) {
      continue;
    }
    OdbcDiagnostic diagnostic = ReadFirstDiagnostic(environment, attempt.connection, KvOdbcHandle());
    ReportStartFailure(Platform::Format(attempt.failure, metaUserName) + diagnostic.state + L" " + diagnostic.message, 2);
    return 0;
  }
  // The DBMS the repository's driver names; a name it could not tell is no other DBMS.
  const Platform::Lookup<std::wstring> dbmsName = DriverInformation(connection1, SQL_DBMS_NAME);
  const Platform::Lookup<std::wstring> dbmsVersion = DriverInformation(connection1, SQL_DBMS_VER);
  for (const Platform::Lookup<std::wstring>* told : {&dbmsName, &dbmsVersion}) {
    if (told->IsFailed()) {
      ReportStartFailure(L"Attempt to read the repository database's name and version has failed!\n" + told->Failure(), 2);
      return 0;
    }
  }
  std::wstring dbms = L" ( " + dbmsName.Value() + L" " + dbmsVersion.Value() + L" )";
  if (dbms.find(L"Teradata") == std::wstring::npos && dbms.find(L"TDATA") == std::wstring::npos) {
    ReportStartFailure(Platform::Format(L"Not a Teradata database %s", dbms), 2);
    return 0;
  }
  mainFrame->environment = environment;
  mainFrame->connection1 = connection1;
  mainFrame->connection2 = connection2;
  return 1;
}

bool CBroWnd::ReadSessionNumber() {
  const std::wstring text = L"select CAST(session as integer)";
  const OwnedStatement statement(connection1);
  RepositoryRead read = NewRead(statement.Handle(), connection1);
  const std::size_t number = read.BindInteger();
  const RepositoryRead::Outcome outcome = read.Run(text);
  if (outcome != RepositoryRead::Outcome::Done) {
    // The job thread's row names its session: without the number there is no row to write.
    const bool executeFailed = outcome == RepositoryRead::Outcome::ExecuteFailed;
    ReportStartFailure((executeFailed ? L"Attempt to read session info has failed!\n"
                                      : L"Attempt to scan session info has failed!\n") +
                           read.Diagnostic().message,
                       2);
    Log(text, 2);
    return false;
  }
  // The last row's; none, or a NULL, is session 0, which only this thread's own row carries.
  sessionNumber = read.IsNull(number) ? 0 : read.Integer(number);
  return true;
}

std::wstring CBroWnd::GetDataWarehouseDatabase() {
  const std::wstring text = L"Select dc_obj_key, dc_name, dc_database_id, dc_attributes from " + metaDatabasePrefix +
                            L"kv_dbc_connect where " + std::wstring(kDataWarehouseCandidates) + L" ";
  KvOdbcHandle statement = NewStatement(connection1);
  RepositoryRead read = NewRead(statement, connection1);
  const std::size_t key = read.BindInteger();
  const std::size_t name = read.BindText(64);
  const std::size_t id = read.BindText(256);
  const std::size_t attributes = read.BindText(4000);
  // Of several connections so marked the last row read wins. Whole, so that a NUL in it is refused
  // by a logon instead of cutting the name.
  std::wstring value;
  DataWarehouseCandidates candidates;
  const RepositoryRead::Outcome outcome = read.Run(text, [&] {
    if (candidates.Judge(read.Text(name), read.Integer(key), read.Text(attributes))) value = read.Text(id);
  });
  FreeStatement(statement);
  // Without the id a utility would log on to its default system: the tasks that log on say why.
  const auto notRead = [&](const std::wstring& reason) {
    mainFrame->dataWarehouseDatabaseFailure =
        L"The data-warehouse database id, which names the system a utility logs on to, could not be read: " + reason;
    Log(mainFrame->dataWarehouseDatabaseFailure, 2);
  };
  mainFrame->dataWarehouseDatabaseFailure.clear();
  if (outcome != RepositoryRead::Outcome::Done) {
    // The failed statement goes straight into the newest entry; the history does not move.
    mainFrame->LastStatement() = text;
    value.clear();
    notRead(read.Diagnostic().message);
    Log(text, 2);
  } else if (const std::optional<std::wstring> unmarked = candidates.Unmarked()) {
    // A list that holds the mark's text but is damaged, or holds it in a value or another letter
    // case, may have been meant for the warehouse's: its default system may be another one.
    notRead(*unmarked);
  }
  return value;
}

void CBroWnd::OdbcLogoff() {
  if (metaCom != nullptr) metaCom->ReleaseConnections(true);
  if (!connection2.IsNull()) {
    SQLDisconnect(connection2);
    SQLFreeConnect(connection2);
  }
  if (!connection1.IsNull()) {
    SQLDisconnect(connection1);
    SQLFreeConnect(connection1);
  }
  // An environment that still holds a connection left open is not freed: its work is not to be touched.
  if (!environment.IsNull() && !transactionLeftOpen) SQLFreeEnv(environment);
}

std::int32_t CBroWnd::ExecuteStatement(const std::wstring& statementText, KvOdbcHandle statement, std::int32_t level,
                                       const std::wstring& status, const std::wstring& label) {
  return ExecuteStep({statementText, label.c_str()}, statement, level, status);
}

std::int32_t CBroWnd::ExecuteStep(const LabelledStep& step, KvOdbcHandle statement, std::int32_t level,
                                  const std::wstring& status) {
  const std::optional<StepFailure> failure = TryStep(step, statement);
  if (!failure) return 1;
  ReportFailedStep(failure->text, failure->statementText, level, status);
  return 0;
}

std::optional<CBroWnd::StepFailure> CBroWnd::TryStep(const LabelledStep& step, KvOdbcHandle statement) {
  const bool mustWrite = !step.refusalWithoutRow.empty();
  SQLLEN rows = 0;
  std::optional<std::wstring> failure = TryStatement(step.text, statement, step.label, mustWrite ? &rows : nullptr);
  if (failure) return StepFailure{std::move(*failure), step.text};
  if (mustWrite && rows <= 0) {
    // What the write guards against is there: in a start, a process of this job thread on the run.
    if (jobStarting) NoteRefusedStart();
    return StepFailure{step.refusalWithoutRow, L""};
  }
  return std::nullopt;
}

std::optional<std::wstring> CBroWnd::TryStatement(const std::wstring& statementText, KvOdbcHandle statement,
                                                  const std::wstring& label, SQLLEN* rowCount) {
  Log(statementText, 9);
  if (rowCount != nullptr) *rowCount = 0;
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLFreeStmt(statement, SQL_UNBIND);
  SQLRETURN rc = ExecuteText(statement, statementText);
  auto finish = [&](std::optional<std::wstring> failure) {
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_UNBIND);
    return failure;
  };
  // What the caller decides by the count (a guard's refusal, an election) cannot be decided without
  // it: the statement may have written rows, and it is a failure all the same.
  const auto uncounted = [&](const OdbcDiagnostic& diagnostic) {
    *rowCount = -1;
    return finish(L"Attempt to " + label + L" has failed!\nThe rows it wrote could not be counted: " +
                  diagnostic.message);
  };
  if (rowCount != nullptr && Succeeded(rc) && !Succeeded(SQLRowCount(statement, rowCount))) {
    return uncounted(ReadFirstDiagnostic(environment, connection1, statement));
  }
  // A searched update or delete that touches no row is a success, whatever the driver says.
  if (Succeeded(rc) || rc == SQL_NO_DATA) return finish(std::nullopt);
  OdbcDiagnostic diagnostic = ReadFirstDiagnostic(environment, connection1, statement);
  // Native error 0 is a success only for warnings and "no data"; a driver manager failure
  // (lost connection, missing driver) also carries 0 and must not pass.
  bool warningOnly = diagnostic.state.starts_with(L"01") || diagnostic.state.starts_with(L"02");
  if (diagnostic.found && (diagnostic.nativeError == kIgnoredNativeError || (diagnostic.nativeError == 0 && warningOnly))) {
    // Such an answer counts no rows: a guarded write answered so is not taken for one that wrote none.
    if (rowCount != nullptr) return uncounted(diagnostic);
    return finish(std::nullopt);
  }
  return finish(L"Attempt to " + label + L" has failed!\n" + diagnostic.message);
}

void CBroWnd::ReportFailedStep(const std::wstring& failure, const std::wstring& statementText, std::int32_t level,
                               const std::wstring& status) {
  LogFailure(failure, level);
  if (!statementText.empty()) Log(statementText, level);
  if (!status.empty()) WriteAuditRow(failure, status);
}

std::optional<CBroWnd::StepFailure> CBroWnd::TrySteps(std::span<const LabelledStep> steps, KvOdbcHandle statement) {
  for (const LabelledStep& step : steps) {
    if (std::optional<StepFailure> failure = TryStep(step, statement)) return failure;
  }
  return std::nullopt;
}

CBroWnd::TransactionEnd CBroWnd::ExecuteTransaction(std::span<const LabelledStep> steps, KvOdbcHandle statement,
                                                    std::int32_t level, const std::wstring& status,
                                                    const std::wstring& purpose) {
  return RunTransaction([&] { return TrySteps(steps, statement); }, statement, level, status, purpose);
}

CBroWnd::TransactionEnd CBroWnd::RunTransaction(const std::function<std::optional<StepFailure>()>& work,
                                                KvOdbcHandle statement, std::int32_t level,
                                                const std::wstring& status, const std::wstring& purpose) {
  const std::wstring transaction = L"the transaction to " + purpose;
  auto connectionDiagnostic = [&] { return ReadFirstDiagnostic(environment, connection1, KvOdbcHandle()).message; };
  auto failedWithDiagnostic = [&](const wchar_t* action) {
    return FailedTransactionAttempt(action, transaction) + L"\n" + connectionDiagnostic();
  };
  if (!SetAutoCommit(connection1, SQL_AUTOCOMMIT_OFF)) {
    ReportFailedStep(failedWithDiagnostic(L"begin"), L"", level, status);
    return TransactionEnd::Failed;
  }
  std::optional<StepFailure> failure = work();
  if (!failure && !Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection1, SQL_COMMIT))) {
    failure = StepFailure{failedWithDiagnostic(L"commit"), L""};
  }
  auto reportFailure = [&] {
    ReportFailedStep(failure->text, failure->statementText, level, failure->audited ? status : std::wstring());
  };
  // Autocommit switched back on while the transaction is still open would commit it: when the
  // rollback fails the connection is closed instead, and its driver rolls the work back. A
  // connection that stays without autocommit would hold whatever it ran next in a transaction
  // that nobody ends: it is closed too.
  const bool rollbackFailed = failure && !Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection1, SQL_ROLLBACK));
  const bool endedInOrder = !rollbackFailed && SetAutoCommit(connection1, SQL_AUTOCOMMIT_ON);
  if (endedInOrder) {
    if (!failure) return TransactionEnd::Committed;
    reportFailure();
    return TransactionEnd::Failed;
  }
  const std::wstring unended = UnendedTransactionAttempt(transaction, rollbackFailed, failure.has_value());
  const std::wstring diagnostic = connectionDiagnostic();
  const std::optional<std::wstring> refusal = CloseConnection1(statement);
  // The audit rows come now, through connection 2, once the work they report is undone.
  if (failure) reportFailure();
  if (refusal) {
    ReportStartFailure(unended + L"\n" + diagnostic + L"\n" + *refusal, 1);
  } else {
    // The job thread ends on it: logged at the level of failed statements at most.
    ReportFailedStep(unended + ClosedConnectionNote(rollbackFailed) + diagnostic, L"", std::min(level, 2), status);
  }
  return failure ? TransactionEnd::Failed : TransactionEnd::CommittedConnectionClosed;
}

std::optional<std::wstring> CBroWnd::CloseConnection1(KvOdbcHandle statement) {
  // A driver may refuse to disconnect while statements exist.
  SQLFreeStmt(statement, SQL_DROP);
  const KvOdbcHandle connection = std::exchange(connection1, KvOdbcHandle());
  mainFrame->connection1 = KvOdbcHandle();
  if (Succeeded(SQLDisconnect(connection))) {
    SQLFreeConnect(connection);
    return std::nullopt;
  }
  // Only the end of the process ends a session whose connection stays open, and so rolls back
  // its work; until then nothing may reach the repository, which could wait for that work's locks.
  transactionLeftOpen = true;
  return L"Its connection could not be closed: its open work is rolled back when this process ends, which it does "
         L"now.\n" +
         ReadFirstDiagnostic(environment, connection, KvOdbcHandle()).message;
}

void CBroWnd::CallLogProcedure(const std::wstring& procedure, const std::wstring& message, const std::wstring& status,
                               bool cutMessage, const std::wstring& extraArguments) {
  if (transactionLeftOpen) return;
  // Connection 1 is gone once a transaction on it could not be ended in order.
  const KvOdbcHandle connection = connection1.IsNull() ? connection2 : connection1;
  KvOdbcHandle statement;
  if (!Succeeded(SQLAllocStmt(connection, &statement))) return;
  std::wstring text = message;
  if (cutMessage && text.size() > kLongestAuditMessage) text.resize(kLongestAuditMessage);
  std::wstring call = L"call " + metaDatabasePrefix + procedure +
                      Platform::Format(L"('%s','%s','%s',%d,'%s',NULL,NULL,%d,%d", DoubleSingleQuotesInRecord(status),
                                       DoubleSingleQuotesInRecord(jobName), DoubleSingleQuotesInRecord(taskName),
                                       jobSequence, DoubleSingleQuotesInRecord(text), auditTaskKey, auditJobKey) +
                      extraArguments + L")";
  if (!Succeeded(ExecuteText(statement, call)) && currentLogLevel >= 2) {
    Log(L"Attempt to call " + procedure + L" has failed!\n" + ReadFirstDiagnostic(environment, connection, statement).message, 2);
    Log(call, 2);
  }
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLFreeStmt(statement, SQL_DROP);
}

void CBroWnd::WriteAuditRow(const std::wstring& message, const std::wstring& status) {
  CallLogProcedure(L"KvWrkAudit", message, status, true, L"");
}

void CBroWnd::WriteErrorRow(const std::wstring& message, const std::wstring& status) {
  CallLogProcedure(L"KvWrkError", message, status, false, L",NULL");
}

void CBroWnd::AuditUnendedProcess(const std::wstring& message) {
  // Only the job thread reaches the repository, and its task is set while it runs one.
  if (runningTask && std::this_thread::get_id() == jobThreadId) WriteAuditRow(message, L"W");
}

}  // namespace Kelvarin
