#pragma once
// Everything a job-thread process does on a target database goes through this one object: it
// leases target connections from its own pool (up to 11 sessions kept for the life of the
// process, one per connection key and lease), builds and runs index DDL, comments and SQL
// blocks, and reads partitions. It reports two ways: an accumulated message text, whose pieces
// each end with "{KV_EOS}" and which the caller takes piece by piece, and the view.
//
// Operations never throw; they return a success flag and leave the reason in LastError, the
// statement in LastSql and the driver's diagnostic in the error state. One job thread uses the
// object; nothing is locked.

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "metacom/KvlConnection.h"
#include "metacom/KvlObject.h"
#include "metacom/KvlView.h"
#include "metacom/TableStorageInfo.h"
#include "metacom/TargetOperations.h"
#include "metacom/TemplateEngineClientSupport.h"
#include "platform/Lookup.h"
#include "platform/Time.h"
#include "target/IView.h"
#include "target/TabularToolRunner.h"

namespace Kelvarin {
class CKvlMetaCom;
struct ColumnDefinitionList;
}

namespace Kelvarin::TargetAccess {

struct IndexHeader;

struct TargetConnectionSlot {
  static constexpr std::int32_t kFree = -1;

  std::int32_t connectionKey = kFree;  // 0 or less (but -1): the repository's own data source
  std::int32_t databaseType = 1;
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  KvOdbcHandle statement;
  bool connected = false;
  bool leased = false;
  std::uint32_t lastUse = 0;  // tick count of the last lease
  // The DBMS's version as the driver told it after the connect; absent before one.
  Platform::Lookup<std::wstring> dbmsVersion = Platform::Lookup<std::wstring>::Absent();
  std::wstring initialDatabase;  // PDW: the database right after the connect, restored at each release
};

class TargetOperations : public ITargetOperations {
 public:
  static constexpr int kPoolSize = 11;
  static constexpr std::uint32_t kKeepAliveAfterMilliseconds = 301000;
  static constexpr wchar_t kMessageSeparator[] = L"{KV_EOS}";

  // The view must outlive the object.
  explicit TargetOperations(IView& view);
  ~TargetOperations() override;
  TargetOperations(const TargetOperations&) = delete;
  TargetOperations& operator=(const TargetOperations&) = delete;

  // Set by the owner right after construction; every repository read goes through it.
  void SetMetaCom(CKvlMetaCom* metaCom) { metaCom_ = metaCom; }
  // The clock of the pool's idle times; the system clock unless replaced. It must outlive this object.
  void SetClock(Platform::IClock& clock) { clock_ = &clock; }

  // ---- Messages and error state ----

  // Takes the first piece off the message text. True when the text is empty afterwards.
  bool TakeNextMessage(bool& more, std::wstring& message);
  // Appends a piece and its separator.
  void AddMessage(const std::wstring& text);
  const std::wstring& MessageText() const { return messageText_; }
  void ClearMessages() { messageText_.clear(); }
  // The message text, the last error and statement, the error state and the warning flag back to
  // none: a task starts without what the one before it left.
  void ClearTaskState();
  // The metadata access object's last error (with its diagnostic), statement and diagnostic,
  // copied here after a failed repository read.
  void CopyMetadataError();
  // CopyMetadataError with `reason` (a failed lookup's) as LastError; false.
  bool FailRepositoryLookup(const std::wstring& reason);
  // The object's tokens expanded in `text` (CKvlMetaCom::StringSubstitutions, flag 0); false, the
  // metadata access object's failure copied and `text` unchanged, when a property or parameter it
  // names cannot be read.
  bool ExpandObjectTokens(const structKvlObject& object, std::wstring& text);
  // `text` with its parameter tokens replaced; false the same way when one cannot be read.
  bool ExpandParameterTokens(std::wstring& text);

  // ---- Connection pool ----

