// The file export through fexp: columns and settings read, the control script and shell line
// written into the work directory, fexp run with the warehouse credentials in its environment,
// then the optional compress and trigger steps, and the utility's output copied into the log.

#include <ctime>

#include "exports/CObjExportTeraCom.h"
#include "exports/FastExportScript.h"
#include "loads/UtilityLogon.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// The count is tested before a column is added, so 500 columns pass and the 501st is refused.
constexpr std::size_t kMostExportColumns = 500;

}  // namespace

// Everything is read and checked first, and the control script is written only after the last
// refusal based on names or credentials. A return of 1 says that fexp ran, with its outcome in
// resultCode; each 0 comes with a reason in the frame's last error.
std::int32_t CObjExportTeraCom::FastExport(std::int32_t objectKey, std::int32_t connectionKey) {
  structKvlObject exportObject;
  exportObject.objectKey = objectKey;
  // The export object is looked up for its databases, from which the work database is chosen
  // below.
  if (frame->metaCom->LookupObject(exportObject, false, false) != KvlObjectLookupResult::Found) {
    return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastErrorWithDiagnostic());
  }
  // The sequence becomes part of the work file settings, so without one the export cannot go on.
  const Platform::Lookup<std::int32_t> drawn = GetNextSequence();
  if (drawn.IsFailed()) return Fail(drawn.Failure());
  const std::int32_t sequence = drawn.Value();
  const std::wstring p = frame->metaDatabasePrefix;

  FastExportInput input;
  {
    const std::wstring text = L"Select ec_col_name,ec_data_type, ec_nulls_flag, ec_numeric_flag, ec_src_table, "
                              L"ec_src_column, ec_display_name from " +
                              p + L"kv_export_col " + Format(L"where ec_obj_key = %d ", objectKey) + L"order by ec_order ";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), type = read.BindText(256);
    // The two flag columns are not used, but they are bound to keep the source table, source
    // column and display name in their places.
    read.BindText(1);
    read.BindText(1);
    const std::size_t table = read.BindText(64), column = read.BindText(64), display = read.BindText(256);
    // The row callback cannot end the read, so the first refusal is noted here, later rows are
    // skipped, and the export fails once the read is over.
    std::wstring refusal;
    const RepositoryRead::Outcome outcome = read.Run(text, [&] {
      if (!refusal.empty()) return;
      const std::wstring sourceTable = read.Text(table);
      // Each column is compared with the one before it. Source tables A, A, B are refused at B,
      // and A followed by an empty one is refused too, while empty ones before the first A pass.
      // The last column therefore holds the one source table, which is what the lookup below
      // relies on.
      if (!input.columns.empty() && !input.columns.back().sourceTable.empty() &&
          input.columns.back().sourceTable != sourceTable) {
        refusal = L"Fast Export may only be used when a table has one source table";
      } else if (input.columns.size() == kMostExportColumns) {
        refusal = L"Maximum of 500 columns supported for an export file. Aborting...";
      } else {
        input.columns.push_back({read.Text(name), read.Text(column), sourceTable, read.Text(display), read.Text(type),
                                 ExportColumnLength(read.Text(type))});
      }
    });
    // A failed read is reported ahead of a refusal, since the column list may then be incomplete.
    if (ReadFailed(read, outcome, text, L"Attempt to list columns has failed (25)!\n", L"Attempt to scan columns has failed (25)!\n")) return 0;
    if (!refusal.empty()) return Fail(refusal);
  }
  std::int32_t recordLength = 0;
  // One position is added per column: lengths of 10 and 20 give 11 + 21 = 32. A format starting
  // with D may replace this sum further down.
  for (const ExportColumn& column : input.columns) recordLength += column.length + 1;

  structKvlObject source;
  // The last column may only be asked for when there is one. An export without columns gets an
  // empty name and is refused on the next line, just like one whose columns name no source table.
  source.name = input.columns.empty() ? std::wstring() : input.columns.back().sourceTable;
  if (source.name.empty()) return Fail(L"Cannot find source object information!\n");
  if (const KvlObjectLookupResult found = frame->metaCom->LookupObject(source, false, false);
      found != KvlObjectLookupResult::Found) {
    return FailSourceLookup(found == KvlObjectLookupResult::Failed);
  }
  // The temporary database is preferred; the export's own database serves when none is set.
  input.workDatabase = exportObject.tempDatabase.empty() ? exportObject.database : exportObject.tempDatabase;
  input.sourceShortName = source.shortName;
  input.sourceTable = QuoteTeradataTableName(source.database, source.name);
  input.metaPrefix = p;

  // The select list follows the field order of ExportFileRow, without the routine and short name,
  // which the false below leaves out. Changing the order here would put values into the wrong
  // fields.
  const std::optional<ExportFileRow> row = ReadExportFileRow(
      L"Select et_file_name, et_file_path , et_trig_name, et_trig_path, et_trig_delimiter , et_export_options, "
      L"et_export_format , et_trig_param_1, et_trig_param_2, et_trig_param_3 , et_compress_ind, et_compress_name, "
      L"et_compress_path, et_compress_param , et_file_delimiter, et_header_row_ind, et_enclosed_by , "
      L"et_table_name, et_where_clause  from " +
          p + L"kv_export_tab " + Format(L"where et_obj_key = %d ", objectKey) + L";",
      false, L"Attempt to find connection has failed!", L"Attempt to read connection has failed!",
      L"The specified Connection could not be found");
  if (!row) return 0;
  // A parameter whose value names another parameter is resolved too; one that cannot be read fails
  // the export before anything is written.
  std::wstring fileName = row->fileName, filePath = row->filePath, triggerName = row->triggerName,
               triggerPath = row->triggerPath;
  for (std::wstring* name : {&fileName, &filePath, &triggerName, &triggerPath}) {
    // The first pass replaces a parameter by its value, and the second resolves a parameter named
    // in that value. A third level would stay unresolved.
    for (int pass = 0; pass < 2; ++pass) {
      if (const std::optional<std::wstring> failure = owner->SubstituteParametersIn(*name)) return Fail(*failure);
    }
  }
  input.options = row->options;
  // Trimmed because the first character decides below whether the longest record is queried, and a
  // leading blank would hide it.
  input.format = Platform::Trim(row->format);
  input.delimiter = Platform::Trim(row->fileDelimiter);
  input.headerIndicator = row->headerIndicator;
  input.enclosure = Platform::Trim(row->enclosure);
  input.exportName = row->exportName;
  input.condition = Platform::Trim(row->condition);

  const std::optional<std::wstring> workDirectory = ReadWorkDirectory(
      L"Select dc_work_dir  from " + p + L"kv_dbc_connect where dc_obj_key = " + Format(L"%d", connectionKey) + L";",
      L"Attempt to find connection has failed!", L"Attempt to read connection has failed!",
      L"The specified Connection could not be found");
  if (!workDirectory) return 0;
  const ExportWorkFiles files = MakeExportWorkFiles({.workDirectory = ExportFolderPrefix(*workDirectory),
                                                     .exportName = input.exportName,
                                                     .sequence = sequence,
                                                     .when = std::time(nullptr),
                                                     .fileName = fileName,
                                                     .filePath = filePath,
                                                     .triggerName = triggerName,
                                                     .triggerPath = triggerPath,
                                                     .createFailedEnd = L"\nHas Failed!"});
  // Must be set before the name check and the script build, as both work from this input.
  input.dataFile = files.dataFile;
  // The script names the data file between double quotes and the trigger file up to the end of
  // BTEQ's command: a name that would end either early is refused before anything is written, as
  // is a name or trigger value that would put text of its own on a line of either script.
  const bool trigger = !files.triggerFile.empty() && !row->triggerValues[0].empty();
  const TriggerScriptInput triggerInput{files.triggerFile, row->triggerValues, row->triggerDelimiter,
                                        input.sourceTable, input.condition};
  if (auto refusal = LineBreakRefusal(FastExportScriptNames(input))) return Fail(*refusal);
  // The logon line piped in before either script names the system, and carries the user and
  // password between double quotes.
  if (auto refusal = WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                           LogonCredentialQuoting::DotCommand)) {
    return Fail(*refusal);
  }
  if (auto refusal = ScriptFileRefusal(L"export file", files.dataFile, L"\"\r\n")) return Fail(*refusal);
  // The trigger step needs a trigger file and the first of the three trigger values; the other two
  // do not count. Without it no BTEQ script is made, so its names are not checked.
  if (trigger) {
    if (auto refusal = ScriptFileRefusal(L"trigger file", files.triggerFile, L";\r\n")) return Fail(*refusal);
    if (auto refusal = LineBreakRefusal(TriggerScriptNames(triggerInput))) return Fail(*refusal);
  }

  // For these formats the longest record in the data replaces the sum of the column lengths: a sum
  // of 32 and a result of 27 give 27. A null result keeps the sum.
  if (Platform::FirstCharacter(input.format) == L'D') {
    const std::wstring text = LongestRecordQuery(input);
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t longest = read.BindText(32);
    const RepositoryRead::Outcome outcome = read.Run(text);
    if (ReadFailed(read, outcome, text, L"Attempt to find max data length has failed!", L"Attempt to read max data length failed!")) return 0;
    if (read.RowCount() == 0) return Fail(L"The max data length could not be found");
    // The length is read whole: a record of 1000 characters or more keeps its length.
    if (!read.IsNull(longest)) {
      // The length arrives as text. std::stoi throws both for text without a leading number and
      // for one too large for an int, and either ends the export.
      try {
        recordLength = std::stoi(Platform::Trim(read.Text(longest)));
      } catch (const std::exception&) {
        return Fail(L"The max data length could not be found");
      }
    }
  }

  if (!WriteWorkFile(files, files.control, BuildFastExportScript(input, recordLength))) return 0;
  // Taken before fexp starts, because MapExportRun is given the data file's earlier state along
  // with the exit code. After the run that state could no longer be had.
  const auto dataFileBefore = StampBeforeExport(files.dataFile);
  if (dataFileBefore.IsFailed()) return Fail(dataFileBefore.Failure());
  const std::optional<std::int32_t> exitCode =
      RunExportShell(files, UtilityShellLine(files, files.control, L"fexp", false), L"fexp");
  // No value means that fexp was not run at all. A non-zero exit code is not a failure here; it
  // goes on to be mapped to a result code and text.
  if (!exitCode) return 0;
  const ExportExitOutcome outcome = MapExportRun(*exitCode, L"fast export", files.dataFile, dataFileBefore.Value());
  resultCode = outcome.code;
  resultText = outcome.text;

  // The compress and trigger steps run whatever fexp's outcome was.
  if (row->compressIndicator == L"Y" && !row->compressName.empty() &&
      !RunCompressStep(files, row->compressPath, row->compressName, row->compressArguments)) {
    return 0;
  }
  // The BTEQ script goes into the same control file, replacing the fexp script, so this step must
  // come after fexp has ended.
  if (trigger && !RunTriggerStep(files, files.control, BuildTriggerScript(triggerInput))) return 0;
  // Comes last so that the output of fexp and of both optional steps is in the files when they are
  // copied. A return of 0 above leaves without copying.
  CopyUtilityOutput(files);
  return 1;
}

}  // namespace Kelvarin
