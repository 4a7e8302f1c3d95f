#pragma once
// A test-local ODBC configuration: odbcinst.ini and odbc.ini written into a folder of the
// test's own, with ODBCINI pointing the driver manager at its data sources.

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
  // Writes both files and points this process's driver manager at them (children inherit it):
  // ODBCINI names this odbc.ini; ODBCSYSINI names the one folder of drivers of the whole process,
  // which the driver manager keeps from its first use on, where this configuration's drivers are
  // added (a driver's name stands for one library in the process).
  void Write() const;
  // Writes both files only, for a configuration that other processes use.
  void WriteFiles() const;

  const std::filesystem::path& Folder() const { return folder_; }
  // ODBCSYSINI=... and ODBCINI=... naming this folder's files, for a child's environment.
  std::vector<std::string> EnvironmentEntries() const;

  // Debian's SQLite ODBC driver.
  static std::filesystem::path SqliteDriverLibrary();

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::filesystem::path>> drivers_;
  std::vector<std::pair<std::string, Attributes>> dataSources_;
};

}  // namespace Kelvarin::Testing