  bool AcquireTargetConnection(std::int32_t connectionKey, int& slot, KvOdbcHandle& environment,
                               KvOdbcHandle& connection, KvOdbcHandle& statement) override;
  bool ReleaseTargetConnection(int slot) override;
  // Frees the slot's handles and empties it; true when it was connected or a handle was freed.
  bool CloseConnectionSlot(int slot);
  // Switches a PDW slot's session to the database (nothing on other slots). A switch that fails
  // leaves the session wherever it was, where what follows would run: the slot is closed and false
  // carries the reason in LastError.
  bool RestoreInitialDatabase(int slot, const std::wstring& database);
  ConnectionServerAndDatabase GetConnectionServerAndDatabase(const structKvlConnection& connection) override;
  const TargetConnectionSlot& Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

  // ---- Error reporting ----

  bool ReportSqlError(int slot, SQLRETURN returnCode, const std::wstring& label, const std::wstring& message,
                      OdbcErrorCheck check) override;
  std::wstring LastFailure() const override { return LastError; }

  // ---- SQL blocks ----

  // The block's statements after its tokens are expanded; failed when a property or parameter it
  // names cannot be read.
  Platform::Lookup<std::vector<std::wstring>> SplitSqlBlock(const structKvlObject& object, const std::wstring& block,
                                                            bool expandObjectTokens);
  // Runs the statements one by one on one target connection; the context gets the result text and
  // code of the last statement run. A statement that holds a NUL (SqlStatementsNulRefusal), or a
  // token whose value cannot be read, fails the block before any of its statements runs.
  bool RunSqlBlock(std::int32_t connectionKey, structKvlObject object, const std::wstring& block, TaskContext& context,
                   bool quiet);
  // The same for a block already split.
  bool RunSqlStatements(std::int32_t connectionKey, const structKvlObject& object,
                        const std::vector<std::wstring>& statements, TaskContext& context, bool quiet);
  // The refusal of a block whose statement holds a NUL, which would be refused where it is sent,
  // after the statements before it had run; nothing when none does.
  static std::optional<std::wstring> SqlStatementsNulRefusal(const std::vector<std::wstring>& statements);
  bool RunSqlBlockForObject(structKvlObject object, const std::wstring& block, TaskContext& context, bool quiet);

  // ---- Comments and partitions ----

  // Puts the repository's descriptions of the object and its columns on the target as comments
  // (none on a custom database); false when they cannot be read, or when one of them could not be
  // set (every one is tried), LastError the first such reason.
  bool ApplyObjectComments(structKvlObject object, bool execute, bool& tableCommented, std::int32_t& columnCount);
  // Whether the object's comments can go on the target as the repository holds them: false, with
  // LastError naming it, when one holds a NUL, which a comment's literal cannot carry (or when
  // they cannot be read). Asked before the object is created, so that a create never leaves an
  // object without a comment it should have, nor one with another character in the NUL's place.
  bool CommentsCanBeSet(const structKvlObject& object);
  // An empty column comments on the table or view itself.
  bool SetObjectComment(structKvlObject object, const std::wstring& column, const std::wstring& comment,
                        bool execute);
  // Whether the table has partitions on its target (their names added once each); failed with
  // LastError when the target could not be asked or its answer broke off.
  Platform::Lookup<Platform::Present> GetOraclePartitionNames(structKvlObject object, std::int32_t& count,
                                                              std::vector<std::wstring>& names);
  Platform::Lookup<Platform::Present> GetSqlServerPartitionNames(structKvlObject object,
                                                                 std::vector<std::wstring>& functions,
                                                                 std::vector<std::wstring>& schemes);
  bool CreateSqlServerPartitionObjects(structKvlObject object, const TableStorageInfo& storage, bool execute);

  // ---- Indexes ----

  // Without `execute` the statements are only added to the message text. A created index whose
  // dates could not be stamped leaves the warning flag set (StampObjectDates).
  bool CreateIndex(structKvlObject table, std::int32_t indexKey, bool execute);
  bool DropIndex(structKvlObject table, std::int32_t indexKey, bool execute);
  // Drops (when asked) and creates every active non-primary index of the object, or the one index
  // whose key the object carries; false only when the list cannot be read. An index whose drop
  // could not make its statement (indexUnread) is not created. When an index was created with a
  // warning, or could not be made, the warning flag is set and LastError holds the first such
  // reason.
  bool BuildIndexes(structKvlObject object, bool dropFirst, bool execute, std::int32_t& created,
                    std::int32_t& failed, std::int32_t& dropped, bool singleIndex, bool dueOnly);

