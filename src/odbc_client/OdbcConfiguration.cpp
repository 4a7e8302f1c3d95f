#include "odbc_client/OdbcConfiguration.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Kelvarin {

std::string DefaultUserDataSourcesFile(uid_t user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // An empty home folder stays empty: the file is then "/.odbc.ini".
  const char* home = "/home";
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  return std::string(home) + "/.odbc.ini";
}

std::string DefaultSystemConfigurationFolder() {
  std::string folder = "/etc";
  if (std::getenv("ODBCSYSINI") != nullptr) return folder;
  void* installer = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
  if (installer == nullptr) return folder;
  // The installer library's own answer: its built-in folder, ODBCSYSINI not being set.
  using SystemFilePath = char* (*)(char*);
  if (const auto path = reinterpret_cast<SystemFilePath>(::dlsym(installer, "odbcinst_system_file_path"))) {
    char buffer[4097] = {};
    if (const char* answer = path(buffer); answer != nullptr && *answer != '\0') folder = answer;
  }
  ::dlclose(installer);
  return folder;
}

}  // namespace Kelvarin
