/*
 * Turns a parsed job file into a repository folder that is ready to run. The entry point builds
 * everything in a temporary folder beside the target: the database files, then the repository
 * rows, then the ODBC configuration and the shell environment, and a final rename makes the result
 * appear as a whole. Two folders therefore travel through the helpers, the one written to now and
 * the one the files end up in, and stored paths into the repository must use the second. Rows are
 * added in the order of their references, because each name in the job file is resolved to the key
 * of a row added before.
 */
#include "testing/repository/JobFileSeed.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/UserProcedures.h"

namespace Kelvarin::Testing::Repository {

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// The handle is owned before the result is checked, because SQLite can hand one out even when
// opening fails and it must still be closed.
Database OpenDatabase(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw, sqlite3_close);
  if (rc != SQLITE_OK) throw SqliteError("Cannot open " + file.string(), rc);
  // Waits up to 10 seconds for a lock held by another connection before a statement reports busy.
  sqlite3_busy_timeout(raw, 10000);
  return db;
}

// Keys by name, found as the job file's references find them.
class KeysByName {
 public:
  // Adding a name again, in whatever case, replaces the key stored before.
  void Add(const std::string& name, int key) { keys_[FoldedName(name)] = key; }
  // Throws std::out_of_range for a name that was not added, so rows must be seeded before the rows
  // that refer to them.
  int At(const std::string& name) const { return keys_.at(FoldedName(name)); }

 private:
  std::map<std::string, int> keys_;
};

// Only the value is quoted; the name goes out as it stands and must be a valid shell variable
// name.
std::string ShellAssignment(const std::string& name, const std::string& value) {
  return name + "=" + Platform::ToUtf8(Platform::QuoteForShell(Platform::FromUtf8(value))) + "\n";
}

