#pragma once
// Names from the repository as the loads and exports write them into the Teradata utilities'
// scripts and into their own SQL: a name goes between double quotes with each inner double quote
// doubled, so that no character of it can end it early; a name holding a line break is refused
// before any file is written, as it would stand on a line of the script of its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metacom/SqlLiteral.h"

namespace Kelvarin {

// "database"."table", or "table" alone when there is no database: each part quoted, so that a dot
// inside a name stays part of it.
std::wstring QuoteTeradataTableName(std::wstring_view database, std::wstring_view table);

struct ScriptName {
  std::wstring_view what;  // "column name", "database", ...
  std::wstring_view value;
};

// The refusal of the first name that holds a line break ("The column name "b\nDROP ..." holds a
// line break ..."); nothing when none does.
std::optional<std::wstring> LineBreakRefusal(const std::vector<ScriptName>& names);

}  // namespace Kelvarin
