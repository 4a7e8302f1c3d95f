#pragma once
// Work made before it is sent: the work files a run writes, the command lines it runs and the
// statements it sends, each judged by the check of the place that takes it (the file writer, the
// start of a child, the ODBC dispatcher) before any of them is sent, and then sent as made. A load
// makes all of its own so before its pre-load action, which then runs only when all was accepted.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextFile.h"

namespace Kelvarin {

// Creates (or empties) the work file with the text, readable, writable and runnable by its owner
// alone; or why it could not (a text or name that holds a NUL is refused: Platform::TextFileWriter).
Platform::FileWritten WriteRunnableWorkFile(const std::wstring& path, const std::wstring& content);

// A work file: its path, its text, and what a failure to write it is told after; a runnable one is
// readable, writable and runnable by its owner alone (WriteRunnableWorkFile).
struct MadeFile {
  std::wstring path;
  std::wstring text;
  std::wstring failure;
  bool runnable = false;

  // The writer's refusal of the file (Platform::TextFileRefusal) after `failure`; nothing when it
  // can be written.
  std::optional<std::wstring> Refusal() const;
  // Writes it: nothing, or `failure` and why it was not written (a file not written whole is
  // removed).
  std::optional<std::wstring> Write() const;
};

// The file at `path` holding `text`, whose failure is "An attempt to create the file <path> has
// failed!\n".
MadeFile MakeWorkFile(const std::wstring& path, const std::wstring& text);

// A command line run by the command interpreter, with the "NAME=value" variables and the
// descriptors of this process that its run alone gets.
struct MadeCommand {
  std::wstring command;
  std::vector<std::string> environment;
  std::vector<int> descriptors;

  // The refusal of its start (CommandRefusal); nothing when it can start.
  std::optional<std::wstring> Refusal() const;
  // Runs it and waits (RunSystemCommand): its exit code, or nullopt with an errno in `error`.
  std::optional<std::int32_t> Run(int& error) const;
};

// The refusal of a statement the dispatcher would refuse (KvOdbcDispatcher::StatementRefusal),
// after `failure`, what its refusal is told after when it is sent ("Attempt to ... has failed!\n").
std::optional<std::wstring> StatementRefusal(std::wstring_view failure, std::wstring_view statement);

// The first refusal of the list, which is judged in order; nothing when there is none.
std::optional<std::wstring> FirstRefusal(std::initializer_list<std::optional<std::wstring>> refusals);

}  // namespace Kelvarin
