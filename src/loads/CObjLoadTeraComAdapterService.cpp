// Load type "A": the whole load is a job of the VYN adapter service; the metadata access object
// runs it and waits for its end. The load dispatch makes the service's client, and judges the
// request that starts the job, before the pre-load action, so that a load whose service cannot be
// used leaves its target as it was.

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
  if (!service) return FailAdapterServiceLoad(error);
  if (const std::optional<std::wstring> refusal = service->InvokeJobRefusal()) return FailAdapterServiceLoad(*refusal);
  return RunAdapterServiceLoad(object.objectKey, object.name, *service);
}

bool CObjLoadTeraCom::RunAdapterServiceLoad(std::int32_t key, const std::wstring& name, VYN::AdapterService& service) {
  std::wstring error;
  std::vector<std::wstring> lines;
  const bool completed = frame->metaCom->RunVynJobWithMessages(service, key, error, lines, kAdapterLoadAction);
  const std::int64_t rows = CKvlMetaCom::GetVynRowCount(lines);
  for (const std::wstring& line : lines) {
    reporter->WriteResultMessage(completed ? kInformationMessage : kErrorMessage, name, L"Load", line, 0);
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
