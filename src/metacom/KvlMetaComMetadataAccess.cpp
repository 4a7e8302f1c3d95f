#include "metacom/KvlMetaComMetadataAccess.h"

#include "metacom/KvlMetaCom.h"

namespace Kelvarin {

std::wstring CKvlMetaComMetadataAccess::GetObjectSchema(const structKvlObject& object) {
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
  return Found::Failed(metaCom_->LastErrorWithDiagnostic());
}

bool CKvlMetaComMetadataAccess::GetTableStorage(TableStorageInfo& storage, std::int32_t defaultHasPrimaryIndex) {
  return metaCom_->GetTableStorage(storage, defaultHasPrimaryIndex);
}

Platform::Lookup<std::wstring> CKvlMetaComMetadataAccess::GetTargetConnection(std::int32_t connectionKey) {
  return metaCom_->GetTargetConnectionDatabase(connectionKey);
}

}  // namespace Kelvarin
