/*
 * Token replacement runs as a fixed sequence of passes over one text: first the tokens filled from
 * the object's own record, then the bracketed references, each of which is looked up by name
 * through the access. Later passes see what earlier ones wrote, so "[TABLEOWNER].[$TABLE$]" for
 * the table sales is first turned into "[TABLEOWNER].[sales]" and then resolved. Failed lookups
 * end the sequence with a reason, while absent ones leave their token. The passes work on a copy
 * that reaches the caller's text only on success.
 */
#include "metacom/MetadataReferenceTokenReplacer.h"

#include <optional>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Replace;

// A name runs to the first closing bracket, so a name that itself holds one cannot be referred to.
constexpr std::wstring_view kClosing = L"]";

using Name = Platform::Lookup<std::wstring>;

// A name that is empty is no name: its token stays.
Name NonEmpty(const std::wstring& text) { return text.empty() ? Name::Absent() : Name::Found(text); }
// A failed or absent lookup passes through unchanged, so its reason is kept; only a found but
// empty text turns into absent.
Name NonEmpty(const Name& name) { return name.IsFound() ? NonEmpty(name.Value()) : name; }

// "$OBJECT$": the schema-qualified name for views and dimension views (on a custom database
// only for dimension views, on Teradata never), else the full name.
const std::wstring& ObjectTokenName(const structKvlObject& o) {
  const bool dimensionView = o.objectType == ObjectType::DimensionView;
  const bool view = o.objectType == ObjectType::View;
  bool schemaQualified = false;
  // A plain view shows the difference: on SQL Server it gives its schema-qualified name, on a
  // custom database its full name.
  if (o.databaseType == DatabaseType::Custom) {
    schemaQualified = dimensionView;
  } else if (o.databaseType != DatabaseType::Teradata) {
    schemaQualified = dimensionView || view;
  }
  return schemaQualified ? o.schemaQualifiedName : o.fullName;
}

}  // namespace

// Walks the text from left to right and resolves one name at a time. The walk ends without a
// failure when no opening, or no closing bracket after it, is left. The replacement decides by its
// own result whether the token changes, stays or fails the whole call.
template <typename Replacement>
std::optional<std::wstring> MetadataReferenceTokenReplacer::ReplaceReferenceTokens(std::wstring& text,
                                                                                   std::wstring_view opening,
                                                                                   Replacement replacement) {
  for (std::size_t search = 0;;) {
    const std::size_t start = text.find(opening, search);
    if (start == std::wstring::npos) return std::nullopt;
    const std::size_t nameStart = start + opening.size();
    const std::size_t end = text.find(kClosing, nameStart);
    if (end == std::wstring::npos) return std::nullopt;
    structKvlObject found;
    found.name = text.substr(nameStart, end - nameStart);
    // The next search starts one character further on, not behind the closing bracket, so that an
    // opening inside the name just read is still tried: with the opening "[", the text "[a[b]"
    // gives the name "a[b" and then "b".
    search = start + 1;
    // No name names no object.
    if (found.name.empty()) continue;
    // Built before the lookup, because FindObject fills the same record and may change the name
    // the text was written with.
    const std::wstring token = std::wstring(opening) + found.name + std::wstring(kClosing);
    const Platform::Lookup<Platform::Present> lookup = access_.FindObject(found, true, false, true);
    if (lookup.IsFailed()) return L"The object of the token " + token + L" could not be looked up: " + lookup.Failure();
    if (lookup.IsFound()) {
      Platform::Lookup<std::wstring> value = replacement(found);
      if (value.IsFailed()) return L"The token " + token + L" could not be replaced: " + value.Failure();
      if (value.IsFound()) text = Replace(text, token, value.Value());
    }
  }
}

std::optional<std::wstring> MetadataReferenceTokenReplacer::ReplaceObjectDdlTokens(const structKvlObject& object,
                                                                                   std::wstring& text, int flag) {
  // A lookup can fail after several tokens are already replaced; the copy keeps such a
  // half-replaced text from the caller.
  std::wstring replaced = text;
  if (std::optional<std::wstring> failure = ReplaceTokens(object, replaced, flag)) return failure;
  text = std::move(replaced);
  return std::nullopt;
}

