#pragma once
// Scripted answers of a data source: requests that match a stored text get the stored answer
// (rows, a row count, an error with its SQLSTATE and native code, success with information)
// instead of, or besides, the engine's own. They stand for the databases of other kinds and for
// the failures this engine cannot raise. The file is plain text, one entry after the other:
//
//   # a comment
//   match contains sp_addextendedproperty     (or: match equals <whole request>, match any)
//   times 1                                   the entry answers this many requests, then no more
//   error 42000 15233 Property already exists an error: SQLSTATE, native code, text
//   end
//
//   match contains SELECT partition_name
//   columns partition_name                    column names, "|" between them (default: one column)
//   row P2020                                 one row; "|" between values, \N for NULL
//   row P2021
//   end
//
// Further lines of an entry: "count N" (rows affected of a request without rows), "info
// SQLSTATE native text" (a diagnostic of a success with information; repeatable), "engine" (run
// the request through the engine as well; its results are the answer, the infos added), "first
// <request>" (the engine runs that request in the matched one's session just before it, as another
// writer's change between this session's requests would come; repeatable, in order), "fetchfails N
// SQLSTATE native text" (the answer's rows, its own or the engine's, are fetched up to N of them,
// then every further fetch fails with that diagnostic, as a connection lost while an answer is
// read would: the execute itself succeeded), "rowcountfails SQLSTATE native text" (the request
// runs, and the count of the rows it touched cannot be read: SQLRowCount fails with that
// diagnostic), "columncountfails SQLSTATE native text" (the request runs, and the count of its
// result's columns cannot be read: SQLNumResultCols fails with that diagnostic). A matched entry
// without rows, count or error answers success with no rows.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Testing::TdLite {

struct ScriptedDiagnostic {
  std::string sqlState;
  int nativeError = 0;
  std::string message;
};

struct ScriptedAnswer {
  enum class Match { Equals, Contains, Any };
  Match match = Match::Any;
  std::string text;
  int times = -1;  // -1: every matching request
  std::optional<ScriptedDiagnostic> error;
  std::vector<ScriptedDiagnostic> infos;
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  bool hasRows = false;
  std::optional<long long> count;
  bool engine = false;
  std::vector<std::string> first;
  // The fetch after this many rows fails, and every one after it.
  struct FetchFailure {
    std::size_t afterRows = 0;
    ScriptedDiagnostic diagnostic;
  };
  std::optional<FetchFailure> fetchFails;
  std::optional<ScriptedDiagnostic> rowCountFails;
  std::optional<ScriptedDiagnostic> columnCountFails;
};

class ScriptedAnswers {
 public:
  // Throws EngineError (HY000) for a file that cannot be read or an entry it cannot understand.
  static ScriptedAnswers Read(const std::filesystem::path& file);
  static ScriptedAnswers Parse(std::string_view text);

  // The first entry that matches the request and has uses left, that use counted; null when none.
  const ScriptedAnswer* Find(std::string_view request);
  // Whether an entry with uses left matches the request; no use counted.
  bool Matches(std::string_view request) const;

 private:
  // The place of the first entry that matches the request and has uses left.
  std::optional<std::size_t> MatchingEntry(std::string_view request) const;

  std::vector<ScriptedAnswer> answers_;
  std::vector<int> used_;
};

// Appends one line to a journal file: line ends inside the text are written as "\n".
void AppendToJournal(const std::filesystem::path& journal, std::string_view text);

}  // namespace Kelvarin::Testing::TdLite
