// The TPT load from an ODBC source: one tbuild job whose ODBC reader selects the source rows and
// whose load operator writes them into the load table; its job log read through tlogview for the
// row counts, its output copied into the error log when it did not end well.

#include <filesystem>
#include <initializer_list>

#include "loads/CObjLoadTeraCom.h"
#include "loads/CTeradataMinMaxSessionOptions.h"
#include "loads/LoadTexts.h"
#include "loads/OdbcSource.h"
#include "loads/TptJobScript.h"
#include "loads/TptJobVariablesFile.h"
#include "loads/TptOdbcJobScript.h"
#include "loads/UtilityLogon.h"
#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/SqlComments.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr int kLongestTbuildValue = 4000;
constexpr std::uint32_t kToolOutputWait = 2000;
constexpr std::size_t kSelectListIndent = 31;
constexpr std::size_t kFromIndent = 26;

// The TPT mode the "TPTMODE=" value or else the repository's default loader routine names.
std::wstring ChooseTptMode(const std::wstring& given, const std::wstring& repositoryDefault, bool& defaulted) {
  defaulted = given.empty();
  if (!defaulted) {
    if (given == L"FastLoad") return L"Load TPT";
    if (given == L"MultiLoad") return L"Update TPT";
    return given;
  }
  if (repositoryDefault == L"Update TPT" || repositoryDefault == L"MultiLoad") return L"Update TPT";
  if (repositoryDefault == L"Stream TPT") return L"Stream TPT";
  return L"Load TPT";
}

// Removes the job's work files: every file named after the job script or the cleanup script,
// whatever its extension.
void RemoveJobFiles(const std::wstring& folder, const std::vector<std::wstring>& stems) {
  for (const Platform::FoundFile& file : Platform::FindFiles(Platform::ToUtf8(folder), L"*")) {
    const std::wstring stem = Platform::FromUtf8(file.path.stem().string());
    for (const std::wstring& name : stems) {
      if (stem == name) Platform::DeleteFile(file.path);
    }
  }
}

}  // namespace

bool CObjLoadTeraCom::TptOdbcLoad(std::int32_t key, const std::wstring& tableName, std::int32_t sourceConnectionKey) {
  LoadTableRow row;
  TptOdbcSource source;
  return ReadLoadTable(key, row) &&
         ReadTptOdbcSource(sourceConnectionKey, row.nonMandatoryIndicator == L"Y", source) &&
         RunTptOdbcLoad(key, tableName, row, source);
}

bool CObjLoadTeraCom::ReadTptOdbcSource(std::int32_t sourceConnectionKey, bool checksColumns, TptOdbcSource& source) {
  structKvlConnection& connection = source.connection;
  if (!ReadNeededConnection(sourceConnectionKey, L"source connection", connection)) return false;
  if (connection.connectionType != ConnectionType::Odbc) {
    return Fail(L"The connection is not an ODBC connection. Unable to proceed.");
  }
  if (Platform::Trim(connection.workDir).empty()) {
    return Fail(L"The work directory for the source connection has not been set. Unable to proceed");
  }
  if (connection.odbcSource.empty()) return Fail(L"No ODBC source connection defined");
  const std::wstring namedSource = NamedConnection(L"source connection", connection.name);
  // The job script names the data source that tbuild reads (or the one its attribute names), and
  // the look at the source's columns logs on to it.
  for (const std::wstring* dataSource : {&connection.odbcSource, &connection.attributeValues.tptOdbcSource}) {
    if (auto refusal = ShownValueRefusal(L"data source name", namedSource, *dataSource)) return Fail(*refusal);
  }
  // The source's user stands in the job script's literals and its password in the job variables
  // file's; a non-Teradata source with a wallet pair logs on with it.
  const ConnectionCredentials& credentials = connection.credentials;
  source.user = credentials.effectiveUser;
  source.password = credentials.effectivePassword;
  if (connection.databaseType != DatabaseType::Teradata && !credentials.plainWalletUser.empty() &&
      !credentials.plainWalletString.empty()) {
    source.user = credentials.plainWalletUser;
    source.password = credentials.walletPassword;
  }
  if (auto refusal =
          LogonCredentialsRefusal(namedSource, source.user, source.password, LogonCredentialQuoting::TptLiteral)) {
    return Fail(*refusal);
  }
  // The source's columns are looked up with the connection's own user and password, whatever the
  // job logs on with.
  if (checksColumns) {
    if (auto refusal = LogonCredentialsRefusal(namedSource, credentials.effectiveUser, credentials.effectivePassword,
                                               LogonCredentialQuoting::NulEnded)) {
      return Fail(*refusal);
    }
  }
  // The job script's TdpId names the system tbuild logs on to; the users stand in the job script's
  // literals and the passwords in the job variables file's.
  if (auto refusal = WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                           LogonCredentialQuoting::TptLiteral)) {
    return Fail(*refusal);
  }
  return true;
}