// The repository rows of the job, its objects, connections and parameters; returns the job's key.
// `folder` is where the repository ends up: relative work folders are taken from there.
int SeedRows(const JobFile& job, sqlite3* db, const std::filesystem::path& systemFile,
             const std::filesystem::path& folder) {
  // The commit is reached only after every row, dependencies included, has been added.
  WriteTransaction transaction(db);
  RepositorySeed seed(db, "main");
  for (const auto& [name, value] : job.parameters) seed.SetParameter(name, value);
  KeysByName connections;
  for (const auto& c : job.connections) {
    // An empty work folder stays empty, as joining it would yield the repository folder itself.
    // With the folder /srv/demo, "work/../out" becomes /srv/demo/out, while an absolute path
    // replaces the folder altogether.
    const std::string workFolder =
        c.workFolder.empty() ? std::string() : (folder / c.workFolder).lexically_normal().string();
    // The job file gives one logon per connection, which serves as both the extract and the admin
    // logon.
    connections.Add(c.name, seed.AddConnection({.name = c.name,
                                                .type = c.type,
                                                .odbcSource = c.dataSource,
                                                .databaseId = c.database,
                                                .hostId = c.host,
                                                .workDir = workFolder,
                                                .extractUser = c.user,
                                                .extractPassword = c.password,
                                                .adminUser = c.user,
                                                .adminPassword = c.password,
                                                .attributes = c.attributes}));
  }
  // One map serves tables, loads, scripts and procedures, because a task names its object without
  // its kind. A name used by two kinds would resolve to the one added last.
  KeysByName objects;
  for (const auto& table : job.tables) {
    // The target comes first, since the stage table row takes its key. Tasks and indexes refer to
    // the stage table's key, not to the target's.
    const int target = seed.AddTarget(
        {.name = table.name, .connectionKey = connections.At(table.connection), .database = table.database});
    const int key = seed.AddStageTable(table.name, target);
    for (const auto& index : table.indexes) {
      seed.AddIndex(key, {.name = index.name, .columns = index.columns, .unique = index.unique});
    }
    objects.Add(table.name, key);
  }
  for (const auto& load : job.loadTables) {
    LoadTableSeed loadTable{.name = load.name,
                            .loadType = load.type,
                            .connectionKey = connections.At(load.connection),
                            .database = load.database,
                            .loadOptions = load.options,
                            .fileName = load.fileName,
                            .filePath = load.filePath,
                            .fileDelimiter = load.fileDelimiter};
    for (const auto& column : load.columns) {
      loadTable.columns.push_back({.name = column.name,
                                   .dataType = column.dataType,
                                   .sourceTable = column.sourceTable,
                                   .sourceColumn = column.sourceColumn});
    }
    // The column is given only when the file has a header line; otherwise it is left out of the
    // row.
    if (load.fileHeaderLine) loadTable.otherColumns.emplace_back("lt_file_header_line", std::string("Y"));
    if (!load.sourceTable.empty()) {
      // A transfer reads what the columns name (the transform indicator), from this table.
      loadTable.otherColumns.emplace_back("lt_from_table", load.sourceTable);
      loadTable.otherColumns.emplace_back("lt_transform_ind", std::string("Y"));
    }
    objects.Add(load.name, seed.AddLoadTable(loadTable));
  }
  for (const auto& script : job.scripts) {
    objects.Add(script.name, seed.AddScript({.name = script.name,
                                             .type = script.type,
                                             .connectionKey = connections.At(script.connection),
                                             .lines = script.lines}));
  }
  for (const auto& procedure : job.procedures) {
    ProcedureSeed stored{.name = procedure.name, .type = procedure.type, .lines = procedure.lines};
    if (procedure.type == "T") {
      // BTEQ text is written out line by line as stored: its lines carry their line ends.
      stored.templateKey = connections.At(procedure.connection);
      for (auto& line : stored.lines) line += "\n";
    }
    objects.Add(procedure.name, seed.AddProcedure(stored));
    // Types B and T need nothing beyond their stored lines. Types P and M also need a definition
    // that a call can run, and it goes into the system file, outside the transaction on the
    // repository database.
    if (procedure.type == "B" || procedure.type == "T") continue;
    TdLite::UserProcedure call;
    call.database = job.repositoryDatabase;
    call.name = procedure.name;
    call.sql = procedure.sql;
    call.outputsSql = procedure.result;
    TdLite::DefineUserProcedure(systemFile, call);
  }
  const int jobKey = seed.AddJob({.name = job.jobName, .maxThreads = job.threads, .idleThreadWait = job.idleWait});
  KeysByName tasks;
  int order = 0;
  for (const auto& task : job.tasks) {
    // Orders follow the file in steps of ten: the first task gets 10, the second 20. A disabled
    // task is still added, with "B" as its action indicator.
    tasks.Add(task.name, seed.AddTask(jobKey, {.name = task.name,
                                               .objectKey = objects.At(task.object),
                                               .objectType = task.objectType,
                                               .actionType = task.actionType,
                                               .order = order += 10,
                                               .abortLevel = task.abortLevel,
                                               .actionIndicator = task.enabled ? "" : "B"}));
  }
  // Dependencies need a second pass, because a task may come after one that stands later in the
  // file and has no key until all tasks are added.
  for (const auto& task : job.tasks) {
    for (const auto& parent : task.after) seed.AddDependency(jobKey, tasks.At(parent), tasks.At(task.name));
  }
  transaction.Commit();
  return jobKey;
}

void WriteOdbcConfiguration(const JobFile& job, const std::filesystem::path& folder,
                            const std::filesystem::path& finalFolder, const std::filesystem::path& driverLibrary) {
  OdbcTestEnvironment odbc(folder / "odbc");
  odbc.AddDriver("tdlite", driverLibrary);
  for (const auto& source : job.dataSources) {
    // Builds a list of name=path pairs parted by semicolons. Databases a and b with the final
    // folder /srv/demo give "a=/srv/demo/a.db;b=/srv/demo/b.db".
    std::string databases;
    for (const auto& name : source.databases) {
      databases += (databases.empty() ? "" : ";") + name + "=" + (finalFolder / (name + ".db")).string();
    }
    OdbcTestEnvironment::Attributes attributes{{"Databases", databases}};
    // Without a user no logon attributes are written, which leaves the source open to any logon.
    if (!source.user.empty()) {
      attributes.emplace_back("LogonUser", source.user);
      attributes.emplace_back("LogonPassword", source.password);
    }
    odbc.AddDataSource(source.name, "tdlite", attributes);
  }
  odbc.WriteFiles();
}

