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
#include <cstdint>
#include <string>
#include <vector>

#include "metacom/KvlObject.h"
#include "metacom/TableStorageInfo.h"
#include "metacom/TargetOperations.h"
#include "platform/Time.h"
#include "target/IView.h"

namespace Kelvarin {
class CKvlMetaCom;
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
  std::wstring dbmsVersion;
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
  // The metadata access object's last error, statement and diagnostic, copied here after a
  // failed repository read.
  void CopyMetadataError();

  // ---- Connection pool ----

  bool AcquireTargetConnection(std::int32_t connectionKey, int& slot, KvOdbcHandle& environment,
                               KvOdbcHandle& connection, KvOdbcHandle& statement) override;
  bool ReleaseTargetConnection(int slot) override;
  // Frees the slot's handles and empties it; true when it was connected or a handle was freed.
  bool CloseConnectionSlot(int slot);
  bool RestoreInitialDatabase(int slot, const std::wstring& database);
  bool GetConnectionServerAndDatabase(const structKvlConnection& connection, std::wstring& server,
                                      std::wstring& port, std::wstring& database, std::wstring& user,
                                      std::wstring& password) override;
  const TargetConnectionSlot& Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

  // ---- Error reporting ----

  bool ReportSqlError(int slot, SQLRETURN returnCode, const std::wstring& label, const std::wstring& message,
                      OdbcErrorCheck check) override;

  // ---- SQL blocks ----

  // The block's statements after its tokens are expanded.
  std::vector<std::wstring> SplitSqlBlock(const structKvlObject& object, const std::wstring& block,
                                          bool expandObjectTokens);
  // Runs the statements one by one on one target connection; the context gets the result text and
  // code of the last statement run.
  bool RunSqlBlock(std::int32_t connectionKey, structKvlObject object, const std::wstring& block, TaskContext& context,
                   bool quiet);
  bool RunSqlBlockForObject(structKvlObject object, const std::wstring& block, TaskContext& context, bool quiet);

  // ---- Comments and partitions ----

  bool ApplyObjectComments(structKvlObject object, bool execute, bool& tableCommented, std::int32_t& columnCount);
  // An empty column comments on the table or view itself.
  bool SetObjectComment(structKvlObject object, const std::wstring& column, const std::wstring& comment,
                        bool execute);
  bool GetOraclePartitionNames(structKvlObject object, std::int32_t& count, std::vector<std::wstring>& names);
  bool GetSqlServerPartitionNames(structKvlObject object, std::vector<std::wstring>& functions,
                                  std::vector<std::wstring>& schemes);
  bool CreateSqlServerPartitionObjects(structKvlObject object, const TableStorageInfo& storage, bool execute);

  // ---- Indexes ----

  // Without `execute` the statements are only added to the message text.
  bool CreateIndex(structKvlObject table, std::int32_t indexKey, bool execute);
  bool DropIndex(structKvlObject table, std::int32_t indexKey, bool execute);
  // Drops (when asked) and creates every active non-primary index of the object, or the one index
  // whose key the object carries; false only when the list cannot be read.
  bool BuildIndexes(structKvlObject object, bool dropFirst, bool execute, std::int32_t& created,
                    std::int32_t& failed, std::int32_t& dropped, bool singleIndex, bool dueOnly);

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
  // Runs one statement on a lease of its own, judged as index DDL is; false has been reported.
  bool RunCheckedStatement(std::int32_t connectionKey, const std::wstring& statement, const std::wstring& message,
                           const std::wstring& waitText);
  // The index header (the short one for a drop) and the table it belongs to.
  bool ReadIndexHeader(std::int32_t indexKey, bool forDrop, IndexHeader& header);
  bool ResolveIndexTable(const IndexHeader& header, structKvlObject& table, bool forDrop);
  bool ReadIndexColumns(std::int32_t indexKey, bool sqlServer, bool included, std::wstring& columns);
  bool IsPartitioned(const structKvlObject& table, const IndexHeader& header, std::vector<std::wstring>& partitions);
  // Reads (text columns of `capacity` characters) every row of a statement on a lease.
  bool ReadTargetRows(std::int32_t connectionKey, const std::wstring& text, int columns,
                      std::vector<std::vector<std::wstring>>& rows);
  std::wstring RunBlockStatement(int slot, const std::wstring& statement, std::int32_t& resultCode);

  CKvlMetaCom* metaCom_ = nullptr;
  std::wstring messageText_;
  std::array<TargetConnectionSlot, kPoolSize> slots_{};
  IView& view_;
  Platform::IClock* clock_ = &Platform::SystemClock();
};

}  // namespace Kelvarin::TargetAccess
