/*
 * Shifts the message history from its oldest end, so that no text is overwritten before it is
 * copied.
 */
#include "job_host/CMainFrameShared.h"

#include "metacom/KvlMetaCom.h"
#include "target/TargetOperations.h"

namespace Kelvarin {

CMainFrameShared::CMainFrameShared() = default;
// Defined here because deleting the unique_ptr members needs their complete types.
CMainFrameShared::~CMainFrameShared() = default;

void CMainFrameShared::RememberMessage(const std::wstring& text) {
  messageHistory[2] = messageHistory[1];
  messageHistory[1] = messageHistory[0];
  messageHistory[0] = text;
}

void CMainFrameShared::WriteLog(const std::wstring&, std::int32_t) {}

}  // namespace Kelvarin
