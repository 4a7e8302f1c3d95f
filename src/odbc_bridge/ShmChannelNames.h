#pragma once
// Names and sizes of the shared-memory channels. A client (one per process in the program) has a
// management channel, "ThreadManagementChannel_<process id>_<client id>", and one channel per
// calling thread, "KvOdbcShmThreadEvent_<process id>_<client id>_<thread id>"; all numbers are
// unsigned decimal. Each channel is three named objects, <name>_RequestEvent, <name>_ResponseEvent
// and <name>_Mapping, and while they are named its creator's lock file, <name>_Owner. The
// process id makes a name unique within its PID namespace only: whether a creator lives is told
// by its lock, never by that id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

constexpr std::uint32_t kManagementChannelCapacity = 1024;
constexpr std::uint32_t kThreadChannelCapacity = 16777216;
// The most bytes the server binds or reads one value into, half a channel: no single value may
// need more than a reply holds.
constexpr std::uint64_t kLargestValueBuffer = kThreadChannelCapacity / 2;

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

// The endings of a channel's object names, after the channel's name.
constexpr std::string_view kRequestEventSuffix = "_RequestEvent";
constexpr std::string_view kResponseEventSuffix = "_ResponseEvent";
constexpr std::string_view kMappingSuffix = "_Mapping";
constexpr std::string_view kOwnerLockSuffix = "_Owner";

// The channel an object belongs to (the name before one of the endings above, a name of either
// kind of channel); no value for a name of another form.
std::optional<std::string_view> ChannelOfObject(std::string_view objectName);

}  // namespace Kelvarin
