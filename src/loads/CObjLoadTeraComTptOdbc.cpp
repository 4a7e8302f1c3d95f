// The TPT load from an ODBC source: one tbuild job whose ODBC reader selects the source rows and
// whose load operator writes them into the load table; its job log read through tlogview for the
// row counts, its output copied into the error log when it did not end well.

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>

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
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/MadeWork.h"
#include "scripts/CommandInterpreterProcess.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr std::uint32_t kToolOutputWait = 2000;
constexpr std::size_t kSelectListIndent = 31;
constexpr std::size_t kFromIndent = 26;

// What stands between two items of the select's list, each on a line of its own.
std::wstring SelectListSeparator() { return L"\r\n" + std::wstring(kSelectListIndent, L' ') + L", "; }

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
// whatever its extension. The search's answer, which a failure leaves the files behind with.
Platform::Lookup<std::vector<Platform::FoundFile>> RemoveJobFiles(const std::wstring& folder,
                                                                  const std::vector<std::wstring>& stems) {
  auto found = Platform::FindFiles(Platform::ToUtf8(folder), L"*");
  if (!found.IsFound()) return found;
  for (const Platform::FoundFile& file : found.Value()) {
    const std::wstring stem = Platform::FromUtf8(file.path.stem().string());
    for (const std::wstring& name : stems) {
      if (stem == name) Platform::DeleteFile(file.path);
    }
  }
  return found;
}

}  // namespace

bool CObjLoadTeraCom::TptOdbcLoad(std::int32_t key, const std::wstring& tableName, std::int32_t sourceConnectionKey) {
  LoadTableRow row;
  TptOdbcRun run;
  return ReadLoadTable(key, row) && ReadTptOdbcSource(sourceConnectionKey, run.source) &&
         MakeTptOdbcLoad(key, tableName, row, run) && RunTptOdbcLoad(row, run);
}

bool CObjLoadTeraCom::ReadTptOdbcSource(std::int32_t sourceConnectionKey, TptOdbcSource& source) {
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
  // The job logs on to the data source its script names, the connection's attribute's when it names
  // one; the look at the source's columns logs on to the connection's own (ConnectSource).
  const std::wstring& attribute = connection.attributeValues.tptOdbcSource;
  source.dataSource = attribute.empty() ? connection.odbcSource : attribute;
  if (auto refusal = ShownValueRefusal(L"data source name", namedSource, source.dataSource)) return Fail(*refusal);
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
  // The job's ODBC reader logs on to that data source with them: an ODBC logon, which carries each
  // with a 16-bit length.
  if (auto refusal = KvOdbcDispatcher::LogonRefusal(namedSource, source.dataSource, source.user, source.password)) {
    return Fail(*refusal);
  }
  // The job script's TdpId names the system tbuild logs on to; the users stand in the job script's
  // literals and the passwords in the job variables file's.
  if (auto refusal = WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                           LogonCredentialQuoting::TptLiteral)) {
    return Fail(*refusal);
  }
  return true;
}

