#pragma once
// What the mark of a run's programs (Platform::RunMark) says of its job: the job's name, its
// repository and the ODBC configuration in which the repository's data source has its meaning.
// By it a start of the job, and an operator's listing, know what runners of the job left.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/RunMark.h"

namespace Kelvarin {

class JobMark {
 public:
  // The job `jobName` of the repository database `database` on the data source `dataSource` (the
  // name and the database without trailing blanks, as a runner takes them), in the ODBC
  // configuration that ODBCINI and ODBCSYSINI name now, or the driver manager's defaults.
  JobMark(const std::wstring& jobName, const std::wstring& database, const std::wstring& dataSource);

  // "job=NAME repository=DATABASE@DSN odbcini=FILE odbcsysini=FOLDER": the names upper-cased as
  // the repository compares them, the configuration by its canonical paths, each value one word
  // (Platform::MarkValue).
  const std::wstring& Text() const { return text_; }
  // Why the ODBC configuration could not be named, when it could not (the password database or a
  // path that could not be read): the mark then names no configuration surely, and neither a
  // start nor a listing may judge other processes by it.
  const std::optional<std::wstring>& Failure() const { return failure_; }

  // True when `mark`, read from a process of the user `owner`, is of a run of this job: in this
  // build's form, or in the form of the builds before it (no configuration named where its
  // variable was not set; values written otherwise before namespaces were named).
  bool IsOfJob(const Platform::RunMark& mark, uid_t owner) const;

  // "sequence=S thread=T" of a mark's run.
  static std::wstring RunOf(const Platform::RunMark& mark);

  // What a start says of a process it ended, or could not: "Process N left running by a runner of
  // this job that is gone (process R, sequence=S thread=T) was ended: COMMAND". Its control
  // characters are written out, so that the log line, the audit row and the terminal read alike.
  static std::wstring EndingReport(const Platform::LeftProcess& left);
  // What a start says when not every process could be looked at for what a gone runner left
  // (`unlooked` as EndWhatGoneRunnersLeft tells it).
  static std::wstring UnlookedReport(const std::wstring& unlooked);

 private:
  std::wstring jobName_;
  std::wstring database_;
  std::wstring dataSource_;
  std::string odbcIni_;     // canonical path
  std::string odbcSysIni_;  // canonical path
  std::string defaultSysIni_;
  std::wstring text_;
  std::optional<std::wstring> failure_;
};

}  // namespace Kelvarin
