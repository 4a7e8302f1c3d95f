/*
 * Carries out the repository's stored procedures as C++ functions on a SQLite connection. A table
 * maps each procedure's upper-case name to a callable that checks the arguments against a layout
 * string, runs the body and turns SQLite errors into procedure errors with a SQLSTATE and a code.
 * The bodies read their arguments by position, change rows in the database named by the context
 * and return results by filling the output arguments in place. The table is built on first use and
 * shared from then on; the bodies keep no state between calls.
 */
#include "testing/repository/RepositoryProcedures.h"

#include "testing/repository/SqliteStatement.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

namespace Kelvarin::Testing::Repository {

namespace {

using TdLite::NativeProcedure;
using TdLite::ProcedureArgument;
using TdLite::ProcedureContext;
using TdLite::ProcedureError;

// Teradata's codes for the failures a procedure call can meet.
constexpr int kSyntaxError = 3706;            // SQLSTATE 42000
constexpr int kConversionError = 3535;        // SQLSTATE 22018
constexpr int kNumericOverflow = 2616;        // SQLSTATE 22003
constexpr int kNullInNotNull = 3604;          // SQLSTATE 23000
constexpr int kObjectDoesNotExist = 3807;     // SQLSTATE 42S02
constexpr int kTransactionAborted = 2631;     // SQLSTATE 40001
constexpr int kInternalError = 3610;          // SQLSTATE HY000

// The first `count` characters of UTF-8 text, as a VARCHAR(count) parameter keeps them.
std::string CutToCharacters(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Only bytes that begin a character are counted; continuation bytes have the top bits 10.
    // Cutting "aéb" to 2 counts a and é, skips the second byte of é and stops at b, so the result
    // is the first three bytes and no character is split.
    if ((byte & 0xC0) != 0x80 && characters++ == count) return text.substr(0, i);
  }
  return text;
}

// 'YYYY-MM-DD HH:MM:SS.ffffff' in local time, the repository's timestamp text.
std::string FormatLocalTimestamp(std::time_t seconds, long microseconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[48];
  // Zero-padded fixed widths let these texts sort in the order of the dates and times they show.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, microseconds);
  return buffer;
}

std::string LocalTimestampNow() {
  const auto now = std::chrono::system_clock::now();
  // Splits the moment into whole seconds and the rest, so the second part stays within the six
  // digits of the format: 12.345678 s becomes 12 and 345678.
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(now);
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds).count();
  return FormatLocalTimestamp(std::chrono::system_clock::to_time_t(seconds), static_cast<long>(micro));
}

// The call's arguments checked against the procedure's parameter list, one letter per
// parameter: 'T' text in, 'I' integer in, 'O' output marker.
class Arguments {
 public:
  // Holds the caller's vector by reference, which is how outputs get back to the caller. The
  // layout is only a view, so the string behind it must outlive this object.
  Arguments(const std::string& procedure, std::string_view layout, std::vector<ProcedureArgument>& values)
      : procedure_(procedure), layout_(layout), values_(values) {
    if (values_.size() != layout_.size()) {
      throw ProcedureError("42000", kSyntaxError,
                           "Syntax error: " + procedure_ + " takes " + std::to_string(layout_.size()) +
                               " arguments, " + std::to_string(values_.size()) + " given.");
    }
    // Markers must stand exactly where the layout has an O. With the layout "IOOOO" a value in
    // second place is refused, and so is a marker in first place.
    for (std::size_t i = 0; i < layout_.size(); ++i) {
      if (values_[i].isOutput != (layout_[i] == 'O')) {
        throw ProcedureError("42000", kSyntaxError,
                             "Syntax error: argument " + std::to_string(i + 1) + " of " + procedure_ +
                                 (layout_[i] == 'O' ? " must be an output marker." : " must be a value."));
      }
    }
  }

  // The index counts from 0. NULL stays NULL and is distinct from empty text, which is returned as
  // empty.
  std::optional<std::string> Text(std::size_t index, std::size_t width) const {
    const auto& value = values_.at(index).value;
    if (!value) return std::nullopt;
    return CutToCharacters(*value, width);
  }

