// The file load: load options and columns, the loader chosen by its routine name and its run made
// and judged (before anything is changed: a routine that names none, or a script that could not
// be written, fails the load there), the data and trigger files waited for and found, the
// trigger's contents stored as repository parameters, the newest data file picked, and the files
// renamed after a good load.

#include <algorithm>
#include <cerrno>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadFileTokens.h"
#include "loads/LoadTexts.h"
#include "loads/UtilityLogon.h"
#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/RepositoryParameters.h"
#include "metacom/SqlComments.h"
#include "metacom/SqlLiteral.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::uint32_t kFileWaitStep = 30000;
constexpr std::size_t kMostFileLoadColumns = 2048;
constexpr std::size_t kColumnNameLength = 64;

// A folder setting as the file load uses it: trailing blanks removed, a "/" at its end.
std::wstring AsFolder(const std::wstring& text) {
  std::wstring folder = Platform::TrimRight(text);
  if (!folder.empty() && !Platform::EndsWith(folder, L"/")) folder += L"/";
  return folder;
}

// The file (`what` names it: "trigger file") opened as the load opens the file it waits for: found
// when it opens, absent when it is not there, else failed with the load's refusal naming it and
// the system's reason, or what it is when it is no regular file (then it is not opened: a FIFO
// would wait for a writer).
Platform::Lookup<Platform::Present> OpenLoadFile(const std::wstring& path, std::wstring_view what) {
  Platform::TextFileReader reader;
  const Platform::Lookup<Platform::Present> opened = reader.Open(Platform::ToUtf8(path));
  if (!opened.IsFailed()) return opened;
  return Platform::Lookup<Platform::Present>::Failed(UnopenedLoadFileText(what, path, opened.Failure()));
}

// The files `name` (wildcards allowed) finds in `folder`, each a regular file (or a link to one):
// a name with wildcards passes over a folder of a matching name, as it names files; any other
// match that is no regular file, and a folder that cannot be searched, fail with the load's
// refusal naming it (`what`: "data file").
Platform::Lookup<std::vector<Platform::FoundFile>> FindLoadFiles(const std::wstring& folder, const std::wstring& name,
                                                                 std::wstring_view what) {
  using Answer = Platform::Lookup<std::vector<Platform::FoundFile>>;
  const bool pattern = Platform::IsFilePattern(name);
  // A file named whole that cannot be looked at (a link that leads to itself) is told as every
  // other file of the load that cannot be opened.
  if (!pattern) {
    const auto status = Platform::StatusOfPath(Platform::ToUtf8(folder + name));
    if (status.IsFailed()) return Answer::Failed(UnopenedLoadFileText(what, folder + name, status.Failure()));
    if (status.IsAbsent()) return Answer::Absent();
  }
  Answer found = Platform::FindFiles(Platform::ToUtf8(folder.empty() ? L"." : folder), name);
  if (found.IsFailed()) {
    return Answer::Failed(Format(L"The %s %s could not be looked for (%s): nothing is loaded.", std::wstring(what),
                                 folder + name, found.Failure()));
  }
  if (found.IsAbsent()) return found;
  std::vector<Platform::FoundFile> files;
  for (Platform::FoundFile& file : std::move(found).Value()) {
    if (pattern && file.kind == Platform::FileKind::Directory) continue;
    if (file.kind != Platform::FileKind::Regular) {
      return Answer::Failed(Format(L"The %s %s cannot be used (%s): nothing is loaded.", std::wstring(what),
                                   folder + file.name, Platform::NotRegularFileText(file.kind)));
    }
    files.push_back(std::move(file));
  }
  return files.empty() ? Answer::Absent() : Answer::Found(std::move(files));
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

}  // namespace

bool CObjLoadTeraCom::FileLoad(std::int32_t key, std::int32_t connectionKey) {
  FileLoadRun run;
  return PrepareFileLoad(key, connectionKey, run) && RunFileLoad(run);
}

