#include "metacom/MetadataReferenceTokenReplacer.h"

#include <optional>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Replace;

constexpr std::wstring_view kClosing = L"]";

std::optional<std::wstring> NonEmpty(const std::wstring& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// "$OBJECT$": the schema-qualified name for views and dimension views (on a custom database
// only for dimension views, on Teradata never), else the full name.
const std::wstring& ObjectTokenName(const structKvlObject& o) {
  const bool dimensionView = o.objectType == ObjectType::DimensionView;
  const bool view = o.objectType == ObjectType::View;
  bool schemaQualified = false;
  if (o.databaseType == DatabaseType::Custom) {
    schemaQualified = dimensionView;
  } else if (o.databaseType != DatabaseType::Teradata) {
    schemaQualified = dimensionView || view;
  }
  return schemaQualified ? o.schemaQualifiedName : o.fullName;
}

}  // namespace

template <typename Replacement>
void MetadataReferenceTokenReplacer::ReplaceReferenceTokens(std::wstring& text, std::wstring_view opening,
                                                            Replacement replacement) {
  for (std::size_t search = 0;;) {
    const std::size_t start = text.find(opening, search);
    if (start == std::wstring::npos) return;
    const std::size_t nameStart = start + opening.size();
    const std::size_t end = text.find(kClosing, nameStart);
    if (end == std::wstring::npos) return;
    structKvlObject found;
    found.name = text.substr(nameStart, end - nameStart);
    const std::wstring token = std::wstring(opening) + found.name + std::wstring(kClosing);
    if (access_.FindObject(found, true, false, true)) {
      if (std::optional<std::wstring> value = replacement(found)) text = Replace(text, token, *value);
    }
    search = start + 1;
  }
}

void MetadataReferenceTokenReplacer::ReplaceObjectDdlTokens(const structKvlObject& o, std::wstring& text, int flag) {
  const std::wstring& table = o.parentName.empty() ? o.name : o.parentName;
  text = Replace(text, L"$TABLE$", table);
  text = Replace(text, L"$INDEX$", table);
  if (flag != 0) return;

  text = Replace(text, L"$DATABASE$", o.database);
  const std::wstring schema = access_.GetObjectSchema(o);
  switch (o.databaseType) {
    case DatabaseType::SqlServer: text = Replace(text, L"$FILEGROUP$", o.tablespace); break;
    case DatabaseType::Db2: {
      text = Replace(text, L"$TABLESPACE$", o.tablespace);
      TableStorageInfo storage;
      storage.objectKey = o.parentKey < 1 ? o.objectKey : o.parentKey;
      storage.objectType = o.parentType < 1 ? o.objectType : o.parentType;
      storage.databaseType = o.databaseType;
      if (access_.GetTableStorage(storage, 1)) text = Replace(text, L"$INDEXSPACE$", storage.indexspace);
      break;
    }
    case DatabaseType::Teradata: break;
    default: text = Replace(text, L"$TABLESPACE$", o.tablespace); break;
  }
  text = Replace(text, L"$SCHEMA$", schema);
  text = Replace(text, L"$OBJECT$", ObjectTokenName(o));
  text = Replace(text, L"$OWNER$", o.targetOwner);

  const MetadataSettings& settings = GetMetadataSettings();
  if (settings.repositoryType == DatabaseType::SqlServer) {
    // The repository database of a SQL Server repository is the warehouse connection's.
    std::wstring database;
    if (access_.GetTargetConnection(0, database) && !database.empty()) text = Replace(text, L"[METABASE]", database);
  } else {
    text = Replace(text, L"[METABASE]", settings.database);
  }

  const bool sqlServerProcedure = o.objectType == ObjectType::Procedure && o.databaseType == DatabaseType::SqlServer;
  const auto fullName = [](const structKvlObject& found) { return NonEmpty(found.fullName); };
  ReplaceReferenceTokens(text, L"[TABLEOWNER].[", fullName);
  ReplaceReferenceTokens(text, L"[FUNCTIONOWNER].[", fullName);
  ReplaceReferenceTokens(text, L"[PROCEDUREOWNER].[", [sqlServerProcedure](const structKvlObject& found) {
    if (sqlServerProcedure) return std::optional<std::wstring>(found.database + L"." + found.schema + L"." + found.name);
    return NonEmpty(found.statementName);
  });
  if (o.databaseType == DatabaseType::Teradata) ReplaceReferenceTokens(text, L"[", fullName);
  ReplaceReferenceTokens(text, L"[SEQUENCE.", [](const structKvlObject& found) { return NonEmpty(found.sequenceName); });
  ReplaceReferenceTokens(text, L"[SCHEMA.", [sqlServerProcedure](const structKvlObject& found) {
    if (sqlServerProcedure) return std::optional<std::wstring>(found.schema.empty() ? L"dbo" : found.schema);
    return NonEmpty(found.schema);
  });
  ReplaceReferenceTokens(text, L"[DATABASE.", [this](const structKvlObject& found) {
    if (!found.database.empty()) return std::optional<std::wstring>(found.database);
    std::wstring database;
    if (access_.GetTargetConnection(found.connectionKey, database) && !database.empty()) return NonEmpty(database);
    return std::optional<std::wstring>();
  });

  text = Replace(text, L"$MAXDISPLAYDATA$", std::to_wstring(access_.GetMaxDisplayData()));
}

}  // namespace Kelvarin
