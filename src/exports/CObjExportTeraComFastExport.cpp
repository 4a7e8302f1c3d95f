// The file export through fexp: columns and settings read, the control script and shell line
// written into the work directory, fexp run with the warehouse credentials in its environment,
// then the optional compress and trigger steps, and the utility's output copied into the log.

#include <ctime>

#include "exports/CObjExportTeraCom.h"
#include "exports/FastExportScript.h"
#include "loads/FastLoadScript.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scheduler/shared/CMainFrameShared.h"
#include "scheduler/shared/IBroWnd.h"
#include "scheduler/shared/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr std::size_t kMostExportColumns = 500;

struct FastExportOutcome {
  std::int32_t code;
  const wchar_t* text;
};

FastExportOutcome MapFastExportExit(std::int32_t exitCode) {
  switch (exitCode) {
    case 0: return {1, L"Export Completed Normally"};
    case 4: return {-1, L"Export Completed Normally, with warnings from fast export"};
    case 8: return {-3, L"Export Failed.  A user error occurred in fast export"};
    case 12: return {-3, L"Export Failed.  A fatal error occurred in fast export"};
    case 16: return {-3, L"Export Failed.  No message destination available from fast export"};
    default: return {-3, L"No result returned from fast export"};
  }
}

// A folder as the export writes names after it: trailing blanks gone, "/" at the end when not empty.
std::wstring FolderPrefix(const std::wstring& folder) {
  std::wstring text = Platform::TrimRight(folder);
  if (!text.empty() && text.back() != L'/') text += L"/";
  return text;
}

}  // namespace

