#pragma once
// The one gateway of a job-thread process to the metadata repository. It keeps a pool of six
// repository statements (each on a connection of its own, made on first use and kept until job
// end), judges every ODBC return code with one error handler that writes an error row through
// the repository's KvWrkError procedure, writes audit, error and task rows, and reads
// parameters, objects, load tables, targets, views, scripts, connections, table attributes,
// storage settings, indexes, columns and joins into plain records, expands the tokens of an
// object, saves template texts and chooses statistics statements.
//
// The readers return true or false (the object lookup its three-valued result) and leave the
// reason in LastError and the failed statement in LastStatement; they never throw for data
// conditions. Every repository value goes into their SQL with its single quotes doubled.
// One job thread uses the object; nothing is locked.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "metacom/DefaultColumnNames.h"
#include "metacom/HadoopConnectionAttributes.h"
#include "metacom/IndexList.h"
#include "metacom/KvlConnection.h"
#include "metacom/KvlLoadTable.h"
#include "metacom/KvlObject.h"
#include "metacom/KvlScript.h"
#include "metacom/KvlView.h"
#include "metacom/OdbcErrorCheck.h"
#include "metacom/SpineDiagramDataAccess.h"
#include "metacom/TableStorageInfo.h"
#include "metacom/TargetOperations.h"
#include "metacom/TemplateEngineClientSupport.h"
#include "metacom/TemplateInfo.h"
#include "metacom/VynAdapterService.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"
#include "platform/Lookup.h"
#include "platform/Time.h"

namespace Kelvarin {

enum class KvlObjectLookupResult : std::int32_t {
  Found = 0,
  NotFound = 1,  // the source mapping or the object does not exist
  Failed = 2,    // bad arguments, no statement, an ODBC failure, a missing detail row, or a Teradata
                 // object's default database that could not be asked
};

// The plain data of the metadata access object.
class CKvlMetaComBase {
 public:
  struct KvlObjectLookupParameters {
    enum class Type : std::int32_t {
      ObjectKeyOrName = 0,   // by objectKey when above 0, else by name
      SourceMappingKey = 1,  // objectKey holds a source-mapping key
    };
    Type type = Type::ObjectKeyOrName;
    bool silent = false;  // accepted from the callers; changes nothing
    bool headerOnly = false;
    bool resolveDatabase = false;
  };

  // The job context that error rows carry and the scheduler view copies out: the running task's
  // job, sequence and task while a task runs, empty names and zero keys otherwise.
  struct JobContext {
    std::array<std::int32_t, 2> leadingValues{0, 0};
    std::int32_t sequence = 0;
    std::wstring jobName;
    std::wstring taskName;
    std::int32_t jobKey = 0;
    std::int32_t taskKey = 0;
    std::wstring resultMessage = L"No Result Message";
    std::int32_t resultCode = -3;
    std::array<std::int32_t, 2> trailingValues{0, -1};
  };

  const JobContext& GetJobContext() const { return jobContext_; }
  // The job thread names the task here when it starts the task and clears it when the task has
  // ended, so that every row written on the task's behalf names its job, sequence and task.
  void SetJobContext(std::int32_t sequence, const std::wstring& jobName, const std::wstring& taskName,
                     std::int32_t jobKey, std::int32_t taskKey);
  void ClearJobContext() { jobContext_ = JobContext{}; }
  // LastError, LastStatement and the diagnostic back to none: a task starts without the failure
  // that the one before it left.
  void ClearLastError();
  // LastError followed by the driver's diagnostic of the last checked call, when it failed with one
  // (the readers leave it out of LastError; one whose check appended it is LastError alone).
  std::wstring LastErrorWithDiagnostic() const;

  // The diagnostic of the last checked call; the target operations copy them after a failed
  // repository call and the job classes add LastError and LastStatement to their messages.
  SQLRETURN lastReturnCode = 0;
  std::wstring sqlState;
  std::wstring diagnosticMessage;
  SQLSMALLINT diagnosticMessageLength = 0;
  SQLINTEGER nativeError = 0;
  SQLRETURN diagnosticFetchResult = 0;
  std::wstring LastError;
  std::wstring LastStatement;  // label or SQL text of the last statement given to the handler

 protected:
  JobContext jobContext_;
};

class CKvlMetaCom : public CKvlMetaComBase, public ISpineDiagramDataAccess {
 public:
  static constexpr int kPoolSize = 6;
  // A pool slot held for one read (KvlMetaComPooledStatement.h).
  class PooledStatement;

