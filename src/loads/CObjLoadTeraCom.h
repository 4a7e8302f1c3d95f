#pragma once
// The job thread's load object: one per job-thread process, made at start-up and used for every
// load task and BTEQ procedure the thread runs. The job thread copies the task's context into it
// before each call and reads the result text and code back after it.
//
// A load reads its load table, chooses its road by the first letter of the load type (ODBC
// transfer, database-link insert-select, file load through a loader utility, ...), reads what that
// road needs and makes all it will itself send, write or start (statements, scripts, work files,
// command lines, environments, the request to a peer), each judged by the check of the place that
// takes it; it runs the pre-load action only then, so that a load that cannot run leaves its target
// as it was, runs the road on what was made, and after a road that ran applies the after-load
// transforms, runs the post-load procedure and records the row counts. A source's catalog, which
// changes nothing, is asked before the pre-load action too. What a road makes from an answer it
// gets once it runs (the data file a pattern finds after a wait, the sessions a target offers) it
// makes then, from the parts made before, whose every form the answer may give was judged before
// the pre-load action. A road that ran leaves its outcome in the result code and text; a refusal
// or a failure leaves its reason in the frame's last error text (and a failed repository statement
// in its last statement) and makes Load return false. Messages become audit and error rows through
// the job thread's reporter: kind 0 an error row, 1 information, 3 warning, 4 error.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loads/FastLoadScript.h"
#include "loads/FileLoadSettings.h"
#include "loads/LoadTexts.h"
#include "loads/OdbcSource.h"
#include "loads/PreparedColumnCheck.h"
#include "loads/RunnerProgram.h"
#include "loads/SourceTablePlace.h"
#include "loads/TptJobScript.h"
#include "loads/TptJobVariablesFile.h"
#include "loads/TptOdbcJobScript.h"
#include "loads/WindowsScriptRun.h"
#include "metacom/KvlConnection.h"
#include "metacom/KvlLoadTable.h"
#include "metacom/KvlObject.h"
#include "metacom/VynAdapterService.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "scripts/MadeWork.h"
#include "scripts/ScriptEnvironment.h"

namespace Kelvarin {

class CMainFrameShared;
class IBroWnd;
class IResultMessageReporter;
class ScriptType;
namespace Dao {
class MetadataDaoFactory;
}
class DataStatement;
struct OdbcDiagnostic;

// A file action of a load table as made: its program and target, and its command, whose tokens
// (the sequence, the date and time of its run) are put in when it runs.
struct MadeFileAction {
  std::wstring program;
  std::wstring targetDirectory;
  std::wstring targetName;
  std::wstring command;
};

class CObjLoadTeraCom {
 public:
  static constexpr std::int32_t kOutcomeFailure = kRunnerOutcomeFailure;
  static constexpr std::int32_t kOutcomeWarning = kRunnerOutcomeWarning;
  static constexpr std::int32_t kOutcomeSuccess = kRunnerOutcomeSuccess;

  explicit CObjLoadTeraCom(IResultMessageReporter* reporter);
  virtual ~CObjLoadTeraCom();
  CObjLoadTeraCom(const CObjLoadTeraCom&) = delete;
  CObjLoadTeraCom& operator=(const CObjLoadTeraCom&) = delete;

  void SetMainFrame(CMainFrameShared* mainFrame) { frame = mainFrame; }

  // The load of the load table with the key; `taskName` names it. The two numbers (the caller's
  // message flags) change nothing: this program shows no message boxes.
  bool Load(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second);
  // The load through the remote-execution program (type 8 load tables, 22 retro copies): 1 when
  // it ran, its log was read and it ended well; 0 with the reason in the frame's last error.
  std::int32_t NativeLoad(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second,
                          std::int32_t sourceConnectionKey, std::int32_t objectType);
  // The load through the Integration Services runner of the repository's edition; as NativeLoad.
  std::int32_t SsisLoad(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second,
                        std::int32_t connectionKey);
  // Runs the procedure's BTEQ text on the procedure's connection: true when bteq ran (its outcome
  // then in the result code and text), false when the run could not be prepared or started (the
  // reason then the result text, with result code -3). A
  // `completionMessage` other than 0 reports "Bteq Script Completed".
  bool RunBteqProcedure(const std::wstring& procedureName, std::int32_t sequence, std::int32_t objectKey,
                        std::int32_t completionMessage);

  // Copies the rows of the source connection's ODBC data source into the load table with one TPT
  // job: true when tbuild ran (the outcome in the result code and text, the counts in the row
  // counters), false when the load stopped before (the reason in the frame's last error).
  bool TptOdbcLoad(std::int32_t objectKey, const std::wstring& tableName, std::int32_t sourceConnectionKey);

  // Loads the records of the load table's XML file into it: 1 when the file was read to its end
  // (the outcome in the result code and text), 0 on a failure (its text the frame's last error).
  std::int32_t XmlLoad(std::int32_t objectKey, std::int32_t connectionKey, std::int32_t interactive);

  // A script load on this machine: reads the script's lines and runs them (LoaWinScript).
  std::int32_t ReadScriptAndLoad(std::int32_t objectKey, std::int32_t sourceConnectionKey,
                                 std::int32_t scriptConnectionKey, std::int32_t scriptKey, const ScriptType& scriptType,
                                 const std::wstring& name, std::int32_t interactive);
  // Runs the lines under their wrapper; 1 when the script ran and its output was read (the
  // outcome in the result code and text), 0 on a failure before (its text the frame's last error).
  std::int32_t LoaWinScript(std::int32_t objectKey, std::int32_t sourceConnectionKey, std::int32_t scriptConnectionKey,
                            const std::vector<std::wstring>& lines, const ScriptType& scriptType,
                            const std::wstring& name, std::int32_t interactive, Dao::MetadataDaoFactory& factory);

