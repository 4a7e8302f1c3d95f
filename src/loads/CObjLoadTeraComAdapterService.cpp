// Load type "A": the whole load is a job of the VYN adapter service; the metadata access object
// runs it and waits for its end. The load dispatch makes the service's client before the pre-load
// action, so that a load whose service cannot be used leaves its target as it was.

#include "loads/CObjLoadTeraCom.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IResultMessageReporter.h"

namespace Kelvarin {
namespace {

constexpr std::int32_t kAdapterLoadAction = 8;
constexpr std::int32_t kInformationMessage = 1;
constexpr std::int32_t kErrorMessage = 4;

}  // namespace

bool CObjLoadTeraCom::AdapterServiceLoad(const structKvlObject& object, std::int32_t, std::int32_t connectionKey,
                                         const std::wstring&) {
  std::wstring error;
  const std::unique_ptr<VYN::AdapterService> service = frame->metaCom->MakeVynService(connectionKey, error);
  return service ? RunAdapterServiceLoad(object, *service) : FailAdapterServiceLoad(error);
}

bool CObjLoadTeraCom::RunAdapterServiceLoad(const structKvlObject& object, VYN::AdapterService& service) {
  std::wstring error;
  std::vector<std::wstring> lines;
  const bool completed =
      frame->metaCom->RunVynJobWithMessages(service, object.objectKey, error, lines, kAdapterLoadAction);
  const std::int64_t rows = CKvlMetaCom::GetVynRowCount(lines);
  for (const std::wstring& line : lines) {
    reporter->WriteResultMessage(completed ? kInformationMessage : kErrorMessage, object.name, L"Load", line, 0);
  }
  if (!completed) return FailAdapterServiceLoad(error);
  resultCode = 1;
  resultText = rows == -1 ? L"Load complete" : Platform::Format(L"Load complete; loaded %ld rows", rows);
  return true;
}

bool CObjLoadTeraCom::FailAdapterServiceLoad(const std::wstring& error) {
  resultCode = -1;
  resultText = error.empty() ? L"Load failed" : error;
  return Fail(resultText);
}

}  // namespace Kelvarin
