#pragma once
// Statements of the job thread and the job classes on the repository connections, in the shapes
// they use again and again: a read of a few integer and text columns that fetches every row, a
// procedure call with wide-text output parameters, and the first diagnostic record of a failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "odbc_client/ColumnData.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

// A name spliced into a CALL as it stands must be a plain identifier: letters, digits, "_", "$"
// and "#".
bool IsPlainProcedureName(const std::wstring& name);
// The refusal of a procedure's name that holds a NUL, which would cut the name where it is called
// and, put into a literal to look the procedure up, stand as U+FFFD and find nothing: "The
// procedure name "..." holds a NUL (U+0000) at character N, which would cut it short: the procedure
// is not run."; nothing when it holds none.
std::optional<std::wstring> ProcedureNameRefusal(const std::wstring& name);

// "call <prefix><name>(seq,'job','task',jobKey,taskKey,?,?)", or, escaped, the ODBC escape form
// "{call <prefix><name>(seq,'job','task',jobKey,taskKey,'','')}" without output markers. The two
// names are written as literals with their quotes doubled.
std::wstring ProcedureCallText(const std::wstring& prefix, const std::wstring& name, bool escaped,
                               std::int32_t sequence, const std::wstring& jobName, const std::wstring& taskName,
                               std::int32_t jobKey, std::int32_t taskKey);

// A statement of its own on a connection, closed and dropped when it goes.
class OwnedStatement {
 public:
  explicit OwnedStatement(KvOdbcHandle connection);
  ~OwnedStatement();
  OwnedStatement(const OwnedStatement&) = delete;
  OwnedStatement& operator=(const OwnedStatement&) = delete;

  KvOdbcHandle Handle() const { return statement_; }

 private:
  KvOdbcHandle statement_;
};

// Executes the program text on the statement.
SQLRETURN ExecuteText(KvOdbcHandle statement, const std::wstring& text);

// A statement that carries data values exactly as they are (a loaded row's, a trigger file's): a
// value goes in as a literal with its quotes doubled (DoubleSingleQuotesInData), as the text shows
// it; one that holds a NUL, which no statement text can carry, goes in as a parameter marker, its
// value bound with its length, so that the database gets every character of it.
class DataStatement {
 public:
  DataStatement() = default;
  explicit DataStatement(std::wstring sql) : text_(std::move(sql)) {}

  // SQL of the statement's own, as it stands.
  DataStatement& Sql(std::wstring_view sql);
  // A data value: a literal between single quotes, or a marker.
  DataStatement& Value(std::wstring_view value);
  // Another statement's text and values after this one's.
  DataStatement& Append(const DataStatement& more);

  // The text sent, a "?" in the place of each bound value.
  const std::wstring& Text() const { return text_; }

  // Executes it on `statement` (of `connection`), its values bound for this execution only; false
  // when it failed, with the first diagnostic in `failure` when asked for. `rowCount`, when asked
  // for, gets the statement's row count; a count that cannot be read is a failure (-1, false, its
  // diagnostic in `failure`), the statement having run.
  bool Execute(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, OdbcDiagnostic* failure,
               SQLLEN* rowCount = nullptr) const;

 private:
  std::wstring text_;
  std::vector<std::u16string> bound_;
};

// One read on a caller's statement. Columns are declared in select-list order; Run executes,
// fetches every row, reads each of its columns whole (ColumnData.h: a text of any length, a NUL
// inside it kept), calls `onRow` after each row, and leaves the cursor closed. A text column's
// `characters` is its width, the room of the first part read: a longer value is read whole all
// the same. After Run the values are the last row's: a NULL integer reads 0, a NULL text empty.
class RepositoryRead {
 public:
  enum class Outcome { Done, ExecuteFailed, FetchFailed };

  RepositoryRead(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement);

  // The number of the column (from 1).
  std::size_t BindInteger();
  std::size_t BindText(std::size_t characters);

  Outcome Run(const std::wstring& text, const std::function<void()>& onRow = {});

  std::int32_t Integer(std::size_t column) const;
  std::wstring Text(std::size_t column) const;
  bool IsNull(std::size_t column) const;
  std::size_t RowCount() const { return rows_; }
  // The failure's diagnostic when Run did not return Done.
  const OdbcDiagnostic& Diagnostic() const { return diagnostic_; }

 private:
  struct Column {
    std::size_t width = 0;  // 0 for an integer
    ColumnValue<SQLINTEGER> integer;
    ColumnValue<std::u16string> text;
  };
  void Reset();
  // Reads the columns of the fetched row; the first failure's code.
  SQLRETURN ReadRow();

  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
  KvOdbcHandle statement_;
  std::vector<Column> columns_;
  std::size_t rows_ = 0;
  OdbcDiagnostic diagnostic_;
};

// Why a read of a count (`select count(*)`) holds none in `column`, when it holds none: a count
// answers one row, never NULL, and no row or a NULL would pass for 0 ("The count answered no row.",
// "The count answered NULL.").
std::optional<std::wstring> CountNotAnswered(const RepositoryRead& read, std::size_t column);

// The wide-text output parameters of a procedure call, bound as VARCHAR outputs 1, 2, ... in
// order, each preset to its starting value. An output cannot be read in parts: each has room for
// the longest VARCHAR of the repository's database (64,000 characters), and one that the call
// returned longer (or of a length the driver does not report) is refused, never used cut. The
// rooms are kept by the thread from one call to the next.
class ProcedureOutputs {
 public:
  struct Output {
    std::wstring name;  // as a refusal names it
    std::wstring preset;
  };
  // Room for an output: the longest VARCHAR of the repository's database.
  static constexpr std::size_t kCharacters = 64000;

  explicit ProcedureOutputs(const std::vector<Output>& outputs);
  // The outputs of a procedure's call form ("call <name>(...,?,?)"): the message, preset to
  // "Result status unknown", then the status, preset to "1".
  static ProcedureOutputs CallFormResult();

  // Binds the outputs and executes the call; the outputs hold what the call returned.
  SQLRETURN Call(KvOdbcHandle statement, const std::wstring& text);
  // After a call that succeeded: the refusal of the first output returned longer than its room,
  // with its name and length; nothing when each is whole. A refused call's outputs are not used.
  std::optional<std::wstring> Refusal() const;
  // An output returned as NULL reads empty.
  std::wstring Value(std::size_t index) const;

 private:
  // Room for one output (kCharacters and a terminator), taken from those the thread keeps and
  // given back when it goes: made, zero-filled and freed for every output of every call, rooms
  // this large cost many times the call itself. A room is not cleared, as an output is read only
  // as far as its indicator says.
  class Room {
   public:
    Room();
    ~Room();
    Room(Room&& other) noexcept = default;
    Room& operator=(Room&& other) = delete;
    SQLWCHAR* Data() const { return units_.get(); }

   private:
    std::unique_ptr<SQLWCHAR[]> units_;
  };
  struct Bound {
    std::wstring name;
    Room room;
    SQLLEN indicator = 0;
  };
  std::vector<Bound> outputs_;
};

}  // namespace Kelvarin