  // Allocates the environment; on failure LastError says so and every acquisition fails later.
  CKvlMetaCom();
  ~CKvlMetaCom() override;
  CKvlMetaCom(const CKvlMetaCom&) = delete;
  CKvlMetaCom& operator=(const CKvlMetaCom&) = delete;

  // Links set by the owner right after construction.
  void SetTargetOperations(TargetAccess::ITargetOperations* targetOperations) { targetOperations_ = targetOperations; }
  void SetTemplateEngineSupportFactory(TemplateEngine::ClientSupportFactory factory);
  void SetVynServiceFactory(VYN::AdapterServiceFactory factory) { vynServiceFactory_ = std::move(factory); }
  // The sleeper of the pauses between a VYN job's status requests; the system sleeper unless
  // replaced. It must outlive this object.
  void SetSleeper(Platform::ISleeper& sleeper) { sleeper_ = &sleeper; }
  // Receives (text, level) the failures whose error row could not be written, each with why.
  void SetLogCallback(std::function<void(const std::wstring&, int)> callback);
  // The clock that dates index rebuilds and load times; the system clock unless replaced. It
  // must outlive this object.
  void SetClock(Platform::IClock& clock) { clock_ = &clock; }

  // The template-engine client support, made on first use with log level 3 and the warehouse
  // user; whatever making it throws passes to the caller. Owned by this object.
  TemplateEngine::ClientSupport& GetTemplateEngineSupport();

  // ---- Statement pool ----

  // Takes the first free slot, connected and with a statement ready for one statement. The
  // caller gives it back with ReleaseStatement (or the handler's release) on every path.
  bool AcquireStatement(int& slot, KvOdbcHandle& environment, KvOdbcHandle& connection, KvOdbcHandle& statement);
  // Closes the slot's cursor, unbinds its columns, resets its parameters and frees the slot;
  // false when one of those calls failed (the slot is freed anyway).
  bool ReleaseStatement(int slot);
  // Drops every statement and connection and the environment; unless `final`, allocates a
  // fresh environment (false when that fails).
  bool ReleaseConnections(bool final);

  // ---- Error handling and log procedures ----

  // Judges a return code of a call on the slot's handles. On a failure: keeps the driver's
  // diagnostic, sets LastError to `message` (plus the diagnostic when asked), writes one error
  // row (when it cannot, hands the failure and why to the log callback), gives the slot back
  // when asked, and returns true. LastStatement becomes `label` when
  // that is not empty; every check empties LastError first.
  bool HandleOdbcError(int slot, SQLRETURN returnCode, const std::wstring& label, const std::wstring& message,
                       OdbcErrorCheck check);

