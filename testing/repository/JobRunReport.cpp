/*
 * Reads the job runs of a repository file and lays them out as text. Runs are taken from both the
 * log table and the table of current runs, in order of their start, and for each one a second
 * query fetches its tasks from the matching pair of task tables. Status codes become words, and
 * the task rows, headed by a title row, are padded into columns. Nothing is written to the
 * repository, which is opened read-only.
 */
#include "testing/repository/JobRunReport.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing::Repository {

namespace {

constexpr std::size_t kReportColumns = 5;
using ReportRow = std::array<std::string, kReportColumns>;

// The audit status matters only for a completed task: C with audit W reads "warning". An unknown
// code is shown as it is, so X gives "status X".
std::string TaskStatusWord(const std::string& run, const std::string& audit) {
  if (run == "C") return audit == "W" ? "warning" : "complete";
  if (run == "E") return "error";
  if (run == "F") return "failed";
  if (run == "H") return "halted";
  if (run == "R") return "running";
  if (run == "W") return "waiting";
  return "status " + run;
}

// Code C counts as completed only for a run found in the log; in the table of current runs it
// reads "status C".
std::string RunStatusWord(const std::string& status, bool finished) {
  if (finished && status == "C") return "completed";
  if (status == "F") return "failed";
  if (status == "R") return "still running";
  return "status " + status;
}

// One line of the message, however many the task wrote.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return text;
}

// Works in two passes, since a column's width is known only after all rows, the title row
// included, have been measured.
std::string Table(const std::vector<ReportRow>& rows) {
  std::array<std::size_t, kReportColumns> widths{};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < kReportColumns; ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < kReportColumns; ++i) {
      // Under the title "Thread", six wide, a thread number 3 gets five spaces in front.
      const std::string padding(widths[i] - row[i].size(), ' ');
      // Thread and elapsed time are numbers: right-aligned.
      const bool number = i == 2 || i == 3;
      // The last column is not padded, so lines carry no trailing spaces.
      if (i == kReportColumns - 1) {
        line += row[i];
      } else {
        line += (number ? padding + row[i] : row[i] + padding) + "  ";
      }
    }
    text += "  " + line + "\n";
  }
  return text;
}

}  // namespace

JobRunReport ReportJobRuns(const std::filesystem::path& repositoryFile) {
  sqlite3* raw = nullptr;
  // Without the create flag a missing file is an error rather than a new empty database.
  const int rc = sqlite3_open_v2(repositoryFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) throw SqliteError("Cannot open the repository " + repositoryFile.string(), rc);
  sqlite3_busy_timeout(raw, 10000);

  JobRunReport report;
  // The fifth column tells the tables apart: 1 for a logged run, 0 for a current one. The sixth is
  // there to sort by.
  SqliteStatement runs(raw,
                       "SELECT wjr_job_key, wjr_name, wjr_sequence, wjr_status, 1, wjr_started FROM kv_wrk_job_log "
                       "UNION ALL SELECT wjr_job_key, wjr_name, wjr_sequence, wjr_status, 0, wjr_started "
                       "FROM kv_wrk_job_run ORDER BY 6");
  bool any = false;
  bool allCompleted = true;
  while (runs.Step()) {
    any = true;
    const bool finished = runs.Integer(4) == 1;
    const std::string status = runs.Text(3);
    allCompleted = allCompleted && finished && status == "C";
    report.text += "Job " + runs.Text(1) + ", sequence " + std::to_string(runs.Integer(2)) + ": " +
                   RunStatusWord(status, finished) + "\n";
    // julianday counts in days, so the difference is multiplied by 86400: 0.0001 day prints as
    // "8.640 s". A task that has not both started and completed yields NULL, shown as "-".
    const std::string columns =
        // Until a thread takes a task up, wtr_thread holds the task's order.
        "wtr_name, wtr_run_status, wtr_audit_status, CASE WHEN wtr_started IS NOT NULL THEN wtr_thread END, "
        "CASE WHEN wtr_completed IS NOT NULL AND wtr_started IS NOT NULL THEN printf('%.3f s', "
        "(julianday(wtr_completed) - julianday(wtr_started)) * 86400.0) END, wtr_return_msg, "
        "wtr_started AS started, wtr_order AS task_order";
    const std::string ofRun = " WHERE wtr_job_key = ?1 AND wtr_sequence = ?2";
    // The union is wrapped in an outer query because SQLite does not accept an expression such as
    // "started IS NULL" in the ORDER BY of a union. It puts tasks not yet started last, by their
    // order. The numbered parameters let one binding serve both halves.
    SqliteStatement tasks(raw, "SELECT * FROM (SELECT " + columns + " FROM kv_wrk_task_log" + ofRun +
                                   " UNION ALL SELECT " + columns + " FROM kv_wrk_task_run" + ofRun +
                                   ") ORDER BY started IS NULL, started, task_order, 1");
    tasks.Bind(1, SqlValue{runs.Integer(0)}).Bind(2, SqlValue{runs.Integer(2)});
    std::vector<ReportRow> rows{{"Task", "Status", "Thread", "Elapsed", "Message"}};
    while (tasks.Step()) {
      rows.push_back({tasks.Text(0), TaskStatusWord(tasks.Text(1), tasks.Text(2)),
                      tasks.IsNull(3) ? "-" : std::to_string(tasks.Integer(3)), tasks.OptionalText(4).value_or("-"),
                      OneLine(tasks.Text(5))});
    }
    report.text += Table(rows);
  }
  if (!any) report.text = "No run of a job is recorded in " + repositoryFile.string() + ".\n";
  // With no runs the flag is still true from its start value, so the presence of a run is required
  // as well.
  report.allCompleted = any && allCompleted;
  return report;
}

}  // namespace Kelvarin::Testing::Repository
