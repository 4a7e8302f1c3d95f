/*
 * Assembles a table's DDL by appending text in the order the statement needs it: head, column list
 * in parentheses, the tail clauses of the dialect, end marker. BuildTableDdlText drives this and
 * takes the head from TeradataHead for Teradata alone. BuildTableFollowUps separately returns the
 * settings that need an ALTER or a procedure call of their own once the table exists. The builders
 * do not call ColumnLiteralRefusal, so a caller has to ask it before sending a text that carries
 * titles or formats. No state is kept between calls.
 */
#include "target/TableDdl.h"

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// Stops short of the column list: Teradata takes these table options, each led by a comma, between
// the table name and the opening parenthesis, which BuildTableDdlText adds.
std::wstring TeradataHead(const structKvlObject& object, const TableStorageInfo& storage) {
  std::wstring text = Format(storage.multiset ? L"CREATE MULTISET TABLE %s " : L"CREATE SET TABLE %s ",
                             object.statementName);
  text += storage.fallback ? L" \n, FALLBACK" : L" \n, NO FALLBACK ";
  // -1 (not set) reads as a large unsigned number: no clause.
  if (static_cast<std::uint32_t>(storage.pctFree) <= 75) text += Format(L" \n, FREESPACE = %d PERCENT", storage.pctFree);
  // Only the comparison uses the trimmed upper-case copy, so " maximum " counts as the keyword,
  // while any other value is written as it is stored.
  if (!storage.dataBlockSize.empty()) {
    const std::wstring size = Platform::ToUpper(Platform::Trim(storage.dataBlockSize));
    if (size == L"MAXIMUM") {
      text += L" \n, MAXIMUM DATABLOCKSIZE ";
    } else if (size == L"MINIMUM") {
      text += L" \n, MINIMUM DATABLOCKSIZE ";
    } else {
      text += Format(L" \n, DATABLOCKSIZE = %s ", storage.dataBlockSize);
    }
  }
  return text;
}

std::wstring ColumnLine(const ColumnDefinition& column, std::int32_t databaseType, bool first) {
  // The comma leads each definition but the first, so the list needs no trimming at its end.
  std::wstring line = (first ? L"  " : L", ") + column.name + L" " + column.dataType;
  if (databaseType == DatabaseType::Teradata) {
    if (column.isCompressed) {
      line += L" COMPRESS";
      if (!column.compressValue.empty()) line += L" " + column.compressValue;
    }
    if (!column.caseSpecific.empty()) line += L" " + column.caseSpecific;
    // Format and title become quoted literals, so a quote inside them is doubled; without that it
    // would end the literal early. The compress value and the default are written as stored and
    // must already be valid SQL.
    if (!column.format.empty()) line += Format(L" FORMAT '%s'", DoubleSingleQuotesInData(column.format));
    if (!column.displayName.empty()) line += Format(L" TITLE '%s'", DoubleSingleQuotesInData(column.displayName));
  }
  if (!column.defaultValue.empty()) line += L" DEFAULT " + column.defaultValue;
  if (column.nullsFlag == L"N") line += L" NOT NULL";
  if (!column.characterSet.empty()) {
    line += Format(databaseType == DatabaseType::Pdw ? L" COLLATE %s " : L" CHARACTER SET %s ", column.characterSet);
  }
  return line;
}

std::wstring ColumnLines(const ColumnDefinitionList& columns, std::int32_t databaseType) {
  std::wstring text;
  std::int32_t count = 0;
  std::size_t length = 0;
  // The entries are read from index 1 up to and including columnCount; entry 1 is the one written
  // without a comma.
  for (std::int32_t i = 1; i <= columns.columnCount; ++i) {
    const std::wstring line = ColumnLine(columns.entries[i], databaseType, i == 1);
    ++count;
    // The length counts the definition about to be written, so the break comes before the one that
    // would overflow: 60 characters plus one of 30 makes 90, above 80, and the new line starts
    // with a length of 30.
    length += line.size();
    if (count > kColumnDefinitionsPerLine || length > kDdlLineWidth) {
      text += L" \n";
      count = 0;
      length = line.size();
    }
    text += line;
  }
  return text;
}

