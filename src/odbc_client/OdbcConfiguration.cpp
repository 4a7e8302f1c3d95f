#include "odbc_client/OdbcConfiguration.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Kelvarin {

std::string DefaultUserDataSourcesFile(uid_t user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return {};
  }
  return std::string(found->pw_dir) + "/.odbc.ini";
}

std::string DefaultSystemConfigurationFolder() {
  std::string folder = "/etc";
  void* installer = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
  if (installer == nullptr) return folder;
  // The installer library's own answer: ODBCSYSINI when set (it is not, here), else its built-in
  // folder.
  using SystemFilePath = char* (*)(char*);
  if (const auto path = reinterpret_cast<SystemFilePath>(::dlsym(installer, "odbcinst_system_file_path"))) {
    char buffer[4097] = {};
    if (const char* answer = path(buffer); answer != nullptr && *answer != '\0') folder = answer;
  }
  ::dlclose(installer);
  return folder;
}

}  // namespace Kelvarin
