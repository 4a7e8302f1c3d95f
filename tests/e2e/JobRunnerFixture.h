#pragma once
// A fresh repository on the test data source and the real executable run against it as the outside
// scheduler runs it: one process per job thread, with a test-local ODBC configuration.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

class JobRunnerFixture {
 public:
  // The repository file kvrepo.db with its schema, and the data sources "kvrepo" (Teradata,
  // user "kvuser", password "Pa55'word") and "notteradata" (same files, another DBMS name).
  JobRunnerFixture();
  ~JobRunnerFixture();

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  std::filesystem::path RepositoryFile() const { return folder_ / "kvrepo.db"; }
  // An open connection to the repository file for seeding and reading rows.
  sqlite3* Repository();

  // The long-option command line of a valid job thread; tests change or drop pieces of it.
  std::vector<std::string> CommandLine(const std::string& logFile = "job.log") const;

  struct Run {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
  };
  Run RunJobRunner(const std::vector<std::string>& arguments) const;

  // Every log file in the folder, concatenated.
  std::string LogText(const std::string& fileName) const;
  std::vector<std::vector<std::string>> Query(const std::string& sql);

 private:
  TempFolder folder_;
  OdbcTestEnvironment odbc_;
  sqlite3* db_ = nullptr;
};

}  // namespace Kelvarin::Testing