bool CObjLoadTeraCom::PrepareFileLoad(std::int32_t key, std::int32_t connectionKey, FileLoadRun& run) {
  run.object.objectKey = key;
  if (frame->metaCom->LookupObject(run.object, false, false) != KvlObjectLookupResult::Found) {
    frame->LastStatement() = frame->metaCom->LastStatement;
    return Fail(frame->metaCom->LastError);
  }
  reportName_ = run.object.name;
  run.loadTable.loadTableKey = key;
  run.loadTable.targetDatabaseType = DatabaseType::Teradata;
  // A load table without its row leaves its file settings empty and the load goes on; one whose row
  // cannot be read fails it.
  const Platform::Lookup<Platform::Present> read = frame->metaCom->GetLoadTableInfo(run.loadTable);
  if (read.IsFailed()) return Fail(read.Failure());
  run.loadTableRead = read.IsFound();
  run.options = ParseFileLoadOptions(run.loadTable.loadOptions);
  if (!ReadFileLoadColumns(run)) return false;

  structKvlConnection connection;
  if (!ReadNeededConnection(connectionKey, L"load table's connection", connection)) return false;
  run.workDirectory =
      AsFolder(Platform::Trim(workDirectoryOverride).empty() ? connection.workDir : workDirectoryOverride);
  // The loader's scripts are written there, after the pre-load action.
  const std::string workFolder = Platform::ToUtf8(run.workDirectory);
  if (auto refusal = Platform::PathNulRefusal(L"work folder", workFolder, L"nothing is loaded.")) return Fail(*refusal);
  run.loader = ChooseFileLoader(run.options.routine);
  if (run.loader == FileLoader::None) return Fail(L"Please Choose a Loader (i.e. FastLoad/Multiload/TPT)");
  if (const std::optional<std::wstring> refusal = LoaderLogonRefusal(run.loader)) return Fail(*refusal);
  if (!run.loadTable.triggerName.empty() && !run.loadTable.triggerPrefix.empty()) {
    if (auto refusal = TriggerStatementsRefusal(run.loadTable.triggerPrefix, run.object.name)) return Fail(*refusal);
  }

  // The parameters file is read once: its values go into the file settings and the loader's script,
  // whole or not at all.
  std::optional<std::wstring> parametersRefusal;
  run.parameters = ReadLoadParameters(Platform::ToUtf8(LoadParametersFilePath(schedulerLog, run.workDirectory)),
                                      parametersRefusal);
  if (parametersRefusal) return Fail(*parametersRefusal);
  if (!MakeFilePaths(run) || !JudgeLoadFiles(run)) return false;
  run.options.characterSet = Platform::TrimRight(run.options.characterSet);
  if (run.options.characterSet.empty()) {
    run.options.characterSet = L"ASCII";
    Report(0, L"Character set is not set on the table. Defaulting to a ASCII.");
  }
  switch (run.loader) {
    case FileLoader::Tpt: return MakeTptLoad(run);
    case FileLoader::FastLoad: return MakeLoaderUtilityLoad(run, false);
    case FileLoader::MultiLoad: return MakeLoaderUtilityLoad(run, true);
    case FileLoader::TPump:
    case FileLoader::None: break;
  }
  return true;
}

std::optional<std::wstring> CObjLoadTeraCom::LoaderLogonRefusal(FileLoader loader) const {
  switch (loader) {
    case FileLoader::Tpt:
      // The job script's TdpId names the system tbuild logs on to; the user and password stand in
      // the job variables file's literals.
      return WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                   LogonCredentialQuoting::TptLiteral);
    case FileLoader::FastLoad:
    case FileLoader::MultiLoad:
      // The logon line piped in before the script names the system, and carries the user and
      // password between double quotes.
      return WarehouseLogonRefusal(*frame, frame->metaUserName, frame->metaPassword,
                                   LogonCredentialQuoting::DotCommand);
    case FileLoader::TPump:
    case FileLoader::None: break;
  }
  return std::nullopt;
}

bool CObjLoadTeraCom::RunFileLoad(FileLoadRun& run) {
  const structKvlLoadTable& t = run.loadTable;
  bool outcome = true;
  std::vector<TriggerValue> values;
  if (!WaitForFiles(run, values, outcome)) return outcome;
  WriteTriggerParameters(run, values);
  // Without a data file's name nothing was searched: the loader is handed the folder as configured.
  if (run.dataFiles.empty()) run.dataFiles.push_back({0, t.fileName, t.filePath, false});

  switch (run.loader) {
    case FileLoader::Tpt:
      if (!TptLoad(run)) return false;
      break;
    case FileLoader::FastLoad:
      if (!FastLoad(run)) return false;
      break;
    case FileLoader::TPump: frame->lastError = L"T Pump not yet supported!\n"; break;
    case FileLoader::MultiLoad:
      if (!MultiLoad(run)) return false;
      break;
    case FileLoader::None: break;  // refused when the load was prepared
  }
  return RenameLoadedFiles(run);
}

