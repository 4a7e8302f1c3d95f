/*
 * Wraps file system calls so that failures come back as values: an errno number (0 for success)
 * from the calls that change files, and a Lookup that is found, absent or failed from most of
 * those that look something up. Paths from callers are checked for an embedded NUL before the
 * system sees them, and the refusal text says what was left undone. FindFiles combines the
 * directory listing, FileNameMatches and StatusOfPath, while moving across file systems shares
 * CopyContents with CopyFile.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/Text.h"

namespace Kelvarin::Platform {

std::optional<std::wstring> PathNulRefusal(std::wstring_view what, const std::filesystem::path& path,
                                           std::wstring_view outcome) {
  // A path object can hold a NUL, but c_str() ends there for the system, so a call would act on a
  // shorter, different path. Control characters are escaped in the quoted name so that the message
  // stays readable.
  const std::wstring text = FromUtf8(path.native());
  return NulRefusal(std::wstring(what) + L" \"" + EscapeControlCharacters(text) + L"\"", text, true, outcome);
}

namespace {

// The path's refusal into `refusal` (when asked for) and true when it holds a NUL.
bool Refused(std::wstring_view what, const std::filesystem::path& path, std::wstring_view outcome,
             std::wstring* refusal) {
  std::optional<std::wstring> refused = PathNulRefusal(what, path, outcome);
  if (refused && refusal != nullptr) *refusal = std::move(*refused);
  return refused.has_value();
}

// EINVAL, with the refusal of the first of the two files' names that holds a NUL; 0 when neither
// does.
int RefusedPair(const std::filesystem::path& from, const std::filesystem::path& to, std::wstring_view outcome,
                std::wstring* refusal) {
  // The second path is looked at only when the first passes, so its refusal cannot overwrite the
  // first one's.
  return Refused(L"file name", from, outcome, refusal) || Refused(L"file name", to, outcome, refusal) ? EINVAL : 0;
}

}  // namespace

std::wstring ErrorText(int error) { return FromUtf8(std::strerror(error)); }

// ENOTDIR means that a part on the way is not a folder, so nothing can exist under that path
// either.
bool NamesNothing(int error) { return error == ENOENT || error == ENOTDIR; }

FileKind KindOfFileMode(unsigned int mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  return FileKind::Other;
}

std::wstring NotRegularFileText(FileKind kind) {
  const wchar_t* what = L"a file of another kind";
  switch (kind) {
    case FileKind::Regular: what = L"a regular file"; break;
    case FileKind::Directory: what = L"a folder"; break;
    case FileKind::Fifo: what = L"a FIFO"; break;
    case FileKind::Socket: what = L"a socket"; break;
    case FileKind::CharacterDevice: what = L"a character device"; break;
    case FileKind::BlockDevice: what = L"a block device"; break;
    case FileKind::Other: break;
  }
  return L"it is " + std::wstring(what) + L", not a regular file";
}

Lookup<PathStatus> StatusOfPath(const std::filesystem::path& path) {
  if (auto refusal = PathNulRefusal(L"file name", path, L"nothing was looked at.")) {
    return Lookup<PathStatus>::Failed(std::move(*refusal));
  }
  struct stat st {};
  // stat follows symbolic links: a link reports the kind and times of its target, and a link whose
  // target is missing counts as absent.
  if (::stat(path.c_str(), &st) != 0) {
    return NamesNothing(errno) ? Lookup<PathStatus>::Absent() : Lookup<PathStatus>::Failed(ErrorText(errno));
  }
  return Lookup<PathStatus>::Found(PathStatus{KindOfFileMode(st.st_mode), st.st_dev, st.st_ino, st.st_size,
                                              st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
}

Lookup<std::vector<FoundFile>> FindFiles(const std::filesystem::path& folder, std::wstring_view pattern) {
  using Answer = Lookup<std::vector<FoundFile>>;
  const std::string narrowPattern = ToUtf8(pattern);
  // Joining folder and pattern lets one check cover both.
  if (auto refusal = PathNulRefusal(L"file name", folder / narrowPattern, L"no file was looked for.")) {
    return Answer::Failed(std::move(*refusal));
  }
  // An empty folder is listed as ".", but the results are built from the folder as given, so their
  // paths read "a.txt" and not "./a.txt".
  const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
  const auto failed = [](const std::filesystem::path& path, int error) {
    return Answer::Failed(FromUtf8(path.string()) + L": " + ErrorText(error));
  };
  std::error_code ec;
  std::filesystem::directory_iterator it(listed, ec);
  // A missing folder and a folder without a match both give Absent; other errors give Failed with
  // the path in front.
  if (ec) return NamesNothing(ec.value()) ? Answer::Absent() : failed(listed, ec.value());
  std::vector<FoundFile> found;
  // When increment fails it sets ec and makes the iterator the end one, so the loop stops and the
  // error is seen after it.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A byte of the name that is not UTF-8 is matched by "?" alone, never by a character.
    if (!FileNameMatches(FromUtf8KeepingBytes(name), pattern)) continue;
    const Lookup<PathStatus> status = StatusOfPath(it->path());
    // The file may have been deleted since it was listed, or be a link to nothing; neither spoils
    // the rest of the listing.
    if (status.IsAbsent()) continue;
    if (status.IsFailed()) return Answer::Failed(FromUtf8(it->path().string()) + L": " + status.Failure());
    FoundFile file;
    file.name = FromUtf8(name);
    file.path = folder / name;
    file.lastWriteTime = static_cast<std::time_t>(status.Value().writtenSeconds);
    file.kind = status.Value().kind;
    found.push_back(std::move(file));
  }
  // A listing broken off part-way is no listing.
  if (ec) return failed(listed, ec.value());
  if (found.empty()) return Answer::Absent();
  // Directories are listed in no particular order; sorting makes the result repeatable.
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return Answer::Found(std::move(found));
}

Lookup<std::vector<FoundFile>> FindFiles(std::wstring_view folderAndPattern) {
  std::size_t slash = folderAndPattern.rfind(L'/');
  if (slash == std::wstring_view::npos) return FindFiles(std::filesystem::path("."), folderAndPattern);
  std::wstring folder(folderAndPattern.substr(0, slash));
  if (folder.empty()) folder = L"/";
  return FindFiles(std::filesystem::path(ToUtf8(folder)), folderAndPattern.substr(slash + 1));
}

bool FileNameMatches(std::wstring_view name, std::wstring_view pattern) {
  // As in a shell, a name with a leading dot is matched only by a pattern that starts with a dot,
  // so "*" passes over ".profile".
  if (!name.empty() && name.front() == L'.' && (pattern.empty() || pattern.front() != L'.')) return false;
  // The last "*" seen, and where in the name its run ends for now: a mismatch after it lets the run
  // take one more character and tries again from there.
  std::size_t star = std::wstring_view::npos, runEnd = 0;
  std::size_t at = 0, in = 0;
  while (at < name.size()) {
    // The star is tested first so that a "*" in the name is not taken for a literal match. For
    // "abcbd" and "a*bd", the star's run starts empty, "b" matches and "c" fails against "d"; the
    // run grows to "b", then to "bc", and the remaining "bd" matches. Going back to the latest
    // star alone is enough, since an earlier one could gain nothing by taking more.
    if (in < pattern.size() && pattern[in] == L'*') {
      star = in++;
      runEnd = at;
    } else if (in < pattern.size() && (pattern[in] == L'?' || pattern[in] == name[at])) {
      ++in;
      ++at;
    } else if (star != std::wstring_view::npos) {
      in = star + 1;
      at = ++runEnd;
    } else {
      return false;
    }
  }
  while (in < pattern.size() && pattern[in] == L'*') ++in;
  // The name is used up and trailing stars match nothing; whatever is left of the pattern has no
  // character to match, as with "ab" and "ab?".
  return in == pattern.size();
}

bool IsFilePattern(std::wstring_view pattern) { return pattern.find_first_of(L"*?") != std::wstring_view::npos; }

namespace {

int CopyContents(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    // Saved before close, which may set errno itself.
    int e = errno;
    ::close(in);
    return e;
  }
  // Without overwrite, O_EXCL makes an existing target fail with EEXIST, and that return comes
  // before the unlink below, so the existing file stays untouched. The source's permission bits,
  // less the umask, apply only to a newly created file.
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
    // write may take fewer bytes than asked, so the rest is sent from where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += w;
    }
    // The break in the write loop leaves that loop only; this one ends the copying.
    if (error != 0) break;
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts, though an earlier
  // error is kept.
  if (::close(out) != 0 && error == 0) error = errno;
  // Keeps a half-written target from passing for a complete copy.
  if (error != 0) ::unlink(to.c_str());
  return error;
}

}  // namespace

int MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::wstring* refusal) {
  if (const int refused = RefusedPair(from, to, L"nothing was moved.", refusal)) return refused;
  // The kernel checks for an existing target and renames in one step, so no other process can
  // create the target in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // Only a move between file systems goes on to copy and delete. The source is removed last, after
  // the copy has succeeded, so a failed copy leaves it in place.
  if (error != EXDEV) return error;
  error = CopyContents(from, to, false);
  if (error != 0) return error;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::wstring* refusal) {
  if (const int refused = RefusedPair(from, to, L"nothing was moved.", refusal)) return refused;
  // An existing target is replaced in one step. There is no copying here: paths on different file
  // systems give EXDEV.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite,
             std::wstring* refusal) {
  if (const int refused = RefusedPair(from, to, L"nothing was copied.", refusal)) return refused;
  return CopyContents(from, to, overwrite);
}

int DeleteFile(const std::filesystem::path& path, std::wstring* refusal) {
  if (Refused(L"file name", path, L"nothing was removed.", refusal)) return EINVAL;
  // Removes a symbolic link itself, not the file it points to.
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int MakeRunnableByOwnerAlone(const std::filesystem::path& path, std::wstring* refusal) {
  if (Refused(L"file name", path, L"its permissions were not changed.", refusal)) return EINVAL;
  // Sets mode 0700, which also takes away any access that the group and others had.
  return ::chmod(path.c_str(), S_IRWXU) == 0 ? 0 : errno;
}

Lookup<std::string> CanonicalPath(const std::string& path) {
  if (path.empty()) return Lookup<std::string>::Found(path);
  if (auto refusal = PathNulRefusal(L"file name", path, L"it was not resolved.")) {
    return Lookup<std::string>::Failed(*refusal);
  }
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::absolute(path, error);
  // Resolves links in the part of the path that exists and tidies the rest, so the file need not
  // exist yet. The path is made absolute first because a relative one whose start does not exist
  // could otherwise stay relative.
  if (!error) canonical = std::filesystem::weakly_canonical(canonical, error);
  if (error) {
    return Lookup<std::string>::Failed(L"\"" + FromUtf8(path) + L"\" could not be resolved: " +
                                       FromUtf8(error.message()));
  }
  return Lookup<std::string>::Found(canonical.string());
}

// Returns a descriptor that the caller must close, or -1 with errno set. Its offset is left after
// the content, and it is close-on-exec, so a child gets it only if that flag is cleared, as
// BecomeChild does for its inherited list.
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
      // A write of zero bytes sets no errno and could repeat forever, so it is reported as EIO.
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      // Put back because close may have changed it.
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
    // Replacing slashes keeps the result directly inside the folder: "a/b" becomes "a_b".
    if (c == L'/' || c < 0x20 || c == 0x7f) c = L'_';
  }
  // These names would stand for the folder itself or its parent, not for a file in it.
  if (safe.empty() || safe == L"." || safe == L"..") safe = L"_";
  return JoinPath(folder, safe);
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  // Without a folder the name is returned unchanged, leading slashes included.
  if (folder.empty()) return std::wstring(name);
  std::wstring out(folder);
  while (!out.empty() && out.back() == L'/' && out.size() > 1) out.pop_back();
  std::size_t start = 0;
  while (start < name.size() && name[start] == L'/') ++start;
  // Exactly one slash joins the parts: "/tmp//" and "/a" give "/tmp/a". The root keeps its only
  // slash above, so "/" and "a" give "/a" and not "//a".
  if (out.back() != L'/') out.push_back(L'/');
  out.append(name.substr(start));
  return out;
}

Lookup<std::filesystem::path> ModulePath() {
  using Path = Lookup<std::filesystem::path>;
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Path::Failed(L"The program's own path (/proc/self/exe) could not be read: " + FromUtf8(ec.message()));
  return Path::Found(std::move(path));
}

Lookup<std::filesystem::path> ProgramFolder() {
  Lookup<std::filesystem::path> program = ModulePath();
  // The failure is passed on with its text, since there is no value to take the folder from.
  if (program.IsFailed()) return program;
  return Lookup<std::filesystem::path>::Found(program.Value().parent_path());
}

std::filesystem::path CommonAppDataFolder() { return "/var/lib"; }

}  // namespace Kelvarin::Platform
