#pragma once
// The data sources the metadata access object is tested against. Each makes a fresh repository
// (every table of the schema) in a test's folder, writes the ODBC configuration that reaches it
// and says what the data source can do.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Kelvarin::Testing {

struct PreparedRepository {
  std::wstring dataSource;
  std::wstring user;
  std::wstring password;
  std::filesystem::path file;  // the repository's SQLite file, for seeding and checking rows
};

struct RepositoryDataSource {
  std::string name;  // shown in the test names
  std::int32_t repositoryType = 0;
  std::wstring schemaPrefix;
  // The repository procedures (KvWrkAudit, KvWrkError, KvWrkTask) can be called.
  bool runsRepositoryProcedures = false;
  std::function<PreparedRepository(const std::filesystem::path& folder)> prepare;
};

// Debian's SQLite driver over the repository file. It speaks no Teradata: the repository is
// described as a SQL Server one (whose parameter SQL is portable; the driver loads SQL Server's
// db_name(), which names the file's database "main") and the procedures are absent.
RepositoryDataSource SqliteRepository();
// The same, its LIKE comparing by case, as on a SQL Server repository of a case-sensitive
// collation.
RepositoryDataSource SqliteRepositoryComparingByCase();

// The Teradata test data source over the repository file attached as "kvrepo". Its connections
// made after a test writes ScriptedAnswersFile take the answers scripted there.
RepositoryDataSource TdLiteRepository();
std::filesystem::path ScriptedAnswersFile(const std::filesystem::path& folder);

std::vector<RepositoryDataSource> RepositoryDataSources();

inline void PrintTo(const RepositoryDataSource& source, std::ostream* out) { *out << source.name; }

}  // namespace Kelvarin::Testing
