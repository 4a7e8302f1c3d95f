#pragma once
// Replaces the tokens that DDL, statistics statements, SQL blocks and script texts carry for
// the names of the object they act on ("$TABLE$", "$SCHEMA$", "$OBJECT$", ...) and of other
// objects of the repository ("[TABLEOWNER].[name]", "[SCHEMA.name]", ...). Everything it needs
// of the repository it asks through MetadataAccess. A token whose object, or whose connection's
// database, the repository does not have stays in the text; one whose lookup fails fails the
// replacement, never left in place as if there were no such object.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metacom/KvlObject.h"
#include "metacom/TableStorageInfo.h"
#include "platform/Lookup.h"

namespace Kelvarin {

class MetadataReferenceTokenReplacer {
 public:
  class MetadataAccess {
   public:
    virtual ~MetadataAccess() = default;
    // The schema (owner) of the object as its target names it (empty when it has none); failed
    // with the reason when the default of its database type cannot be asked.
    virtual Platform::Lookup<std::wstring> GetObjectSchema(const structKvlObject& object) = 0;
    // Looks the object named in the record up and fills the record: absent when the repository has
    // no such object, failed with the reason when it cannot be looked up.
    virtual Platform::Lookup<Platform::Present> FindObject(structKvlObject& object, bool silent, bool headerOnly,
                                                           bool resolveDatabase) = 0;
    // Fills the storage record of the object it names: absent when the object's type keeps no
    // storage settings, failed with the reason when they cannot be read.
    virtual Platform::Lookup<Platform::Present> GetTableStorage(TableStorageInfo& storage,
                                                                std::int32_t defaultHasPrimaryIndex) = 0;
    // The database of a connection (key 0: the data-warehouse connection): absent when the connection
    // tells none, failed when it cannot be read or reached.
    virtual Platform::Lookup<std::wstring> GetTargetConnection(std::int32_t connectionKey) = 0;
    // The most rows a data display may fetch.
    virtual std::int32_t GetMaxDisplayData() = 0;
  };

  // The access must outlive the replacer.
  explicit MetadataReferenceTokenReplacer(MetadataAccess& access) : access_(access) {}

  // Replaces the tokens of `object` throughout `text`. A `flag` other than 0 replaces only
  // "$TABLE$" and "$INDEX$". The reason, `text` unchanged, when a lookup a token needs fails.
  [[nodiscard]] std::optional<std::wstring> ReplaceObjectDdlTokens(const structKvlObject& object, std::wstring& text,
                                                                   int flag);

 private:
  std::optional<std::wstring> ReplaceTokens(const structKvlObject& object, std::wstring& text, int flag);
  // For each "opening name ]" of the text, looks the name up and, when `replacement` gives a
  // text for the found object, puts it in place of every such token of that name; the reason when
  // a lookup fails.
  template <typename Replacement>
  std::optional<std::wstring> ReplaceReferenceTokens(std::wstring& text, std::wstring_view opening,
                                                     Replacement replacement);

  MetadataAccess& access_;
};

}  // namespace Kelvarin
