#pragma once
// The Hadoop attribute text of a connection: pairs written as name "[KVH]" value "[KVH]".

#include <map>
#include <string>
#include <string_view>

namespace Kelvarin {

// Adds the pairs of `text` to `attributes` (a later pair replaces an earlier one of the same
// name). False with `error` set for an empty text, a name without its closing marker (the pairs
// before it stay) or characters without a marker at the end (the pairs stay).
bool ParseHadoopConnectionAttributes(std::wstring_view text, std::map<std::wstring, std::wstring>& attributes,
                                     std::wstring& error);

// The failure text of the last read of a connection's Hadoop attributes, process-wide.
std::wstring GetHadoopSettingsText();
void SetHadoopSettingsText(std::wstring text);

// Where the adapter service is reached, from a connection's Hadoop attributes
// ("CP_VYN_Host", "CP_VYN_Port", "CP_VYN_Context", "CP_VYN_SqoopBaseTargetDir").
struct AdapterServiceSettings {
  std::wstring host;
  std::wstring port;
  std::wstring basePath;
  std::wstring sqoopBaseTargetDir;
};

}  // namespace Kelvarin
