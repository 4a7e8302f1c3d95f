#pragma once
// File search, moves and copies, and the program's well-known folders.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Lookup.h"

namespace Kelvarin::Platform {

// The refusal of a path that holds a NUL, which the system takes for the path's end: it would act on
// the file or folder that the part before it names. "The <what> "<path>" holds a NUL (U+0000) at
// character N, which would cut it short: <outcome>", the path shown with its control characters
// written out; nothing when the path holds none. Every function of this layer that opens, tests,
// searches, waits for, creates, renames, copies or removes a file or folder refuses such a path
// with it and touches nothing: a caller that says why its work failed takes the refusal from there
// (an out parameter `refusal`, or the failure of a lookup).
std::optional<std::wstring> PathNulRefusal(std::wstring_view what, const std::filesystem::path& path,
                                           std::wstring_view outcome);

// The system's text of an errno value ("Permission denied").
std::wstring ErrorText(int error);

// Whether the error of a call on a path says that the path names nothing: no such file (ENOENT),
// or a part of it that should be a folder is none (ENOTDIR), so that nothing can be there. Only
// this is an absence; every other error is a failure of the lookup.
bool NamesNothing(int error);

// What a path names. A link counts as what it leads to.
enum class FileKind { Regular, Directory, Fifo, Socket, CharacterDevice, BlockDevice, Other };
// The kind a stat mode (st_mode) tells.
FileKind KindOfFileMode(unsigned int mode);
// "it is a folder, not a regular file", "it is a FIFO, not a regular file", ...: why a file of
// that kind is no file's contents (a FIFO waits for a writer, a device may act when opened).
std::wstring NotRegularFileText(FileKind kind);

// What a path names, as the system tells it.
struct PathStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t writtenSeconds = 0;  // the last write, to the nanosecond
  std::int64_t writtenNanoseconds = 0;
  bool IsDirectory() const { return kind == FileKind::Directory; }
  bool IsRegularFile() const { return kind == FileKind::Regular; }
};
// Found; absent when the path names nothing (NamesNothing); failed with the system's text
// ("Permission denied", "Too many levels of symbolic links"), or with the refusal of a path that
// holds a NUL.
Lookup<PathStatus> StatusOfPath(const std::filesystem::path& path);

struct FoundFile {
  std::wstring name;            // the file name alone
  std::filesystem::path path;   // folder and name
  std::time_t lastWriteTime = 0;
  FileKind kind = FileKind::Other;
};

// Whether the file name `name` matches the stored file name `pattern`, whose only wildcards are
// "*" (any run of characters, none too) and "?" (any one character): every other character,
// brackets and the backslash too, stands for itself, letter case included. A name that begins with
// "." is matched only by a pattern that begins with it, as a shell leaves such files out.
bool FileNameMatches(std::wstring_view name, std::wstring_view pattern);
// Whether `pattern` holds a wildcard ("*" or "?"), so that FindFiles may take it for other names
// than itself.
bool IsFilePattern(std::wstring_view pattern);

// Entries of `folder` whose names match `pattern` (FileNameMatches), sorted by name: found with at
// least one; absent when none matches or the folder names nothing; failed when the folder cannot
// be listed, also part-way, or a matching entry cannot be looked at (the path and the system's
// text: "/in: Permission denied"), and for a folder or pattern that holds a NUL (its refusal): it
// is searched nowhere. An entry that goes while it is looked at was not there.
Lookup<std::vector<FoundFile>> FindFiles(const std::filesystem::path& folder, std::wstring_view pattern);
// The same with the folder and the pattern in one text ("/data/in/*.csv").
Lookup<std::vector<FoundFile>> FindFiles(std::wstring_view folderAndPattern);

// Moves a file without replacing an existing target; across file systems it copies and
// removes the source. Returns 0 or the errno of the failure (EEXIST when the target exists, EINVAL
// with `refusal` for a path that holds a NUL).
int MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::wstring* refusal = nullptr);
// Puts a file in the place of another of the same file system (rename(2)). Returns 0 or an errno.
int ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::wstring* refusal = nullptr);
// Copies a file; `overwrite` false refuses an existing target. Returns 0 or an errno.
int CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite,
             std::wstring* refusal = nullptr);
// An anonymous file in memory holding `content`, for a secret a program takes only from a file:
// it is on no disk, so nothing is left behind however this process ends. A child given the
// descriptor (SpawnOptions::inheritedDescriptors) reads it by the path InMemoryFilePath names.
// Returns the descriptor (close-on-exec, never one of the three standard streams), or -1 with
// errno set.
int CreateInMemoryFile(const char* name, std::string_view content);
// "/dev/fd/<descriptor>".
std::string InMemoryFilePath(int descriptor);
// Removes a file. Returns 0 or an errno.
int DeleteFile(const std::filesystem::path& path, std::wstring* refusal = nullptr);
// Lets the file's owner alone read, write and run it. Returns 0 or an errno.
int MakeRunnableByOwnerAlone(const std::filesystem::path& path, std::wstring* refusal = nullptr);
// The path of a file or folder however it is spelled (absolute, links followed as far as they
// exist; what does not exist yet is kept as spelled). Empty stays empty. Failed, with the reason,
// when it cannot be resolved (a folder on the way that may not be looked into, a link loop) or holds
// a NUL: two spellings of one path would then not be known for one.
Lookup<std::string> CanonicalPath(const std::string& path);

// Joins two path texts with exactly one "/" between them.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
// A file in `folder` whose name is made from outside text (task or object names): every "/" and
// control character of the name becomes "_", and "." or ".." becomes "_", so the path never leaves
// the folder and stays one line in the scripts and logs that name it.
std::wstring WorkFilePath(std::wstring_view folder, std::wstring_view name);

// The running executable and its folder, as /proc/self/exe names it; failed with the system's
// reason when that cannot be read, never an empty path that would name the current folder.
Lookup<std::filesystem::path> ModulePath();
Lookup<std::filesystem::path> ProgramFolder();
// The folder where all users' application data lives.
std::filesystem::path CommonAppDataFolder();

}  // namespace Kelvarin::Platform
