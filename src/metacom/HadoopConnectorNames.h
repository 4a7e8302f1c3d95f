#pragma once
// The Hadoop connectors a load can use, by key and by display name, process-wide.

#include <map>
#include <string>

namespace Kelvarin {

// Fills both tables (again); the names and keys stay the same however often it runs.
void SetHadoopConnectorNames();
// Key to display name ("NoConnector" to "No Connector (Native SSH)", ...).
const std::map<std::wstring, std::wstring>& HadoopConnectorNames();
// Display name to key.
const std::map<std::wstring, std::wstring>& HadoopConnectorKeys();

}  // namespace Kelvarin