  // The job sequence when there is one, else a new sequence of this session from the repository
  // (failed, with the reason, when it cannot be drawn).
  Platform::Lookup<std::int32_t> GetNextSequence();
  // The load table's settings of its action before the load; false, with the read's reason, when
  // they cannot be read.
  bool ReadPreLoadSettings(const structKvlObject& object, structKvlLoadTable& loadTable);
  // The load table's action before the load; true lets the load go on.
  bool RunPreLoadAction(const structKvlObject& object, const structKvlLoadTable& loadTable);
  // The "A" transforms of the load columns written into the loaded rows by one UPDATE; false only
  // when the transform columns cannot be read.
  bool ApplyAfterLoadTransforms(std::int32_t objectKey, const std::wstring& tableName, bool transformsOn,
                                const std::wstring& targetDatabase);
  // The load table's move, copy and delete actions on its data file, before (`beforeLoad`) or
  // after the load; false at the first that fails.
  bool RunFileActions(std::int32_t objectKey, const std::wstring& objectName, const std::wstring& dataFile,
                      bool beforeLoad, std::int32_t sequence);
  // The load of a flat file through the loader utility its options name.
  bool FileLoad(std::int32_t objectKey, std::int32_t connectionKey);
  // Load type "A": the adapter service named by the connection loads the table; its job's
  // message lines become result messages. True when the job completed.
  bool AdapterServiceLoad(const structKvlObject& object, std::int32_t unused, std::int32_t connectionKey,
                          const std::wstring& unusedText);
  // A script load on a Unix or Hadoop host through the remote-execution program, which reads the
  // load table, its script and connection itself; true when its result log says the load
  // succeeded or ended with warnings.
  bool UnixScriptLoad(std::int32_t objectKey);

  // A load column of an XML load.
  struct XmlLoadColumn {
    std::wstring name;
    std::wstring dataType;
    std::wstring sourceColumn;
  };
  // Where a record's content stands in an XML load's document: its first character and length.
  struct XmlRecordPlace {
    std::size_t start = 0;
    std::size_t length = 0;
  };
  // An XML load as made: its object, its files' and trigger's settings, its columns and the table
  // its rows go into, and what the one scan of its document found.
  struct XmlLoadRun {
    structKvlObject object;
    std::wstring loadTableName;
    std::wstring fileName;
    std::wstring filePath;
    std::wstring triggerName;
    std::wstring triggerPath;
    std::wstring triggerDelimiter;
    std::wstring triggerPrefix;
    std::wstring dataFile;     // the folder and name as the load opens them, the parameters put in
    std::wstring triggerFile;  // the same of the trigger
    std::vector<XmlLoadColumn> columns;
    std::wstring target;
    std::vector<TriggerValue> triggerValues;  // the trigger file's, when its values become parameters
    std::wstring document;                    // the data file's text, each byte that is not UTF-8 kept
    std::vector<XmlRecordPlace> records;      // in the document, not copied from it
  };
  // The XML load's data file read into the run and scanned, once, before the pre-load action: its
  // root and its records' places; false, with the reason, when it cannot be opened or read, holds no
  // XML document or does not end as one, or a value its records give holds a byte that is not UTF-8.
  // It needs no repository, and its time can be measured on its own.
  bool ReadXmlDocument(XmlLoadRun& run);

  CMainFrameShared* frame = nullptr;
  IBroWnd* owner = nullptr;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  // How a runner-based or XML load ended: kOutcomeFailure, kOutcomeWarning or kOutcomeSuccess.
  std::int32_t outcomeClass = kOutcomeFailure;
  std::wstring schedulerLog;
  std::wstring workDirectoryOverride;
  std::int32_t rowsRead = 0;
  std::int32_t rowsInserted = 0;
  std::int32_t rowsUpdated = 0;
  std::int32_t rowsDeleted = 0;
  std::int32_t jobSequence = 0;
  std::int32_t taskKey = 0;
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::int32_t jobKey = 0;
  std::int32_t auditJobKey = 0;
  std::int32_t auditTaskKey = 0;
  std::wstring metaUserName;
  std::wstring metaPassword;
  std::wstring jobName;
  std::wstring taskName;
  IResultMessageReporter* reporter = nullptr;
  // The waits of the file load (30 seconds between looks for a file); tests replace them.
  Platform::ISleeper* sleeper = &Platform::SystemSleeper();
  Platform::IClock* clock = &Platform::SystemClock();

