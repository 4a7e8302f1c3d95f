#pragma once
// The token replacer's view of the repository, over the metadata access object. Made on the
// stack for one expansion.

#include "metacom/MetadataReferenceTokenReplacer.h"

namespace Kelvarin {

class CKvlMetaCom;

class CKvlMetaComMetadataAccess : public MetadataReferenceTokenReplacer::MetadataAccess {
 public:
  explicit CKvlMetaComMetadataAccess(CKvlMetaCom& metaCom) : metaCom_(&metaCom) {}

  Platform::Lookup<std::wstring> GetObjectSchema(const structKvlObject& object) override;
  // A lookup by key or name; failed, with LastError, when the lookup fails (a missing detail row
  // among its failures).
  Platform::Lookup<Platform::Present> FindObject(structKvlObject& object, bool silent, bool headerOnly,
                                                 bool resolveDatabase) override;
  Platform::Lookup<Platform::Present> GetTableStorage(TableStorageInfo& storage,
                                                      std::int32_t defaultHasPrimaryIndex) override;
  Platform::Lookup<std::wstring> GetTargetConnection(std::int32_t connectionKey) override;
  // Always 100.
  std::int32_t GetMaxDisplayData() override { return 100; }

 private:
  CKvlMetaCom* metaCom_;
};

}  // namespace Kelvarin
