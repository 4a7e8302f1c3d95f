// SQL blocks: statements separated by the repository's block separator, run one by one on one
// target connection, their messages, rows and row counts gathered into the task's result text.

#include "metacom/KvlMetaCom.h"
#include "metacom/RowReader.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/SqlBlockSplitter.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// This counts the terminator, so a message of up to 511 characters fits whole.
constexpr std::size_t kMessageCharacters = 512;
constexpr std::size_t kDiagnosticRecordCharacters = 1024;
// The width of a row of a statement's output: the first read of it, a longer one read whole.
constexpr std::size_t kRowCharacters = 4000;
constexpr wchar_t kLineEnd[] = L"\r\n";
// Both failure texts end with a line end because the driver's diagnostic is appended straight
// after them.
constexpr wchar_t kOutputFailure[] = L"Attempt to read the statement's output has failed!\r\n";
constexpr wchar_t kRowCountFailure[] = L"Attempt to count the rows the statement affected has failed!\r\n";

template <std::size_t N>
std::wstring TextFromBuffer(std::array<SQLWCHAR, N>& buffer) {
  // The last cell is overwritten so that the conversion, which gets no length, stops inside the
  // buffer even when the driver filled it completely.
  buffer.back() = 0;
  return Platform::FromSqlWide(buffer.data(), -1);
}

// Every diagnostic record of the statement, from the last to the first, each followed by a line end.
std::wstring DiagnosticRecordsNewestFirst(KvOdbcHandle statement) {
  // If the count can't be read it stays 0, the loop doesn't run and the text is empty.
  SQLINTEGER count = 0;
  SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
  std::wstring text;
  for (SQLSMALLINT record = static_cast<SQLSMALLINT>(count); record >= 1; --record) {
    std::array<SQLWCHAR, 6> state{};
    std::array<SQLWCHAR, kDiagnosticRecordCharacters + 1> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state.data(), &native, message.data(),
                   static_cast<SQLSMALLINT>(message.size()), &length);
    text += TextFromBuffer(message) + kLineEnd;
  }
  return text;
}

// Looks only at the first letters after trimming, so a query that begins with WITH or with a
// comment is not taken for a SELECT, and its row count is asked for.
bool BeginsWithSelect(const std::wstring& statement) {
  return Platform::StartsWith(Platform::ToUpper(Platform::Trim(statement)), L"SELECT");
}

}  // namespace

// Tokens are replaced before the split, so a separator that comes in with a token's value also
// divides statements. A failure at any step yields no statements at all, never a part of the
// block.
Platform::Lookup<std::vector<std::wstring>> TargetOperations::SplitSqlBlock(const structKvlObject& object,
                                                                            const std::wstring& block,
                                                                            bool expandObjectTokens) {
  using Statements = Platform::Lookup<std::vector<std::wstring>>;
  std::wstring text = block;
  if (metaCom_ != nullptr) {
    Platform::Lookup<std::wstring> expanded = metaCom_->ExpandPropertyAndParameterTokens(text, object.name);
    if (expanded.IsFailed()) return Statements::FailedAs(expanded);
    text = std::move(expanded).Value();
    if (expandObjectTokens && !metaCom_->StringSubstitutions(object, text, 0)) {
      return Statements::Failed(metaCom_->LastError);
    }
  }
  text += L"\n";
  // Without metadata access no tokens are replaced and the built-in separator is used.
  if (metaCom_ == nullptr) return Statements::Found(SplitStatements(text, L"<EOS>"));
  // Split at another text than the repository's, the block would be sent as other statements.
  const Platform::Lookup<std::wstring> separator = metaCom_->GetDefaultMetaText();
  if (separator.IsFailed()) return Statements::FailedAs(separator);
  return Statements::Found(SplitStatements(text, separator.Value()));
}

bool TargetOperations::RunSqlBlockForObject(structKvlObject object, const std::wstring& block, TaskContext& context,
                                            bool quiet) {
  return RunSqlBlock(object.connectionKey, object, block, context, quiet);
}

// The whole block is expanded and split before anything is sent, so a bad token near the end also
// keeps the first statement from running.
bool TargetOperations::RunSqlBlock(std::int32_t connectionKey, structKvlObject object, const std::wstring& block,
                                   TaskContext& context, bool quiet) {
  const Platform::Lookup<std::vector<std::wstring>> statements = SplitSqlBlock(object, block, true);
  if (statements.IsFailed()) {
    // Comes before the refusal, which then puts the reason for this block into LastError.
    CopyMetadataError();
    return RefuseSqlBlock(object, statements.Failure(), context, quiet);
  }
  return RunSqlStatements(connectionKey, object, statements.Value(), context, quiet);
}