bool CObjLoadTeraCom::ReadFileLoadColumns(FileLoadRun& run) {
  const std::wstring text = L"Select lc_col_name, lc_data_type, lc_transform_code , lc_src_column, lc_attributes, "
                            L"lc_format, lc_transform_type  from " +
                            MetaPrefix() + L"kv_load_col where lc_obj_key = " +
                            Format(L"%d ", run.object.objectKey) + L" order by lc_order";
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  const std::size_t name = read.BindText(kColumnNameLength), dataType = read.BindText(256),
                    code = read.BindText(4000), source = read.BindText(kColumnNameLength),
                    attributes = read.BindText(4000), format = read.BindText(kColumnNameLength),
                    transformType = read.BindText(1);
  const auto outcome = read.Run(text, [&] {
    LoadColumn column;
    column.name = read.Text(name);
    column.dataType = read.Text(dataType);
    column.transformCode = Platform::Trim(RemoveDashComments(read.Text(code)));
    column.sourceColumn = read.Text(source);
    column.nullIf = GetFixedWidthValue(read.Text(attributes), L"NULLIF=", 4).value_or(L"");
    column.format = read.Text(format);
    column.transformType = read.Text(transformType);
    run.columns.push_back(std::move(column));
  });
  if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
    return FailStatement(text, L"Attempt to find load table columns has failed!\n" + read.Diagnostic().message);
  }
  if (outcome == RepositoryRead::Outcome::FetchFailed) {
    return FailStatement(text, L"Attempt to scan columns has failed!\n" + read.Diagnostic().message);
  }
  if (run.columns.size() > kMostFileLoadColumns) {
    return Fail(Format(L"Maximum of %d columns supported", static_cast<std::int32_t>(kMostFileLoadColumns)));
  }
  return true;
}

bool CObjLoadTeraCom::MakeFilePaths(FileLoadRun& run) {
  structKvlLoadTable& t = run.loadTable;
  // Every file the road waits for, opens, searches or moves is named by one of these folders and
  // names, by a name found on disk in one of them, or by the data error folder.
  struct FilePath {
    const wchar_t* what;
    std::wstring* folder;
    std::wstring* name;
  };
  const FilePath paths[] = {{L"data file name", &t.filePath, &t.fileName},
                            {L"trigger file name", &t.triggerPath, &t.triggerName},
                            {L"renamed data file name", &t.filePathRename, &t.fileNameRename},
                            {L"renamed trigger file name", &t.triggerPathRename, &t.triggerNameRename}};
  for (const FilePath& path : paths) {
    if (!SubstituteParameters(*path.folder) || !SubstituteParameters(*path.name)) return false;
    *path.folder = AsFolder(*path.folder);
  }
  for (const auto& [name, value] : run.parameters) {
    const std::wstring token = L"%" + name + L"%";
    for (const FilePath& path : paths) {
      *path.folder = Platform::Replace(*path.folder, token, value);
      *path.name = Platform::Replace(*path.name, token, value);
    }
    if (token == L"%DATAERROR_DIR%") run.dataErrorDirectory = AsFolder(value);
  }
  // The file layer refuses a path that holds a NUL too, but only when the load uses it: after the
  // pre-load action.
  constexpr std::wstring_view kNotLoaded = L"nothing is loaded.";
  for (const FilePath& path : paths) {
    if (auto refusal = Platform::PathNulRefusal(path.what, Platform::ToUtf8(*path.folder + *path.name), kNotLoaded)) {
      return Fail(*refusal);
    }
  }
  if (auto refusal =
          Platform::PathNulRefusal(L"data error folder", Platform::ToUtf8(run.dataErrorDirectory), kNotLoaded)) {
    return Fail(*refusal);
  }
  return true;
}

std::wstring CObjLoadTeraCom::NamedDataFile(const FileLoadRun& run) {
  const structKvlLoadTable& t = run.loadTable;
  return Platform::IsFilePattern(t.fileName) ? L"" : t.filePath + t.fileName;
}

