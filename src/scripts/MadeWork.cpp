/*
 * Carries out work that was prepared beforehand, pairing each check with the action it stands for.
 * A MadeFile or MadeCommand is judged by Refusal and sent by Write or Run from the same fields, so
 * what was judged is what is sent. Refused files and statements are told after the failure text
 * their maker chose, which lets a refusal read like a failed attempt.
 */
#include "scripts/MadeWork.h"

#include <cstring>
#include <filesystem>

#include "odbc_client/KvOdbcDispatcher.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {

std::optional<std::wstring> MadeFile::Refusal() const {
  const std::optional<std::wstring> refusal = Platform::TextFileRefusal(Platform::ToUtf8(path), text);
  if (!refusal) return std::nullopt;
  return failure + *refusal;
}

Platform::FileWritten WriteRunnableWorkFile(const std::wstring& path, const std::wstring& content) {
  Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(path), content);
  if (!written) return written;
  // The mode is changed only once the text is in the file; an error here becomes the failure text
  // of the result.
  const int error = Platform::MakeRunnableByOwnerAlone(Platform::ToUtf8(path));
  if (error != 0) written.failure = Platform::FromUtf8(std::strerror(error));
  return written;
}

std::optional<std::wstring> MadeFile::Write() const {
  const Platform::FileWritten written =
      runnable ? WriteRunnableWorkFile(path, text) : Platform::WriteTextFile(Platform::ToUtf8(path), text);
  if (written) return std::nullopt;
  return failure + written.failure;
}

MadeFile MakeWorkFile(const std::wstring& path, const std::wstring& text) {
  return {path, text, L"An attempt to create the file " + path + L" has failed!\n"};
}

std::optional<std::wstring> MadeCommand::Refusal() const { return CommandRefusal(command, environment, descriptors); }

std::optional<std::int32_t> MadeCommand::Run(int& error) const {
  return RunSystemCommand(command, environment, error, descriptors);
}

std::optional<std::wstring> StatementRefusal(std::wstring_view failure, std::wstring_view statement) {
  const std::optional<std::wstring> refusal = KvOdbcDispatcher::StatementRefusal(statement);
  if (!refusal) return std::nullopt;
  return std::wstring(failure) + *refusal;
}

std::optional<std::wstring> FirstRefusal(std::initializer_list<std::optional<std::wstring>> refusals) {
  // The refusals are arguments, so all were worked out before the call; their order only settles
  // which one is told.
  for (const std::optional<std::wstring>& refusal : refusals) {
    if (refusal) return refusal;
  }
  return std::nullopt;
}

}  // namespace Kelvarin
