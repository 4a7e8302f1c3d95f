/*
 * Answers the token replacer's questions by passing each one to a single CKvlMetaCom, which it
 * points to but does not own. Booleans and lookup codes coming back are turned into Found, Absent
 * or Failed, and a failure takes the object's last error text with it. Records handed in by
 * reference are filled in place, so Found often carries nothing itself.
 */
#include "metacom/KvlMetaComMetadataAccess.h"

#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"

namespace Kelvarin {

Platform::Lookup<std::wstring> CKvlMetaComMetadataAccess::GetObjectSchema(const structKvlObject& object) {
  return metaCom_->GetObjectSchema(object);
}

Platform::Lookup<Platform::Present> CKvlMetaComMetadataAccess::FindObject(structKvlObject& object, bool silent,
                                                                         bool headerOnly, bool resolveDatabase) {
  using Found = Platform::Lookup<Platform::Present>;
  CKvlMetaCom::KvlObjectLookupParameters parameters;
  parameters.type = CKvlMetaCom::KvlObjectLookupParameters::Type::ObjectKeyOrName;
  parameters.silent = silent;
  parameters.headerOnly = headerOnly;
  parameters.resolveDatabase = resolveDatabase;
  switch (metaCom_->GetObject(object, parameters)) {
    case KvlObjectLookupResult::Found: return Found::Found({});
    case KvlObjectLookupResult::NotFound: return Found::Absent();
    case KvlObjectLookupResult::Failed: break;
  }
  // Reached by the Failed case, whose break leaves the switch.
  return Found::Failed(metaCom_->LastErrorWithDiagnostic());
}

Platform::Lookup<Platform::Present> CKvlMetaComMetadataAccess::GetTableStorage(TableStorageInfo& storage,
                                                                              std::int32_t defaultHasPrimaryIndex) {
  using Read = Platform::Lookup<Platform::Present>;
  // Types without storage are answered before the repository is asked, so Absent here is no error.
  if (!IsViewObjectType(storage.objectType) && !HasTableStorageOptions(storage.objectType)) return Read::Absent();
  if (metaCom_->GetTableStorage(storage, defaultHasPrimaryIndex)) return Read::Found({});
  return Read::Failed(metaCom_->LastErrorWithDiagnostic());
}

Platform::Lookup<std::wstring> CKvlMetaComMetadataAccess::GetTargetConnection(std::int32_t connectionKey) {
  return metaCom_->GetTargetConnectionDatabase(connectionKey);
}

}  // namespace Kelvarin
