#include "exports/CObjExportTeraCom.h"

#include "scheduler/shared/CMainFrameShared.h"

namespace Kelvarin {

CObjExportTeraCom::CObjExportTeraCom() = default;
CObjExportTeraCom::~CObjExportTeraCom() = default;

bool CObjExportTeraCom::Export(std::int32_t, const std::wstring&, std::int32_t, std::int32_t) {
  resultText = L"Exports are not supported in this build of the job runner.";
  resultCode = -3;
  if (frame != nullptr) frame->lastError = resultText;
  return false;
}

}  // namespace Kelvarin