bool CObjLoadTeraCom::DeleteTriggerParameters(const FileLoadRun& run) {
  std::wstring statement;
  OdbcDiagnostic failure;
  if (ClearTriggerParameters(run.loadTable.triggerPrefix, true, statement, failure)) return true;
  return FailStatement(statement, L"Attempt to update dw_parameter table has failed!" + failure.message);
}

bool CObjLoadTeraCom::ClearTriggerParameters(const std::wstring& prefix, bool deleteRows,
                                             std::wstring& failedStatement, OdbcDiagnostic& failure) {
  // Only the parameters an earlier trigger wrote: the prefix, "_" and a number. The LIKE finds
  // the candidates, the names are checked here.
  const std::wstring table = MetaPrefix() + L"dw_parameter";
  const std::wstring select = TriggerParametersSelect(prefix);
  std::vector<std::wstring> names;
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  read.BindText(kParameterNameLength);
  const auto outcome = read.Run(select, [&] {
    const std::wstring name = Platform::TrimRight(read.Text(1));
    const std::wstring number = name.size() > prefix.size() + 1 ? name.substr(prefix.size() + 1) : L"";
    if (!number.empty() && std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      names.push_back(name);
    }
  });
  if (outcome != RepositoryRead::Outcome::Done) {
    failedStatement = select;
    failure = read.Diagnostic();
    return false;
  }
  for (const std::wstring& name : names) {
    const std::wstring text = (deleteRows ? L"Delete From " + table : L"Update " + table + L" set dw_parameter_value = NULL") +
                              L" where dw_parameter_name = '" + DoubleSingleQuotesInData(name) + L"'" + Terminator();
    if (!ExecuteOnRepository(text, &failure)) {
      failedStatement = text;
      return false;
    }
  }
  return true;
}

std::wstring CObjLoadTeraCom::TriggerParametersSelect(const std::wstring& prefix) {
  // The LIKE's wildcards in the prefix escaped.
  std::wstring pattern;
  for (wchar_t c : prefix) {
    if (c == L'\\' || c == L'%' || c == L'_') pattern += L'\\';
    pattern += c;
  }
  return L"Select dw_parameter_name From " + MetaPrefix() + L"dw_parameter where dw_parameter_name like '" +
         DoubleSingleQuotesInData(pattern) + L"\\_%' escape '\\'" + Terminator();
}

DataStatement CObjLoadTeraCom::TriggerParameterCall(const std::wstring& prefix, std::int32_t index,
                                                    const std::wstring& value, const std::wstring& loadedAt) {
  // A trigger file's value is stored as the file holds it, a NUL in it too.
  DataStatement call(L"call " + MetaPrefix() + L"KvParameterWrite(");
  call.Value(TriggerParameterName(prefix, index)).Sql(L",").Value(value).Sql(L",").Value(loadedAt).Sql(L");");
  return call;
}

std::wstring CObjLoadTeraCom::TriggerLoadedAt(const std::wstring& name) {
  return name + L"  loaded at " + Platform::FormatLocalTime(clock->Now(), L"%H:%M:%S, %A, %d %B, %Y");
}

std::optional<std::wstring> CObjLoadTeraCom::TriggerStatementsRefusal(const std::wstring& prefix,
                                                                      const std::wstring& name) {
  // The trigger's values come from its file once it is found; the rest of the statements is the
  // load's own, and so is the name of its first value, the shortest the prefix gives.
  return FirstRefusal({ParameterNameRefusal(TriggerParameterName(prefix, 0), L"nothing is loaded."),
                       StatementRefusal(L"Attempt to update dw_parameter table has failed!\n",
                                        TriggerParametersSelect(prefix)),
                       StatementRefusal(L"Attempt to set parameter has failed!\n",
                                        TriggerParameterCall(prefix, 0, L"", TriggerLoadedAt(name)).Text())});
}

std::wstring CObjLoadTeraCom::TriggerParameterName(const std::wstring& prefix, std::int32_t index) {
  return Format(L"%s_%d", prefix, index);
}

