// Token expansion for one object: extended properties, repository parameters, then the
// object's own and referenced names.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComMetadataAccess.h"

namespace Kelvarin {

// Properties go first and parameters are substituted in their result, so a parameter token that
// arrives with a property's value is still seen. A failed property step returns at once.
Platform::Lookup<std::wstring> CKvlMetaCom::ExpandPropertyAndParameterTokens(const std::wstring& text,
                                                                              const std::wstring& objectName) {
  const Platform::Lookup<std::wstring> properties = ExpandExtendedPropertyTokens(text, objectName);
  if (properties.IsFailed()) return properties;
  return SubstituteParameters(properties.Value());
}

// Works on its own copy and assigns the caller's text only after both steps succeed; on false the
// text is unchanged and LastError holds the reason.
bool CKvlMetaCom::StringSubstitutions(const structKvlObject& object, std::wstring& text, int flag) {
  Platform::Lookup<std::wstring> expanded = ExpandPropertyAndParameterTokens(text, object.name);
  if (expanded.IsFailed()) {
    LastError = expanded.Failure();
    return false;
  }
  CKvlMetaComMetadataAccess access(*this);
  std::wstring replaced = std::move(expanded).Value();
  // The optional carries a failure text, so a value here means the replacement failed.
  if (std::optional<std::wstring> failure = MetadataReferenceTokenReplacer(access).ReplaceObjectDdlTokens(object, replaced, flag)) {
    LastError = *failure;
    return false;
  }
  text = std::move(replaced);
  return true;
}

Platform::Lookup<std::wstring> CKvlMetaCom::GetObjectSchema(const structKvlObject& object) {
  using Schema = Platform::Lookup<std::wstring>;
  const std::int32_t type = object.storedDatabaseType;
  // For Teradata and Hive the database field plays the schema's part.
  const std::wstring& own = type == DatabaseType::Teradata || type == DatabaseType::Hive ? object.database : object.schema;
  if (!own.empty()) return Schema::Found(own);
  const Schema schema = GetDefaultSchema(type, object.connectionKey);
  // A default schema that is not found becomes a found empty text, so callers need only tell
  // failure from value.
  return schema.IsFailed() ? schema : Schema::Found(schema.ValueOr(L""));
}

}  // namespace Kelvarin
