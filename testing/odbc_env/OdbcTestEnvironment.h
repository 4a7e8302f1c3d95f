#pragma once
// A test-local ODBC configuration: odbcinst.ini and odbc.ini written into a folder of the
// test's own, with ODBCSYSINI and ODBCINI pointing the driver manager at them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarin::Testing {

class OdbcTestEnvironment {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // Creates the folder when needed. Nothing is written until Write().
  explicit OdbcTestEnvironment(std::filesystem::path folder);

  void AddDriver(const std::string& name, const std::filesystem::path& library);
  void AddDataSource(const std::string& name, const std::string& driver, const Attributes& attributes = {});
  // Writes both files and sets ODBCSYSINI and ODBCINI in this process's environment
  // (children inherit them).
  void Write() const;
  // Writes both files only, for a configuration that other processes use.
  void WriteFiles() const;

  const std::filesystem::path& Folder() const { return folder_; }
  // ODBCSYSINI=... and ODBCINI=... for a child's environment.
  std::vector<std::string> EnvironmentEntries() const;

  // Debian's SQLite ODBC driver.
  static std::filesystem::path SqliteDriverLibrary();

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::filesystem::path>> drivers_;
  std::vector<std::pair<std::string, Attributes>> dataSources_;
};

}  // namespace Kelvarin::Testing