 private:
  // The kv_load_tab row of a load as its roads read it.
  struct LoadTableRow {
    std::wstring loadType;
    std::wstring sourceSchema;
    std::wstring sourceColumns;
    std::wstring whereClause;
    std::wstring viewName;
    std::wstring loadStatement;
    std::wstring fromTable;
    std::int32_t connectionKey = 0;
    std::int32_t scriptKey = 0;
    std::wstring scriptCode;
    std::int32_t procedureKey = 0;
    std::wstring transformIndicator;
    std::wstring nonMandatoryIndicator;
    std::wstring missingColumnAction;
    std::int32_t scriptLanguageKey = 0;
    bool scriptLanguageKeyIsNull = true;
    std::wstring scriptLanguageName;
  };
  // A data file a file load found, newest first.
  struct FoundDataFile {
    std::time_t lastWriteTime = 0;
    std::wstring name;
    std::wstring directory;  // with its trailing "/" (as configured)
    bool found = true;       // false: the configured name, which found no file
  };
  // tbuild's and tlogview's values of a TPT load, each with the repository's parameters put in alone,
  // before it is quoted for the shell.
  struct TbuildValues {
    std::wstring memorySize;
    std::wstring jobName;
    std::wstring options;        // tbuild's own
    std::wstring viewerOptions;  // tlogview's
  };
  // A file load's loader run as made before the pre-load action: its work files' names, the files
  // and the start that do not name the data file found once it runs, and tbuild's job variables.
  struct LoaderRun {
    std::wstring controlScript;
    std::wstring shellFile;
    std::wstring viewerFile;
    std::wstring outputFile;
    std::wstring errorFile;
    MadeFile shell;  // FastLoad's and MultiLoad's
    MadeCommand start;
    std::unique_ptr<TptJobVariablesFile> variables;
    TbuildValues tbuild;  // TPT's, with the parameters as they stood when last put in
  };
  // What the steps of one file load and its loader share.
  struct FileLoadRun {
    structKvlObject object;
    structKvlLoadTable loadTable;
    FileLoadOptions options;
    FileLoader loader = FileLoader::None;  // chosen by the options' routine
    std::vector<LoadColumn> columns;
    std::wstring workDirectory;  // empty, or ending with "/"
    std::wstring dataErrorDirectory;
    std::wstring triggerActualName;
    bool triggerFound = false;
    std::vector<FoundDataFile> dataFiles;
    std::int32_t sequence = 0;
    bool loadTableRead = false;
    std::vector<std::pair<std::wstring, std::wstring>> parameters;  // the parameters file's, read once
    LoaderRun made;
  };
  // A script load run on this machine as it stands before its pre-load action: its object, its
  // run's settings, its environment (the repository parameters in it), and the connection
  // properties its script's tokens take.
  struct ScriptLoadRun {
    structKvlObject object;
    ScriptRunSettings settings;
    ScriptEnvironment environment;
    std::vector<UiConfigProperty> properties;
    bool configuredSource = false;
    std::optional<MadeScriptRun> made;  // the run under its wrapper
  };
  // A script load on a Unix or Hadoop host as made: the shell file that starts the
  // remote-execution program, its start, and the program's log and error files.
  struct UnixScriptRun {
    std::wstring command;  // the program's command line
    MadeFile shellFile;
    MadeCommand start;
    std::wstring logFile;
    std::wstring errorFile;
  };
  // A native load as made: its run number, the shell file that starts the remote-execution
  // program, its start and log, and the file actions after it.
  struct NativeLoadRun {
    std::int32_t run = 0;
    std::wstring command;
    MadeFile shellFile;
    MadeCommand start;
    std::wstring logFile;
    std::wstring dataFile;
    std::vector<MadeFileAction> actions;
  };
  // A load column in the select list of a transfer or an insert-select, made in both forms the
  // source's answer may give it: the source has the column, or has not (the same form when the
  // source is not asked).
  struct SelectItem {
    std::wstring present;
    std::wstring missing;
    std::wstring loadColumn;  // the load column it fills
    std::wstring sourceTable;
    std::wstring sourceColumn;
    std::wstring qualifier;  // what the item writes before its column's name ("o."), or nothing
    // The source column as the select names it (qualifier and column): `present`, but for a derived
    // column, whose code may read it or not.
    std::wstring read;
    bool asked = false;
  };
  // A database-link load as made: its statement is `head`, the items in the forms the source's
  // answers chose (`present`), and `tail`; `missing` names the source columns found missing.
  struct LinkLoadRun {
    // A table whose columns the link's catalog is asked for, once however many of them the load asks:
    // the schema (`owner`; nothing for the link's user's own) and the table as the select reads them,
    // why it reads them there, and the question that reads the table's columns' names.
    struct Table {
      std::optional<SqlName> owner;
      SqlName name;
      std::wstring why;
      std::wstring question;
    };
    std::wstring head;
    std::vector<SelectItem> items;
    std::vector<Table> tables;
    std::vector<std::optional<std::size_t>> tableOf;  // one per item: its table's place in `tables`, if asked
    std::wstring tail;
    std::vector<bool> present;
    std::wstring missing;
  };
  // An ODBC transfer as made: its connection to the source, the items in the form its driver gives
  // them, the source columns found missing, its select (the designer's statement, else the select
  // list or the items, and the rest of it), its insert up to the values, and its audit text.
  struct TransferRun {
    OdbcSourceHandles source;
    std::wstring loadStatement;
    std::wstring selectList;
    std::vector<SelectItem> items;
    std::wstring selectTail;
    std::wstring missing;
    std::wstring select;
    std::wstring insertHead;
    std::wstring audit;
  };
  // The source of a TPT load from an ODBC source, and the data source, user and password its job
  // logs on with.
  struct TptOdbcSource {
    structKvlConnection connection;
    std::wstring dataSource;
    std::wstring user;
    std::wstring password;
  };
  // A TPT load from an ODBC source as made: the job's input (the sessions the target offers
  // included), the select's parts, the items the source has and the source columns found missing,
  // the work files, tbuild's start and job variables, and tlogview's options.
  struct TptOdbcRun {
    TptOdbcSource source;
    structKvlObject object;
    structKvlLoadTable record;
    std::int32_t modeNumber = 0;
    TptOdbcJobInput input;
    bool sourceColumnOverride = false;
    std::wstring selectList;
    std::vector<SelectItem> items;
    std::vector<bool> present;
    std::wstring missing;
    std::wstring selectHead;
    std::wstring selectTail;
    std::wstring loadStatement;
    std::wstring folder;
    std::wstring scriptFile;
    std::wstring cleanupFile;
    std::wstring outputFile;
    std::wstring errorFile;
    MadeFile emptyFile;
    std::unique_ptr<TptJobVariablesFile> variables;
    MadeCommand start;
    TbuildValues tbuild;
  };
  // The job script and the cleanup script of a TPT load from an ODBC source.
  struct TptOdbcFiles {
    MadeFile script;
    MadeFile cleanup;
  };
  enum class LoadRoad {
    None,  // a load type and connection with no road: the after-load steps alone
    UnixScript,
    ScriptHere,
    File,
    Xml,
    External,
    OdbcTransfer,
    Native,
    TptOdbc,
    Ssis,
    AdapterService,
    DatabaseLink,
  };
  // A load's road, what it needs and all it will send, read, made and judged before the pre-load
  // action; the road sends what was made here rather than making it again.
  struct RoadNeeds {
    LoadRoad road = LoadRoad::None;
    std::optional<UnixScriptRun> unixScript;
    std::optional<ScriptLoadRun> script;
    std::optional<FileLoadRun> file;
    std::optional<XmlLoadRun> xml;
    std::optional<TransferRun> transfer;
    std::optional<NativeLoadRun> native;
    std::optional<TptOdbcRun> tptOdbc;
    std::optional<SsisRunnerRun> ssis;
    std::unique_ptr<VYN::AdapterService> adapterService;  // the client of an adapter-service load
    std::optional<LinkLoadRun> link;
    std::wstring afterLoadUpdate;  // the after-load transforms' update; empty: none
  };

