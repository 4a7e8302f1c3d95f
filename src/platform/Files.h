#pragma once
// File search, moves and copies, and the program's well-known folders.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Platform {

struct FoundFile {
  std::wstring name;            // the file name alone
  std::filesystem::path path;   // folder and name
  std::time_t lastWriteTime = 0;
  bool isDirectory = false;
};

// Entries of `folder` whose names match the wildcard `pattern` (* and ?, case-sensitive),
// sorted by name. A missing folder gives an empty list, and so does a folder or pattern that holds
// a NUL (it would name another folder). The moves, copies and deletes below refuse such a path
// with EINVAL.
std::vector<FoundFile> FindFiles(const std::filesystem::path& folder, std::wstring_view pattern);
// The same with the folder and the pattern in one text ("/data/in/*.csv").
std::vector<FoundFile> FindFiles(std::wstring_view folderAndPattern);

// Moves a file without replacing an existing target; across file systems it copies and
// removes the source. Returns 0 or the errno of the failure (EEXIST when the target exists).
int MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies a file; `overwrite` false refuses an existing target. Returns 0 or an errno.
int CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite);
// An anonymous file in memory holding `content`, for a secret a program takes only from a file:
// it is on no disk, so nothing is left behind however this process ends. A child given the
// descriptor (SpawnOptions::inheritedDescriptors) reads it by the path InMemoryFilePath names.
// Returns the descriptor (close-on-exec, never one of the three standard streams), or -1 with
// errno set.
int CreateInMemoryFile(const char* name, std::string_view content);
// "/dev/fd/<descriptor>".
std::string InMemoryFilePath(int descriptor);
// Removes a file. Returns 0 or an errno.
int DeleteFile(const std::filesystem::path& path);

// Joins two path texts with exactly one "/" between them.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
// A file in `folder` whose name is made from outside text (task or object names): every "/" and
// control character of the name becomes "_", and "." or ".." becomes "_", so the path never leaves
// the folder and stays one line in the scripts and logs that name it.
std::wstring WorkFilePath(std::wstring_view folder, std::wstring_view name);

// The running executable and its folder.
std::filesystem::path ModulePath();
std::filesystem::path ProgramFolder();
// The folder where all users' application data lives.
std::filesystem::path CommonAppDataFolder();

}  // namespace Kelvarin::Platform