std::optional<std::wstring> MetadataReferenceTokenReplacer::ReplaceTokens(const structKvlObject& o, std::wstring& text,
                                                                          int flag) {
  // An object with a parent takes the parent's name: for the name "ix1" with the parent "sales",
  // "$TABLE$" becomes "sales".
  const std::wstring& table = o.parentName.empty() ? o.name : o.parentName;
  text = Replace(text, L"$TABLE$", table);
  text = Replace(text, L"$INDEX$", table);
  // Up to here nothing was asked of the repository, so a call with a flag cannot fail.
  if (flag != 0) return std::nullopt;

  text = Replace(text, L"$DATABASE$", o.database);
  // A storage token that does not belong to the object's database type stays in the text:
  // "$FILEGROUP$" is replaced on SQL Server only, and "$TABLESPACE$" neither there nor on
  // Teradata.
  switch (o.databaseType) {
    case DatabaseType::SqlServer: text = Replace(text, L"$FILEGROUP$", o.tablespace); break;
    case DatabaseType::Db2: {
      text = Replace(text, L"$TABLESPACE$", o.tablespace);
      // The storage settings are read only for a text that has the token; otherwise an unreadable
      // record would fail a replacement that does not need it.
      if (text.find(L"$INDEXSPACE$") == std::wstring::npos) break;
      TableStorageInfo storage;
      // Storage is that of the parent when there is one: a parent key of 40 reads the record of
      // object 40, and a key below 1 means the object's own.
      storage.objectKey = o.parentKey < 1 ? o.objectKey : o.parentKey;
      storage.objectType = o.parentType < 1 ? o.objectType : o.parentType;
      storage.databaseType = o.databaseType;
      const Platform::Lookup<Platform::Present> read = access_.GetTableStorage(storage, 1);
      if (read.IsFailed()) return L"The token $INDEXSPACE$ could not be replaced: " + read.Failure();
      if (read.IsFound()) text = Replace(text, L"$INDEXSPACE$", storage.indexspace);
      break;
    }
    case DatabaseType::Teradata: break;
    default: text = Replace(text, L"$TABLESPACE$", o.tablespace); break;
  }
  // Asked only when the token is present, since the lookup can fail and would then fail the whole
  // text.
  if (text.find(L"$SCHEMA$") != std::wstring::npos) {
    const Platform::Lookup<std::wstring> schema = access_.GetObjectSchema(o);
    if (schema.IsFailed()) return L"The token $SCHEMA$ could not be replaced: " + schema.Failure();
    text = Replace(text, L"$SCHEMA$", schema.Value());
  }
  text = Replace(text, L"$OBJECT$", ObjectTokenName(o));
  text = Replace(text, L"$OWNER$", o.targetOwner);

  const MetadataSettings& settings = GetMetadataSettings();
  if (settings.repositoryType == DatabaseType::SqlServer) {
    // The repository database of a SQL Server repository is the warehouse connection's.
    if (text.find(L"[METABASE]") != std::wstring::npos) {
      const Platform::Lookup<std::wstring> database = NonEmpty(access_.GetTargetConnection(0));
      if (database.IsFailed()) return L"The token [METABASE] could not be replaced: " + database.Failure();
      if (database.IsFound()) text = Replace(text, L"[METABASE]", database.Value());
    }
  } else {
    text = Replace(text, L"[METABASE]", settings.database);
  }

  // Decided by the object whose text is being replaced, not by the object a token names; the two
  // lambdas below apply it to each object found.
  const bool sqlServerProcedure = o.objectType == ObjectType::Procedure && o.databaseType == DatabaseType::SqlServer;
  const auto fullName = [](const structKvlObject& found) { return NonEmpty(found.fullName); };
  const auto procedureName = [sqlServerProcedure](const structKvlObject& found) {
    // Built from its parts, as in "dw.dbo.load_sales"; the other cases take the statement name,
    // and an empty one leaves the token.
    if (sqlServerProcedure) return Name::Found(found.database + L"." + found.schema + L"." + found.name);
    return NonEmpty(found.statementName);
  };
  const auto schemaName = [sqlServerProcedure](const structKvlObject& found) {
    if (sqlServerProcedure) return Name::Found(found.schema.empty() ? L"dbo" : found.schema);
    return NonEmpty(found.schema);
  };
  // An object without a database of its own takes that of its connection, so this replacement can
  // fail as well as the lookup of the object.
  const auto databaseName = [this](const structKvlObject& found) {
    if (!found.database.empty()) return Name::Found(found.database);
    return NonEmpty(access_.GetTargetConnection(found.connectionKey));
  };
  const auto sequenceName = [](const structKvlObject& found) { return NonEmpty(found.sequenceName); };
  const auto replaceAll = [&](std::wstring_view opening, const auto& replacement) {
    return ReplaceReferenceTokens(text, opening, replacement);
  };
  std::optional<std::wstring> failure = replaceAll(L"[TABLEOWNER].[", fullName);
  if (!failure) failure = replaceAll(L"[FUNCTIONOWNER].[", fullName);
  if (!failure) failure = replaceAll(L"[PROCEDUREOWNER].[", procedureName);
  // On Teradata a bare "[name]" is a reference too. This pass must follow the three owner forms:
  // run earlier, it would replace the "[sales]" of "[TABLEOWNER].[sales]" and leave
  // "[TABLEOWNER]." behind.
  if (!failure && o.databaseType == DatabaseType::Teradata) failure = replaceAll(L"[", fullName);
  if (!failure) failure = replaceAll(L"[SEQUENCE.", sequenceName);
  if (!failure) failure = replaceAll(L"[SCHEMA.", schemaName);
  if (!failure) failure = replaceAll(L"[DATABASE.", databaseName);
  if (failure) return failure;

  text = Replace(text, L"$MAXDISPLAYDATA$", std::to_wstring(access_.GetMaxDisplayData()));
  return std::nullopt;
}

}  // namespace Kelvarin
