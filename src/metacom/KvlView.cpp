/*
 * Works out how a view can be created again from its stored texts. A user-defined view gets its
 * definition composed, and the first word of its generation text is judged before the database
 * type. Flags are only raised here, not lowered, so the record must arrive with them at 0.
 */
#include "metacom/KvlView.h"

#include <string_view>

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The text after `marker` when more than one character follows it, empty when not; the text
// unchanged when it holds no marker.
void KeepTextAfterMarker(std::wstring& text, std::wstring_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::wstring::npos) return;
  // With the marker "~ENDWHERE~;", "x~ENDWHERE~;ab" becomes "ab", but "x~ENDWHERE~;a" becomes
  // empty.
  text = text.size() > at + marker.size() + 1 ? text.substr(at + marker.size()) : std::wstring();
}

bool ReplacesInPlace(std::int32_t databaseType) {
  switch (databaseType) {
    case DatabaseType::SqlServer:
    case DatabaseType::Teradata:
    case DatabaseType::Oracle:
    case DatabaseType::Netezza:
    case DatabaseType::ParAccel: return true;
    default: return false;
  }
}

}  // namespace

void ClassifyViewDefinition(structKvlView& view, ViewDefinitionTexts texts, std::int32_t objectType,
                            std::int32_t databaseType) {
  if (view.typeIndicator == L"U") {
    view.isUserDefined = 1;
    if (objectType == ObjectType::View) {
      KeepTextAfterMarker(texts.generationSpecification, L"~ENDGEN~;");
      KeepTextAfterMarker(texts.where, L"~ENDWHERE~;");
    }
    view.definition =
        texts.generationSpecification + texts.where + texts.attributes + texts.postFix + view.viewWhere;
    // Judged after the marker cut, so for views the text before the marker has no say.
    const std::wstring lead = Platform::ToLower(Platform::TrimLeft(texts.generationSpecification));
    if (Platform::StartsWith(lead, L"alter") || Platform::StartsWith(lead, L"replace")) view.replaceInPlace = 1;
    if (Platform::StartsWith(lead, L"create")) {
      view.isCompleteStatement = 1;
      // Leaves before the database type is asked: a text that starts with "create" is not marked
      // as replacing in place, even on SQL Server.
      return;
    }
    if (view.replaceInPlace == 1) view.isCompleteStatement = 1;
  } else if (texts.attributes.find(L"Distinct~;") != std::wstring::npos) {
    view.isDistinct = 1;
  }
  if (ReplacesInPlace(databaseType)) view.replaceInPlace = 1;
}

}  // namespace Kelvarin
