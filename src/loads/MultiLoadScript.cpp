/*
 * Writes the script from top to bottom in one pass over the inputs. The columns are walked twice:
 * those read from the file become layout fields, then every column goes into the insert, whose
 * values refer to those fields by the same quoted name.
 */
#include "loads/MultiLoadScript.h"

#include <optional>

#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kFieldNameWidth = 30;
constexpr wchar_t kTableIndent[] = L"              ";

// The name quoted and padded to the width of a quoted name of 30; a longer name stays whole, as
// the insert's values name the field by it.
std::wstring FieldName(const std::wstring& name) {
  std::wstring field = QuoteTeradataName(name);
  // The 2 is for the quotes: a two-letter name, four characters once quoted, is padded to 32.
  if (field.size() < kFieldNameWidth + 2) field.resize(kFieldNameWidth + 2, L' ');
  return field;
}

// Without transform code the value is the field itself; a date or time format is attached to the
// field; other code replaces the field as an expression.
std::wstring InsertValue(const LoadColumn& column) {
  const std::wstring field = L":" + QuoteTeradataName(column.name);
  if (column.transformCode.empty()) return field;
  // Four letters let TIMESTAMP count as TIME.
  const std::wstring kind = Platform::ToUpper(column.dataType).substr(0, 4);
  if ((kind == L"DATE" || kind == L"TIME") && IsDateTimeFormat(column.transformCode)) {
    return field + L" ( FORMAT '" + column.transformCode + L"') ";
  }
  std::wstring value = column.transformCode;
  for (wchar_t& c : value) {
    // Line breaks become blanks so that the expression stays on one line of the script.
    if (c == L'\n' || c == L'\r') c = L' ';
  }
  return value;
}

}  // namespace

LoaderScript BuildMultiLoadControlScript(const FastLoadScriptInput& in) {
  // Tables are named as Teradata reads names, each part quoted, so that no text of a name ends it.
  auto work = [&](const std::wstring& prefix, const std::wstring& suffix) {
    // A short name ABC gives ET_ABC, UV_ABC and WT_ABC, and ABC_e1 for the log table.
    return QuoteTeradataTableName(in.workDatabase, prefix + in.shortName + suffix);
  };
  const std::wstring target = QuoteTeradataTableName(in.database, in.tableName);
  LoaderScript text(L".Logtable " + work(L"", L"_e1") + L";\n");
  std::optional<std::wstring> sessions;
  if (!in.options.empty()) {
    std::wstring rest = Platform::ToUpper(in.options);
    // Held back for the .Begin Import statement below, while the pieces of `rest` are written as
    // statements of their own.
    sessions = TakeOptionClause(rest, L"SESSIONS");
    for (const std::wstring& piece : Platform::Split(rest, L';')) text += piece + L";\n\n";
  }
  // The drops stand before .Begin Import, which names the same three tables again.
  text += L"DROP TABLE " + work(L"ET_", L"") + L";\n";
  text += L"DROP TABLE " + work(L"UV_", L"") + L";\n";
  text += L"DROP TABLE " + work(L"WT_", L"") + L";\n\n";
  text += L".Begin Import Mload tables " + target + L"\n";
  if (sessions) text += L"  " + *sessions + L"\n";
  text += L"  Worktables " + work(L"WT_", L"") + L"\n";
  text += L"  Errortables " + work(L"ET_", L"") + L"\n";
  text += kTableIndent + work(L"UV_", L"") + L";\n\n";
  text += L".Layout Transaction;\n";
  // Fixed-width fields describe the record from its first character on.
  std::int32_t start = 1;
  for (const LoadColumn& column : in.columns) {
    // A column that is no file field gets no layout entry and does not move `start`, but still
    // appears in the insert.
    if (!IsFileField(column)) continue;
    text += L"  .Field  " + FieldName(column.name);
    if (column.sourceColumn.find(L"_width_") != std::wstring::npos) {
      const std::int32_t width = FixedFieldWidth(column);
      // Widths 10 and 5 give "1 CHAR(10)" and then "11 CHAR(5)".
      text += Platform::Format(L" %d         CHAR(%d)", start, width);
      start += width;
    } else {
      // The "*" places the field right after the one before it.
      text += Platform::Format(L" *         VARCHAR(%d)", DelimitedFieldLength(column.dataType));
    }
    if (!column.nullIf.empty()) text += L"    NULLIF " + QuoteTeradataName(column.name) + L" = " + column.nullIf;
    text += L";\n";
  }
  text += L"\n.DML Label Inserts;\n";
  text += L"  INSERT INTO " + target + L"\n";
  std::wstring values;
  bool first = true;
  for (const LoadColumn& column : in.columns) {
    const std::wstring lead = first ? L"  ( " : L"  , ";
    text += lead + QuoteTeradataName(column.name) + L"\n";
    // Names and values grow in the same pass, so they match by position; the values wait until the
    // column list is closed.
    values += lead + InsertValue(column) + L"\n";
    first = false;
  }
  text += L"  )\n  VALUES\n" + values + L"  );\n\n";
  // A quote in the file's folder or name would end the literal early.
  text += L".Import Infile '";
  text.AddFoundName(DoubleSingleQuotesInData(in.loadedFile));
  text += L"'\n";
  if (in.fileHeaderLine == L"Y") text += L"  From 2\n";
  // A delimiter decides the format whatever `fileParsed` says; Unformat needs both no delimiter
  // and "Y".
  if (!in.fileDelimiter.empty()) {
    text += L"  Format Vartext " + QuotedDelimiter(in.fileDelimiter, L'\'') + L"\n";
  } else if (in.fileParsed != L"Y") {
    // The literal holds a real line feed, so it runs over two lines of the script.
    text += L"  Format Vartext '\n'\n";
  } else {
    text += L"  Format Unformat\n";
  }
  // Transaction and Inserts must match the names given by .Layout and .DML Label above.
  text += L"  Layout Transaction\n  Apply Inserts;\n\n.End Mload;\n\n.Logoff;\n";
  return text;
}

}  // namespace Kelvarin
