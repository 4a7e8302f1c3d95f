/*
 * Turns typed values into text and flattens the rows of several statement results into one list of
 * strings, skipping results without a result set.
 */
#include "testing/tdlite/engine/Value.h"

#include <cstdio>

namespace Kelvarin::Testing::TdLite {

std::optional<std::string> Value::AsText() const {
  switch (kind) {
    case Kind::Null: return std::nullopt;
    case Kind::Integer: return std::to_string(integer);
    case Kind::Real: {
      // This buffer hides the member of the same name. Fifteen significant digits print 0.1 as
      // 0.1, without binary rounding noise.
      char text[32];
      std::snprintf(text, sizeof text, "%.15g", real);
      return std::string(text);
    }
    case Kind::Text:
    case Kind::Blob: return text;
  }
  return std::nullopt;
}

std::vector<std::vector<std::string>> TextRows(const std::vector<StatementResult>& results) {
  std::vector<std::vector<std::string>> rows;
  for (const StatementResult& result : results) {
    if (!result.resultSet) continue;
    for (const auto& row : result.resultSet->rows) {
      std::vector<std::string> texts;
      for (const Value& value : row) texts.push_back(value.AsText().value_or("<NULL>"));
      rows.push_back(std::move(texts));
    }
  }
  return rows;
}

}  // namespace Kelvarin::Testing::TdLite