std::int32_t CObjExportTeraCom::FastExport(std::int32_t objectKey, std::int32_t connectionKey) {
  structKvlObject exportObject;
  exportObject.objectKey = objectKey;
  if (frame->metaCom->LookupObject(exportObject, false, false) != KvlObjectLookupResult::Found) return 0;
  const std::int32_t sequence = GetNextSequence();
  const std::wstring p = frame->metaDatabasePrefix;
  // A failed statement or fetch ends the export with the step's text and the driver's message.
  auto readFailed = [this](const RepositoryRead& read, RepositoryRead::Outcome outcome, const std::wstring& text,
                           const wchar_t* executeFailure, const wchar_t* fetchFailure) {
    if (outcome == RepositoryRead::Outcome::Done) return false;
    FailStatement(text, (outcome == RepositoryRead::Outcome::ExecuteFailed ? executeFailure : fetchFailure) +
                            read.Diagnostic().message);
    return true;
  };

  FastExportInput input;
  {
    const std::wstring text = L"Select ec_col_name,ec_data_type, ec_nulls_flag, ec_numeric_flag, ec_src_table, "
                              L"ec_src_column, ec_display_name from " +
                              p + L"kv_export_col " + Format(L"where ec_obj_key = %d ", objectKey) + L"order by ec_order ";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), type = read.BindText(256);
    read.BindText(1);
    read.BindText(1);
    const std::size_t table = read.BindText(64), column = read.BindText(64), display = read.BindText(256);
    std::wstring refusal;
    const RepositoryRead::Outcome outcome = read.Run(text, [&] {
      if (!refusal.empty()) return;
      const std::wstring sourceTable = read.Text(table);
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
    if (readFailed(read, outcome, text, L"Attempt to list columns has failed (25)!\n", L"Attempt to scan columns has failed (25)!\n")) return 0;
    if (!refusal.empty()) return Fail(refusal);
  }
  std::int32_t recordLength = 0;
  for (const ExportColumn& column : input.columns) recordLength += column.length + 1;

  structKvlObject source;
  source.name = input.columns.empty() ? std::wstring() : input.columns.back().sourceTable;
  if (source.name.empty() || frame->metaCom->LookupObject(source, false, false) != KvlObjectLookupResult::Found) {
    return Fail(L"Cannot find source object information!\n");
  }
  input.workDatabase = exportObject.tempDatabase.empty() ? exportObject.database : exportObject.tempDatabase;
  input.sourceShortName = source.shortName;
  input.sourceTable = source.database.empty() ? source.name : source.database + L"." + source.name;
  input.metaPrefix = p;

  std::wstring fileName, filePath, triggerName, triggerPath, triggerDelimiter, compressIndicator, compressName,
      compressPath, compressArguments;
  std::vector<std::wstring> triggerValues;
  {
    const std::wstring text =
        L"Select et_file_name, et_file_path , et_trig_name, et_trig_path, et_trig_delimiter , et_export_options, "
        L"et_export_format , et_trig_param_1, et_trig_param_2, et_trig_param_3 , et_compress_ind, et_compress_name, "
        L"et_compress_path, et_compress_param , et_file_delimiter, et_header_row_ind, et_enclosed_by , "
        L"et_table_name, et_where_clause  from " +
        p + L"kv_export_tab " + Format(L"where et_obj_key = %d ", objectKey) + L";";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    std::vector<std::size_t> c;
    for (std::size_t size : {256, 1024, 256, 1024, 10, 4000, 64, 1024, 1024, 1024, 1, 256, 1024, 1024, 10, 1, 12, 64,
                             4000}) {
      c.push_back(read.BindText(size));
    }
    const RepositoryRead::Outcome outcome = read.Run(text);
    if (readFailed(read, outcome, text, L"Attempt to find connection has failed!", L"Attempt to read connection has failed!")) return 0;
    if (read.RowCount() == 0) return Fail(L"The specified Connection could not be found");
    // A parameter whose value names another parameter is resolved too.
    auto twice = [&](std::size_t column) {
      return owner->SubstituteParameters(owner->SubstituteParameters(read.Text(column)));
    };
    fileName = twice(c[0]);
    filePath = FolderPrefix(twice(c[1]));
    triggerName = twice(c[2]);
    triggerPath = twice(c[3]);
    triggerDelimiter = read.Text(c[4]);
    input.options = read.Text(c[5]);
    input.format = Platform::Trim(read.Text(c[6]));
    triggerValues = {read.Text(c[7]), read.Text(c[8]), read.Text(c[9])};
    compressIndicator = read.Text(c[10]);
    compressName = read.Text(c[11]);
    compressPath = read.Text(c[12]);
    compressArguments = read.Text(c[13]);
    input.delimiter = Platform::Trim(read.Text(c[14]));
    input.headerIndicator = read.Text(c[15]);
    input.enclosure = Platform::Trim(read.Text(c[16]));
    input.exportName = read.Text(c[17]);
    input.condition = Platform::Trim(read.Text(c[18]));
  }

  std::wstring workDirectory;
  {
    const std::wstring text = L"Select dc_work_dir  from " + p + L"kv_dbc_connect where dc_obj_key = " +
                              Format(L"%d", connectionKey) + L";";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t folder = read.BindText(256);
    const RepositoryRead::Outcome outcome = read.Run(text);
    if (readFailed(read, outcome, text, L"Attempt to find connection has failed!", L"Attempt to read connection has failed!")) return 0;
    if (read.RowCount() == 0) return Fail(L"The specified Connection could not be found");
    workDirectory = read.Text(folder);
    if (!Platform::Trim(workDirectoryOverride).empty()) workDirectory = Platform::Trim(workDirectoryOverride);
    workDirectory = FolderPrefix(workDirectory);
  }

  // The name and the number apart, so that no two exports' work files share a name.
  const std::wstring base = Format(L"kvl_%s_%d", input.exportName, sequence);
  const std::wstring controlFile = Platform::WorkFilePath(workDirectory, base + L".ctl");
  const std::wstring shellFile = Platform::WorkFilePath(workDirectory, base + L".sh");
  const std::wstring outputFile = Platform::WorkFilePath(workDirectory, base + L".aud");
  const std::wstring errorFile = Platform::WorkFilePath(workDirectory, base + L".err");
  const std::time_t now = std::time(nullptr);
  const std::wstring dataFolder = filePath.empty() ? workDirectory : filePath;
  input.dataFile = Platform::WorkFilePath(
      dataFolder, fileName.empty() ? base + L".dat" : ExpandExportNameTokens(fileName, sequence, now));
  triggerPath = FolderPrefix(triggerPath);
  std::wstring triggerFile;
  if (!triggerName.empty()) {
    triggerFile = Platform::WorkFilePath(triggerPath.empty() ? workDirectory : triggerPath,
                                         ExpandExportNameTokens(triggerName, sequence, now));
  } else if (!triggerPath.empty()) {
    triggerFile = Platform::WorkFilePath(triggerPath, base + L".trg");
  }

  if (Platform::FirstCharacter(input.format) == L'D') {
    const std::wstring text = LongestRecordQuery(input);
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t longest = read.BindText(32);
    const RepositoryRead::Outcome outcome = read.Run(text);
    if (readFailed(read, outcome, text, L"Attempt to find max data length has failed!", L"Attempt to read max data length failed!")) return 0;
    if (read.RowCount() == 0) return Fail(L"The max data length could not be found");
    // The length is read whole: a record of 1000 characters or more keeps its length.
    if (!read.IsNull(longest)) {
      try {
        recordLength = std::stoi(Platform::Trim(read.Text(longest)));
      } catch (const std::exception&) {
        return Fail(L"The max data length could not be found");
      }
    }
  }

  if (!Platform::WriteTextFile(Platform::ToUtf8(controlFile), BuildFastExportScript(input, recordLength))) {
    return Fail(L"An attempt to create the file\n" + controlFile + L"\nHas Failed!");
  }
  auto runUtility = [&](const std::wstring& utility, bool append) -> std::optional<std::int32_t> {
    const std::wstring redirect = append ? L">> " : L"> ";
    const std::wstring line = L"(" + UtilityLogonPrintf(L".LOGON", frame->dataWarehouseDatabase) + L" && cat " +
                              QuoteForShell(controlFile) + L") | " + utility + L" " + redirect +
                              QuoteForShell(outputFile) + L" 2" + redirect + QuoteForShell(errorFile) + L"\n";
    if (!Platform::WriteTextFile(Platform::ToUtf8(shellFile), line)) {
      Fail(L"An attempt to create the file\n" + shellFile + L"\nHas Failed!");
      return std::nullopt;
    }
    int error = 0;
    const std::optional<std::int32_t> exitCode =
        RunWithCredentials(shellFile, frame->metaUserName, frame->metaPassword, error);
    if (!exitCode) {
      frame->LastStatement().clear();
      Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
    }
    return exitCode;
  };
  const std::optional<std::int32_t> exitCode = runUtility(L"fexp", false);
  if (!exitCode) return 0;
  const FastExportOutcome outcome = MapFastExportExit(*exitCode);
  resultCode = outcome.code;
  resultText = outcome.text;

  // The compress and trigger steps run whatever fexp's outcome was.
  if (compressIndicator == L"Y" && !compressName.empty()) {
    const std::wstring arguments =
        compressArguments.empty() ? std::wstring() : ExpandCompressArguments(compressArguments, input.dataFile);
    if (!Platform::WriteTextFile(Platform::ToUtf8(shellFile),
                                 QuoteForShell(FolderPrefix(compressPath) + compressName) + L" " + arguments + L"\n")) {
      return Fail(L"An attempt to create the file\n" + shellFile + L"\nHas Failed!");
    }
    int error = 0;
    if (!RunSystemCommand(L"sh " + QuoteForShell(shellFile) + L" >>" + QuoteForShell(outputFile) + L" 2>>" +
                              QuoteForShell(errorFile),
                          {}, error)) {
      return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
    }
  }
  if (!triggerFile.empty() && !triggerValues[0].empty()) {
    const std::wstring script =
        BuildTriggerScript({triggerFile, triggerValues, triggerDelimiter, input.sourceTable, input.condition});
    if (!Platform::WriteTextFile(Platform::ToUtf8(controlFile), script)) {
      return Fail(L"An attempt to create the file\n" + controlFile + L"\nHas Failed!");
    }
    if (!runUtility(L"bteq", true)) return 0;
  }

  std::vector<std::wstring> lines;
  if (Platform::ReadTextLines(Platform::ToUtf8(outputFile), lines)) {
    for (const std::wstring& line : lines) Report(1, line + L"\n");
  } else {
    Report(5, L"No return status");
  }
  lines.clear();
  Platform::ReadTextLines(Platform::ToUtf8(errorFile), lines);
  for (const std::wstring& line : lines) Report(5, line + L"\n");
  return 1;
}

}  // namespace Kelvarin