  bool WriteAuditLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                     std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                     const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey);
  bool WriteErrorLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                     std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                     const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey,
                     const std::wstring& messageType);
  bool WriteTaskLog(const std::array<std::int32_t, 10>& values);
  // Writes the row a target's message line carries (ForwardedLogLine.h) and empties the line;
  // false, with the line unchanged, when it carries none or the write fails.
  bool ForwardLogLine(std::wstring& line);

  // ---- Repository parameters ----

  // The value of the parameter (names compared trimmed and upper-cased): absent when no row has
  // that name (or the name is empty), failed with the driver's reason when it cannot be read.
  Platform::Lookup<std::wstring> GetParameterValue(const std::wstring& name);
  // Every parameter whose name matches the LIKE pattern, by name; each value whole, a NUL among it.
  // Found (empty when none matches), or failed with the driver's reason.
  Platform::Lookup<std::map<std::wstring, std::wstring>> GetParametersLike(const std::wstring& pattern);
  // "$P" name "$" replaced by the parameter's value for every stored parameter; failed when a
  // parameter the text names cannot be read.
  Platform::Lookup<std::wstring> SubstituteParameters(const std::wstring& text);
  // As SubstituteParameters, refused (text unchanged, false, LastError saying why) when a parameter
  // cannot be read or the result is longer than `limit`.
  bool SubstituteParametersWithin(std::wstring& text, int limit);
  // What SubstituteParametersWithin says of a result longer than `limit`.
  static std::wstring SubstitutionTooLongText(int limit);

  // ---- Readers ----

  KvlObjectLookupResult GetObject(structKvlObject& object, const KvlObjectLookupParameters& parameters);
  // By source-mapping key for a record of type 69, else by key or name.
  KvlObjectLookupResult LookupObject(structKvlObject& object, bool silent, bool headerOnly);

  // The load table's row with its source connection's credentials: absent when the table has no
  // row ("The specified Load table could not be found"), failed when it, or its source connection's
  // row, cannot be read; LastError says why in both.
  Platform::Lookup<Platform::Present> GetLoadTableInfo(structKvlLoadTable& loadTable);
  bool GetTargetInfo(structKvlTarget& target);
  bool GetViewInfo(structKvlObject object, structKvlView& view, bool silent);

  bool GetScriptInfo(structKvlScript& script);
  // The lines joined, each followed by "{KV_EOL}" (empty for a script without lines); failed, never
  // cut short, when a read fails.
  Platform::Lookup<std::wstring> GetScriptLines(std::int32_t scriptKey);
  // The file extension of the script's kind; absent without a header row, failed when it (or a
  // user-defined language's) cannot be read.
  Platform::Lookup<std::wstring> GetScriptFileKind(std::int32_t scriptKey);
  bool GetScriptLanguageKey(std::int32_t scriptKey, std::int32_t& languageKey);
  bool GetScriptLanguageExtension(std::int32_t languageKey, std::wstring& extension);

  // By key, else by name (upper-cased in the record), else (key 0, no name) the connection
  // marked "DataWarehouse;". Unscrambles the stored credentials; false when one cannot be read.
  bool GetConnectionInfo(structKvlConnection& connection, bool quiet);
  // GetConnectionInfo that tells a connection the repository does not hold (absent) from one that
  // could not be read or whose credentials could not be unscrambled (failed, with the reason).
  Platform::Lookup<Platform::Present> LookupConnectionInfo(structKvlConnection& connection);
  // GetConnectionInfo for a run that cannot go on without the connection: nothing when it was
  // read; else why not, naming the connection by its `role` ("procedure's connection"), its name
  // when its row has one and its key, followed by the read's reason (LastErrorWithDiagnostic; the
  // read's LastError and LastStatement stay).
  std::optional<std::wstring> ReadNeededConnection(structKvlConnection& connection, std::wstring_view role);
  // What ReadNeededConnection says of a target whose connection key names no row: without its row
  // the target would read as one without a connection, whose work goes to the repository's own
  // data source.
  static std::wstring MissingTargetConnectionText(std::int32_t key);
  // The database of a connection (key 0: the data-warehouse connection) as the target operations
  // see it: absent when the connection tells no server and database; failed when it cannot be read
  // or the driver that was to tell them cannot be reached.
  Platform::Lookup<std::wstring> GetTargetConnectionDatabase(std::int32_t connectionKey);
  // The schema a database type takes when an object names none: fixed for most types, asked of the
  // connection for Greenplum and PDW. Absent for a type without one (or a connection that answers no
  // row), failed with the reason when the connection cannot be asked or its answer read.
  Platform::Lookup<std::wstring> GetDefaultSchema(std::int32_t databaseType, std::int32_t connectionKey);

  // Attribute kinds 2 to 21 and 23 of kv_table_attributes: the row's texts joined, absent when the
  // object has no such row, failed (an unknown kind, or the read's reason) as LastError says.
  Platform::Lookup<std::wstring> GetTableAttributeText(std::int32_t objectKey, int kind);
  // The repository-wide meta text, "<EOS>" when there is none; failed when it cannot be read.
  Platform::Lookup<std::wstring> GetDefaultMetaText();
  // The shared secret with the highest identifier.
  bool GetLatestSharedSecret(std::int32_t& secretId, std::wstring& secret);
  // The uiConfig definitions assigned to an object, by name; empty where none is assigned (or the
  // assignment names a definition without a name or type). Failed when they cannot be read.
  struct UiConfigNames {
    std::wstring connectionProperties;
    std::wstring loadTableProperties;
  };
  Platform::Lookup<UiConfigNames> GetUiConfigNames(std::int32_t objectKey);
  bool GetConnectionProperties(std::int32_t objectKey, std::wstring& json);
  // The kind-15 attribute of a connection read into name-value pairs. A connection without one
  // gives true and the map unchanged; a failure sets the text GetHadoopSettingsText gives.
  bool GetHadoopConnectionAttributes(std::int32_t connectionKey, std::map<std::wstring, std::wstring>& attributes);

  // ---- Token expansion ----

  // Expands the extended-property tokens, then the parameter tokens, then the object tokens
  // of `text` for the object; a `flag` other than 0 limits the object tokens to the table and
  // index names. False, the text unchanged and LastError saying why, when a property or a
  // parameter the text names cannot be read.
  [[nodiscard]] bool StringSubstitutions(const structKvlObject& object, std::wstring& text, int flag);
  // The first two steps of StringSubstitutions: the extended-property tokens for the object of that
  // name, then the parameter tokens; failed when one cannot be read.
  Platform::Lookup<std::wstring> ExpandPropertyAndParameterTokens(const std::wstring& text,
                                                                  const std::wstring& objectName);
  // The object's database on Teradata and Hive, its schema elsewhere; when that is empty the
  // default schema of its database type (empty for a type without one); failed when that default
  // cannot be asked.
  Platform::Lookup<std::wstring> GetObjectSchema(const structKvlObject& object);
  // "$KVL_EXP_" name "$" replaced by the property's value for the object; a token of an
  // undefined property stays. Values put in are not scanned again. Failed when a property the
  // text names cannot be read.
  Platform::Lookup<std::wstring> ExpandExtendedPropertyTokens(const std::wstring& text,
                                                              const std::wstring& objectName);
  // The value of the property for the object (its own, then that of its load table's source,
  // its target's, its host script's or its procedure's connection; empty when none has one):
  // absent when no property of that name is defined, failed with the driver's reason when it
  // cannot be read.
  Platform::Lookup<std::wstring> GetExtendedPropertyValue(const std::wstring& propertyName,
                                                          const std::wstring& objectName);

  // ---- Templates ----

  // Stores the text as the template's numbered lines, batched into as few statements as the
  // size limit allows. Batches sent before a failure stay stored.
  bool SaveProcedure(std::int32_t objectKey, std::wstring text);
  // The template's header with its 'F' attribute row and script language: absent when the key is
  // below 1 or the repository holds no header of it; failed, with the reason, when it cannot be
  // read, or cannot be opened as read (neither script kind nor type letter, or a script template
  // whose database type is out of range).
  Platform::Lookup<TemplateInfo> ReadTemplateInfo(std::int32_t templateKey);
  // Replaces the object's template links: a table-like object's 'L' attribute row is rewritten,
  // a source mapping (which takes only an update and a custom link) has its attribute row set.
  bool WriteTemplateLinks(std::int32_t objectKey, std::int32_t objectType, const TemplateLinks& links);

  // ---- Storage, indexes and columns ----

  // Fills the record for its object key, type and database type; `defaultHasPrimaryIndex` is a
  // Teradata table's has-primary-index value when the repository does not say.
  bool GetTableStorage(TableStorageInfo& storage, std::int32_t defaultHasPrimaryIndex);
  // The object's kind-16 attribute; left untouched when the object has none, false (LastError saying
  // why) when it cannot be read.
  bool GetExtendedStorageAttributes(std::int32_t objectKey, ExtendedStorageAttributes& attributes);
  bool GetPrimaryIndex(std::int32_t objectType, std::int32_t objectKey, std::int32_t defaultHasPrimaryIndex,
                       std::int32_t& indexKey, std::wstring& indexName, std::int32_t& hasIndex,
                       std::int32_t& unique, std::wstring& columns);
  bool GetClusteredIndex(std::int32_t objectType, std::int32_t objectKey, std::int32_t& indexKey,
                         std::int32_t& hasIndex, std::wstring& indexName, std::wstring& indexKind,
                         std::wstring& columns);
  bool GetDistribution(std::int32_t databaseType, std::int32_t objectType, std::int32_t objectKey,
                       std::wstring& distribution, std::wstring& columns);
  bool GetInd1Columns(std::int32_t objectType, std::int32_t objectKey, std::wstring& columns);
  // The partition, cluster, cluster-sort and skew column lists of a Hive table.
  bool GetHiveColumnLists(TableStorageInfo& storage);

  // The indexes of an object (or the one index whose key the list holds) to drop or build;
  // `dueOnly` keeps those whose rebuild frequency falls on today's date.
  bool GetIndexHeaders(bool byIndexKey, IndexList& list, bool preDropOnly, bool dueOnly, bool excludePrimary);
  // Turns a record holding an index key into the record of the object that owns the index.
  bool LookupIndexOwner(structKvlObject& object);
  // The source tables of an export's columns, added to `tables`; false, LastError saying why, when they
  // cannot be read.
  bool GetExportSourceTable(std::int32_t exportKey, std::set<std::wstring>& tables, bool clear);

  // ISpineDiagramDataAccess. More columns than the list holds are refused.
  bool GetTableJoins(std::int32_t objectKey, std::vector<TableRelationship>& relationships) override;
  bool GetColumnInfo(const structKvlObject& object, ColumnDefinitionList& columns) override;

  // The statistics statement of a kind (11 to 14) for a table or an index: stored for the
  // object, else for the repository, else built in for its database type (empty for a type
  // that has none).
  bool GetObjectStatistics(structKvlObject object, std::int32_t kind, std::wstring& statement);

  // The cube tool (a program beside this one) that serves a cube, virtual cube, OLAP cube or
  // OLAP dimension; false, with the reason in `message`, when it cannot be told or is not installed.
  bool GetCubeTool(const std::wstring& programDirectory, const std::wstring& objectName, std::int32_t objectKey,
                   std::wstring& toolName, std::wstring& message);

  // ---- Start-up, dates and services ----

  // The repository's names of the object types, replacing the built-in ones.
  bool LoadObjectTypeNames();
  // Tick count of the last completed LoadObjectTypeNames, 0 before one.
  std::uint32_t ObjectTypeNamesLoadedAt() const { return objectTypeNamesLoadedAt_; }
  // The repository's names of the system columns.
  bool LoadDefaultColumnNames(DefaultColumnNames& names);
  // 9 when the connection's notes ask for "FULLLOG", else 3.
  static int GetLogLevelForObject(const structKvlConnection& connection);
  // Stamps the object's created and modified dates (an index's rebuilt date) with the time now.
  bool TouchObjectDates(structKvlObject object);
  // Found when some connection of a target is a Hive one; failed when that cannot be read.
  Platform::Lookup<Platform::Present> IsThereAnyHiveTargetConnection();
  // The connection the adapter service is to use for an object, and whether that side is Hive:
  // absent when the object has none, failed when it cannot be read.
  struct AdapterConnection {
    std::int32_t connectionKey = 0;
    bool targetIsHive = false;
  };
  Platform::Lookup<AdapterConnection> GetAdapterConnectionKey(std::int32_t objectKey);
  // Copies the adapter settings the connection's Hadoop attributes hold over the caller's
  // defaults; the result is that of the attribute read.
  bool GetAdapterServiceSettings(std::int32_t connectionKey, AdapterServiceSettings& settings);

  // ---- VYN adapter service ----
  // Each call makes its own client for the connection. The DDL operations replace `statements`
  // with the service's statements on success; on failure `error` says why and `statements` stays.
  bool GetVynCommentDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                        std::vector<std::wstring>& statements);
  bool GetVynCreateDdl(std::int32_t connectionKey, std::int32_t objectId, bool tokens, bool columnsOnly,
                       std::wstring& error, std::vector<std::wstring>& statements);
  bool GetVynDropDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                     std::vector<std::wstring>& statements);
  bool GetVynTruncateDdl(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                         std::vector<std::wstring>& statements);
  // Runs a job on the service and polls its state every second until it is neither pending nor
  // running. True only when it completed: `status` is then the service's status text, `result`
  // "C"; otherwise both are "E" and `message` says why.
  bool RunVynJob(std::int32_t connectionKey, std::int32_t objectId, std::int32_t action, std::int32_t sequenceId,
                 std::int32_t taskId, std::wstring& status, std::wstring& result, std::wstring& message);
  // As RunVynJob for sequence and task 0; appends the last answer's messages to `lines`
  // ("<timestamp>: [<status>] <line>") and keeps the text of its last "E" message, or the
  // failure's, in `error`; a job that did not complete without an "E" message that says anything
  // leaves there the status it ended with.
  bool RunVynJobWithMessages(std::int32_t connectionKey, std::int32_t objectId, std::wstring& error,
                             std::vector<std::wstring>& lines, std::int32_t action);
  // The same on a client made before, so that a caller can learn that the service cannot be used
  // before it changes anything.
  bool RunVynJobWithMessages(VYN::AdapterService& service, std::int32_t objectId, std::wstring& error,
                             std::vector<std::wstring>& lines, std::int32_t action);
  // The client of the service the connection names; null, with the reason in `error`, when it
  // cannot be made (no service configured, its settings or the shared secret not read). No
  // request is sent.
  std::unique_ptr<VYN::AdapterService> MakeVynService(std::int32_t connectionKey, std::wstring& error);
  // The number after "Retrieved ", else "Exported ", else "Map output records=" in the last line
  // holding one of them; -1 when none does.
  static std::int64_t GetVynRowCount(const std::vector<std::wstring>& lines);

 private:
  struct Slot {
    KvOdbcHandle connection;
    KvOdbcHandle statement;
    bool inUse = false;
    std::uint32_t acquiredAt = 0;
  };
  struct DiagnosticSource {
    KvOdbcHandle environment;
    KvOdbcHandle connection;
    KvOdbcHandle statement;
  };
  enum class ConnectionReadOutcome { Read, Missing, Failed, CredentialsUnreadable };

  bool ConnectSlot(int slot);
  void DropSlotHandles(Slot& slot);
  void DropEveryHandle();
  void IdentifyOracleSession(KvOdbcHandle statement);
  bool CheckReturnCode(DiagnosticSource source, int slot, SQLRETURN returnCode, const std::wstring& label,
                       const std::wstring& message, OdbcErrorCheck check);
  bool CallLogProcedure(const std::wstring& call, const std::wstring& failureMessage);
  ConnectionReadOutcome ReadConnection(structKvlConnection& connection);
  bool ReadTargetKeys(structKvlConnection& connection);
  // The right-trimmed text of the last row of a one-column query asked of the target of
  // `connectionKey`: absent without a row, failed with `message` and the reason when no connection
  // can be leased or the query or any fetch of its rows fails.
  Platform::Lookup<std::wstring> QueryTargetText(std::int32_t connectionKey, const std::wstring& query,
                                                 const std::wstring& message);
  // The default database of the warehouse user, asked of the target of `connectionKey`: absent when
  // the target has no row of the user, failed with the driver's reason when it cannot be asked.
  Platform::Lookup<std::wstring> ReadTeradataDefaultDatabase(std::int32_t connectionKey);
  // Runs a statement of one text column and joins the right-trimmed, non-empty values with ",".
  bool ReadColumnList(const std::wstring& text, const std::wstring& findMessage, const std::wstring& readMessage,
                      std::wstring& columns);
  // Runs a statement of one text column and reads its first row, when there is one, into `value`.
  bool ReadFirstText(const std::wstring& text, std::size_t capacity, const std::wstring& findMessage,
                     const std::wstring& readMessage, std::optional<std::wstring>& value);

  // Makes the client and runs `steps` with it; any failure becomes false with its text in `error`.
  bool InvokeVynOperation(std::int32_t connectionKey, std::wstring& error,
                          const std::function<bool(VYN::AdapterService&)>& steps);
  // Runs `steps`; a failure it throws becomes false with its text in `error`.
  static bool CatchVynFailure(std::wstring& error, const std::function<bool()>& steps);
  bool GetVynDdl(VYN::DdlKind kind, std::int32_t connectionKey, std::int32_t objectId, bool tokens, bool columnsOnly,
                 std::wstring& error, std::vector<std::wstring>& statements);
  // Starts the job and asks for its state until it is neither pending nor running; true when
  // the last state is completed.
  bool WaitForVynJob(VYN::AdapterService& service, std::int32_t objectId, std::int32_t action,
                     std::int32_t sequenceId, std::int32_t taskId, VYN::JobState& state);

  TemplateEngine::ClientSupportFactory templateEngineFactory_;
  std::unique_ptr<TemplateEngine::ClientSupport> templateEngineSupport_;
  VYN::AdapterServiceFactory vynServiceFactory_;
  Platform::ISleeper* sleeper_ = &Platform::SystemSleeper();
  TargetAccess::ITargetOperations* targetOperations_ = nullptr;
  KvOdbcHandle environment_;
  std::array<Slot, kPoolSize> slots_{};
  int errorLoggingDepth_ = 0;
  // Why the error row being written failed, as the handler saw it when the row's own call failed.
  std::wstring errorRowFailure_;
  std::function<void(const std::wstring&, int)> logCallback_;
  Platform::IClock* clock_ = &Platform::SystemClock();
  std::uint32_t objectTypeNamesLoadedAt_ = 0;
};

}  // namespace Kelvarin