// Positions count from 1 and include blank entries. The running number in RunSqlStatements skips
// them, so with a blank second entry the third is called 3 here and 2 there.
std::optional<std::wstring> TargetOperations::SqlStatementsNulRefusal(const std::vector<std::wstring>& statements) {
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (auto refusal = Platform::NulRefusal(Format(L"statement %d of the SQL block", static_cast<long long>(i + 1)),
                                            statements[i], true, L"no statement of the block was sent.")) {
      return refusal;
    }
  }
  return std::nullopt;
}

// Each statement is sent on its own lease, one after another, until one fails. The result codes
// are 1 for success, -1 for a warning that lets the block go on, -2 for an empty block and -3 for
// a failure; any other code a statement returns also ends the block.
bool TargetOperations::RunSqlStatements(std::int32_t connectionKey, const structKvlObject& object,
                                        const std::vector<std::wstring>& statements, TaskContext& context,
                                        bool quiet) {
  const std::wstring name = !object.shortName.empty() ? object.shortName : object.name;
  const std::int32_t key = object.parentKey >= 1 ? object.parentKey : object.objectKey;
  if (statements.empty()) {
    context.resultText = L"SQL Block not found or empty. No action";
    context.resultCode = -2;
    LastError = context.resultText;
    view_.ReportTaskMessage(5, key, name, L"Update", context.resultText, L"SQL Statement Failed", context.carried);
    return false;
  }
  if (const std::optional<std::wstring> refusal = SqlStatementsNulRefusal(statements)) {
    return RefuseSqlBlock(object, *refusal, context, quiet);
  }
  // The queue: every statement ends with the separator, so what is left after the block (the
  // statements not run after a failure) reads as whole messages.
  messageText_.clear();
  for (const std::wstring& statement : statements) AddMessage(statement);

  int number = 0;
  for (;;) {
    // Set afresh for each statement, so a warning from one doesn't carry over to the next. A block
    // of blanks alone ends with 1 and true.
    context.resultCode = 1;
    std::wstring statement;
    bool more = false;
    TakeNextMessage(more, statement);
    if (Platform::Trim(statement).empty()) {
      if (!more) return true;
      continue;
    }
    statement = Platform::Trim(statement);
    ++number;
    // Only the last statement's output is left in the result text when the block ends; earlier
    // output reaches the user through the messages below.
    context.resultText.clear();

    // The lease ends with each statement. On a PDW target the release switches back to the initial
    // database, so a USE in one statement doesn't hold for the next.
    int slot = 0;
    KvOdbcHandle environment, connection, handle;
    if (!AcquireTargetConnection(connectionKey, slot, environment, connection, handle)) return false;
    view_.BeginWait(Format(L"Executing %s statement %d ...", name, number), false);
    const SQLRETURN code = Execute(handle, statement);
    view_.EndWait();
    // RunBlockStatement reads this code to decide whether there are messages to gather.
    lastReturnCode = code;

    // A quiet block keeps its result text empty, but a failure's reason is never lost.
    std::wstring failure;
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) {
      context.resultCode = -3;
      // The records must be read before the release, whose calls on the same handle would discard
      // them.
      failure = L"Attempt to execute SQL statement has failed!\n" + DiagnosticRecordsNewestFirst(handle);
      if (!quiet) context.resultText = failure;
    } else if (!quiet) {
      // A quiet block doesn't read the output, so a result code that the statement returns in a
      // row has no effect there.
      context.resultText += RunBlockStatement(slot, statement, context.resultCode);
    }
    ReleaseTargetConnection(slot);

    std::int32_t type = 2;
    std::wstring label = L"SQL Statement completed.";
    std::wstring status;
    // A row "-1,partly done" gives a warning of type 4 and the block goes on; "0,done" gives type
    // 5 and ends it.
    if (context.resultCode == -1 || context.resultCode == 1) {
      type = context.resultCode == -1 ? 4 : 2;
      status = Format(L"Status: %d\n\r%s", context.resultCode, context.resultText);
    } else {
      type = 5;
      label = L"SQL Statement FAILED.";
      status = Format(L"Status: %d\n\r%s", context.resultCode, label);
      LastError = context.resultText.empty() ? failure : context.resultText;
    }
    LastSql = statement;
    view_.ReportTaskMessage(type, key, name, L"Update", statement, label, context.carried);
    view_.ReportTaskMessage(type, key, name, L"Update", L"", status, context.carried);
    if (type == 5) return false;
    if (!more) return true;
  }
}