bool CObjLoadTeraCom::ReadTriggerValues(const std::wstring& file, const std::wstring& delimiter,
                                        const std::wstring& prefix, std::vector<TriggerValue>& values) {
  values.clear();
  // A trigger that is not there gives no values; one that is there must be read.
  std::wstring contents;
  if (!ReadDataFile(file, L"trigger file", true, contents)) return false;
  if (contents.empty()) return true;
  values = SplitTriggerContents(contents, delimiter);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::wstring name = TriggerParameterName(prefix, static_cast<std::int32_t>(i));
    const std::wstring parameter = name + L" of the trigger file " + file;
    const std::wstring& value = values[i].value;
    if (auto refusal = FirstRefusal(
            {ParameterNameRefusal(name, L"nothing is loaded."),
             Platform::NonUtf8ByteRefusal(L"value of the parameter " + Platform::EscapeControlCharacters(parameter),
                                          value, L"nothing is loaded."),
             ParameterValueRefusal(parameter, value, L"nothing is loaded.")})) {
      return Fail(*refusal);
    }
  }
  return true;
}

bool CObjLoadTeraCom::ReadDataFile(const std::wstring& file, std::wstring_view what, bool missingIsEmpty,
                                   std::wstring& contents) {
  contents.clear();
  Platform::TextFileReader reader;
  const auto opened = reader.Open(Platform::ToUtf8(file), Platform::NonUtf8Bytes::Kept);
  if (opened.IsAbsent() && missingIsEmpty) return true;
  if (!opened.IsFound()) {
    return Fail(UnopenedLoadFileText(what, file, opened.IsAbsent() ? Platform::ErrorText(ENOENT) : opened.Failure()));
  }
  for (std::wstring line; reader.ReadLine(line);) contents += line + L"\n";
  if (const std::wstring failure = reader.ReadFailure(); !failure.empty()) {
    return Fail(Format(L"The %s %s could not be read (%s): nothing is loaded.", std::wstring(what), file, failure));
  }
  return true;
}

bool CObjLoadTeraCom::WriteTriggerParameter(const std::wstring& prefix, std::int32_t index, const std::wstring& value,
                                            const std::wstring& loadedAt, OdbcDiagnostic* failure) {
  // A name or value longer than the parameter holds is not sent to be stored cut.
  const std::wstring name = TriggerParameterName(prefix, index);
  if (auto refusal = FirstRefusal({ParameterNameRefusal(name, L"it is not written."),
                                   ParameterValueRefusal(name, value, L"it is not written.")})) {
    if (failure != nullptr) *failure = {true, L"", 0, *refusal};
    return false;
  }
  const DataStatement call = TriggerParameterCall(prefix, index, value, loadedAt);
  if (ExecuteOnRepository(call, failure)) return true;
  frame->LastStatement() = call.Text();
  return false;
}

bool CObjLoadTeraCom::JudgeLoadFiles(const FileLoadRun& run) {
  const structKvlLoadTable& t = run.loadTable;
  if (!t.triggerName.empty()) {
    const auto opened = OpenLoadFile(t.triggerPath + t.triggerName, L"trigger file");
    if (opened.IsFailed()) return Fail(opened.Failure());
    const auto found = FindLoadFiles(t.triggerPath, t.triggerName, L"trigger file");
    if (found.IsFailed()) return Fail(found.Failure());
    // A trigger there already has its values judged now as well as once it is waited for.
    if (opened.IsFound() && !t.triggerPrefix.empty()) {
      std::vector<TriggerValue> values;
      const std::wstring name = found.IsFound() ? found.Value().front().name : t.triggerName;
      if (!ReadTriggerValues(t.triggerPath + name, t.triggerDelimiter, t.triggerPrefix, values)) return false;
    }
  }
  const auto files = DataFilesToLoad(run);
  return !files.IsFailed() || Fail(files.Failure());
}

Platform::Lookup<std::vector<CObjLoadTeraCom::FoundDataFile>> CObjLoadTeraCom::DataFilesToLoad(
    const FileLoadRun& run) {
  using Answer = Platform::Lookup<std::vector<FoundDataFile>>;
  const structKvlLoadTable& t = run.loadTable;
  if (t.fileName.empty()) return Answer::Absent();
  const auto found = FindLoadFiles(t.filePath, t.fileName, L"data file");
  if (!found.IsFound()) return found.IsAbsent() ? Answer::Absent() : Answer::FailedAs(found);
  std::vector<FoundDataFile> files;
  for (const Platform::FoundFile& file : found.Value()) files.push_back({file.lastWriteTime, file.name, t.filePath});
  // Newest first; files of the same time stay in name order.
  std::stable_sort(files.begin(), files.end(),
                   [](const FoundDataFile& a, const FoundDataFile& b) { return a.lastWriteTime > b.lastWriteTime; });
  // The loader reads the first: one it could not read would fail it after the pre-load action.
  const auto opened = OpenLoadFile(files.front().directory + files.front().name, L"data file");
  if (!opened.IsFound()) return opened.IsAbsent() ? Answer::Absent() : Answer::FailedAs(opened);
  return Answer::Found(std::move(files));
}

