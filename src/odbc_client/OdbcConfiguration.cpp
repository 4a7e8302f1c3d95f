#include "odbc_client/OdbcConfiguration.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {

Platform::Lookup<std::string> DefaultUserDataSourcesFile(uid_t user) {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // An entry longer than the room asked for is read again with more.
  while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // These say only that the user has no entry.
  const bool unknown = error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM;
  if (!unknown) {
    return Platform::Lookup<std::string>::Failed(
        Platform::Format(L"the password database could not be read for the user %d: %s", static_cast<int>(user),
                         Platform::ErrorText(error)));
  }
  // An empty home folder stays empty: the file is then "/.odbc.ini".
  const char* home = error == 0 && found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "/home";
  return Platform::Lookup<std::string>::Found(std::string(home) + "/.odbc.ini");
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
