#include "testing/odbc_env/OdbcTestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

using Drivers = std::vector<std::pair<std::string, std::filesystem::path>>;

void WriteDriverSections(std::ostream& out, const Drivers& drivers) {
  for (const auto& [name, library] : drivers) {
    out << "[" << name << "]\nDriver=" << library.string() << "\nThreading=0\n\n";
  }
}

// The driver manager reads ODBCSYSINI once, at its first use, and keeps that folder (its
// odbcinst.ini and the system's odbc.ini) for the whole process, while it reads ODBCINI anew. So
// every configuration this process writes for itself names one folder of drivers, which lives as
// long as the process and lists the drivers of them all, and keeps its data sources in its own
// odbc.ini; the system's odbc.ini of that folder holds none, so no data source outlives its test.
class ProcessDriverFolder {
 public:
  static ProcessDriverFolder& Instance() {
    static ProcessDriverFolder instance;
    return instance;
  }

  // Lists the drivers not listed yet; a name listed with another library is refused, as the
  // driver manager would load the first.
  void Add(const Drivers& drivers) {
    std::lock_guard lock(mutex_);
    const std::size_t listed = drivers_.size();
    for (const auto& [name, library] : drivers) {
      const auto same = std::find_if(drivers_.begin(), drivers_.end(), [&](const auto& d) { return d.first == name; });
      if (same == drivers_.end()) {
        drivers_.emplace_back(name, library);
      } else if (same->second != library) {
        throw std::runtime_error("the ODBC driver " + name + " is " + same->second.string() +
                                 " in this process already, not " + library.string());
      }
    }
    if (drivers_.size() != listed) WriteList();
  }

  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  ProcessDriverFolder() {
    if (!std::ofstream(folder_ / "odbc.ini")) {
      throw std::runtime_error("cannot write odbc.ini in " + folder_.Path().string());
    }
    WriteList();
  }

  // Written aside and renamed: a connection of another thread reads the old list or the new.
  void WriteList() const {
    const std::filesystem::path written = folder_ / "odbcinst.ini.new";
    {
      std::ofstream out(written, std::ios::trunc);
      WriteDriverSections(out, drivers_);
      if (!out) throw std::runtime_error("cannot write " + written.string());
    }
    std::filesystem::rename(written, folder_ / "odbcinst.ini");
  }

  std::mutex mutex_;
  TempFolder folder_;
  Drivers drivers_;
};

}  // namespace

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
  ProcessDriverFolder& drivers = ProcessDriverFolder::Instance();
  drivers.Add(drivers_);
  ::setenv("ODBCSYSINI", drivers.Path().c_str(), 1);
  ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
}

void OdbcTestEnvironment::WriteFiles() const {
  {
    std::ofstream out(folder_ / "odbcinst.ini", std::ios::trunc);
    WriteDriverSections(out, drivers_);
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
