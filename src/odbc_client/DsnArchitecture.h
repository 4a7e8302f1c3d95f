#pragma once
// Architecture of an ODBC data source. It chooses the back end that carries a connection's calls:
// "32" goes through the shared-memory server program, "64" to the driver manager in this process.

#include <cstdint>

namespace Kelvarin {

enum class DsnArchitecture : std::int32_t {
  Bits32 = 0,
  Bits64 = 1,
};

}  // namespace Kelvarin