  // The steps of RunBteqProcedure: false with the reason in the frame's last error text.
  bool RunBteqProcedureSteps(const std::wstring& procedureName, std::int32_t sequence, std::int32_t key,
                             std::int32_t completionMessage);

  // A remote host of a script load, from the connection of one of its file actions.
  struct RemoteHost {
    std::wstring host;
    std::wstring user;
    std::wstring password;
  };

  // The load's failure: the message in the frame's last error text, false.
  bool Fail(const std::wstring& message);
  // The same with the failed statement kept as the frame's last statement.
  bool FailStatement(const std::wstring& statement, const std::wstring& message);
  // The same with the text, the frame's previous last error and the diagnostic one after the other.
  bool FailAfterPrevious(const std::wstring& statement, const std::wstring& text, const std::wstring& diagnostic);
  // `text` with its repository parameters filled in by the job thread: false, failing with the
  // reason and `text` unchanged, when one it names cannot be read.
  bool SubstituteParameters(std::wstring& text);
  // The load's failure with what its pre-load action failed with (TargetOperations::
  // RunLoadPreAction): its result text and, when there is one, the reason after it.
  bool FailPreLoadAction(const std::wstring& resultText, const std::wstring& reason);
  // Reads the connection with the key, which the run cannot do without (`role` names it, e.g.
  // "procedure's connection"): false, failing with the connection named and the read's reason, when
  // it is missing or cannot be read.
  bool ReadNeededConnection(std::int32_t key, std::wstring_view role, structKvlConnection& connection);
  void Report(std::int32_t kind, const std::wstring& text);
  // The list of the source columns a load found missing (`missing`, its heading first), reported whole
  // in rows of its own (ListReportPieces), of the kind `lt_missing_col_act` (`action`) gives: a
  // warning for "W", an error for "E", else information; with `worded`, each row after the action's
  // word ("Warning: ", "ERROR: "), as the transfer's audit text writes it. Nothing when none is.
  void ReportMissingColumns(const std::wstring& action, const std::wstring& missing, bool worded);
  // The word `lt_missing_col_act` (`action`) puts before the list of missing columns: "Warning: " for
  // "W", "ERROR: " for "E", else nothing.
  static std::wstring MissingColumnWord(const std::wstring& action);
  // Reports the result text by the result code: 1 information, -1 warning, -2 and -3 error.
  void ReportResult();
  // Runs a statement on a new statement of the first repository connection; its row count when
  // asked. False with the driver's diagnostic on failure.
  bool ExecuteOnRepository(const std::wstring& text, OdbcDiagnostic* failure, SQLLEN* rowCount = nullptr);
  // The same for a statement that carries data values.
  bool ExecuteOnRepository(const DataStatement& statement, OdbcDiagnostic* failure, SQLLEN* rowCount = nullptr);
  void CallTaskCounts(std::int32_t inserted, std::int32_t updated);

  bool ReadLoadTable(std::int32_t key, LoadTableRow& row);
  // The load columns, at most 2048.
  bool CountLoadColumns(std::int32_t key);
  // The load's road by its type and connection (the script's connection for a script run over its
  // own), what it reads and every check that can refuse the load for it (the road's connections
  // read, their values judged, a file load's loader chosen), and all it will send made and judged.
  // False, with the reason, when the load cannot run.
  bool ReadRoadNeeds(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                     const structKvlObject& object, const structKvlConnection& connection,
                     const ScriptType& scriptType, RoadNeeds& needs);
  // Runs the road on what was made; false when it failed (the reason in the frame's last error text).
  bool Dispatch(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row, RoadNeeds& needs,
                bool& continueAfterLoad);
  bool AfterLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row, const RoadNeeds& needs,
                 bool continueAfterLoad);
  // The update of the "A" transforms of the load columns (empty when there is none), judged; false
  // when the transform columns cannot be read or the update would be refused.
  bool MakeAfterLoadTransforms(std::int32_t key, const std::wstring& tableName, bool transformsOn,
                               const std::wstring& targetDatabase, std::wstring& update);
  // Runs the update and reports it; its failure is reported, and the load goes on.
  void RunAfterLoadTransforms(const std::wstring& update);
  // The items joined by `separator`, each in the form `present` chooses by its index.
  static std::wstring JoinSelectItems(const std::vector<SelectItem>& items, std::wstring_view separator,
                                      const std::function<bool(std::size_t)>& present);