bool CObjLoadTeraCom::MakeTptOdbcLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                      TptOdbcRun& run) {
  const structKvlConnection& source = run.source.connection;
  structKvlObject& object = run.object;
  object.objectKey = key;
  if (const KvlObjectLookupResult found = frame->metaCom->LookupObject(object, false, false);
      found != KvlObjectLookupResult::Found) {
    // One that could not be looked up says why.
    return Fail(L"Could not retrieve object information" +
                (found == KvlObjectLookupResult::Failed ? L"\n" + frame->metaCom->LastErrorWithDiagnostic() : L""));
  }
  structKvlLoadTable& record = run.record;
  record.loadTableKey = key;
  record.targetDatabaseType = DatabaseType::Teradata;
  // A load table without its row goes on with the defaults; one whose row cannot be read fails.
  const Platform::Lookup<Platform::Present> read = frame->metaCom->GetLoadTableInfo(record);
  if (read.IsFailed()) return Fail(read.Failure());
  const bool recordRead = read.IsFound();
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

  const Platform::Lookup<std::int32_t> drawn = GetNextSequence();
  if (drawn.IsFailed()) return Fail(drawn.Failure());
  const std::int32_t sequence = drawn.Value();
  // The parameters and the sequence put in; false, failing the load, when a parameter cannot be read.
  const auto substitute = [&](std::wstring& text) {
    if (!SubstituteParameters(text)) return false;
    text = Platform::Replace(text, L"%SEQUENCE%", Format(L"%d", sequence));
    return true;
  };
  // The load columns, each select item in both forms the source's answer may give it when the
  // columns need not all be there.
  const std::wstring query = L"SELECT lc_col_name, lc_src_table, lc_src_column, lc_transform_type, lc_transform_code, "
                             L"lc_data_type FROM " +
                             MetaPrefix() + Format(L"kv_load_col WHERE lc_obj_key = %d ", key) + L"ORDER BY lc_order " +
                             Terminator();
  std::vector<TptOdbcColumn> columns;
  std::int32_t number = 0;
  {
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                      transformType = read.BindText(1), transformCode = read.BindText(4000),
                      dataType = read.BindText(256);
    bool unsubstituted = false;
    const auto outcome = read.Run(query, [&] {
      if (unsubstituted) return;
      ++number;
      const std::wstring code = Platform::Trim(RemoveDashComments(read.Text(transformCode)));
      const std::wstring sourceTable = read.Text(table), sourceColumn = read.Text(column);
      const std::wstring type = read.Text(transformType);
      const bool noSource = (code.empty() || Platform::FirstCharacter(type) == L'A') && sourceTable.empty() &&
                            sourceColumn.empty();
      const bool duringLoad = !noSource && Platform::FirstCharacter(type) == L'D' && !code.empty();
      if (!noSource) {
        std::optional<SelectItem> item = MakeSelectItem(read.Text(name), sourceTable, sourceColumn,
                                                        duringLoad ? code : L"", row.nonMandatoryIndicator == L"Y",
                                                        true, substitute);
        if (!item) {
          unsubstituted = true;
          return;
        }
        run.items.push_back(std::move(*item));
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
    // The parameter's failure is the frame's last error.
    if (unsubstituted) return false;
    if (number == 0) return Fail(L"The specified Load tables columns could not be found");
  }

  const std::wstring folder = Platform::TrimRight(source.workDir);
  run.sourceColumnOverride = row.transformIndicator == L"N" && !row.sourceColumns.empty() && row.loadStatement.empty();
  if (run.sourceColumnOverride) {
    run.selectList = row.sourceColumns;
    if (!substitute(run.selectList)) return false;
  }
  if (row.loadStatement.empty()) {
    run.selectHead = std::wstring(L"SELECT ") + (HasAttributeText(options, L"DISTINCT;") ? L"DISTINCT " : L"");
    run.selectTail = L"\r\n" + std::wstring(kFromIndent, L' ') + L"FROM " + row.fromTable;
    if (!row.whereClause.empty()) {
      std::wstring whereClause = row.whereClause;
      if (!SubstituteParameters(whereClause)) return false;
      run.selectTail += L"\r\n " + Platform::Replace(whereClause, L"\n", L"\n ");
    }
  } else {
    run.loadStatement = row.loadStatement;
    if (!SubstituteParameters(run.loadStatement)) return false;
  }

  // Which of the columns that need not be there the source has is asked now, before anything
  // changes, with the connection's own user and password, whatever the job logs on with.
  if (row.nonMandatoryIndicator == L"Y") {
    const bool itemsMakeTheList = row.loadStatement.empty() && !run.sourceColumnOverride;
    OdbcSourceHandles checked;
    if (!ConnectSource(checked, source, L"Unable to allocate a source ODBC Connection") ||
        !AskSourceColumns(checked, std::nullopt,
                          row.loadStatement.empty() ? std::optional<std::wstring>(row.fromTable) : std::nullopt,
                          itemsMakeTheList ? std::optional<LoadSelectShape>(
                                                 {run.selectHead, SelectListSeparator(), run.selectTail})
                                           : std::nullopt,
                          run.items,
                          L"The following column(s) where missing from the source system: ",
                          run.present, run.missing)) {
      return false;
    }
  } else {
    run.present.assign(run.items.size(), true);
  }

  const std::int32_t modeNumber = MapTptLoaderMode(mode);
  if (modeNumber == 3) return Fail(L"Load Routine not set, aborting!\n");
  run.modeNumber = modeNumber;

  const std::wstring base = Format(L"kvl_%s_%d", tableName, sequence);
  run.folder = folder;
  run.scriptFile = Platform::WorkFilePath(folder, base + L".ctl");
  run.outputFile = Platform::WorkFilePath(folder, base + L".aud");
  run.errorFile = Platform::WorkFilePath(folder, base + L".err");
  run.cleanupFile = Platform::WorkFilePath(folder, base + L"_2.ctl");
  const std::wstring emptyFile = Platform::WorkFilePath(folder, base + L"_2.emp");

  TptOdbcJobInput& input = run.input;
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
  input.minSessions = record.minSessionsText;
  input.maxSessions = record.maxSessionsText;
  input.readInstances = std::max(1, record.readInstances);
  input.writeInstances = std::max(1, record.writeInstances);
  input.dsnName = run.source.dataSource;
  input.sourceUser = run.source.user;
  input.sourcePasswordSet = !run.source.password.empty();
  input.emptyFile = emptyFile;
  input.columns = columns;
  if (const std::optional<std::wstring> refusal = LineBreakRefusal(TptOdbcScriptNames(input))) return Fail(*refusal);
  run.emptyFile = {emptyFile, L"", L"An attempt to create the empty load file " + emptyFile + L" has failed!\n"};

  // The passwords reach tbuild as job variables in a file in memory that only this run inherits;
  // each other value is substituted alone before it is quoted for the shell.
  if (!SubstituteTbuildValues(record.memorySize, record, tableName, recordRead, run.tbuild)) return false;
  std::vector<std::pair<std::wstring, std::wstring>> jobVariables = {{L"TDPassword", frame->metaPassword}};
  if (!run.source.password.empty()) jobVariables.emplace_back(L"SRCPassword", run.source.password);
  run.variables = std::make_unique<TptJobVariablesFile>(jobVariables);
  if (!run.variables->Written()) return Fail(run.variables->Failure());
  const std::wstring command = TbuildCommand(run.scriptFile, run.variables->Path(), run.tbuild, recordRead, L"") +
                               L"> " + QuoteForShell(run.outputFile) + L" 2> " + QuoteForShell(run.errorFile);
  run.start = {command, {}, run.variables->Descriptors()};

  // The sessions the target offers are asked now, as asking changes nothing: a count of its AMPs
  // that cannot be read fails the load before its pre-load action.
  {
    std::optional<Teradata::CTptMinMaxSessionOptions> sessions = Teradata::CTptMinMaxSessionOptions::OfTarget(
        *frame->targetOperations, object.connectionKey, &frame->lastError, &frame->LastStatement());
    if (!sessions) return Fail(frame->targetOperations->LastError);
    if (input.minSessions.empty()) {
      sessions->GetMinSessions(input.minSessions);
      Report(1, L"Minimum Sessions is not set on the table. Defaulting to 1 session.");
    }
    if (input.maxSessions.empty()) {
      if (!sessions->GetMaxSessions(input.maxSessions)) return false;
      Report(1, L"Maximum Sessions is not set on the table. " +
                    Format(L"System has %d AMPs, ", sessions->GetAmpCount()) + L"so defaulting to " +
                    input.maxSessions + L" sessions.");
    }
  }

  // tlogview is given the job log that tbuild names.
  const TptOdbcFiles files = MakeTptOdbcFiles(run);
  const std::optional<std::wstring> refusal =
      FirstRefusal({files.script.Refusal(), files.cleanup.Refusal(), run.emptyFile.Refusal(), run.start.Refusal(),
                    CommandRefusal(TptOdbcViewer(run, L""))});
  return !refusal || Fail(*refusal);
}

std::wstring CObjLoadTeraCom::TptOdbcViewer(const TptOdbcRun& run, const std::wstring& jobLog) {
  return L"tlogview -l " + QuoteForShell(jobLog) + L" " + QuotedShellWords(run.tbuild.viewerOptions) + L">> " +
         QuoteForShell(run.outputFile) + L" 2>> " + QuoteForShell(run.errorFile);
}

CObjLoadTeraCom::TptOdbcFiles CObjLoadTeraCom::MakeTptOdbcFiles(const TptOdbcRun& run) {
  TptOdbcJobInput input = run.input;
  if (!run.loadStatement.empty()) {
    input.selectStatement = run.loadStatement;
  } else {
    const auto asPresent = [&run](std::size_t i) { return static_cast<bool>(run.present[i]); };
    const std::wstring selectList =
        run.sourceColumnOverride ? run.selectList : JoinSelectItems(run.items, SelectListSeparator(), asPresent);
    input.selectStatement = run.selectHead + selectList + run.selectTail;
  }
  return {{run.scriptFile, BuildTptOdbcJobScript(input),
           L"An attempt to create the file " + run.scriptFile + L" has failed!\n"},
          {run.cleanupFile, BuildTptOdbcCleanupScript(input),
           L"An attempt to create the cleanup script file " + run.cleanupFile + L" has failed!\n"}};
}

bool CObjLoadTeraCom::RunTptOdbcLoad(const LoadTableRow& row, TptOdbcRun& run) {
  if (const auto missing = MissingProgram({L"tbuild", L"tlogview"}, L"This load needs")) return Fail(*missing);
  const std::wstring& options = run.record.loadOptions;
  const std::wstring& missing = run.missing;
  ReportMissingColumns(row.missingColumnAction, missing, false);
  if (run.sourceColumnOverride) Report(1, L"Using Source Column Override.");
  if (!run.loadStatement.empty()) Report(1, L"Using Load Statement Override.");
  Report(1, run.modeNumber == 0   ? L"Performing load with TPT LOAD operator."
            : run.modeNumber == 1 ? L"Performing load with TPT UPDATE operator."
                                  : L"Performing load with TPT STREAM operator.");

  const TptOdbcFiles files = MakeTptOdbcFiles(run);
  for (const MadeFile* file : std::initializer_list<const MadeFile*>{&files.script, &files.cleanup, &run.emptyFile}) {
    if (const std::optional<std::wstring> failure = file->Write()) return Fail(*failure);
  }
  const std::wstring& outputFile = run.outputFile;
  const std::wstring& errorFile = run.errorFile;
  frame->LastStatement() = run.start.command;
  int error = 0;
  const std::optional<std::int32_t> ran = run.start.Run(error);
  run.variables->Remove();
  if (!ran) {
    frame->LastStatement().clear();
    return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  std::int32_t exitCode = *ran;

  sleeper->Sleep(kToolOutputWait);
  auto jobLog = FindTptJobLog(errorFile);
  if (jobLog.IsAbsent()) jobLog = FindTptJobLog(outputFile);
  if (!jobLog.IsFound()) {
    Report(4, jobLog.IsAbsent() ? L"No TPT error log file" : jobLog.Failure());
  } else {
    const std::wstring viewer = TptOdbcViewer(run, jobLog.Value());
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
  // Counts read in part are none: the result says why there are none.
  std::optional<std::wstring> countsUnread;
  const auto countsRead = ReadTptOdbcCounts(outputFile, counts, counted);
  if (countsRead.IsAbsent()) {
    Report(4, L"Unable to open TPT audit log file");
    // No output is no count of 0 rows.
    countsUnread = Platform::UnreadFileText(outputFile, Platform::ErrorText(ENOENT));
  }
  if (countsRead.IsFailed()) countsUnread = Platform::UnreadFileText(outputFile, countsRead.Failure());
  if (!countsUnread && (!counted || counts.rowsSent == 0)) {
    sleeper->Sleep(kToolOutputWait);
    const auto totalsRead = ReadTptOdbcTotals(outputFile, counts);
    if (totalsRead.IsAbsent()) Report(4, L"Unable to open TPT error log file");
    if (totalsRead.IsFailed()) countsUnread = Platform::UnreadFileText(outputFile, totalsRead.Failure());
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
    if (!countsUnread && rowsInserted + rowsUpdated < rowsRead) {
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
  if (completed && countsUnread) {
    TellCountsUnread(*countsUnread, HasAttributeText(options, L"FAIL_INCOMPLETE_LOAD;"));
  } else if (completed) {
    resultText += Format(L" %d rows sent.", rowsRead) + Format(L" %d rows inserted.", rowsInserted);
    if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
    if (rowsDeleted > 0) resultText += Format(L" %d rows deleted.", rowsDeleted);
  }
  if (rowsInserted == 0) Report(1, L"TPT: 0 rows loaded.");
  if (exitCode > 0) {
    ReportUnread(Platform::ForEachOutputLine(errorFile,
                                             [this](const std::wstring& line) {
                                               if (!Platform::StartsWith(line, kTptJobLogMarker)) {
                                                 Report(0, L"Error Log: " + line);
                                               }
                                             }),
                 errorFile, 0);
    ReportUnread(Platform::ForEachOutputLine(outputFile, [this](const std::wstring& line) { Report(0, line); }),
                 outputFile, 0);
  }
  if (completed) {
    const auto removed =
        RemoveJobFiles(run.folder,
                       {Platform::FromUtf8(std::filesystem::path(Platform::ToUtf8(run.scriptFile)).stem().string()),
                        Platform::FromUtf8(std::filesystem::path(Platform::ToUtf8(run.cleanupFile)).stem().string())});
    if (removed.IsFailed()) Report(1, L"Temporary Files not removed: " + removed.Failure());
  } else {
    Report(1, L"Temporary Files not removed as load failed.");
  }
  return true;
}

}  // namespace Kelvarin
