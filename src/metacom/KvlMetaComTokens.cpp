// Token expansion for one object: extended properties, repository parameters, then the
// object's own and referenced names.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComMetadataAccess.h"

namespace Kelvarin {

void CKvlMetaCom::StringSubstitutions(const structKvlObject& object, std::wstring& text, int flag) {
  text = ExpandExtendedPropertyTokens(text, object.name);
  text = SubstituteParameters(text);
  CKvlMetaComMetadataAccess access(*this);
  MetadataReferenceTokenReplacer(access).ReplaceObjectDdlTokens(object, text, flag);
}

std::wstring CKvlMetaCom::GetObjectSchema(const structKvlObject& object) {
  const std::int32_t type = object.storedDatabaseType;
  std::wstring schema = type == DatabaseType::Teradata || type == DatabaseType::Hive ? object.database : object.schema;
  if (schema.empty()) GetDefaultSchema(schema, type, object.connectionKey);
  return schema;
}

}  // namespace Kelvarin