bool CObjLoadTeraCom::WaitForFiles(FileLoadRun& run, std::vector<TriggerValue>& values, bool& outcome) {
  const structKvlLoadTable& t = run.loadTable;
  const bool trigger = !t.triggerName.empty();
  if (!trigger && t.fileName.empty()) return true;
  const std::wstring triggerFile = t.triggerPath + t.triggerName;
  const std::wstring watched = trigger ? triggerFile : t.filePath + t.fileName;
  const std::time_t start = clock->Now();
  // Only a file that is not there is waited for: one there that cannot be opened fails the load.
  while (clock->Now() < start + t.fileWait) {
    const auto opened = OpenLoadFile(watched, trigger ? L"trigger file" : L"data file");
    if (opened.IsFailed()) return outcome = Fail(opened.Failure());
    if (opened.IsFound()) break;
    sleeper->Sleep(kFileWaitStep);
  }
  // The outcome of a missing file, by the first letter of the wait action.
  auto missing = [&](const std::wstring& message) {
    resultText = message;
    switch (Platform::FirstCharacter(t.waitAction)) {
      case L'S': resultCode = 1; outcome = true; break;
      case L'W': resultCode = -1; outcome = true; break;
      case L'E': resultCode = -2; outcome = Fail(message); break;
      default: resultCode = -3; outcome = Fail(message); break;
    }
    return false;
  };
  if (trigger) {
    const auto opened = OpenLoadFile(triggerFile, L"trigger file");
    if (opened.IsFailed()) return outcome = Fail(opened.Failure());
    if (opened.IsAbsent()) {
      // The parameters of the last trigger go with it.
      if (!t.triggerPrefix.empty() && !DeleteTriggerParameters(run)) return outcome = false;
      return missing(Format(L"Trigger File %s was not found (error:%d) ", triggerFile, ENOENT));
    }
    // The trigger is found whether or not its contents become parameters: a failed load moves it,
    // a good one renames it.
    if (!FindTrigger(run)) return outcome = false;
    // Its values are judged before the parameters of the last one go.
    if (!t.triggerPrefix.empty() &&
        (!ReadTriggerValues(t.triggerPath + run.triggerActualName, t.triggerDelimiter, t.triggerPrefix, values) ||
         !DeleteTriggerParameters(run))) {
      return outcome = false;
    }
  }
  auto files = DataFilesToLoad(run);
  if (files.IsFailed()) return outcome = Fail(files.Failure());
  if (files.IsAbsent()) {
    return missing(Format(L"Load File %s%s was not found (error:%d) ", t.filePath, t.fileName, ENOENT));
  }
  run.dataFiles = std::move(files).Value();
  return true;
}

bool CObjLoadTeraCom::FindTrigger(FileLoadRun& run) {
  const structKvlLoadTable& t = run.loadTable;
  run.triggerActualName = t.triggerName;
  const auto found = FindLoadFiles(t.triggerPath, t.triggerName, L"trigger file");
  if (found.IsFailed()) return Fail(found.Failure());
  if (found.IsFound()) {
    run.triggerFound = true;
    run.triggerActualName = found.Value().front().name;
  }
  return true;
}

void CObjLoadTeraCom::WriteTriggerParameters(FileLoadRun& run, const std::vector<TriggerValue>& values) {
  const structKvlLoadTable& t = run.loadTable;
  if (values.empty()) return;
  const std::wstring loadedAt = TriggerLoadedAt(run.object.name);
  auto write = [&](std::int32_t index, const std::wstring& value, OdbcDiagnostic* failure) {
    return WriteTriggerParameter(t.triggerPrefix, index, value, loadedAt, failure);
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    OdbcDiagnostic failure;
    if (write(static_cast<std::int32_t>(i), values[i].value, &failure)) continue;
    // The load goes on; what was not cut into values yet is kept as one more parameter.
    frame->lastError = L"Attempt to set parameter has failed!\n" + failure.message;
    if (!values[i].rest.empty()) write(static_cast<std::int32_t>(i + 1), values[i].rest, nullptr);
    return;
  }
}