  // The transfer made and judged: its logon on the source (which must name a data source) judged
  // and made, the source's driver asked for its description when the load columns make the select,
  // the source's catalog asked for the columns that need not be there, the select and the insert up
  // to its values.
  bool MakeOdbcTransfer(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                        const structKvlObject& object, const structKvlConnection& connection, TransferRun& run);
  // The logon to an ODBC source connection with its data source, user and password, judged by the
  // connect's own check with the connection named and then made (`allocationFailure` tells a
  // connection handle that could not be had); false with the reason otherwise.
  bool ConnectSource(OdbcSourceHandles& source, const structKvlConnection& connection,
                     const std::wstring& allocationFailure);
  // A load column's select item from an ODBC source, in both forms the source's catalog may give
  // it when the column need not be there (`nonMandatory`, with a source table and column): the
  // source column, preceded by its table when `qualified`; "''" for a column without a source or
  // one found missing; a derived column's code (`derivedCode`, empty when it is not derived) with
  // every mention of a missing column made NULL. Each form with `substitute` applied; nothing when
  // it fails (a parameter that cannot be read, which `substitute` has said).
  static std::optional<SelectItem> MakeSelectItem(const std::wstring& loadColumn, const std::wstring& sourceTable,
                                                  const std::wstring& sourceColumn, const std::wstring& derivedCode,
                                                  bool nonMandatory, bool qualified,
                                                  const std::function<bool(std::wstring&)>& substitute);
  // The items that need not be there asked of the source's catalog, each in the table the select
  // reads, as its From (`from`, as written; nothing when the select is the load's statement) and
  // `lt_source_schema` (`namedSchema`; nothing for a load that reads none) say (SourceCatalog, which
  // reads each table once):
  // `present` says which are there (an item not asked is), `missing` names those that are not,
  // after `heading`. The columns its catalog lacks are asked of the source itself before they are
  // taken for missing, through the select the load sends (`shape`, where the items make its list;
  // nothing where none is left out of it, as from the load's statement or a list of source columns
  // that stands in for them), on the source's connection (ConfirmMissingColumns). False, with the
  // reason, when a column cannot be looked up, the table the select reads cannot be told, or the
  // source reads a column its catalog's answer lacks or could not be asked.
  bool AskSourceColumns(const OdbcSourceHandles& source, const std::optional<std::wstring>& namedSchema,
                        const std::optional<std::wstring>& from, const std::optional<LoadSelectShape>& shape,
                        const std::vector<SelectItem>& items, const std::wstring& heading, std::vector<bool>& present,
                        std::wstring& missing);
  // The items whose columns the catalog found missing (`present` false; `asked`, the table whose
  // catalog rows answered each) asked of the source on `connection` through the load's select of
  // `shape`, its list each item as it is sent where those columns are missing (PreparedColumnCheck):
  // failed, naming the load column, at the first that the source reads or could not be asked of.
  static Platform::Lookup<Platform::Present> ConfirmMissingColumns(KvOdbcHandle environment, KvOdbcHandle connection,
                                                                   const LoadSelectShape& shape,
                                                                   const std::vector<SelectItem>& items,
                                                                   const std::vector<bool>& present,
                                                                   const std::vector<std::wstring>& asked);
  bool OdbcTransferLoad(const LoadTableRow& row, TransferRun& run);
  // The native load's connection read for its work folder: false, with the reason, when it cannot
  // be read, is neither an ODBC nor a Hadoop connection or names no work folder, or when the
  // data-warehouse database id the program is handed could not be read.
  bool ReadNativeLoadFolder(std::int32_t connectionKey, std::wstring& work);
  // The native load's shell file, start and file actions made and judged.
  bool MakeNativeLoad(std::int32_t key, const std::wstring& name, const std::wstring& work,
                      std::int32_t loadObjectType, NativeLoadRun& run);
  std::int32_t RunNativeLoad(const std::wstring& name, const NativeLoadRun& run);
  // The load table's file actions, made and judged with the tokens put in as they stand now.
  bool MakeFileActions(std::int32_t key, const std::wstring& objectName, const std::wstring& dataFile,
                       bool beforeLoad, std::int32_t sequence, std::vector<MadeFileAction>& actions);
  bool RunMadeFileActions(const std::wstring& objectName, const std::wstring& dataFile, std::int32_t sequence,
                          const std::vector<MadeFileAction>& actions);
  // The action's command with its tokens put in: the sequence, and the date and time of now.
  std::wstring FileActionCommand(const MadeFileAction& action, std::int32_t sequence) const;
  // The Integration Services load's source connection, which must name a work folder; false, with
  // the reason, otherwise.
  bool ReadSsisLoadConnection(std::int32_t connectionKey, structKvlConnection& connection);
  bool MakeSsisLoad(std::int32_t key, const std::wstring& name, const structKvlConnection& connection,
                    std::optional<SsisRunnerRun>& run);
  std::int32_t RunSsisLoad(const std::wstring& name, SsisRunnerRun& run);
  // The adapter-service load's job run on the client made for it.
  bool RunAdapterServiceLoad(std::int32_t key, const std::wstring& name, VYN::AdapterService& service);
  // The adapter-service load's failure with the service's reason (empty: "Load failed") as its
  // result text and its message, result code -1.
  bool FailAdapterServiceLoad(const std::wstring& error);
  // The source of a TPT load from an ODBC source, read and judged: an ODBC connection with a work
  // folder and a data source, whose user and password and the data-warehouse logon the job can
  // carry. False, with the reason, otherwise.
  bool ReadTptOdbcSource(std::int32_t sourceConnectionKey, TptOdbcSource& source);
  // The TPT job from the source made and judged: the source's catalog asked for the columns that
  // need not be there, the target for its sessions, and its scripts as their answers give them.
  bool MakeTptOdbcLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row, TptOdbcRun& run);
  TptOdbcFiles MakeTptOdbcFiles(const TptOdbcRun& run);
  // tlogview's command line on the job log.
  static std::wstring TptOdbcViewer(const TptOdbcRun& run, const std::wstring& jobLog);
  bool RunTptOdbcLoad(const LoadTableRow& row, TptOdbcRun& run);
  // The insert-select made and judged: its questions to the source, judged and asked (their answers
  // choose the statement's form; a question that cannot be asked or answered fails the load), and
  // the statement in every form their answers may give it.
  bool MakeDatabaseLinkLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                            const structKvlObject& object, const structKvlConnection& connection, LinkLoadRun& run);
  bool RunDatabaseLinkLoad(const LoadTableRow& row, const LinkLoadRun& run);
  // A row a question to the link's catalog answers: its columns' texts, nothing for a NULL.
  using LinkCatalogRow = std::vector<std::optional<std::wstring>>;
  // The rows of a question to the link's catalog whose answer has `columns` texts; nothing when it
  // fails the load, which it then has said.
  std::optional<std::vector<LinkCatalogRow>> LinkCatalogRows(const std::wstring& question, std::size_t columns);
  // The names of `table`'s columns as the link's catalog holds them; nothing when the load fails, as
  // where the schema asked holds no such table, which it then has said.
  std::optional<SourceColumnNames> ReadLinkTableColumns(const std::wstring& atLink, const LinkLoadRun::Table& table);
  // Asks the link's catalog whether the source has each column of `run` that need not be there, before
  // the pre-load action: fills `present` and `missing`, or fails the load.
  bool CheckLinkSourceColumns(const std::wstring& atLink, LinkLoadRun& run);
  // The XML load's settings and columns read, its statements' own parts judged, and its files read
  // and their values judged.
  bool MakeXmlLoad(std::int32_t key, std::int32_t connectionKey, XmlLoadRun& run);
  std::int32_t RunXmlLoad(const XmlLoadRun& run, std::int32_t interactive);
  // A script load on a Unix or Hadoop host made and judged, and run.
  bool MakeUnixScriptLoad(std::int32_t key, UnixScriptRun& run);
  bool RunUnixScriptLoad(const UnixScriptRun& run);

  // File load steps. The first reads the object, its file settings, columns and connection, chooses
  // its loader (none: the load fails), judges the data-warehouse logon of that loader and makes and
  // judges the loader's run; the second waits for the files and loads them.
  bool PrepareFileLoad(std::int32_t key, std::int32_t connectionKey, FileLoadRun& run);
  bool RunFileLoad(FileLoadRun& run);
  // The refusal of the data-warehouse logon the loader carries (nothing for one that logs on to
  // nothing here).
  std::optional<std::wstring> LoaderLogonRefusal(FileLoader loader) const;
  bool ReadFileLoadColumns(FileLoadRun& run);
  // The file settings as the load uses them, the repository's parameters and then the scheduler's
  // (from the parameters file) put in, the folders ending with "/", and the data error folder; each
  // judged as the file layer judges a path. False, with the refusal, when one holds a NUL.
  bool MakeFilePaths(FileLoadRun& run);
  // The data file the load will name when its stored name (its parameters put in) names one file
  // rather than a pattern: its folder and name, known before the load runs. Empty when only the
  // files found once it runs tell.
  static std::wstring NamedDataFile(const FileLoadRun& run);
  bool DeleteTriggerParameters(const FileLoadRun& run);
  // Deletes (or empties the value of) every parameter an earlier trigger of the prefix wrote:
  // the prefix, "_" and a number. The failed statement and its diagnostic on failure.
  bool ClearTriggerParameters(const std::wstring& prefix, bool deleteRows, std::wstring& failedStatement,
                              OdbcDiagnostic& failure);
  // The statement that finds the parameters an earlier trigger of the prefix wrote.
  std::wstring TriggerParametersSelect(const std::wstring& prefix);
  // The parameter a trigger's value number `index` is written as: the prefix, "_" and the number.
  static std::wstring TriggerParameterName(const std::wstring& prefix, std::int32_t index);
  // The lines of a file read as data (`what` names it: "xml file"), each followed by "\n", each
  // byte kept as it stands (Platform::NonUtf8Bytes::Kept). False, with the system's reason, when it
  // cannot be opened (but for one that is not there, read as empty when `missingIsEmpty`) or cannot
  // be read to its end: a file read in part is not taken for the whole.
  bool ReadDataFile(const std::wstring& file, std::wstring_view what, bool missingIsEmpty, std::wstring& contents);
  // The values of the trigger file, each judged: one that holds a byte that is not UTF-8, or is
  // longer than a repository parameter holds, fails the load naming it. A file that is not there
  // gives none; one that cannot be opened or read fails the load with the system's reason.
  bool ReadTriggerValues(const std::wstring& file, const std::wstring& delimiter, const std::wstring& prefix,
                         std::vector<TriggerValue>& values);
  // The call that writes a trigger value as the parameter prefix "_" index, its values as data.
  DataStatement TriggerParameterCall(const std::wstring& prefix, std::int32_t index, const std::wstring& value,
                                     const std::wstring& loadedAt);
  // What a trigger value's call records of the load table `name`: when it was loaded.
  std::wstring TriggerLoadedAt(const std::wstring& name);
  // The refusal of the load's own parts of a trigger's statements: the search for earlier values,
  // and a value's call (the values are the trigger file's, read once it is found).
  std::optional<std::wstring> TriggerStatementsRefusal(const std::wstring& prefix, const std::wstring& name);
  // Writes the trigger value as the parameter prefix "_" index; a value longer than the parameter
  // holds is not sent (false, the refusal in `failure`).
  bool WriteTriggerParameter(const std::wstring& prefix, std::int32_t index, const std::wstring& value,
                             const std::wstring& loadedAt, OdbcDiagnostic* failure);
  // The trigger and the data file as they stand before the pre-load action: one that is there but
  // cannot be used (it cannot be opened or looked for, or is no regular file), and a trigger there
  // whose values would be refused, fail the load with the reason before anything is changed; one
  // that is not there yet is waited for.
  bool JudgeLoadFiles(const FileLoadRun& run);
  // The data files the stored name finds, newest first, the first of them, which the loader reads,
  // opened; failed with the load's refusal naming the file and the reason.
  Platform::Lookup<std::vector<FoundDataFile>> DataFilesToLoad(const FileLoadRun& run);
  // Waits for the trigger or the data file, then takes the trigger's values (judged before the
  // parameters of the last trigger go) and the data files to load. False when the load ends here:
  // `outcome` then says whether FileLoad returns true. A file that is there but cannot be used fails
  // the load whatever the wait action says of a missing one.
  bool WaitForFiles(FileLoadRun& run, std::vector<TriggerValue>& values, bool& outcome);
  // The trigger's actual name: the first file (never a folder) its name finds. False, failing the
  // load, when the search fails or finds what is no regular file.
  bool FindTrigger(FileLoadRun& run);
  void WriteTriggerParameters(FileLoadRun& run, const std::vector<TriggerValue>& values);
  bool RenameLoadedFiles(FileLoadRun& run);
  std::optional<std::wstring> ReplaceNameTokens(FileLoadRun& run, const std::wstring& name, bool triggerName);
  std::optional<std::int32_t> NextFileSequence();
  // Moves a file and reports the outcome. The callers move only files that were found, never a
  // folder.
  void MoveReported(const std::wstring& from, const std::wstring& to, bool lineEnd);
  bool FastLoad(FileLoadRun& run);
  bool MultiLoad(FileLoadRun& run);
  // The run of fastload or mload made and judged: its work files' names, its shell file and start,
  // its script naming the data file when its name is known (NamedDataFile), else all but that name.
  bool MakeLoaderUtilityLoad(FileLoadRun& run, bool multiLoad);
  FastLoadScriptInput LoaderScriptInput(const FileLoadRun& run, const std::wstring& loadedFile);
  // The control script naming `loadedFile`.
  MadeFile LoaderScriptFile(const FileLoadRun& run, bool multiLoad, const std::wstring& loadedFile);
  // The refusal of the control script naming `loadedFile` (empty: left out): a data file's name that
  // would end its statement or add one ("The load file ... cannot be loaded: ..."), a name of it
  // that would stand on a line of its own, and the file writer's own. Judged where the script is
  // made and again where it is written.
  std::optional<std::wstring> LoaderScriptRefusal(const FileLoadRun& run, bool multiLoad,
                                                  const std::wstring& loadedFile);
  // The run of fastload or mload: script, counts, outcome, a failed load's files moved, the output
  // copied into the error log.
  bool LoaderUtilityLoad(FileLoadRun& run, bool multiLoad);
  // A failed load's data file (and trigger) moved to the data error folder, when the load table
  // renames its files and the job names that folder; only files that were found move.
  void MoveFailedLoadFiles(const FileLoadRun& run, std::int32_t exitCode);
  // The run of tbuild made and judged: its work files' names, its job variables and start, and its
  // job script (naming the data file when its name is known: NamedDataFile), shell file and log
  // viewer's file but for what the files found give them.
  bool MakeTptLoad(FileLoadRun& run);
  TptJobInput TptLoadInput(const FileLoadRun& run, const std::wstring& loadedFile) const;
  // The job script naming `loadedFile`.
  MadeFile TptJobFile(const FileLoadRun& run, const std::wstring& loadedFile) const;
  // The refusal of the job script naming `loadedFile` (empty: left out): a name of it that would
  // stand on a line of its own, the data file's among them, and the file writer's own. Judged where
  // the script is made and again where it is written.
  std::optional<std::wstring> TptJobRefusal(const FileLoadRun& run, const std::wstring& loadedFile) const;
  // The values of "MEM_SIZE=" (`memorySize`), "LJNAME=" (`defaultJobName` when empty), "TBOPT=" and
  // "TLOPT=" of the load table with the repository's parameters put in (SubstituteTbuildText); the
  // job name and tbuild's options only when the load table was read, as tbuild gets them only then.
  // False, with the reason, when one would be longer than tbuild's and tlogview's values may be.
  bool SubstituteTbuildValues(const std::wstring& memorySize, const structKvlLoadTable& table,
                              const std::wstring& defaultJobName, bool loadTableRead, TbuildValues& values);
  // tbuild's command line up to its redirections: the job script, the job variables file, "-h"
  // with the memory size when there is one, then "-j" with the job name and tbuild's options when
  // the load table was read, else `unreadJobName` when there is one.
  static std::wstring TbuildCommand(const std::wstring& script, const std::wstring& variablesFile,
                                    const TbuildValues& values, bool loadTableRead, const std::wstring& unreadJobName);
  // The file load's tbuild and tlogview values into its loader run, with the parameters as they
  // stand now (SubstituteTbuildValues).
  bool SubstituteFileTbuildValues(FileLoadRun& run);
  // The shell file of tbuild's command, with the loader run's values.
  MadeFile TbuildShellFile(const FileLoadRun& run);
  // A value of tbuild's or tlogview's command line with the repository's parameters put in: false,
  // with the system's reason and the length `what` would have, when that would pass the 4,000
  // characters the command line's values may have, or with the read's reason when a parameter
  // cannot be read; the value is then not used with its tokens left in.
  bool SubstituteTbuildText(std::wstring& text, std::wstring_view what);
  // The shell file of tlogview on the job log, and its start.
  MadeFile TptViewerFile(const FileLoadRun& run, const std::wstring& jobLog);
  static std::wstring TptViewerStart(const FileLoadRun& run);
  bool TptLoad(FileLoadRun& run);
  // Copies the utility's output file into the error log through bteq; false when its files cannot
  // be written or it cannot be run.
  bool CopyUtilityLog(const std::wstring& outputFile, std::int32_t firstNumber, const std::wstring& folder);
  // Adds the inserts ("Total Inserts Applied", else "Inserts:") and the updates ("Updates:") that
  // a loader's or script's log file reports to the row counters; whether it was read whole
  // (Platform::ForEachOutputLine).
  Platform::Lookup<Platform::Present> AddLoadLogCounts(const std::wstring& logFile);
  // The result of a load whose row counts could not be read (`why`): a failure when the load fails
  // an incomplete load, else at most a warning, as no count is known, nor whether every row arrived.
  void TellCountsUnread(const std::wstring& why, bool failIncompleteLoad);
  // Reports, with `kind`, that the file could not be read, when `read` failed: its lines are missing
  // from what was reported.
  void ReportUnread(const Platform::Lookup<Platform::Present>& read, const std::wstring& file, std::int32_t kind);
  // A script load's run as far as it goes before the pre-load action: its connections, object,
  // target and load information read, its file actions' hosts, its run's settings (and run number)
  // and its environment, repository parameters included, made and judged; false, with the reason in
  // the frame's last error text, when the script may not run.
  bool PrepareScriptLoad(std::int32_t key, std::int32_t sourceConnectionKey, std::int32_t scriptConnectionKey,
                         const std::wstring& name, std::int32_t interactive, Dao::MetadataDaoFactory& factory,
                         ScriptLoadRun& run);
  // The lines of the script with the key; false, with the reason, when they cannot be read.
  bool ReadScriptLines(Dao::MetadataDaoFactory& factory, std::int32_t scriptKey, std::vector<std::wstring>& lines);
  // The lines' run under their wrapper made and judged (MakeScriptUnderWrapper).
  bool MakeScriptLoad(ScriptLoadRun& run, const std::vector<std::wstring>& lines, const ScriptType& scriptType,
                      const std::wstring& name, Dao::MetadataDaoFactory& factory);
  // The rest of LoaWinScript: the made run, the outcome read.
  std::int32_t RunScriptLoad(const ScriptLoadRun& run, const std::wstring& name, std::int32_t interactive);
  // The hosts of the load table's file actions, at most 19.
  bool ReadRemoteHosts(std::int32_t key, std::int32_t interactive, std::vector<RemoteHost>& remoteHosts);
  // The configured source connection's properties in the script's environment, masked ones as
  // secrets, and in `properties` for the script's tokens; false with the reason in the frame's
  // last error text.
  bool AddConnectionProperties(ScriptEnvironment& environment, const structKvlConnection& source,
                               Dao::MetadataDaoFactory& factory, std::vector<UiConfigProperty>& properties);
  // A Tabular load's script outcome: its status, its first message as result text, the rest and
  // its error output reported.
  void ReadTabularScriptOutcome(const HostScriptWrapper& wrapper, const std::wstring& name, std::int32_t interactive);
  // The folder (trailing blanks dropped, a "/" added when missing) and the file name, with the
  // job's parameters substituted, in `path`; false, failing, when a parameter cannot be read.
  bool SubstitutedFilePath(const std::wstring& folder, const std::wstring& name, std::wstring& path);
  // Empties the values an earlier trigger of the prefix wrote and writes the trigger's values.
  bool WriteXmlTriggerParameters(const std::wstring& prefix, const std::vector<TriggerValue>& values,
                                 const std::wstring& loadTableName);
  // A runner's log: the status (also the outcome class), the result text, every line from the
  // second on reported by the status's kind. Whether the log was read whole.
  Platform::Lookup<Platform::Present> ReadRunnerLog(const std::wstring& logPath, const std::wstring& name,
                                                    const std::wstring& category, std::int32_t runNumber);
  std::wstring MetaPrefix() const;
  std::wstring Terminator() const;

  std::wstring reportName_;  // the load table's name, which messages carry
};

}  // namespace Kelvarin