// The order of the blocks is the order of the clauses in the statement, which is why one database
// type can be handled in several places. Each block ends its own line, so a block that writes
// nothing leaves no gap.
std::wstring TailClauses(const structKvlObject& object, const TableStorageInfo& s) {
  const std::int32_t type = object.databaseType;
  const TableStorageOptions& options = s.options;
  std::wstring text;
  switch (type) {
    case DatabaseType::Teradata:
      if (s.hasIndex) {
        text += (s.indexUnique ? L"UNIQUE " : L"") + std::wstring(L"PRIMARY INDEX ") + s.indexName + L" (" +
                s.indexColumns + L") \n";
      } else {
        text += L"NO PRIMARY INDEX \n";
      }
      break;
    case DatabaseType::Pdw: {
      // This parenthesis stays open through the trailing options and is closed at the end of the
      // function; both ends have to change together.
      text += L"WITH (";
      const std::wstring kind = Platform::ToUpper(s.distribution);
      if (Platform::FirstCharacter(kind) == L'H') {
        text += Format(L"DISTRIBUTION = HASH (%s) \n", s.distributionColumns);
      } else if (kind.find(L"ROUND") != std::wstring::npos) {
        text += L"DISTRIBUTION = ROUND_ROBIN \n";
      } else if (Platform::FirstCharacter(kind) == L'R') {
        text += L"DISTRIBUTION = REPLICATE \n";
      }
      break;
    }
    case DatabaseType::Netezza:
      if (Platform::FirstCharacter(s.distribution) == L'H') {
        text += Format(L" DISTRIBUTE ON HASH (%s) \n", s.distributionColumns);
      } else if (Platform::FirstCharacter(s.distribution) == L'R') {
        text += L" DISTRIBUTE ON RANDOM \n";
      }
      if (!s.ind1Columns.empty()) text += Format(L" ORGANIZE ON (%s) \n", s.ind1Columns);
      break;
    case DatabaseType::Oracle: text += Format(L" PCTFREE %d \n", s.pctFree); break;
    case DatabaseType::Greenplum:
      text += options.append ? L" WITH (APPENDONLY = TRUE" : L" WITH (APPENDONLY = FALSE";
      // Orientation and compression are written for append-only tables alone, and a level needs a
      // compression type beside it. Append with type zlib and level 5 gives APPENDONLY = TRUE,
      // COMPRESSTYPE = zlib, COMPRESSLEVEL = 5; with level 0 the last one is dropped.
      if (options.append) {
        if (!options.orientation.empty()) text += Format(L"\n ,ORIENTATION = %s", options.orientation);
        if (!options.dataCompression.empty()) {
          text += Format(L"\n ,COMPRESSTYPE = %s", options.dataCompression);
          if (options.compressionLevel > 0) text += Format(L"\n ,COMPRESSLEVEL = %d", options.compressionLevel);
        }
      }
      if (s.pctFree > 0) text += Format(L"\n ,FILLFACTOR = %d", s.pctFree);
      text += L" ) \n";
      break;
    case DatabaseType::Db2:
      if (options.compress) text += L" COMPRESS YES ";
      break;
    default: break;
  }
  if (!object.tablespace.empty()) {
    switch (type) {
      case DatabaseType::SqlServer: text += Format(L"ON %s \n", object.tablespace); break;
      case DatabaseType::Db2: text += Format(L"IN %s \n", object.tablespace); break;
      case DatabaseType::Oracle:
      case DatabaseType::Greenplum:
      case DatabaseType::ParAccel: text += Format(L"TABLESPACE %s \n", object.tablespace); break;
      default: break;
    }
  }
  if (type == DatabaseType::Db2 && !s.indexspace.empty()) text += Format(L"INDEX IN %s \n", s.indexspace);
  if (type == DatabaseType::Oracle) {
    text += L"STORAGE (";
    // Either size being set writes both: initial 64 and next 0 gives INITIAL 64K NEXT 0K. The
    // extents below work the same way.
    if (s.initialKb + s.nextKb != 0) text += Format(L" INITIAL %dK ", s.initialKb) + Format(L" NEXT %dK ", s.nextKb);
    if (s.minExtents + s.maxExtents != 0) {
      text += Format(L" MINEXTENTS %d ", s.minExtents) + Format(L" MAXEXTENTS %d ", s.maxExtents);
    }
    text += Format(L" PCTINCREASE %d ", s.pctIncrease);
    if (!Platform::EqualsNoCase(s.bufferPool, L"(None)")) text += Format(L" BUFFER_POOL %s ", s.bufferPool);
    text += L") \n";
  }
  if (type == DatabaseType::SqlServer && !options.dataCompression.empty()) {
    text += Format(L"WITH ( DATA_COMPRESSION=%s ) \n", options.dataCompression);
  }
  // Kept out of the switch above because Greenplum expects the distribution after WITH and
  // TABLESPACE, whereas Netezza's clause can be written there at once.
  if (type == DatabaseType::Greenplum) {
    if (Platform::FirstCharacter(s.distribution) == L'H') {
      text += Format(L" DISTRIBUTED BY (%s) \n", s.distributionColumns);
    } else if (Platform::FirstCharacter(s.distribution) == L'R') {
      text += L" DISTRIBUTED RANDOMLY \n";
    }
  }
  // Trailing options of white space alone count as none; otherwise they are written untrimmed.
  if (!Platform::Trim(s.postFix).empty()) {
    // The WITH clause of PDW is always open here.
    if (type == DatabaseType::Pdw) text += L"     ,";
    text += s.postFix + L" \n";
  }
  if (type == DatabaseType::Pdw) text += L"     ) \n";
  return text;
}

}  // namespace

