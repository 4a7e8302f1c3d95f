#include "testing/odbc_env/OdbcTestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Kelvarin::Testing {

OdbcTestEnvironment::OdbcTestEnvironment(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

void OdbcTestEnvironment::AddDriver(const std::string& name, const std::filesystem::path& library) {
  drivers_.emplace_back(name, library);
}

void OdbcTestEnvironment::AddDataSource(const std::string& name, const std::string& driver,
                                        const Attributes& attributes) {
  Attributes all{{"Driver", driver}};
  all.insert(all.end(), attributes.begin(), attributes.end());
  dataSources_.emplace_back(name, all);
}

void OdbcTestEnvironment::Write() const {
  WriteFiles();
  ::setenv("ODBCSYSINI", folder_.c_str(), 1);
  ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
}

void OdbcTestEnvironment::WriteFiles() const {
  {
    std::ofstream out(folder_ / "odbcinst.ini", std::ios::trunc);
    for (const auto& [name, library] : drivers_) {
      out << "[" << name << "]\nDriver=" << library.string() << "\nThreading=0\n\n";
    }
    if (!out) throw std::runtime_error("cannot write odbcinst.ini in " + folder_.string());
  }
  {
    std::ofstream out(folder_ / "odbc.ini", std::ios::trunc);
    for (const auto& [name, attributes] : dataSources_) {
      out << "[" << name << "]\n";
      for (const auto& [key, value] : attributes) out << key << "=" << value << "\n";
      out << "\n";
    }
    if (!out) throw std::runtime_error("cannot write odbc.ini in " + folder_.string());
  }
}

std::vector<std::string> OdbcTestEnvironment::EnvironmentEntries() const {
  return {"ODBCSYSINI=" + folder_.string(), "ODBCINI=" + (folder_ / "odbc.ini").string()};
}

std::filesystem::path OdbcTestEnvironment::SqliteDriverLibrary() {
  for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/odbc/libsqlite3odbc.so"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  throw std::runtime_error("Debian's SQLite ODBC driver (libsqliteodbc) is not installed");
}

}  // namespace Kelvarin::Testing
