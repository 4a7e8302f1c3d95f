#pragma once
// The outcome of the job runs a repository file records, read from its run and log tables: for
// each run a line with the job, its sequence and its status, then a table of its tasks (status,
// job thread, elapsed time, message) in the order they started.

#include <filesystem>
#include <string>

namespace Kelvarin::Testing::Repository {

struct JobRunReport {
  std::string text;
  bool allCompleted = false;  // at least one run is recorded, and every run completed
};

JobRunReport ReportJobRuns(const std::filesystem::path& repositoryFile);

}  // namespace Kelvarin::Testing::Repository