void WriteJobEnvironment(const JobFile& job, int jobKey, const std::filesystem::path& file,
                         const std::filesystem::path& finalFolder) {
  const auto& repository = job.RepositoryDataSource();
  {
    // Made owner-only before the password is written into it.
    std::ofstream create(file);
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Truncating keeps the existing file and with it the permissions just set.
  std::ofstream out(file, std::ios::trunc);
  out << "# The job of the repository in this folder and how its threads reach the repository.\n"
      << ShellAssignment("JOB_NAME", job.jobName) << ShellAssignment("JOB_KEY", std::to_string(jobKey))
      << ShellAssignment("JOB_THREADS", std::to_string(job.threads)) << ShellAssignment("META_DSN", repository.name)
      << ShellAssignment("META_DATABASE", job.repositoryDatabase) << ShellAssignment("META_USER", repository.user)
      << ShellAssignment("META_PASSWORD", repository.password)
      << ShellAssignment("ODBCSYSINI", (finalFolder / "odbc").string())
      << ShellAssignment("ODBCINI", (finalFolder / "odbc" / "odbc.ini").string());
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int SeedJobFileRepository(const JobFile& job, const std::filesystem::path& folder,
                          const std::filesystem::path& driverLibrary) {
  // Made absolute so that the paths stored in the files hold from any working directory.
  // "/srv/demo/" has an empty last part, so its parent "/srv/demo" is taken; otherwise the
  // temporary folder would be placed inside the target.
  std::filesystem::path target = std::filesystem::absolute(folder).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();
  // Checked before any work, and needed because a POSIX rename would silently replace an empty
  // folder.
  if (std::filesystem::exists(target)) throw std::runtime_error(target.string() + " exists already");
  std::filesystem::create_directories(target.parent_path());
  // For /srv/demo this gives /srv/.demo.seeding-XXXXXX, whose six X's mkdtemp fills in. Having the
  // same parent lets the rename at the end be one step.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".seeding-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder beside " + target.string());
  const std::filesystem::path building = pattern;
  try {
    // Every database file exists before a data source names it: tdlite makes none on its own.
    for (const auto& source : job.dataSources) {
      for (const auto& name : source.databases) {
        const auto file = building / (name + ".db");
        // Several data sources may list the same database; its file is made once.
        if (std::filesystem::exists(file)) continue;
        if (name == job.repositoryDatabase) {
          CreateRepositoryDatabase(file);
        } else {
          // SQLite puts off creating the file until it is first used, so the statement is what
          // makes it. WAL mode is recorded in the file and holds for later connections.
          ExecuteSql(OpenDatabase(file).get(), "PRAGMA journal_mode=WAL");
        }
      }
    }
    int jobKey = 0;
    {
      // The scope closes the connection before the folder is renamed, so no handle stays open
      // under the temporary path.
      Database repository = OpenDatabase(building / (job.repositoryDatabase + ".db"));
      jobKey = SeedRows(job, repository.get(), building / "tdlite_system.db", target);
    }
    WriteOdbcConfiguration(job, building, target, driverLibrary);
    WriteJobEnvironment(job, jobKey, building / "job.env", target);
    std::filesystem::rename(building, target);
    return jobKey;
  } catch (...) {
    // The overload with an error code does not throw on a failed removal, so the error that ended
    // the seeding is the one passed on.
    std::error_code ignored;
    std::filesystem::remove_all(building, ignored);
    throw;
  }
}

}  // namespace Kelvarin::Testing::Repository