// The title is tested first, so when both texts hold a NUL the message speaks of the title. The
// column name is escaped because it goes into that message and may hold control characters itself.
std::optional<std::wstring> ColumnLiteralRefusal(const ColumnDefinition& column, bool withFormat) {
  const std::wstring name = Platform::EscapeControlCharacters(column.name);
  const auto refusal = [&](const wchar_t* kind, const std::wstring& text) {
    return Platform::NulRefusal(Format(L"%s of the column \"%s\"", kind, name), text, true,
                                L"the object's DDL was not sent.");
  };
  if (auto title = refusal(L"title", column.displayName)) return title;
  return withFormat ? refusal(L"format", column.format) : std::nullopt;
}

std::wstring BuildTableDdlText(const structKvlObject& object, const TableStorageInfo& storage,
                               const ColumnDefinitionList& columns, const std::wstring& endMarker) {
  std::wstring text = object.databaseType == DatabaseType::Teradata
                          ? TeradataHead(object, storage)
                          : Format(L"CREATE TABLE %s ", object.statementName);
  text += L"(\n" + ColumnLines(columns, object.databaseType) + L") \n";
  return text + TailClauses(object, storage) + endMarker;
}

std::vector<TableFollowUp> BuildTableFollowUps(const structKvlObject& object, const TableStorageInfo& storage,
                                               std::optional<std::int32_t> noLogging) {
  const std::wstring& table = object.statementName;
  const TableStorageOptions& options = storage.options;
  std::vector<TableFollowUp> followUps;
  // The statement names the table by its statement name, the failure message by its type and full
  // name, so each failure text needs exactly two %s in that order.
  const auto add = [&](std::wstring statement, const wchar_t* failure) {
    followUps.push_back({std::move(statement), Format(failure, object.typeName, object.fullName)});
  };
  switch (object.databaseType) {
    case DatabaseType::Oracle:
      // Searching for "logging" also finds "nologging", so trailing options that state either one
      // suppress this statement. An empty noLogging compares unequal to 1 and adds nothing.
      if (object.objectType == ObjectType::LoadTable &&
          Platform::ToLower(storage.postFix).find(L"logging") == std::wstring::npos && noLogging == 1) {
        add(Format(L"ALTER TABLE %s NOLOGGING", table), L"Attempt to alter %s %s nologging has failed.\n");
      }
      break;
    case DatabaseType::SqlServer:
      if (options.varDecimal) {
        // The table's name is a literal of the procedure call.
        add(Format(L"exec sys.sp_tableoption '%s', 'vardecimal storage format', 'on'", DoubleSingleQuotesInData(table)),
            L"Alter %s %s vardecimal storage has failed.\n");
      }
      break;
    case DatabaseType::Db2: {
      // All DB2 options share a single ALTER, so they fail or succeed together, and without any
      // option no statement is added. Only -1 means an unset percentage: 0 still writes PCTFREE 0.
      std::wstring clauses;
      if (storage.pctFree != -1) clauses += Format(L"       PCTFREE %d\n", storage.pctFree);
      if (options.isVolatile) clauses += L"       VOLATILE\n";
      if (options.append) clauses += L"       APPEND ON\n";
      if (!options.indexBuildLog.empty()) clauses += Format(L"       LOG INDEX BUILD %s\n", options.indexBuildLog);
      if (!clauses.empty()) add(Format(L"ALTER TABLE %s \n%s", table, clauses), L"Alter %s %s has failed.\n");
      break;
    }
    case DatabaseType::Greenplum:
      if (!object.targetOwner.empty()) {
        add(Format(L"ALTER TABLE %s OWNER TO %s", table, object.targetOwner), L"Alter %s %s owner has failed.\n");
      }
      break;
    default: break;
  }
  return followUps;
}

}  // namespace Kelvarin::TargetAccess
