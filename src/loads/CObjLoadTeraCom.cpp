#include "loads/CObjLoadTeraCom.h"

#include "scheduler/shared/CMainFrameShared.h"

namespace Kelvarin {

CObjLoadTeraCom::CObjLoadTeraCom(IResultMessageReporter* resultReporter) : reporter(resultReporter) {}
CObjLoadTeraCom::~CObjLoadTeraCom() = default;

bool CObjLoadTeraCom::RefuseRoad(const std::wstring& message) {
  resultText = message;
  resultCode = -3;
  if (frame != nullptr) frame->lastError = message;
  return false;
}

bool CObjLoadTeraCom::Load(std::int32_t, const std::wstring&, std::int32_t, std::int32_t) {
  return RefuseRoad(L"Loads of load tables are not supported in this build of the job runner.");
}

std::int32_t CObjLoadTeraCom::NativeLoad(std::int32_t, const std::wstring&, std::int32_t, std::int32_t, std::int32_t,
                                         std::int32_t) {
  RefuseRoad(L"Native loads are not supported in this build of the job runner.");
  return 0;
}

bool CObjLoadTeraCom::RunBteqProcedure(const std::wstring&, std::int32_t, std::int32_t, std::int32_t) {
  return RefuseRoad(L"BTEQ procedures are not supported in this build of the job runner.");
}

}  // namespace Kelvarin
