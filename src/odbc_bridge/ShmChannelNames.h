#pragma once
// Names and sizes of the shared-memory channels. A client (one per process in the program) has a
// management channel, "ThreadManagementChannel_<process id>_<client id>", and one channel per
// calling thread, "KvOdbcShmThreadEvent_<process id>_<client id>_<thread id>"; all numbers are
// unsigned decimal. Each channel is three named objects: <name>_RequestEvent, <name>_ResponseEvent
// and <name>_Mapping.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

constexpr std::uint32_t kManagementChannelCapacity = 1024;
constexpr std::uint32_t kThreadChannelCapacity = 16777216;

std::string ManagementChannelName(std::uint32_t processId, std::uint64_t clientId);
std::string ThreadChannelName(std::uint32_t processId, std::uint64_t clientId, std::uint32_t threadId);

struct ManagementChannelOwner {
  std::uint32_t processId = 0;
  std::uint64_t clientId = 0;
};
// The client a management channel name belongs to; no value for a name of another form.
std::optional<ManagementChannelOwner> ParseManagementChannelName(std::string_view name);
// Whether a thread channel name belongs to that client.
bool IsThreadChannelOf(std::string_view name, const ManagementChannelOwner& owner);

// The process that created a channel object ("<channel name>_RequestEvent", "_ResponseEvent" or
// "_Mapping" of either kind of channel); no value for a name of another form.
std::optional<std::uint32_t> ChannelObjectOwner(std::string_view objectName);

}  // namespace Kelvarin
