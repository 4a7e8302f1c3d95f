/*
 * Sends messages to syslog as UTF-8, opening the log once even when several threads report first
 * at the same time.
 */
#include "platform/EventLog.h"

#include <syslog.h>

#include <mutex>

#include "platform/Text.h"

namespace Kelvarin::Platform {

void ReportEvent(EventType type, std::wstring_view message) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("Varnholt", LOG_PID, LOG_USER); });
  int priority = type == EventType::Error ? LOG_ERR : type == EventType::Warning ? LOG_WARNING : LOG_INFO;
  // The fixed format keeps percent signs in the message literal.
  syslog(priority, "%s", ToUtf8(message).c_str());
}

}  // namespace Kelvarin::Platform