bool CObjLoadTeraCom::RunTptOdbcLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                     const TptOdbcSource& tptSource) {
  if (const auto missing = MissingProgram({L"tbuild", L"tlogview"}, L"This load needs")) return Fail(*missing);
  const structKvlConnection& source = tptSource.connection;
  const std::wstring& sourceUser = tptSource.user;
  const std::wstring& sourcePassword = tptSource.password;
  structKvlObject object;
  object.objectKey = key;
  if (frame->metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    return Fail(L"Could not retrieve object information");
  }
  structKvlLoadTable record;
  record.loadTableKey = key;
  record.targetDatabaseType = DatabaseType::Teradata;
  const bool recordRead = frame->metaCom->GetLoadTableInfo(record);
  if (!recordRead) {
    record = structKvlLoadTable{};
  }
  const std::wstring& options = record.loadOptions;

  bool modeDefaulted = false;
  const std::wstring mode =
      ChooseTptMode(Platform::TrimRight(record.tptMode), frame->defaultLoaderRoutine, modeDefaulted);
  if (modeDefaulted) {
    Report(1, L"Loader routine is not set on the table. Defaulting to repository default: " + mode + L".");
  }
  std::wstring characterSet = Platform::TrimRight(record.characterSet);
  if (characterSet.empty()) {
    characterSet = L"ASCII";
    Report(1, L"Character set is not set on the table. Defaulting to a ASCII.");
  }

  std::wstring minSessions = record.minSessionsText;
  std::wstring maxSessions = record.maxSessionsText;
  {
    int slot = 0;
    KvOdbcHandle environment, connection, statement;
    if (!frame->targetOperations->AcquireTargetConnection(object.connectionKey, slot, environment, connection,
                                                          statement)) {
      return Fail(frame->targetOperations->LastError);
    }
    Teradata::CTptMinMaxSessionOptions sessions(connection, environment, statement, &frame->lastError,
                                                &frame->LastStatement());
    frame->targetOperations->ReleaseTargetConnection(slot);
    if (minSessions.empty()) {
      sessions.GetMinSessions(minSessions);
      Report(1, L"Minimum Sessions is not set on the table. Defaulting to 1 session.");
    }
    if (maxSessions.empty()) {
      if (!sessions.GetMaxSessions(maxSessions)) return false;
      Report(1, L"Maximum Sessions is not set on the table. " +
                    Format(L"System has %d AMPs, ", sessions.GetAmpCount()) + L"so defaulting to " + maxSessions +
                    L" sessions.");
    }
  }

  // The load columns, checked against the source when they need not all be there.
  OdbcSourceHandles checked;
  if (row.nonMandatoryIndicator == L"Y") {
    // This logon carries the connection's own user and password, judged with the source.
    if (!Succeeded(SQLAllocEnv(&checked.environment))) return Fail(L"Unable to allocate ODBC Environment");
    if (!Succeeded(SQLAllocConnect(checked.environment, &checked.connection))) {
      return Fail(L"Unable to allocate a source ODBC Connection");
    }
    const std::u16string dataSource = Platform::ToSqlWide(source.odbcSource);
    const std::u16string user = Platform::ToSqlWide(source.credentials.effectiveUser);
    const std::u16string password = Platform::ToSqlWide(source.credentials.effectivePassword);
    if (!Succeeded(SQLConnectWithArchitectureW(checked.connection, dataSource, user,
                                               password, source.attributeValues.odbcDsnArchitecture))) {
      const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(checked.environment, checked.connection, KvOdbcHandle());
      return Fail(L"ODBC Connection failed.\n" + diagnostic.state + L" " + diagnostic.message);
    }
    checked.connected = true;
  }
  const std::wstring query = L"SELECT lc_col_name, lc_src_table, lc_src_column, lc_transform_type, lc_transform_code, "
                             L"lc_data_type FROM " +
                             MetaPrefix() + Format(L"kv_load_col WHERE lc_obj_key = %d ", key) + L"ORDER BY lc_order " +
                             Terminator();
  std::vector<TptOdbcColumn> columns;
  std::wstring selectList, missing;
  std::int32_t number = 0;
  {
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                      transformType = read.BindText(1), transformCode = read.BindText(4000),
                      dataType = read.BindText(256);
    const auto outcome = read.Run(query, [&] {
      ++number;
      const std::wstring code = Platform::Trim(RemoveDashComments(read.Text(transformCode)));
      const std::wstring sourceTable = read.Text(table), sourceColumn = read.Text(column);
      bool present = true;
      if (checked.connected && !sourceTable.empty() && !sourceColumn.empty() &&
          !SourceHasColumn(checked.connection, L"", sourceTable, sourceColumn)) {
        present = false;
        missing += missing.empty() ? L"The following column(s) where missing from the source system: " : L",";
        missing += sourceTable + L"." + sourceColumn;
      }
      const std::wstring type = read.Text(transformType);
      const bool noSource = (code.empty() || Platform::FirstCharacter(type) == L'A') && sourceTable.empty() &&
                            sourceColumn.empty();
      const bool duringLoad = !noSource && Platform::FirstCharacter(type) == L'D' && !code.empty();
      if (!noSource) {
        std::wstring item;
        if (duringLoad) {
          item = present ? code : NullOutMissingColumn(code, sourceTable + L"." + sourceColumn, sourceColumn);
        } else if (sourceColumn.empty() || !present) {
          item = L"''";
        } else {
          item = (sourceTable.empty() ? L"" : sourceTable + L".") + sourceColumn;
        }
        selectList += (selectList.empty() ? L"" : L"\r\n" + std::wstring(kSelectListIndent, L' ') + L", ") + item;
      }
      if (!Platform::Trim(sourceTable + sourceColumn + (duringLoad ? code : L"")).empty()) {
        columns.push_back({number, read.Text(name), read.Text(dataType)});
      }
    });
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      return FailStatement(query, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      return FailStatement(query, L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
    }
    if (number == 0) return Fail(L"The specified Load tables columns could not be found");
  }
  if (checked.connected) {
    SQLDisconnect(checked.connection);
    checked.connected = false;
  }
  if (!missing.empty()) {
    Report(row.missingColumnAction == L"W" ? 3 : row.missingColumnAction == L"E" ? 4 : 1, missing);
  }

  const std::int32_t sequence = GetNextSequence();
  const std::wstring folder = Platform::TrimRight(source.workDir);
  if (row.transformIndicator == L"N" && !row.sourceColumns.empty() && row.loadStatement.empty()) {
    selectList = row.sourceColumns;
    Report(1, L"Using Source Column Override.");
  }
  selectList = Platform::Replace(owner->SubstituteParameters(selectList), L"%SEQUENCE%", Format(L"%d", sequence));
  std::wstring select;
  if (row.loadStatement.empty()) {
    select = std::wstring(L"SELECT ") + (HasAttributeText(options, L"DISTINCT;") ? L"DISTINCT " : L"") + selectList +
             L"\r\n" + std::wstring(kFromIndent, L' ') + L"FROM " + row.fromTable;
    if (!row.whereClause.empty()) {
      select += L"\r\n " + Platform::Replace(owner->SubstituteParameters(row.whereClause), L"\n", L"\n ");
    }
  } else {
    select = owner->SubstituteParameters(row.loadStatement);
    Report(1, L"Using Load Statement Override.");
  }

  const std::int32_t modeNumber = MapTptLoaderMode(mode);
  if (modeNumber == 3) return Fail(L"Load Routine not set, aborting!\n");
  Report(1, modeNumber == 0   ? L"Performing load with TPT LOAD operator."
            : modeNumber == 1 ? L"Performing load with TPT UPDATE operator."
                              : L"Performing load with TPT STREAM operator.");

  const std::wstring base = Format(L"kvl_%s_%d", tableName, sequence);
  const std::wstring scriptFile = Platform::WorkFilePath(folder, base + L".ctl");
  const std::wstring outputFile = Platform::WorkFilePath(folder, base + L".aud");
  const std::wstring errorFile = Platform::WorkFilePath(folder, base + L".err");
  const std::wstring cleanupFile = Platform::WorkFilePath(folder, base + L"_2.ctl");
  const std::wstring emptyFile = Platform::WorkFilePath(folder, base + L"_2.emp");

  TptOdbcJobInput input;
  input.mode = mode;
  input.characterSet = characterSet;
  input.tableName = tableName;
  input.shortName = object.shortName;
  input.database = object.database;
  // Without a second database the job's tables go beside the load table.
  input.workDatabase = object.tempDatabase.empty() ? object.database : object.tempDatabase;
  input.tdpid = frame->dataWarehouseDatabase;
  input.userName = frame->metaUserName;
  input.loadAttributes = record.tptLoadAttributes;
  input.readerAttributes = record.tptOdbcAttributes;
  input.minSessions = minSessions;
  input.maxSessions = maxSessions;
  input.readInstances = std::max(1, record.readInstances);
  input.writeInstances = std::max(1, record.writeInstances);
  input.dsnName = source.attributeValues.tptOdbcSource.empty() ? source.odbcSource : source.attributeValues.tptOdbcSource;
  input.sourceUser = sourceUser;
  input.sourcePasswordSet = !sourcePassword.empty();
  input.selectStatement = select;
  input.emptyFile = emptyFile;
  input.columns = columns;
  if (const std::optional<std::wstring> refusal = LineBreakRefusal(TptOdbcScriptNames(input))) return Fail(*refusal);
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(scriptFile), BuildTptOdbcJobScript(input)); !written) {
    return Fail(L"An attempt to create the file " + scriptFile + L" has failed!\n" + written.failure);
  }
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(cleanupFile), BuildTptOdbcCleanupScript(input)); !written) {
    return Fail(L"An attempt to create the cleanup script file " + cleanupFile + L" has failed!\n" + written.failure);
  }
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(emptyFile), L""); !written) {
    return Fail(L"An attempt to create the empty load file " + emptyFile + L" has failed!\n" + written.failure);
  }

  // The passwords reach tbuild as job variables in a file in memory that only this run inherits;
  // each other value is substituted alone before it is quoted for the shell.
  auto substituted = [&](std::wstring text) {
    frame->metaCom->SubstituteParametersWithin(text, kLongestTbuildValue);
    return text;
  };
  std::vector<std::pair<std::wstring, std::wstring>> jobVariables = {{L"TDPassword", frame->metaPassword}};
  if (!sourcePassword.empty()) jobVariables.emplace_back(L"SRCPassword", sourcePassword);
  TptJobVariablesFile variables(jobVariables);
  if (!variables.Written()) return Fail(variables.Failure());
  std::wstring command = L"tbuild -f " + QuoteForShell(scriptFile) + L" -v " + QuoteForShell(variables.Path()) + L" ";
  if (!record.memorySize.empty()) command += L"-h " + QuoteForShell(substituted(record.memorySize)) + L" ";
  if (recordRead) {
    command += L"-j " + QuoteForShell(substituted(record.ljName.empty() ? tableName : record.ljName)) + L" ";
    if (!record.tbOptions.empty()) command += QuotedShellWords(substituted(record.tbOptions));
  }
  command += L"> " + QuoteForShell(outputFile) + L" 2> " + QuoteForShell(errorFile);
  frame->LastStatement() = command;
  int error = 0;
  const std::optional<std::int32_t> ran = RunSystemCommand(command, {}, error, variables.Descriptors());
  variables.Remove();
  if (!ran) {
    frame->LastStatement().clear();
    return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  std::int32_t exitCode = *ran;

  sleeper->Sleep(kToolOutputWait);
  std::wstring jobLog = FindTptJobLog(errorFile);
  if (jobLog.empty()) jobLog = FindTptJobLog(outputFile);
  if (jobLog.empty()) {
    Report(4, L"No TPT error log file");
  } else {
    const std::wstring viewer = L"tlogview -l " + QuoteForShell(jobLog) + L" " +
                                QuotedShellWords(owner->SubstituteParameters(record.tlOptions)) + L">> " +
                                QuoteForShell(outputFile) + L" 2>> " + QuoteForShell(errorFile);
    frame->LastStatement() = viewer;
    const std::optional<std::int32_t> viewed = RunSystemCommand(viewer, {}, error);
    if (!viewed) {
      Report(4, Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
    } else if (*viewed > 0) {
      Report(4, Format(L"Error executing tlogview, return code %d", *viewed));
    }
  }

  sleeper->Sleep(kToolOutputWait);
  // The output is read a line at a time, once for each use: it grows with the job's rows.
  TptJobCounts counts;
  bool counted = false;
  if (!ReadTptOdbcCounts(outputFile, counts, counted)) Report(4, L"Unable to open TPT audit log file");
  if (!counted || counts.rowsSent == 0) {
    sleeper->Sleep(kToolOutputWait);
    if (!ReadTptOdbcTotals(outputFile, counts)) Report(4, L"Unable to open TPT error log file");
  }
  rowsRead = counts.rowsSent;
  rowsInserted = counts.rowsInserted;
  rowsUpdated = counts.rowsUpdated;
  rowsDeleted = counts.rowsDeleted;

  const bool missingWarns = !missing.empty() && row.missingColumnAction == L"W";
  const bool missingFails = !missing.empty() && row.missingColumnAction == L"E";
  bool completed = true;
  if (exitCode == 0) {
    resultCode = missingFails ? -3 : missingWarns ? -1 : 1;
    resultText = L"Load Completed Normally.";
    if (rowsInserted + rowsUpdated < rowsRead) {
      if (HasAttributeText(options, L"FAIL_INCOMPLETE_LOAD;")) resultCode = -3;
      resultText = L"Load Completed Normally, but not all rows loaded.";
      exitCode = 99;
    }
  } else if ((exitCode >= 1 && exitCode <= 4) || exitCode < -1) {
    resultCode = missingFails ? -3 : -1;
    resultText = L"Load Completed Normally, with warnings from TPT.";
  } else {
    completed = false;
    resultCode = -3;
    resultText = MapUtilityExitCode(exitCode, L"TPT").text;
  }
  if (completed) {
    resultText += Format(L" %d rows sent.", rowsRead) + Format(L" %d rows inserted.", rowsInserted);
    if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
    if (rowsDeleted > 0) resultText += Format(L" %d rows deleted.", rowsDeleted);
  }
  if (rowsInserted == 0) Report(1, L"TPT: 0 rows loaded.");
  if (exitCode > 0) {
    Platform::ForEachOutputLine(errorFile, [this](const std::wstring& line) {
      if (!Platform::StartsWith(line, kTptJobLogMarker)) Report(0, L"Error Log: " + line);
    });
    Platform::ForEachOutputLine(outputFile, [this](const std::wstring& line) { Report(0, line); });
  }
  if (completed) {
    RemoveJobFiles(folder, {Platform::FromUtf8(std::filesystem::path(Platform::ToUtf8(scriptFile)).stem().string()),
                            Platform::FromUtf8(std::filesystem::path(Platform::ToUtf8(cleanupFile)).stem().string())});
  } else {
    Report(1, L"Temporary Files not removed as load failed.");
  }
  return true;
}

}  // namespace Kelvarin
