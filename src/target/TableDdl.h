#pragma once
// The texts of the built-in table DDL: the CREATE TABLE statement of a table from its storage
// settings and column definitions, in the dialect of its database type, and the ALTER
// statements that follow it. Pure text; the target operations read the inputs and run the result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metacom/ColumnDefinitionList.h"
#include "metacom/KvlObject.h"
#include "metacom/TableStorageInfo.h"

namespace Kelvarin::TargetAccess {

// A generated column list starts a new line once a line would pass this many characters, or
// hold more than this many column definitions.
inline constexpr std::size_t kDdlLineWidth = 80;
inline constexpr std::int32_t kColumnDefinitionsPerLine = 3;

// The refusal of a column's text that a Teradata DDL (a table's, and a view's) puts into a
// literal, its TITLE (and, when `withFormat`, its FORMAT), and that holds a NUL, which no literal
// can carry: the DDL is not sent rather than sent with another character in the NUL's place.
// Nothing when neither does.
std::optional<std::wstring> ColumnLiteralRefusal(const ColumnDefinition& column, bool withFormat);

// The CREATE TABLE statement (named by the object's statement name) ending with `endMarker`,
// the repository's statement-end marker.
std::wstring BuildTableDdlText(const structKvlObject& object, const TableStorageInfo& storage,
                               const ColumnDefinitionList& columns, const std::wstring& endMarker);

// One ALTER statement that follows a built table, with the message of its failure.
struct TableFollowUp {
  std::wstring statement;  // without the terminator
  std::wstring failure;    // formatted
};

// The follow-ups in the order they run: Oracle NOLOGGING of a load table (when `noLogging` is 1
// and the trailing options do not speak of logging), SQL Server's vardecimal storage, DB2's
// table options, Greenplum's owner.
std::vector<TableFollowUp> BuildTableFollowUps(const structKvlObject& object, const TableStorageInfo& storage,
                                               std::optional<std::int32_t> noLogging);

}  // namespace Kelvarin::TargetAccess
