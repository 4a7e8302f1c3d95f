#pragma once
// Seed helpers: fill a repository with jobs, tasks, dependencies, objects, connections, load
// tables, scripts and procedures in a few lines, for tests and the demo.
//
//   RepositorySeed seed(db, "kvrepo");
//   const int dw = seed.AddConnection({.name = "DataWarehouse", .attributes = "DataWarehouse;"});
//   const int script = seed.AddScript({.name = "copy_files", .type = "U", .lines = {"cp a b"}});
//   const int job = seed.AddJob({.name = "Nightly", .maxThreads = 2});
//   const int first = seed.AddTask(job, {.name = "copy_files", .objectKey = script,
//                                        .objectType = ObjectType::HostScript,
//                                        .actionType = ActionType::Execute, .order = 10});
//   const int second = seed.AddTask(job, {...});
//   seed.AddDependency(job, first, second);
//
// Empty texts are stored as NULL, as in a repository whose optional columns were never set.
// Values always reach SQLite as bound parameters.

#include "testing/repository/SqliteStatement.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarin::Testing::Repository {

// Object types (oo_type_key, wtc_obj_type) the seeds make.
namespace ObjectType {
constexpr int Procedure = 1;
constexpr int HostScript = 3;
constexpr int StageTable = 7;
constexpr int LoadTable = 8;
constexpr int Connection = 11;
constexpr int Export = 13;
constexpr int Cube = 15;
constexpr int JoinIndex = 20;
constexpr int RetroCopy = 22;
constexpr int OlapCube = 23;
}  // namespace ObjectType

// Task action types (wtc_action_type).
namespace ActionType {
constexpr int Drop = 1;
constexpr int Create = 2;
constexpr int DropIndexes = 3;
constexpr int PreDropIndexes = 4;
constexpr int Load = 5;
constexpr int Update = 6;
constexpr int Execute = 7;
constexpr int Process = 8;
constexpr int BuildIndexes = 9;
}  // namespace ActionType

// Further columns of a row, by name; names are checked against the table.
using ColumnValues = std::vector<std::pair<std::string, SqlValue>>;

struct ConnectionSeed {
  std::string name{};
  std::string type = "D";  // dc_type: D database, O ODBC, U Unix, W Windows, H Hadoop, ...
  int databaseType = 4;    // dc_db_type_ind (4 Teradata)
  std::string odbcSource{};
  std::string databaseId{};
  std::string hostId{};
  std::string workDir{};
  std::string extractUser{};      // dc_extract_userid as stored
  std::string extractPassword{};  // dc_extract_pwd as stored (a scrambled one in its stored form)
  std::string adminUser{};
  std::string adminPassword{};
  std::string attributes{};      // dc_attributes, e.g. "DataWarehouse;" for the warehouse connection
  std::string authentication{};  // dc_authentication
  std::string connectString{};
  ColumnValues otherColumns{};
};

struct TargetSeed {
  std::string name{};
  int connectionKey = 0;
  std::string database{};
  std::string schema{};
  std::string workDir{};
  std::string attributes{};  // dt_tgt_attributes
};

struct LoadColumnSeed {
  std::string name{};
  std::string dataType{};
  std::string sourceTable{};
  std::string sourceColumn{};
  std::string transformType{};
  std::string transformCode{};
  std::string format{};
  std::string attributes{};  // lc_attributes, e.g. the NULLIF= option
};

struct LoadTableSeed {
  std::string name{};
  std::string loadType = "F";  // lt_type: F file, O ODBC, S script, E external, ...
  int connectionKey = 0;
  int targetKey = 0;     // the object's target
  std::string database{};  // lt_tablespace: the database of a Teradata load table without a target
  std::string sourceSchema{};
  std::string sourceTable{};
  std::string sourceColumns{};
  std::string whereClause{};
  std::string loadStatement{};
  std::string loadOptions{};
  std::string fileName{};
  std::string filePath{};
  std::string fileDelimiter{};
  int fileWait = 0;
  std::string waitAction{};
  int scriptKey = 0;
  int procedureKey = 0;
  std::vector<LoadColumnSeed> columns{};  // in load order
  ColumnValues otherColumns{};            // any further kv_load_tab columns (trigger settings, ...)
};

struct IndexSeed {
  std::string name{};
  std::vector<std::string> columns{};  // in index order
  bool unique = false;
  ColumnValues otherColumns{};  // further kv_index_header columns (type, partition, active, a given key, ...)
};

struct ScriptLanguageSeed {
  std::string name{};
  std::string fileExtension{};  // without the dot
  std::string command{};        // "$SCRIPT_NAME$" stands for the body file
  std::string description{};
};

struct ScriptSeed {
  std::string name{};
  std::string type = "U";  // sh_type: U Unix, W Windows, P PowerShell, X user-defined language, ...
  int connectionKey = 0;
  int targetKey = 0;
  std::optional<int> languageKey{};
  std::string purpose{};
  std::vector<std::string> lines{};
};

struct ProcedureSeed {
  std::string name{};
  std::string type{};  // ph_type: "B" an SQL block, "T" BTEQ text, ...
  int connectionKey = 0;
  std::optional<int> templateKey{};  // ph_template_key: the connection BTEQ text runs on
  int targetKey = 0;
  std::string purpose{};
  std::vector<std::string> lines{};
};

struct JobSeed {
  std::string name{};
  std::string description{};
  std::string type{};  // wjc_type: "O" runs once
  std::string status = "W";
  int sequence = 0;
  int maxThreads = 1;
  int avgCount = 0;  // > 0: a NEW start clears the logs down to that many runs
  std::optional<int> idleThreadWait{};
  std::optional<int> startHour{};
  std::optional<int> startMinute{};
  std::string publishOkay{};
  std::string publishFail{};
  std::string scheduler{};
  ColumnValues otherColumns{};
};

struct TaskSeed {
  std::string name{};
  int objectKey = 0;
  int objectType = 0;
  int actionType = 0;
  int order = 0;
  std::string type{};
  int abortLevel = 0;
  std::string actionIndicator{};  // "A" disabled for one run, "B" disabled
};

class RepositorySeed {
 public:
  // `database` is the name the repository file is attached under ("main" for its own connection).
  RepositorySeed(sqlite3* db, std::string database);

  // Each returns the key of the new row (the object key where an object row is made).
  int AddObject(const std::string& name, int objectType, int targetKey = 0);
  int AddConnection(const ConnectionSeed& connection);
  int AddTarget(const TargetSeed& target);
  int AddLoadTable(const LoadTableSeed& loadTable);
  int AddStageTable(const std::string& name, int targetKey);
  // An index of a table (active unless otherColumns say otherwise, rebuilt daily); returns its key.
  int AddIndex(int tableKey, const IndexSeed& index);
  int AddScriptLanguage(const ScriptLanguageSeed& language);
  int AddScript(const ScriptSeed& script);
  int AddProcedure(const ProcedureSeed& procedure);
  int AddJob(const JobSeed& job);
  int AddTask(int jobKey, const TaskSeed& task);
  void AddDependency(int jobKey, int parentTaskKey, int childTaskKey);
  void SetParameter(const std::string& name, const std::string& value, const std::string& comments = {});
  void AddSharedSecret(int id, const std::string& secret);
  void AddTableAttributes(int objectKey, const std::string& type, const ColumnValues& values);

  // One row of any repository table; returns SQLite's row id (the key of an identity table).
  std::int64_t Insert(const std::string& table, const ColumnValues& values);

 private:
  sqlite3* db_;
  std::string database_;
};

}  // namespace Kelvarin::Testing::Repository
