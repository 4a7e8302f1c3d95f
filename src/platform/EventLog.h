#pragma once
// The system log under the ident "Varnholt": where messages go when the log file cannot be written.

#include <string_view>

namespace Kelvarin::Platform {

enum class EventType { Error, Warning, Information };

void ReportEvent(EventType type, std::wstring_view message);

}  // namespace Kelvarin::Platform