// Ends a block before any statement is sent. A quiet caller's result text stays untouched, yet the
// reason still goes to LastError and to the task message. The result is always false, so callers
// return it directly.
bool TargetOperations::RefuseSqlBlock(const structKvlObject& object, const std::wstring& reason, TaskContext& context,
                                      bool quiet) {
  const std::wstring name = !object.shortName.empty() ? object.shortName : object.name;
  const std::int32_t key = object.parentKey >= 1 ? object.parentKey : object.objectKey;
  context.resultCode = -3;
  LastError = reason;
  if (!quiet) context.resultText = reason;
  view_.ReportTaskMessage(5, key, name, L"Update", reason, L"SQL Statement FAILED.", context.carried);
  return false;
}

// Must follow the execution directly, with the slot still leased. It gathers messages, then rows,
// then the row count. The result code changes only through a row with a comma or a failed read.
std::wstring TargetOperations::RunBlockStatement(int slotNumber, const std::wstring& statement,
                                                 std::int32_t& resultCode) {
  const TargetConnectionSlot& slot = slots_[slotNumber];
  std::wstring text;
  // The messages come first because the next ODBC call on the statement would discard its
  // diagnostic records.
  if (lastReturnCode == SQL_SUCCESS_WITH_INFO) {
    std::wstring gathered;
    // Record by record: the driver manager's SQLErrorW reports the length it copied, not the
    // message's, so a notice too long for the buffer could not be told.
    for (SQLSMALLINT record = 1;; ++record) {
      std::array<SQLWCHAR, 6> state{};
      std::array<SQLWCHAR, kMessageCharacters> message{};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      const SQLRETURN read = SQLGetDiagRecW(SQL_HANDLE_STMT, slot.statement, record, state.data(), &native,
                                            message.data(), static_cast<SQLSMALLINT>(message.size()), &length);
      if (read != SQL_SUCCESS && read != SQL_SUCCESS_WITH_INFO) break;
      std::wstring line = TextFromBuffer(message);
      // The length is that of the full message, without terminator. One of 511 is kept whole; one
      // of 512 gets the notice and its first 511 characters.
      if (static_cast<std::size_t>(length) >= kMessageCharacters) {
        gathered += Format(L"Message length (%d) too large (Maximum is %d)\r\n", length,
                           static_cast<int>(kMessageCharacters));
        gathered += Platform::TrimRight(line.substr(0, kMessageCharacters - 1)) + kLineEnd;
      } else if (metaCom_ == nullptr || !metaCom_->ForwardLogLine(line)) {
        // A line that ForwardLogLine accepts is left out. If it accepts them all, the text below
        // reads as a plain completion.
        gathered += Platform::TrimRight(line) + kLineEnd;
      }
    }
    text += gathered.empty() ? std::wstring(L"SQL Statement Completed\r\n")
                             : L"Statement Completed with output:\r\n" + std::wstring(L"\r\nStatement output data:\r\n") +
                                   gathered;
  } else {
    text += L"SQL Statement Completed\r\n";
  }

  // An output read in part, or not at all, is no outcome: what was not read may have held the
  // statement's own result code, and a count not read is no count.
  const auto failRead = [&](const wchar_t* failure) {
    // Text gathered so far is kept in front of the failure, while -3 replaces a code that an
    // earlier row may have set.
    ReadFirstDiagnostic(slot.environment, slot.connection, slot.statement);
    text += failure + diagnosticText + kLineEnd;
    resultCode = -3;
    return text;
  };
  SQLSMALLINT columns = 0;
  if (!Succeeded(SQLNumResultCols(slot.statement, &columns))) return failRead(kOutputFailure);
  if (columns > 0) {
    TextColumn value(kRowCharacters);
    RowReader reader(slot.statement, {&value});
    for (SQLRETURN fetched; (fetched = reader.Fetch()) != SQL_NO_DATA;) {
      if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) return failRead(kOutputFailure);
      const std::wstring row = value.Value();
      // Splits at the first comma: "1,10 rows, 2 skipped" gives code 1 and the text "10 rows, 2
      // skipped", with no line end added. When several rows have a comma, the last one decides the
      // code.
      const std::size_t comma = row.find(L',');
      if (comma == std::wstring::npos) {
        text += row + kLineEnd;
      } else {
        resultCode = static_cast<std::int32_t>(std::wcstol(row.substr(0, comma).c_str(), nullptr, 10));
        text += row.substr(comma + 1);
      }
    }
  }
  // A SELECT has already listed its rows above, so no count is added for it.
  if (!BeginsWithSelect(statement)) {
    SQLLEN rows = -1;
    if (!Succeeded(SQLRowCount(slot.statement, &rows))) return failRead(kRowCountFailure);
    // -1: the driver does not know the count.
    if (rows >= 0) text += Format(L"%d rows affected\r\n", static_cast<long long>(rows));
  }
  return text;
}

}  // namespace Kelvarin::TargetAccess
