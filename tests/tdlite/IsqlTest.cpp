/*
 * Drives the tdlite driver through unixODBC's command-line client, so that a client other than the
 * test's own handles proves the SQL translation. Each statement runs in a fresh isql process that
 * reads it from a file and writes its rows to another. The database files outlive those processes,
 * so the cases form one sequence in which later ones see the rows earlier ones left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/tdlite/OdbcClient.h"

namespace Kelvarin::Testing::TdLite {
namespace {

// An exit code of -1 means that isql did not start or gave no exit code.
struct IsqlRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// unixODBC's own isql, in batch mode with "|" between columns.
IsqlRun RunIsql(const std::filesystem::path& folder, const std::string& statement, const std::string& password = "secret") {
  std::filesystem::path input = folder / "isql.in", output = folder / "isql.out";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before isql opens it.
  std::ofstream(input) << statement << "\n";
  Platform::SpawnOptions options;
  // -v makes isql print the diagnostic text, which the failing cases look for in its output.
  options.arguments = {"isql", "-b", "-d|", "-v", "tdlite", "dbc", password};
  options.standardInput = input;
  options.standardOutput = output;
  options.standardError = folder / "isql.err";
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  IsqlRun run;
  if (!child) {
    ADD_FAILURE() << "isql could not be started: " << error;
    return run;
  }
  child->Wait(Platform::kInfinite);
  run.exitCode = child->ExitCode().value_or(-1);
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

TEST(IsqlTest, RunsTeradataStatementsThroughUnixOdbcsOwnClient) {
  TempFolder folder;
  OdbcTestEnvironment environment = WriteDataSource(folder.Path());
  using Lines = std::vector<std::string>;
  // The order matters: the identity column numbers 'Nightly' 1 and 'Hourly' 2, the update renames
  // row 2 to 'Weekly', and the merge matches key 1 and renames it to 'Daily'. From 1 March 22:00
  // to 3 March 00:05 is 1 day, 2 hours and 5 minutes, so the extracted fields are 2 and 5, not 26
  // hours.
  struct Case {
    std::string statement;
    Lines expected;
  } cases[] = {
      {"CREATE MULTISET TABLE kvrepo.job, NO FALLBACK (job_key INTEGER GENERATED ALWAYS AS IDENTITY, "
       "name VARCHAR(30) NOT CASESPECIFIC, started TIMESTAMP(0), finished TIMESTAMP(0)) UNIQUE PRIMARY INDEX (job_key)",
       {}},
      {"INSERT INTO kvrepo.job VALUES (NULL, 'Nightly', '2024-03-01 22:00:00', '2024-03-03 00:05:00')", {}},
      {"INS kvrepo.job (name, started) VALUES ('Hourly', CURRENT_TIMESTAMP - INTERVAL '1' SECOND)", {}},
      {"SEL job_key, name FROM kvrepo.job WHERE name = 'NIGHTLY'", {"1|Nightly"}},
      {"SELECT TOP 1 name FROM kvrepo.job ORDER BY job_key DESC", {"Hourly"}},
      {"SELECT EXTRACT(HOUR FROM (finished - started DAY(4) TO SECOND)), "
       "EXTRACT(MINUTE FROM (finished - started DAY(4) TO SECOND)) FROM kvrepo.job WHERE job_key = 1",
       {"2|5"}},
      {"UPDATE kvrepo.job SET name = 'Weekly' WHERE job_key = 2; SEL name FROM kvrepo.job WHERE job_key = 2", {"Weekly"}},
      {"MERGE INTO kvrepo.job t USING (SELECT 1 AS k, 'Daily' AS n) s ON (t.job_key = s.k) "
       "WHEN MATCHED THEN UPDATE SET name = s.n WHEN NOT MATCHED THEN INSERT (job_key, name) VALUES (s.k, s.n)",
       {}},
      {"SEL name FROM kvrepo.job ORDER BY job_key", {"Daily", "Weekly"}},
      {"SELECT UserName, DefaultDataBase FROM DBC.Users", {"dbc|kvrepo"}},
      {"DELETE FROM kvrepo.job ALL; SEL COUNT(*) FROM kvrepo.job", {"0"}},
      {"SELECT * FROM kvrepo.missing", {"[S0002][tdlite][Teradata Database] Object 'kvrepo.missing' does not exist."}},
  };
  for (const Case& c : cases) {
    IsqlRun run = RunIsql(folder.Path(), c.statement);
    // Even the query on a missing table ends with exit code 0, so a failed statement shows only in
    // the output lines.
    EXPECT_EQ(run.exitCode, 0) << c.statement;
    EXPECT_EQ(run.lines, c.expected) << c.statement;
  }

  IsqlRun refused = RunIsql(folder.Path(), "SEL 1", "wrong");
  // A refused logon, unlike a failed statement, does change the exit code.
  EXPECT_EQ(refused.exitCode, 1);
  // Stops here on empty output, since front() below needs at least one line.
  ASSERT_FALSE(refused.lines.empty());
  EXPECT_NE(refused.lines.front().find("[28000]"), std::string::npos) << refused.lines.front();
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite
