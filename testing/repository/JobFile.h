#pragma once
// A job described in a readable text file: its tasks, their objects and dependencies, the
// connections and data sources they use, and the repository the job runs in. The format is
// documented at the top of the demo's job file, demo/demo-job.txt. Reading checks the whole file
// (every reference included) before anything is made of it; the first fault ends the reading
// with a message that names the file and the line.

#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarin::Testing::Repository {

struct JobFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JobFile {
  struct DataSource {
    std::string name;
    std::vector<std::string> databases;  // each a file <name>.db of the repository's folder
    std::string user;                    // empty: any logon is accepted
    std::string password;
  };
  struct Connection {
    std::string name;
    std::string type;  // dc_type: "D" database, "W" Windows, "U" Unix
    std::string dataSource;
    std::string database;
    std::string host;
    std::string user;
    std::string password;
    std::string attributes;
    std::string workFolder;  // dc_work_dir; a relative one is taken from the repository's folder
  };
  struct Index {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
  };
  struct Table {
    std::string name;
    std::string connection;
    std::string database;
    std::vector<Index> indexes;
  };
  struct LoadColumn {
    std::string name;
    std::string dataType;
    std::string sourceTable;  // where a transfer reads it (optional)
    std::string sourceColumn;
  };
  struct LoadTable {
    std::string name;
    std::string type;  // lt_type: "F" file, "O" ODBC transfer
    std::string connection;
    std::string database;
    std::string options;  // lt_load_options as stored
    std::string fileName;
    std::string filePath;
    std::string fileDelimiter;
    bool fileHeaderLine = false;
    std::string sourceTable;  // the table a transfer reads (lt_from_table)
    std::vector<LoadColumn> columns;
  };
  struct Script {
    std::string name;
    std::string type;  // sh_type: "W" Windows, "U" Unix, "P" PowerShell
    std::string connection;
    std::vector<std::string> lines;
  };
  struct Procedure {
    std::string name;
    std::string type;                // ph_type: "P", "M", "B" or "T"
    std::vector<std::string> lines;  // the SQL block of type B, the BTEQ text of type T
    std::string connection;          // the connection BTEQ text runs on (type T)
    std::string sql;                 // what a call of type P or M runs
    std::string result;              // the query whose first row a call of type P answers
  };
  struct Task {
    std::string name;
    int actionType = 0;
    std::string object;
    int objectType = 0;
    std::vector<std::string> after;
    int abortLevel = 0;
    bool enabled = true;
  };

  std::vector<DataSource> dataSources;
  std::string repositoryDataSource;
  std::string repositoryDatabase;
  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<Connection> connections;
  std::vector<Table> tables;
  std::vector<LoadTable> loadTables;
  std::vector<Script> scripts;
  std::vector<Procedure> procedures;
  std::string jobName;
  int threads = 1;
  std::optional<int> idleWait;
  std::vector<Task> tasks;  // in file order

  // The data source the job runners reach the repository through.
  const DataSource& RepositoryDataSource() const;
};

// A name as names of a job file are matched: without regard to case, as the repository matches them.
std::string FoldedName(std::string name);

// `fileName` is the name messages give the text.
JobFile ParseJobFile(std::istream& text, const std::string& fileName);
JobFile ReadJobFile(const std::filesystem::path& file);

}  // namespace Kelvarin::Testing::Repository