  // Reads an argument as a 32-bit INTEGER: " +42 " gives 42, "12x" and blank text fail as
  // conversions, and NULL stays NULL.
  std::optional<std::int64_t> Integer(std::size_t index) const {
    const auto& value = values_.at(index).value;
    if (!value) return std::nullopt;
    std::string_view text = *value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Tested before the general check below, which would report a number too long for 64 bits as a
    // failed conversion.
    if (error == std::errc::result_out_of_range) Overflow();
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      throw ProcedureError("22018", kConversionError, "A character string failed conversion to a numeric value.");
    }
    // Parsing in 64 bits lets a value such as 3000000000 be read and then refused as an overflow.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      Overflow();
    }
    return number;
  }

  std::int64_t IntegerOrZero(std::size_t index) const { return Integer(index).value_or(0); }

  // Passing no value sets the output to NULL.
  void SetOutput(std::size_t index, std::optional<std::string> value) { values_.at(index).value = std::move(value); }

 private:
  [[noreturn]] static void Overflow() {
    throw ProcedureError("22003", kNumericOverflow, "Numeric overflow occurred during computation.");
  }

  std::string procedure_;
  std::string_view layout_;
  std::vector<ProcedureArgument>& values_;
};

// Statements name their tables through this, so they reach the context's database and do not
// depend on a default one.
std::string Table(const ProcedureContext& context, std::string_view table) {
  return QualifiedName(context.database, table);
}

// SQLite has no code of its own for a missing table, so that case is recognised by the message
// text. A busy or locked database is reported as 40001, the SQLSTATE of a transaction rolled back
// by a conflict.
ProcedureError ToProcedureError(const SqliteError& error) {
  const std::string text = error.what();
  if (text.find("no such table") != std::string::npos) return {"42S02", kObjectDoesNotExist, text};
  if (error.code == SQLITE_BUSY || error.code == SQLITE_LOCKED) {
    return {"40001", kTransactionAborted, "Transaction ABORTED due to a busy repository: " + text};
  }
  return {"HY000", kInternalError, text};
}

using ProcedureBody = void (*)(const ProcedureContext&, Arguments&);

// The callable owns the name and the layout, which keeps the view held by Arguments valid during
// the call. A ProcedureError from the argument checks or the body passes through unchanged.
NativeProcedure MakeProcedure(std::string name, std::string layout, ProcedureBody body) {
  return [name = std::move(name), layout = std::move(layout), body](const ProcedureContext& context,
                                                                    std::vector<ProcedureArgument>& values) {
    Arguments arguments(name, layout, values);
    try {
      body(context, arguments);
    } catch (const SqliteError& error) {
      throw ToProcedureError(error);
    }
  };
}

// Adds one to a counter of the run row of (job key, sequence) and, when `taskKey` names a task,
// of its task run row. A call without such rows changes nothing.
void RaiseRunCounts(const ProcedureContext& context, std::optional<std::int64_t> jobKey,
                    std::optional<std::int64_t> sequence, std::optional<std::int64_t> taskKey,
                    const char* runColumn, const char* taskColumn) {
  if (!jobKey || !sequence) return;
  // Column names cannot be bound as parameters and are joined into the text, so callers must pass
  // fixed names and never argument text. COALESCE is needed because NULL plus one stays NULL and
  // the counter would never start.
  if (runColumn) {
    SqliteStatement(context.db, "UPDATE " + Table(context, "kv_wrk_job_run") + " SET " + runColumn + " = COALESCE(" +
                                    runColumn + ", 0) + 1 WHERE wjr_job_key = ? AND wjr_sequence = ?")
        .Bind(1, jobKey)
        .Bind(2, sequence)
        .Run();
  }
  // A null or non-positive task key leaves the message counted for the run alone.
  if (taskColumn && taskKey && *taskKey > 0) {
    SqliteStatement(context.db, "UPDATE " + Table(context, "kv_wrk_task_run") + " SET " + taskColumn +
                                    " = COALESCE(" + taskColumn +
                                    ", 0) + 1 WHERE wtr_job_key = ? AND wtr_sequence = ? AND wtr_task_key = ?")
        .Bind(1, jobKey)
        .Bind(2, sequence)
        .Bind(3, taskKey)
        .Run();
  }
}

// Null or empty text gives a space, which matches no status. The cast to unsigned char is needed
// because toupper is undefined for negative values.
char StatusLetter(const std::optional<std::string>& status) {
  return status && !status->empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>((*status)[0]))) : ' ';
}

// KvWrkAudit(status, job name, task name, sequence, message, code, detail, task key, job key):
// one audit row, and the run's count of its kind of message.
void WriteAuditRow(const ProcedureContext& context, Arguments& arguments) {
  // Arguments that can fail to convert are read before the transaction begins, so a bad number is
  // reported without one being opened.
  const auto status = arguments.Text(0, 1);
  const auto sequence = arguments.Integer(3);
  const auto taskKey = arguments.Integer(7);
  const auto jobKey = arguments.Integer(8);
  // Joins the new row and the counters, so neither is committed without the other.
  WriteTransaction transaction(context.db);
  SqliteStatement(context.db,
                  "INSERT INTO " + Table(context, "kv_wrk_audit_log") +
                      " (wa_time_stamp, wa_sequence, wa_job, wa_task, wa_status, wa_message, wa_db_msg_code,"
                      " wa_db_msg_desc, wa_task_key, wa_job_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, SqlValue{LocalTimestampNow()})
      .Bind(2, sequence)
      .Bind(3, arguments.Text(1, 64))
      .Bind(4, arguments.Text(2, 64))
      .Bind(5, status)
      .Bind(6, arguments.Text(4, 1024))
      .Bind(7, arguments.Text(5, 10))
      .Bind(8, arguments.Text(6, 1024))
      .Bind(9, taskKey)
      .Bind(10, jobKey)
      .Run();
  const char* runColumn = nullptr;
  const char* taskColumn = nullptr;
  // Kinds that leave the task column null are counted for the run only: E and F share the run's
  // error count, and S has its okay count. Other letters still leave their row in the log but
  // raise no counter.
  switch (StatusLetter(status)) {
    case 'I': runColumn = "wjr_info_count"; taskColumn = "wtr_info_count"; break;
    case 'W': runColumn = "wjr_warning_count"; taskColumn = "wtr_warning_count"; break;
    case 'E':
    case 'F': runColumn = "wjr_error_count"; break;
    case 'S': runColumn = "wjr_okay_count"; break;
    default: break;
  }
  RaiseRunCounts(context, jobKey, sequence, taskKey, runColumn, taskColumn);
  transaction.Commit();
}

// KvWrkError(status, job name, task name, sequence, message, code, detail, task key, job key,
// message type): one error row, counted as a detail line of the run and of the task.
void WriteErrorRow(const ProcedureContext& context, Arguments& arguments) {
  const auto sequence = arguments.Integer(3);
  const auto taskKey = arguments.Integer(7);
  const auto jobKey = arguments.Integer(8);
  // As with an audit row, the row and its counts are committed together.
  WriteTransaction transaction(context.db);
  SqliteStatement(context.db,
                  "INSERT INTO " + Table(context, "kv_wrk_error_log") +
                      " (wd_time_stamp, wd_sequence, wd_job, wd_task, wd_status, wd_message, wd_msg_type_code,"
                      " wd_db_msg_code, wd_db_msg_desc, wd_task_key, wd_job_key)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, SqlValue{LocalTimestampNow()})
      .Bind(2, sequence)
      .Bind(3, arguments.Text(1, 64))
      .Bind(4, arguments.Text(2, 64))
      .Bind(5, arguments.Text(0, 1))
      .Bind(6, arguments.Text(4, 1024))
      .Bind(7, arguments.Text(9, 10))
      .Bind(8, arguments.Text(5, 10))
      .Bind(9, arguments.Text(6, 1024))
      .Bind(10, taskKey)
      .Bind(11, jobKey)
      .Run();
  // Both counters rise whatever the status letter, unlike for audit rows.
  RaiseRunCounts(context, jobKey, sequence, taskKey, "wjr_detail_count", "wtr_detail_count");
  transaction.Commit();
}

// KvWrkTask(job key, task key, sequence, inserted, updated, replaced, deleted, discarded,
// rejected, errors): adds the row counts of a load to the task's run row.
void WriteTaskCounts(const ProcedureContext& context, Arguments& arguments) {
  // The order must match the call's arguments 3 to 9, since values are bound by position.
  static constexpr const char* kCounts[] = {"wtr_inserted", "wtr_updated",  "wtr_replaced", "wtr_deleted",
                                            "wtr_discarded", "wtr_rejected", "wtr_errors"};
  std::string assignments;
  for (const char* column : kCounts) {
    // Each count is added to what the row already holds, so several loads in one task sum up: 100
    // inserted and then 50 leaves 150.
    assignments += std::string(assignments.empty() ? "" : ", ") + column + " = COALESCE(" + column + ", 0) + ?";
  }
  SqliteStatement statement(context.db, "UPDATE " + Table(context, "kv_wrk_task_run") + " SET " + assignments +
                                            " WHERE wtr_job_key = ? AND wtr_sequence = ? AND wtr_task_key = ?");
  // Parameters 1 to 7 take the counts, with NULL as 0, then 8 to 10 the job key, sequence and task
  // key. The call passes the task key before the sequence, hence arguments 0, 2, 1. A NULL key
  // equals nothing in SQL, so no row is changed.
  int parameter = 1;
  for (std::size_t i = 3; i < 10; ++i) statement.Bind(parameter++, SqlValue{arguments.IntegerOrZero(i)});
  statement.Bind(parameter++, arguments.Integer(0));
  statement.Bind(parameter++, arguments.Integer(2));
  statement.Bind(parameter, arguments.Integer(1));
  statement.Run();
}

// Kv_Job_Clear_logs(sequence, job name, task name, job key, task key, job name, runs to keep,
// OUT status, OUT message, OUT result code): removes the job's finished runs beyond the newest
// ones from the job and task logs, with their audit and error rows.
void ClearJobLogs(const ProcedureContext& context, Arguments& arguments) {
  const auto jobName = arguments.Text(1, 64);
  const auto jobKey = arguments.Integer(3);
  const std::int64_t keep = arguments.IntegerOrZero(6);
  std::int64_t removed = 0;
  // Without a job key, or with a number to keep that is NULL, zero or negative, nothing is
  // deleted. Otherwise, with sequences 3 to 7 and 2 to keep, 6 and 7 stay and 3 to 5 go. The inner
  // query leaves out NULL sequences, because a single NULL in a NOT IN list keeps the test from
  // ever being true.
  if (jobKey && keep > 0) {
    // ?1 the job key, ?2 the number of runs to keep.
    const std::string oldRuns = "SELECT wjr_sequence FROM " + Table(context, "kv_wrk_job_log") +
                                " WHERE wjr_job_key = ?1 AND wjr_sequence NOT IN (SELECT DISTINCT wjr_sequence FROM " +
                                Table(context, "kv_wrk_job_log") +
                                " WHERE wjr_job_key = ?1 AND wjr_sequence IS NOT NULL"
                                " ORDER BY wjr_sequence DESC LIMIT ?2)";
    // The list of old runs is worked out afresh from the job log in each statement. The prefix is
    // that of the table's column names.
    const auto removeOldRuns = [&](const char* table, const char* prefix) {
      const std::string p = prefix;
      SqliteStatement(context.db, "DELETE FROM " + Table(context, table) + " WHERE " + p + "_job_key = ?1 AND " + p +
                                      "_sequence IN (" + oldRuns + ")")
          .Bind(1, jobKey)
          .Bind(2, SqlValue{keep})
          .Run();
    };
    WriteTransaction transaction(context.db);
    removeOldRuns("kv_wrk_task_log", "wtr");
    removeOldRuns("kv_wrk_audit_log", "wa");
    removeOldRuns("kv_wrk_error_log", "wd");
    {
      // Counted while the job log still holds the old runs. The block ends the query before the
      // next delete and the commit.
      SqliteStatement count(context.db, "SELECT COUNT(DISTINCT wjr_sequence) FROM (" + oldRuns + ")");
      count.Bind(1, jobKey).Bind(2, SqlValue{keep});
      if (count.Step()) removed = count.Integer(0);
    }
    // The job log must go last: once its rows are gone, the other statements would find no old
    // runs.
    removeOldRuns("kv_wrk_job_log", "wjr");
    transaction.Commit();
  }
  // The message names the job by its name, else by its key, else by nothing.
  const std::string job = jobName.value_or(jobKey ? std::to_string(*jobKey) : std::string());
  // The outputs are set even when nothing was cleared; the message then reports 0 runs.
  arguments.SetOutput(7, "I");
  arguments.SetOutput(8, "Job " + job + ": " + std::to_string(removed) + " old run(s) cleared from the logs, the latest " +
                             std::to_string(keep) + " kept.");
  arguments.SetOutput(9, "1");
}

// The first moment after `now` whose local time of day is hour:minute:second.
std::time_t NextLocalTimeOfDay(std::time_t now, int hour, int minute, int second) {
  // Tries today first and then later days. At 14:30, a time of 02:00 has passed today, so
  // tomorrow's is returned.
  std::tm local{};
  localtime_r(&now, &local);
  for (int days = 0;; ++days) {
    std::tm next = local;
    // mktime carries the day over a month's end, so day 32 of January becomes 1 February. Stepping
    // by calendar days rather than 86400 seconds keeps the time of day when the clocks change.
    next.tm_mday += days;
    next.tm_hour = hour;
    next.tm_min = minute;
    next.tm_sec = second;
    // Lets mktime find out whether summer time holds on the candidate day instead of reusing
    // today's setting.
    next.tm_isdst = -1;
    const std::time_t candidate = std::mktime(&next);
    // A candidate equal to now does not count, so a job due at this very second gets the following
    // day.
    if (candidate > now) return candidate;
  }
}

// Kv_Job_Get_Start(job key, OUT start after, OUT job status, OUT result code, OUT message):
// the job's next start, daily at its start hour and minute (else at the time of day of its
// current start, else of now), and its status until then, "W". Result code 1; 0 with a message
// when there is no such job.
void GetJobStart(const ProcedureContext& context, Arguments& arguments) {
  const auto jobKey = arguments.Integer(0);
  SqliteStatement job(context.db, "SELECT wjc_name, wjc_start_hour, wjc_start_minute, wjc_start_after FROM " +
                                      Table(context, "kv_wrk_job_ctrl") + " WHERE wjc_job_key = ?");
  job.Bind(1, jobKey);
  // A NULL key is answered without running the query. An unknown job is reported through the
  // outputs and not as an error.
  if (!jobKey || !job.Step()) {
    arguments.SetOutput(1, std::nullopt);
    arguments.SetOutput(2, std::nullopt);
    arguments.SetOutput(3, "0");
    arguments.SetOutput(4, "Job " + (jobKey ? std::to_string(*jobKey) : std::string("NULL")) + " does not exist.");
    return;
  }
  const std::time_t now = std::time(nullptr);
  // The current time of day is the fallback when neither branch below applies.
  std::tm timeOfDay{};
  localtime_r(&now, &timeOfDay);
  const auto hour = job.OptionalInteger(1);
  const auto minute = job.OptionalInteger(2);
  int year = 0, month = 0, day = 0, h = 0, m = 0, s = 0;
  // The hour and the minute must both be present and in range, or the pair is ignored. They start
  // at second 0.
  if (hour && minute && *hour >= 0 && *hour < 24 && *minute >= 0 && *minute < 60) {
    timeOfDay.tm_hour = static_cast<int>(*hour);
    timeOfDay.tm_min = static_cast<int>(*minute);
    timeOfDay.tm_sec = 0;
  } else if (const auto startAfter = job.OptionalText(3);
             startAfter && std::sscanf(startAfter->c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &h, &m, &s) == 6) {
    // Only the time of day is taken from the stored start. All six fields must have been read, but
    // the date is dropped, as is a fraction after the seconds: a text ending in 06:15:30.000000
    // gives 06:15:30.
    timeOfDay.tm_hour = h;
    timeOfDay.tm_min = m;
    timeOfDay.tm_sec = s;
  }
  // With the fallback in use, the time sought is that of now, which is not later than now: a call
  // at 14:30:10 answers 14:30:10 tomorrow.
  const std::string next =
      FormatLocalTimestamp(NextLocalTimeOfDay(now, timeOfDay.tm_hour, timeOfDay.tm_min, timeOfDay.tm_sec), 0);
  arguments.SetOutput(1, next);
  arguments.SetOutput(2, "W");
  arguments.SetOutput(3, "1");
  arguments.SetOutput(4, "Job " + job.Text(0) + " starts next after " + next + ".");
}

// KvParameterWrite(name, value, comments): stores the parameter under its name, replacing the
// value and comments of a parameter of the same name (compared trimmed and upper-cased).
void WriteParameter(const ProcedureContext& context, Arguments& arguments) {
  const auto name = arguments.Text(0, 256);
  // The name is the one argument that may not be NULL; the value and the comments are stored as
  // NULL when given so.
  if (!name) throw ProcedureError("23000", kNullInNotNull, "Cannot place a null value in a NOT NULL field.");
  const auto value = arguments.Text(1, 4000);
  const auto comments = arguments.Text(2, 256);
  WriteTransaction transaction(context.db);
  // Every row whose name matches is updated, and its stored name keeps its spelling.
  SqliteStatement(context.db, "UPDATE " + Table(context, "dw_parameter") +
                                  " SET dw_parameter_value = ?, dw_parameter_comments = ?"
                                  " WHERE UPPER(TRIM(dw_parameter_name)) = UPPER(TRIM(?))")
      .Bind(1, value)
      .Bind(2, comments)
      .Bind(3, name)
      .Run();
  // This counts the rows matched by the update just run, even those whose values stay the same, so
  // zero means that the name is new. It must be read before another statement changes rows on the
  // connection. A new name is stored as given, without trimming or upper-casing.
  if (sqlite3_changes(context.db) == 0) {
    SqliteStatement(context.db, "INSERT INTO " + Table(context, "dw_parameter") +
                                    " (dw_parameter_name, dw_parameter_value, dw_parameter_comments) VALUES (?, ?, ?)")
        .Bind(1, name)
        .Bind(2, value)
        .Bind(3, comments)
        .Run();
  }
  transaction.Commit();
}

// The keys are upper case, while the mixed-case names appear in error messages. Each layout has
// one letter per argument and must agree with the positions its body reads: "IOOOO" is one input
// at 0 and outputs at 1 to 4.
TdLite::NativeProcedureTable BuildProcedures() {
  return {
      {"KVWRKAUDIT", MakeProcedure("KvWrkAudit", "TTTITTTII", WriteAuditRow)},
      {"KVWRKERROR", MakeProcedure("KvWrkError", "TTTITTTIIT", WriteErrorRow)},
      {"KVWRKTASK", MakeProcedure("KvWrkTask", "IIIIIIIIII", WriteTaskCounts)},
      {"KV_JOB_CLEAR_LOGS", MakeProcedure("Kv_Job_Clear_logs", "ITTIITIOOO", ClearJobLogs)},
      {"KV_JOB_GET_START", MakeProcedure("Kv_Job_Get_Start", "IOOOO", GetJobStart)},
      {"KVPARAMETERWRITE", MakeProcedure("KvParameterWrite", "TTT", WriteParameter)},
  };
}

}  // namespace

// The language makes the first call build the table exactly once, even with several threads, and
// the reference stays valid until the program ends.
const TdLite::NativeProcedureTable& RepositoryProcedures() {
  static const TdLite::NativeProcedureTable procedures = BuildProcedures();
  return procedures;
}

}  // namespace Kelvarin::Testing::Repository
