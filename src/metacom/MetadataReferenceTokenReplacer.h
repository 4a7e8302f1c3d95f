#pragma once
// Replaces the tokens that DDL, statistics statements, SQL blocks and script texts carry for
// the names of the object they act on ("$TABLE$", "$SCHEMA$", "$OBJECT$", ...) and of other
// objects of the repository ("[TABLEOWNER].[name]", "[SCHEMA.name]", ...). Everything it needs
// of the repository it asks through MetadataAccess. Nothing fails: a token it cannot resolve
// stays in the text.

#include <cstdint>
#include <string>

#include "metacom/KvlObject.h"
#include "metacom/TableStorageInfo.h"

namespace Kelvarin {

class MetadataReferenceTokenReplacer {
 public:
  class MetadataAccess {
   public:
    virtual ~MetadataAccess() = default;
    // The schema (owner) of the object as its target names it.
    virtual std::wstring GetObjectSchema(const structKvlObject& object) = 0;
    // Looks the object named in the record up and fills the record.
    virtual bool FindObject(structKvlObject& object, bool silent, bool headerOnly, bool resolveDatabase) = 0;
    virtual bool GetTableStorage(TableStorageInfo& storage, std::int32_t defaultHasPrimaryIndex) = 0;
    // The database of a connection (key 0: the data-warehouse connection).
    virtual bool GetTargetConnection(std::int32_t connectionKey, std::wstring& database) = 0;
    // The most rows a data display may fetch.
    virtual std::int32_t GetMaxDisplayData() = 0;
  };

  // The access must outlive the replacer.
  explicit MetadataReferenceTokenReplacer(MetadataAccess& access) : access_(access) {}

  // Replaces the tokens of `object` throughout `text`. A `flag` other than 0 replaces only
  // "$TABLE$" and "$INDEX$".
  void ReplaceObjectDdlTokens(const structKvlObject& object, std::wstring& text, int flag);

 private:
  // For each "opening name ]" of the text, looks the name up and, when `replacement` gives a
  // text for the found object, puts it in place of every such token of that name.
  template <typename Replacement>
  void ReplaceReferenceTokens(std::wstring& text, std::wstring_view opening, Replacement replacement);

  MetadataAccess& access_;
};

}  // namespace Kelvarin