  // ---- Generated DDL ----

  // The text the object's template of `kind` generates (an index finds its owner's template).
  // False with an empty LastError: the object has no template (no link, or a link to a template
  // the repository does not hold), and the caller builds its own DDL; false with a LastError: the
  // links or the template could not be read or opened (the reason), or the template failed.
  // `ddl` must be empty on entry.
  bool GenerateTemplateDdl(const structKvlObject& object, TemplateEngine::OperationType kind, std::wstring& ddl);
  // Has the adapter service run an action (1 drop, 2 create, 19 truncate, 22 comments) for an
  // object of a Hive connection; its error and lines land in LastError and the message text.
  bool RunAdapterServiceAction(std::int32_t connectionKey, std::int32_t objectKey, std::int32_t action);
  // The adapter service's DROP statements of object `key` on the object's connection; a failure's
  // error lands in LastError and the message text.
  bool GetAdapterDropDdl(const structKvlObject& object, std::int32_t key, std::vector<std::wstring>& statements);

  // ---- Tables ----
  // Tabular targets go through the Tabular tool, Hive targets through the adapter service, every
  // other type through SQL on a leased connection. The object's auxiliaryValue caches whether the
  // table exists: -1 unknown, 0 absent, 1 present.

  // True when the existence could be determined; the answer is in the object's auxiliaryValue,
  // which is only asked when it is below 0.
  bool TableExists(structKvlObject& object);
  // The stored create DDL, else a template's, else the built-in DDL, then its follow-up ALTERs.
  bool CreateTable(structKvlObject& object);
  // Asks afresh, after a create that succeeded, whether the object is there. A check that fails,
  // or finds no object, sets the warning flag with its reason in LastError: the create is not
  // whole, whatever it reported, and what it made stays.
  void ConfirmCreated(structKvlObject& object);
  // True also when the table does not exist (LastError says so).
  bool DropTable(structKvlObject& object);
  // `extraClause` follows the table name of a built TRUNCATE TABLE statement.
  bool TruncateTable(structKvlObject& object, const std::wstring& extraClause);
  // The CREATE TABLE text (a template's when the object has one), ending with the repository's
  // statement-end marker; `$OBJECT$` stands for the table.
  bool BuildTableDdl(const structKvlObject& object, const TableStorageInfo& storage, std::wstring& ddl);

  // ---- Views ----

  bool CreateView(structKvlObject& object, const structKvlView& view);
  // True also when the view does not exist.
  bool DropView(structKvlObject& object);
  // Every copy the repository lists in kv_view_repl for the view, each on its own connection.
  bool CreateReplicatedViews(structKvlObject& object);
  bool DropReplicatedViews(structKvlObject& object);

  // ---- Statistics ----

  // Runs the repository's statement of a statistics kind (11 to 14) for a table or an index;
  // `report` gets the database's notices, or the reason of a refusal.
  bool UpdateStatistics(structKvlObject& object, std::int32_t kind, bool execute, std::wstring& report);
  // Runs the statistics statements stored with the object, one after the other; a failing one
  // does not stop the rest. Without `execute` the tokens stay when `keepTokens` is set.
  bool RunObjectStatistics(structKvlObject object, bool execute, std::wstring& report, bool keepTokens);

  // ---- Tabular tool ----

  // A runner for the object and its target with the repository settings of this process.
  TabularToolRunner MakeTabularToolRunner(const structKvlObject& object, const structKvlTarget& target);
  // The runner's outcome turned into the return code, warning flag, last error and messages.
  void ApplyTabularResult(TabularToolOutcome outcome, const TabularToolRunner& runner);

  // ---- Loads ----

