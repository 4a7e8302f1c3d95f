// The file export through a tbuild job: columns and settings read, the session counts taken from
// the warehouse's AMPs, the job script and shell line written into the work directory, tbuild run
// with the credentials as job variables in an owner-only file, then the optional compress and
// trigger steps, and the tools' output copied into the log.

#include <ctime>
#include <optional>

#include "exports/CObjExportTeraCom.h"
#include "exports/TptExportScript.h"
#include "loads/CTeradataMinMaxSessionOptions.h"
#include "loads/TptJobVariablesFile.h"
#include "loads/UtilityLogon.h"
#include "metacom/AttributeOptions.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr std::size_t kMostTptExportColumns = 2048;

}  // namespace

bool CObjExportTeraCom::TptExport(std::int32_t objectKey, std::int32_t connectionKey) {
  // An id that could not be read is no id left empty.
  if (!frame->dataWarehouseDatabaseFailure.empty()) return Fail(frame->dataWarehouseDatabaseFailure);
  if (frame->dataWarehouseDatabase.empty()) {
    return Fail(L"Please enter the Database ID as DW_TDPID in the DataWarehouse connection object!");
  }
  structKvlObject exportObject;
  exportObject.objectKey = objectKey;
  if (frame->metaCom->LookupObject(exportObject, false, false) != KvlObjectLookupResult::Found) {
    return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastErrorWithDiagnostic());
  }
  const std::wstring p = frame->metaDatabasePrefix;

  TptExportInput input;
  std::wstring sourceTable;
  {
    const std::wstring text = L"Select ec_col_name, ec_data_type, ec_src_table, ec_src_column, ec_display_name, "
                              L"ec_transform_code from " +
                              p + L"kv_export_col where ec_obj_key=" + Format(L"%d", objectKey) + L" order by ec_order;";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), type = read.BindText(256), table = read.BindText(64),
                      column = read.BindText(64), display = read.BindText(256), transform = read.BindText(4000);
    std::wstring refusal;
    const RepositoryRead::Outcome outcome = read.Run(text, [&] {
      if (!refusal.empty()) return;
      if (read.RowCount() == 1) sourceTable = read.Text(table);
      if (read.Text(table) != sourceTable) {
        refusal = L"TPT Export may only be used when a table has one source table";
      } else if (input.columns.size() == kMostTptExportColumns) {
        refusal = Format(L"TPT Export cannot be used when a table has more than %d columns",
                         static_cast<long long>(kMostTptExportColumns));
      } else {
        input.columns.push_back(
            {read.Text(name), read.Text(type), read.Text(column), read.Text(display), read.Text(transform)});
      }
    });
    if (ReadFailed(read, outcome, text, L"Failed in querying kv_export_col!\n", L"Failed in accessing kv_export_col!\n")) {
      return false;
    }
    if (read.RowCount() == 0) return Fail(L"The specified export column could not be found");
    if (!refusal.empty()) return Fail(refusal);
  }

  structKvlObject source;
  source.name = sourceTable;
  if (const KvlObjectLookupResult found = frame->metaCom->LookupObject(source, false, false);
      found != KvlObjectLookupResult::Found) {
    return FailSourceLookup(found == KvlObjectLookupResult::Failed);
  }
  input.sourceName = source.name;
  input.sourceShortName = source.shortName;
  input.sourceTable = QuoteTeradataTableName(source.database, source.name);
  input.tdpid = frame->dataWarehouseDatabase;
  input.metaPrefix = p;

  const std::optional<ExportFileRow> row = ReadExportFileRow(
      L"SELECT et_file_name, et_file_path, et_trig_name, et_trig_path, et_trig_delimiter, et_export_options, "
      L"et_export_format, et_export_routine, et_trig_param_1, et_trig_param_2, et_trig_param_3, et_compress_ind, "
      L"et_compress_name, et_compress_path, et_compress_param, et_file_delimiter, et_header_row_ind, "
      L"et_enclosed_by, et_table_name, et_where_clause, et_short_name FROM " +
          p + L"kv_export_tab WHERE et_obj_key=" + Format(L"%d", objectKey) + L";",
      true, L"Failed in querying kv_export_tab!\n", L"Failed in accessing kv_export_tab!\n",
      L"The specified export table could not be found");
  if (!row) return false;
  input.options = row->options;
  input.format = row->format;
  input.delimiter = Platform::Trim(row->fileDelimiter);
  input.headerIndicator = row->headerIndicator;
  input.enclosure = Platform::Trim(row->enclosure);
  input.exportName = row->exportName;
  input.condition = Platform::Trim(row->condition);
  input.exportShortName = row->shortName;

  const std::optional<std::wstring> workDirectory = ReadWorkDirectory(
      L"Select dc_work_dir from " + p + L"kv_dbc_connect where dc_obj_key=" + Format(L"%d", connectionKey) + L";",
      L"Failed in querying kv_dbc_connect!\n", L"Failed in accessing kv_dbc_connect!\n",
      L"The specified connection could not be found");
  if (!workDirectory) return false;
  if (Platform::TrimRight(*workDirectory).empty()) {
    return Fail(L"Please enter the Work Directory as DW_WORKDIR in your Windows connection object!");
  }
  ExportFileSettings names;
  names.fileName = row->fileName;
  names.filePath = row->filePath;
  names.triggerName = row->triggerName;
  names.triggerPath = row->triggerPath;
  // A parameter that cannot be read fails the export before anything is written.
  for (std::wstring* name : {&names.fileName, &names.filePath, &names.triggerName, &names.triggerPath}) {
    if (const std::optional<std::wstring> failure = owner->SubstituteParametersIn(*name)) return Fail(*failure);
  }
  names.workDirectory = ExportFolderPrefix(*workDirectory);
  names.exportName = input.exportName;
  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  names.sequence = sequence.Value();
  names.when = std::time(nullptr);
  names.keepEmptyTokens = true;
  names.createFailedEnd = L"\nhas failed!";
  const ExportWorkFiles files = MakeExportWorkFiles(names);
  input.dataFile = files.dataFile;
  // Names that would put text of their own on a line of the job script, or end BTEQ's command
  // that names the trigger file, are refused before anything is written.
  const bool trigger = !files.triggerFile.empty() && !row->triggerValues[0].empty();
  const TriggerScriptInput triggerInput{files.triggerFile, row->triggerValues, Platform::Trim(row->triggerDelimiter),
                                        input.sourceTable, input.condition};
  if (auto refusal = LineBreakRefusal(TptExportScriptNames(input))) return Fail(*refusal);
  // The job script's TdpId, and the logon line piped into bteq before the trigger script, name the
  // system; the user and password stand in the job variables file's literals and, with a trigger,
  // between double quotes on bteq's logon line.
  if (auto refusal =
          WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                trigger ? LogonCredentialQuoting::DotCommand : LogonCredentialQuoting::TptLiteral)) {
    return Fail(*refusal);
  }
  if (auto refusal = ScriptFileRefusal(L"export file", files.dataFile, L"\r\n")) return Fail(*refusal);
  if (trigger) {
    if (auto refusal = ScriptFileRefusal(L"trigger file", files.triggerFile, L";\r\n")) return Fail(*refusal);
    if (auto refusal = LineBreakRefusal(TriggerScriptNames(triggerInput))) return Fail(*refusal);
  }

  // Valued options as in a load's options: the key, a length of four digits, a separator, the value.
  auto option = [&](std::wstring_view key) {
    return GetFixedWidthValue(input.options, key, 4, ReadAttributeNumber).value_or(L"");
  };
  input.characterSet = Platform::TrimRight(option(L"CHARSET="));
  if (input.characterSet.empty()) input.characterSet = L"ASCII";
  input.minSessions = option(L"MINSESSION=");
  input.maxSessions = option(L"MAXSESSION=");
  {
    std::optional<Teradata::CTptMinMaxSessionOptions> sessions = Teradata::CTptMinMaxSessionOptions::OfTarget(
        *frame->targetOperations, exportObject.connectionKey, &frame->lastError, &frame->LastStatement());
    if (!sessions) return Fail(frame->targetOperations->LastError);
    if (input.minSessions.empty()) sessions->GetMinSessions(input.minSessions);
    if (input.maxSessions.empty() && !sessions->GetMaxSessions(input.maxSessions)) return false;
  }

  if (!WriteWorkFile(files, files.control, BuildTptExportScript(input))) return false;
  // tbuild takes the password only as a job variable, from a file: one in memory that only this
  // run inherits.
  TptJobVariablesFile variables({{L"TDUser", frame->metaUserName}, {L"TDPwd", frame->metaPassword}});
  if (!variables.Written()) return Fail(variables.Failure());
  const auto dataFileBefore = StampBeforeExport(files.dataFile);
  if (dataFileBefore.IsFailed()) return Fail(dataFileBefore.Failure());
  const std::optional<std::int32_t> exitCode = RunExportShell(
      files,
      L"tbuild -f " + QuoteForShell(files.control) + L" -L " + QuoteForShell(files.workDirectory) + L" -v " +
          QuoteForShell(variables.Path()) + L" -j " + QuoteForShell(Format(L"kvl-%s%d", input.exportName, names.sequence)) +
          L" > " + QuoteForShell(files.output) + L" 2> " + QuoteForShell(files.errors),
      L"tbuild", variables.Descriptors());
  variables.Remove();
  if (!exitCode) return false;
  const ExportExitOutcome outcome = MapExportRun(*exitCode, L"TPT export", files.dataFile, dataFileBefore.Value());
  resultCode = outcome.code;
  if (outcome.code == -3) return FailStatement(files.shell, outcome.text);
  resultText = outcome.text;

  if (row->compressIndicator == L"Y" && !row->compressName.empty() &&
      !RunCompressStep(files, row->compressPath, row->compressName, row->compressArguments)) {
    return false;
  }
  if (trigger &&
      !RunTriggerStep(files, files.WorkFile(L".bteq"), BuildTptTriggerScript(triggerInput, input.sourceName))) {
    return false;
  }
  CopyUtilityOutput(files);
  return true;
}

}  // namespace Kelvarin
