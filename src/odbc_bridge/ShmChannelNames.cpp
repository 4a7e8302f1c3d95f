/*
 * Builds the names of the shared-memory channels and reads them back, strictly enough that only
 * names the builders could have written are accepted. Both parsers strip a fixed prefix and then
 * let ReadNumber eat one number after another from the front of the rest. ChannelOfObject goes the
 * other way: it cuts an object's ending off and checks what is left with those parsers.
 */
#include "odbc_bridge/ShmChannelNames.h"

#include <charconv>

namespace Kelvarin {
namespace {

constexpr std::string_view kManagementPrefix = "ThreadManagementChannel_";
constexpr std::string_view kThreadPrefix = "KvOdbcShmThreadEvent_";

// Reads an unsigned decimal without sign or leading zeros up to `end` (or the end of the text).
template <typename Number>
bool ReadNumber(std::string_view& text, Number& number, char end) {
  // An `end` of '\0' stands for the end of the text, so nothing may follow the last number.
  std::size_t length = end == '\0' ? text.size() : text.find(end);
  // Refusing leading zeros leaves each number one spelling: "0" passes, "007" does not. The length
  // is checked before text[0] is read.
  if (length == std::string_view::npos || length == 0 || (text[0] == '0' && length > 1)) return false;
  auto [rest, error] = std::from_chars(text.data(), text.data() + length, number);
  // A value too large for Number sets the error; "12a" stops early, so `rest` falls short of the
  // end.
  if (error != std::errc() || rest != text.data() + length) return false;
  text.remove_prefix(end == '\0' ? length : length + 1);
  return true;
}

bool IsThreadChannelName(std::string_view name) {
  if (!name.starts_with(kThreadPrefix)) return false;
  name.remove_prefix(kThreadPrefix.size());
  std::uint32_t processId = 0, threadId = 0;
  std::uint64_t clientId = 0;
  return ReadNumber(name, processId, '_') && ReadNumber(name, clientId, '_') && ReadNumber(name, threadId, '\0');
}

}  // namespace

std::string ManagementChannelName(std::uint32_t processId, std::uint64_t clientId) {
  return std::string(kManagementPrefix) + std::to_string(processId) + "_" + std::to_string(clientId);
}

std::string ThreadChannelName(std::uint32_t processId, std::uint64_t clientId, std::uint32_t threadId) {
  return std::string(kThreadPrefix) + std::to_string(processId) + "_" + std::to_string(clientId) + "_" +
         std::to_string(threadId);
}

std::optional<ManagementChannelOwner> ParseManagementChannelName(std::string_view name) {
  if (!name.starts_with(kManagementPrefix)) return std::nullopt;
  name.remove_prefix(kManagementPrefix.size());
  ManagementChannelOwner owner;
  if (!ReadNumber(name, owner.processId, '_') || !ReadNumber(name, owner.clientId, '\0')) return std::nullopt;
  return owner;
}

bool IsThreadChannelOf(std::string_view name, const ManagementChannelOwner& owner) {
  // The closing "_" keeps client 1 from matching the channels of client 12.
  const std::string prefix =
      std::string(kThreadPrefix) + std::to_string(owner.processId) + "_" + std::to_string(owner.clientId) + "_";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  std::uint32_t threadId = 0;
  return ReadNumber(name, threadId, '\0');
}

std::optional<std::string_view> ChannelOfObject(std::string_view objectName) {
  for (std::string_view suffix : {kRequestEventSuffix, kResponseEventSuffix, kMappingSuffix, kOwnerLockSuffix}) {
    if (!objectName.ends_with(suffix)) continue;
    // The result is a view into objectName's characters, so it lasts only as long as they do.
    const std::string_view channel = objectName.substr(0, objectName.size() - suffix.size());
    if (IsThreadChannelName(channel) || ParseManagementChannelName(channel).has_value()) return channel;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace Kelvarin