  // True when a Teradata table is in the middle of a utility load (the probe answers 2652).
  bool IsTableLoaded(structKvlObject& object);
  // Why a pre-load action would fail before it changes anything, as the result text it would set
  // and the reason after it (empty when the text says all).
  struct PreActionRefusal {
    std::wstring resultText;
    std::wstring reason;
  };
  // The refusal of a pre-load action: an "E" or "B" without a pre-SQL ("No Pre-SQL exists for load
  // table!\n"), or a pre-SQL whose tokens cannot be read or, split with its tokens put in, that
  // SqlStatementsNulRefusal refuses ("Attempt to execute Pre-SQL for load table has failed!\n",
  // the reason after it); nothing otherwise, the statements
  // then in `statements` when it is given. RunLoadPreAction judges with it before its truncate, and a
  // load judges its settings with it before anything of it is made.
  std::optional<PreActionRefusal> LoadPreActionRefusal(const structKvlObject& object, const std::wstring& action,
                                                       const std::wstring& preSql,
                                                       std::vector<std::wstring>* statements = nullptr);
  // The pre-load action of a load table: "T" truncate, "E" run the pre-SQL, "B" both. A failure
  // leaves its result text in the context and its reason in LastError, for the load to fail with:
  // it is not reported here too.
  bool RunLoadPreAction(structKvlObject object, TaskContext& context, const std::wstring& action,
                        const std::wstring& preSql, const std::wstring& truncateClause);

  // ---- TPT schema types ----

  // The type a TPT job's schema line declares for a column of `dataType`: DATE as ANSIDATE;
  // CHAR(n) and VARCHAR(n), for a UTF8 or UTF16 character set or when widened, with room for the
  // set's bytes per character (n + 3 when widened, then times 2 for UTF16 or 3 for UTF8), CHAR
  // as VARCHAR when `charToVarchar`; any other type as written, without identity clauses.
  static std::wstring GetTptColumnType(const std::wstring& dataType, bool widen, const std::wstring& characterSet,
                                       bool charToVarchar);

  // ---- State read by the callers ----

  SQLRETURN lastReturnCode = 0;
  std::wstring sqlState;
  std::wstring diagnosticText;
  SQLSMALLINT diagnosticLength = 0;
  SQLINTEGER nativeError = 0;
  SQLRETURN diagnosticCallCode = 0;
  bool completedWithWarnings = false;
  // Whether the index create or drop that failed last never reached its target: its connection
  // could not be read, was refused (a value that would be cut) or could not be made. Its statement
  // was not sent, and any other statement on that connection would fail the same way.
  bool targetUnreached = false;
  // Whether the index create or drop that failed last could not read what its statement is made
  // of (the index's header or its table from the repository, its table's partitions from the
  // target), or a drop could not make its statement (its template could not be read or
  // generated, a parameter of it read): its statement was not sent, and one built without it
  // would be another statement.
  bool indexUnread = false;
  std::wstring LastError;
  std::wstring LastSql;

