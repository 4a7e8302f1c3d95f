// DDL that the target operations do not build themselves: the text a template linked to the
// object generates through the template engine, and the work the adapter service does for Hive
// targets. Service failures never leave these operations as exceptions: their texts land in the
// last error and, with the services' output, in the message text.

#include <exception>
#include <memory>

#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "services/KvlTemplateCom.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

// Replicated-view copies take their template from the view they copy, as indexes do from their
// table.
constexpr std::int32_t kViewAliasType = 68;

}  // namespace

bool TargetOperations::GenerateTemplateDdl(const structKvlObject& object, TemplateEngine::OperationType kind,
                                           std::wstring& ddl) {
  if (!ddl.empty()) return false;
  const bool owned = object.objectType == ObjectType::Index || object.objectType == kViewAliasType;
  const std::int32_t ownerKey = owned && object.parentKey >= 1 ? object.parentKey : object.objectKey;
  const std::int32_t ownerType = owned && object.parentType >= 1 ? object.parentType : object.objectType;
  LastError.clear();
  if (metaCom_ == nullptr) return false;
  // Only a template that is not there lets the caller build its own DDL: one that could not be
  // read would have generated other DDL.
  const CKvlTemplateCom::OpenedTemplate linked =
      CKvlTemplateCom::FindTemplateForObject(*metaCom_, ownerKey, ownerType, kind);
  if (linked.IsFailed()) return FailRepositoryLookup(linked.Failure());
  if (linked.IsAbsent()) return false;
  std::vector<std::wstring> lines;
  bool generated = false;
  try {
    generated = metaCom_->GetTemplateEngineSupport().EvaluateSynchronous(
        linked.Value()->GetName(), object.objectKey, object.objectType, L"", kind, ddl, LastError, lines);
  } catch (const std::exception& failure) {
    LastError = Platform::FromUtf8(failure.what());
  }
  if (generated) return true;
  for (const std::wstring& line : lines) AddMessage(line);
  return false;
}

bool TargetOperations::RunAdapterServiceAction(std::int32_t connectionKey, std::int32_t objectKey,
                                               std::int32_t action) {
  if (metaCom_ == nullptr) return false;
  LastError.clear();
  std::vector<std::wstring> lines;
  const bool done = metaCom_->RunVynJobWithMessages(connectionKey, objectKey, LastError, lines, action);
  if (!done && !LastError.empty()) AddMessage(LastError);
  for (const std::wstring& line : lines) AddMessage(line);
  return done;
}

bool TargetOperations::GetAdapterDropDdl(const structKvlObject& object, std::int32_t key,
                                         std::vector<std::wstring>& statements) {
  if (metaCom_ == nullptr) return false;
  LastError.clear();
  const bool done = metaCom_->GetVynDropDdl(object.connectionKey, key, LastError, statements);
  if (!done && !LastError.empty()) AddMessage(LastError);
  return done;
}

}  // namespace Kelvarin::TargetAccess
