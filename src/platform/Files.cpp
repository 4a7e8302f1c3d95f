#include "platform/Files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/Text.h"

namespace Kelvarin::Platform {

namespace {

// A path that holds a NUL names, for the system, the file of the part before it: such a path is
// searched, moved, copied or removed nowhere.
bool HoldsNul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace

std::vector<FoundFile> FindFiles(const std::filesystem::path& folder, std::wstring_view pattern) {
  std::vector<FoundFile> found;
  if (HoldsNul(folder) || pattern.find(L'\0') != std::wstring_view::npos) return found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
  if (ec) return found;
  std::string narrowPattern = ToUtf8(pattern);
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (fnmatch(narrowPattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0) continue;
    FoundFile file;
    file.name = FromUtf8(name);
    file.path = folder / name;
    file.lastWriteTime = st.st_mtime;
    file.isDirectory = S_ISDIR(st.st_mode);
    found.push_back(std::move(file));
  }
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

std::vector<FoundFile> FindFiles(std::wstring_view folderAndPattern) {
  std::size_t slash = folderAndPattern.rfind(L'/');
  if (slash == std::wstring_view::npos) return FindFiles(std::filesystem::path("."), folderAndPattern);
  std::wstring folder(folderAndPattern.substr(0, slash));
  if (folder.empty()) folder = L"/";
  return FindFiles(std::filesystem::path(ToUtf8(folder)), folderAndPattern.substr(slash + 1));
}

namespace {

int CopyContents(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  int out = ::open(to.c_str(), flags, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  char buffer[65536];
  int error = 0;
  while (true) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += w;
    }
    if (error != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(to.c_str());
  return error;
}

}  // namespace

int MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EXDEV) return error;
  error = CopyContents(from, to, false);
  if (error != 0) return error;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

int CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite) {
  if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
  return CopyContents(from, to, overwrite);
}

int DeleteFile(const std::filesystem::path& path) {
  if (HoldsNul(path)) return EINVAL;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int CreateInMemoryFile(const char* name, std::string_view content) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd >= 0 && fd <= 2) {
    // A child's standard streams are put in place over 0 to 2; the file must not be one of them.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  if (fd < 0) return -1;
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      errno = error;
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  return fd;
}

std::string InMemoryFilePath(int descriptor) { return "/dev/fd/" + std::to_string(descriptor); }

std::wstring WorkFilePath(std::wstring_view folder, std::wstring_view name) {
  std::wstring safe(name);
  for (wchar_t& c : safe) {
    if (c == L'/' || c < 0x20 || c == 0x7f) c = L'_';
  }
  if (safe.empty() || safe == L"." || safe == L"..") safe = L"_";
  return JoinPath(folder, safe);
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  if (folder.empty()) return std::wstring(name);
  std::wstring out(folder);
  while (!out.empty() && out.back() == L'/' && out.size() > 1) out.pop_back();
  std::size_t start = 0;
  while (start < name.size() && name[start] == L'/') ++start;
  if (out.back() != L'/') out.push_back(L'/');
  out.append(name.substr(start));
  return out;
}

std::filesystem::path ModulePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() { return ModulePath().parent_path(); }

std::filesystem::path CommonAppDataFolder() { return "/var/lib"; }

}  // namespace Kelvarin::Platform
