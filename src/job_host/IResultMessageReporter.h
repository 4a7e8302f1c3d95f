#pragma once
// The job thread's result-message sink: a message of a type about an object, given by key or by
// name, becomes an audit or error row. Types count one lower than IBroWnd::ReportMessage's:
// 0 an error row "I"; 1 and 2 an audit row "I"; 3 an audit row "W"; any other an audit row "E".

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kelvarin {

// An audit row keeps this many characters of its message; the rest is lost.
constexpr std::size_t kLongestAuditMessage = 256;

class IResultMessageReporter {
 public:
  virtual ~IResultMessageReporter() = default;

  // The message is also the detail.
  virtual void WriteObjectMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& category,
                                  const std::wstring& message, std::int32_t context) = 0;
  // Looks the object up by key; an object that cannot be found gives no row.
  virtual void WriteObjectMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& category,
                                  const std::wstring& message, const std::wstring& detail, std::int32_t context) = 0;
  virtual void WriteResultMessage(std::int32_t messageType, const std::wstring& objectName,
                                  const std::wstring& category, const std::wstring& message, const std::wstring& detail,
                                  std::int32_t context) = 0;
  // The message is also the detail.
  virtual void WriteResultMessage(std::int32_t messageType, const std::wstring& objectName,
                                  const std::wstring& category, const std::wstring& message, std::int32_t context) = 0;
};

}  // namespace Kelvarin
