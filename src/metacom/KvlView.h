#pragma once
// The definition of a view or dimension view and how it can be (re)created.

#include <cstdint>
#include <string>

namespace Kelvarin {

struct structKvlView {
  std::wstring typeIndicator;
  std::int32_t isUserDefined = 0;        // type indicator "U"
  std::int32_t isCompleteStatement = 0;  // the user-defined text is a whole statement
  std::int32_t replaceInPlace = 0;       // the view can be replaced without a drop first
  std::int32_t isDistinct = 0;
  std::wstring viewWhere;
  std::wstring definition;  // user-defined views: the composed definition text
  std::wstring lockMode;
};

// The view texts of one row of the view or dimension table.
struct ViewDefinitionTexts {
  std::wstring generationSpecification;
  std::wstring where;
  std::wstring attributes;
  std::wstring postFix;
};

// Fills the flags and the definition of `view` (whose typeIndicator and viewWhere are read)
// from the row's texts, the object type (12 or 18) and the object's database type.
void ClassifyViewDefinition(structKvlView& view, ViewDefinitionTexts texts, std::int32_t objectType,
                            std::int32_t databaseType);

}  // namespace Kelvarin