 private:
  // Return code, SQLSTATE, diagnostic text, length, native error and call code back to none.
  void ClearErrorState();
  // Reads the first diagnostic of the handles into the error state.
  void ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement);
  // Runs a text on a statement handle.
  static SQLRETURN Execute(KvOdbcHandle statement, const std::wstring& text);
  bool ConnectSlot(int slot, std::int32_t connectionKey);
  void SendKeepAlive(int slot);
  void PrepareNewStatement(int slot);
  // The audit and error rows' job fields.
  bool WriteErrorRow(const std::wstring& status, const std::wstring& message, const std::wstring& code,
                     const std::wstring& detail);
  // Runs one statement on a lease of its own, judged with kStatementCheck; false has been reported.
  bool RunCheckedStatement(std::int32_t connectionKey, const std::wstring& statement, const std::wstring& message,
                           const std::wstring& waitText);
  // The index header (the short one for a drop) and the table it belongs to.
  bool ReadIndexHeader(std::int32_t indexKey, bool forDrop, IndexHeader& header);
  bool ResolveIndexTable(const IndexHeader& header, structKvlObject& table, bool forDrop);
  // An index of a Hive table by the adapter service, or without `execute` its statements only.
  bool CreateHiveIndex(const structKvlObject& table, std::int32_t indexKey, const std::wstring& indexName,
                       bool execute);
  bool ReadIndexColumns(std::int32_t indexKey, bool sqlServer, bool included, std::wstring& columns);
  Platform::Lookup<Platform::Present> IsPartitioned(const structKvlObject& table, const IndexHeader& header,
                                                    std::vector<std::wstring>& partitions);
  // Reads every row of a statement on a lease (text columns); false, reported, when the statement
  // or any fetch failed.
  bool ReadTargetRows(std::int32_t connectionKey, const std::wstring& text, int columns,
                      std::vector<std::vector<std::wstring>>& rows);
  std::wstring RunBlockStatement(int slot, const std::wstring& statement, std::int32_t& resultCode);
  // Fails a SQL block before any of its statements runs, for `reason`, as RunSqlStatements reports.
  bool RefuseSqlBlock(const structKvlObject& object, const std::wstring& reason, TaskContext& context, bool quiet);
  // The object's target record; false with LastError "Failed to get target info" and the read's
  // reason after ": ".
  bool ReadTargetRecord(const structKvlObject& object, structKvlTarget& target);
  // Runs the Tabular tool for the object; true when it ran with status 1 or -1.
  bool RunTabularOperation(const structKvlObject& object, const std::wstring& operation);
  // A custom connection's drop or truncate text (`DropTableSQL~` and the like), comments stripped
  // and parameters expanded; false with LastError when the connection or a parameter cannot be read:
  // "Failed to retrieve Connection info." alone for a connection the repository does not hold, and
  // followed by the read's reason on a line of its own for one that could not be read.
  bool ReadCustomStatement(const structKvlObject& object, std::wstring ConnectionAttributeValues::*text,
                           std::wstring& statement);
  // TableExists, then "does not exist." in the report and LastError when the object is absent and
  // the statistics are to run.
  bool CheckObjectIsThere(structKvlObject& object, bool execute, std::wstring& report);
  // The error state and the warning flag back to none.
  void ClearTableErrorState();
  // Stamps the dates of an object just made (CKvlMetaCom::TouchObjectDates). The object stays
  // made when they cannot be written: the step then ends with a warning (the warning flag set)
  // whose reason, the repository's failure, follows any earlier warning's in LastError.
  void StampObjectDates(const structKvlObject& object);
  // Runs one statement on a lease for the object's connection, judged with kStatementCheck and
  // reported with `message`; false has been reported.
  bool RunReportedStatement(const structKvlObject& object, const std::wstring& statement, const std::wstring& message);
  // The count query of TableExists for the object's database type; empty for a type without one.
  static std::wstring ExistenceQuery(const structKvlObject& object);
  bool CountExistence(structKvlObject& object);
  // A comment of the object as the repository holds it: on a column, or with none on the object.
  struct ObjectComment {
    std::wstring column;
    std::wstring text;
  };
  // The object's comments that are not empty, its own first; false when they could not be read
  // (the metadata error copied).
  bool ReadObjectComments(const structKvlObject& object, std::vector<ObjectComment>& comments);
  // The rows of kv_view_repl for the view, each as a copy of the view's record on its connection.
  struct ReplicatedView;
  bool ReadReplicatedViews(const structKvlObject& view, std::vector<ReplicatedView>& copies);
  bool ReadViewColumns(const structKvlObject& object, std::unique_ptr<ColumnDefinitionList>& columns);
  // The view statement from the definition and the columns, "$OBJECT$" standing for the view.
  bool BuildViewDdl(const structKvlObject& object, const structKvlView& view, bool exists, std::wstring& ddl);
  // The drop statement of a view (a custom connection's own text, else DROP VIEW), its tokens
  // expanded for `target`: the view itself or one of its copies.
  bool DropViewStatement(const structKvlObject& view, const structKvlObject& target, std::wstring& statement);
  // Runs the switch statement (when there is one) and then each piece of the text on a lease for
  // the copy's connection, closing the slot afterwards; false has been reported.
  bool RunReplicaStatements(const structKvlObject& view, const structKvlObject& copy, const std::wstring& use,
                            std::wstring ddl, const std::wstring& message);

  CKvlMetaCom* metaCom_ = nullptr;
  std::wstring messageText_;
  std::array<TargetConnectionSlot, kPoolSize> slots_{};
  IView& view_;
  Platform::IClock* clock_ = &Platform::SystemClock();
};

}  // namespace Kelvarin::TargetAccess