std::optional<std::int32_t> CObjLoadTeraCom::NextFileSequence() {
  const std::wstring insert = L"Insert into " + MetaPrefix() +
                              L"kv_file_sequence(fs_sequence, fs_date, fs_session)  values (NULL, CURRENT_TIMESTAMP,SESSION)";
  OdbcDiagnostic failure;
  if (!ExecuteOnRepository(insert, &failure)) {
    FailStatement(insert, L"Attempt to add to kv_file_sequence has failed!\n" + failure.message);
    return std::nullopt;
  }
  const std::wstring select =
      L"Select MAX(fs_sequence) from " + MetaPrefix() + L"kv_file_sequence where fs_session = SESSION";
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  read.BindInteger();
  switch (read.Run(select)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      FailStatement(select, L"Attempt to acquire kv_file_sequence has failed!\n" + read.Diagnostic().message);
      return std::nullopt;
    case RepositoryRead::Outcome::FetchFailed:
      FailStatement(select, L"Attempt to read kv_file_sequence has failed!\n" + read.Diagnostic().message);
      return std::nullopt;
    case RepositoryRead::Outcome::Done: break;
  }
  // The row just inserted answers; without it the renamed files would take a sequence of 0.
  if (read.RowCount() == 0 || read.IsNull(1)) {
    FailStatement(select, L"Attempt to read kv_file_sequence has failed!\nThe sequence just added could not be found.");
    return std::nullopt;
  }
  return read.Integer(1);
}

std::optional<std::wstring> CObjLoadTeraCom::ReplaceNameTokens(FileLoadRun& run, const std::wstring& name,
                                                               bool triggerName) {
  return ReplaceLoadFileTokens(name, LocalTime(clock->Now()), triggerName, [&]() -> std::optional<std::int32_t> {
    if (run.sequence != 0) return run.sequence;
    return NextFileSequence();
  });
}

void CObjLoadTeraCom::MoveReported(const std::wstring& from, const std::wstring& to, bool lineEnd) {
  std::wstring refusal;
  if (Platform::MoveFileNoReplace(Platform::ToUtf8(from), Platform::ToUtf8(to), &refusal) == 0) {
    Report(1, L"File " + from + L" renamed to " + to);
  } else {
    Report(4, L"Failed attempt to rename File " + from + L" to " + to + (refusal.empty() ? L"" : L"\n" + refusal) +
                  (lineEnd ? L"\n" : L""));
  }
}

bool CObjLoadTeraCom::RenameLoadedFiles(FileLoadRun& run) {
  const structKvlLoadTable& t = run.loadTable;
  const bool renameTrigger = !t.triggerNameRename.empty() || !t.triggerPathRename.empty();
  const bool renameData = !t.fileNameRename.empty() || !t.filePathRename.empty();
  if ((resultCode != 1 && resultCode != -1) || !(renameData || (run.triggerFound && renameTrigger))) return true;
  // Only a trigger that was found is moved: a trigger setting without one names no file.
  if (renameTrigger && run.triggerFound) {
    const std::wstring target = (t.triggerPathRename.empty() ? t.triggerPath : t.triggerPathRename) +
                                (t.triggerNameRename.empty() ? run.triggerActualName : t.triggerNameRename);
    const std::optional<std::wstring> name = ReplaceNameTokens(run, target, true);
    if (!name) return false;
    MoveReported(t.triggerPath + run.triggerActualName, *name, false);
  }
  if (renameData) {
    for (std::size_t i = 0; i < run.dataFiles.size(); ++i) {
      if (i > 0 && t.loadNewest == 0) break;
      const FoundDataFile& file = run.dataFiles[i];
      if (!file.found) continue;
      const std::wstring folder = !t.filePathRename.empty() ? t.filePathRename
                                  : !t.filePath.empty()     ? file.directory
                                                            : L"";
      std::wstring target = t.fileNameRename.empty() ? file.name
                            : i > 0                 ? file.name + L"_" + t.fileNameRename
                                                    : t.fileNameRename;
      const std::optional<std::wstring> name = ReplaceNameTokens(run, folder + target, false);
      if (!name) return false;
      MoveReported(file.directory + file.name, *name, true);
    }
  }
  return true;
}

}  // namespace Kelvarin
