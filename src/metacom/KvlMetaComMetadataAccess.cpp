#include "metacom/KvlMetaComMetadataAccess.h"

#include "metacom/KvlMetaCom.h"

namespace Kelvarin {

std::wstring CKvlMetaComMetadataAccess::GetObjectSchema(const structKvlObject& object) {
  return metaCom_->GetObjectSchema(object);
}

bool CKvlMetaComMetadataAccess::FindObject(structKvlObject& object, bool silent, bool headerOnly,
                                           bool resolveDatabase) {
  CKvlMetaCom::KvlObjectLookupParameters parameters;
  parameters.type = CKvlMetaCom::KvlObjectLookupParameters::Type::ObjectKeyOrName;
  parameters.silent = silent;
  parameters.headerOnly = headerOnly;
  parameters.resolveDatabase = resolveDatabase;
  return metaCom_->GetObject(object, parameters) == KvlObjectLookupResult::Found;
}

bool CKvlMetaComMetadataAccess::GetTableStorage(TableStorageInfo& storage, std::int32_t defaultHasPrimaryIndex) {
  return metaCom_->GetTableStorage(storage, defaultHasPrimaryIndex);
}

bool CKvlMetaComMetadataAccess::GetTargetConnection(std::int32_t connectionKey, std::wstring& database) {
  return metaCom_->GetTargetConnectionDatabase(connectionKey, database);
}

}  // namespace Kelvarin
