/*
 * Composes the text of two TPT jobs, the ODBC load and its cleanup, and reads row counts out of
 * the tools' output. Both scripts are put together in the order JobHead, a producer operator,
 * StepsHead, a SELECT from that producer, JobTail, so they share target, work tables and load
 * operator and differ in where rows come from. The pieces refer to each other only by name: a
 * suffix given to Identifier or WorkTable in one piece must be the same in the others. The two
 * readers keep nothing between calls and work on the counts the caller passes in.
 */
#include "loads/TptOdbcJobScript.h"

#include "loads/TptJobScript.h"
#include "metacom/AttributeOptions.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

constexpr wchar_t kEnd[] = L"\r\n";
constexpr std::size_t kSchemaNameWidth = 20;

std::wstring Indent(int level) { return std::wstring(static_cast<std::size_t>(2 * level), L' '); }

std::wstring TptFieldName(const TptOdbcColumn& column) { return Platform::Format(L"SourceCol_%d", column.number); }

std::wstring PaddedFieldName(const TptOdbcColumn& column) {
  std::wstring name = TptFieldName(column);
  // Only lengthens: SourceCol_7 has 11 characters and gets 9 blanks, while a name of 20 or more
  // stays whole.
  if (name.size() < kSchemaNameWidth) name.resize(kSchemaNameWidth, L' ');
  return name;
}

// The comparison is exact, case included; any other mode, also an empty one, gives LOAD.
std::wstring OperatorWord(const std::wstring& mode) {
  if (mode == L"Update TPT") return L"UPDATE";
  if (mode == L"Stream TPT") return L"STREAM";
  return L"LOAD";
}

// The given attributes one a line, then each default whose key they do not name.
struct AttributeBlock {
  std::wstring text;
  // Upper-cased for the search in Default only; the lines in text keep the spelling they were
  // given.
  std::wstring given;  // upper-cased

  explicit AttributeBlock(const std::wstring& attributes) : given(Platform::ToUpper(attributes)) {
    // Returns before the split, so that empty options cannot yield a line holding just a comma.
    if (attributes.empty()) return;
    for (const std::wstring& piece : SplitTptOptions(attributes)) text += Indent(2) + piece + L"," + kEnd;
  }
  // The key must be in upper case, as the text searched is. Given "Integer MaxSessions = 8", the
  // key MAXSESSIONS is found and the default line is dropped, so the attribute is not set twice.
  void Default(const wchar_t* key, const std::wstring& line) {
    if (given.find(key) == std::wstring::npos) text += Indent(2) + line + kEnd;
  }
};

// An empty type takes each column's own type from its data type and the job's character set; any
// other type is written for all columns alike. The last field gets no comma, and no columns give
// an empty text.
std::wstring SchemaFields(const TptOdbcJobInput& in, const std::wstring& type) {
  std::wstring t;
  for (std::size_t i = 0; i < in.columns.size(); ++i) {
    const TptOdbcColumn& column = in.columns[i];
    t += Indent(2) + PaddedFieldName(column) + L" " +
         (type.empty()
              ? TargetAccess::TargetOperations::GetTptColumnType(column.dataType, false, in.characterSet, false)
              : type) +
         (i + 1 < in.columns.size() ? L"," : L"") + kEnd;
  }
  return t;
}

// The job's own identifiers (its name, schemas and operators) start with the short name made an
// identifier; in literals names have their single quotes doubled and tables are written by
// TptTableName.
std::wstring Identifier(const TptOdbcJobInput& in, const wchar_t* suffix) {
  // The suffix is added after the conversion: short name A-B gives A_B_LOAD here, while WorkTable
  // keeps the dash, since a table name can be quoted and an identifier cannot.
  return TptIdentifier(in.shortName) + suffix;
}
// One of the job's log, work and error tables.
std::wstring WorkTable(const TptOdbcJobInput& in, const wchar_t* suffix) {
  return TptTableName(in.workDatabase, in.shortName + suffix);
}

// The job's lines from "DEFINE JOB" through the ODBC schema and the load operator, and the empty
// line after it.
std::wstring JobHead(const TptOdbcJobInput& in) {
  const std::wstring s = DoubleSingleQuotesInData(in.shortName);
  const std::wstring table = DoubleSingleQuotesInData(in.tableName);
  const std::wstring tdpid = DoubleSingleQuotesInData(in.tdpid);
  const std::wstring user = DoubleSingleQuotesInData(in.userName);
  const std::wstring i1 = Indent(1), i2 = Indent(2);
  const std::wstring word = OperatorWord(in.mode);
  std::wstring t = L"DEFINE JOB " + Identifier(in, L"_LOAD") + kEnd;
  t += L"DESCRIPTION 'LOAD " + table + L" TABLE'" + kEnd;
  t += std::wstring(L"(") + kEnd + kEnd;
  t += i1 + L"DEFINE SCHEMA " + Identifier(in, L"_ODBC_SCHEMA") + kEnd;
  t += i1 + L"DESCRIPTION 'TABLE " + table + L" ODBC SCHEMA'" + kEnd;
  t += i1 + L"(" + kEnd + SchemaFields(in, L"") + i1 + L");" + kEnd + kEnd;
  t += i1 + L"DEFINE OPERATOR " + Identifier(in, L"_DDL_OPERATOR") + L"()" + kEnd;
  t += i1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER DDL OPERATOR'" + kEnd;
  t += i1 + L"TYPE DDL" + kEnd + i1 + L"ATTRIBUTES" + kEnd + i1 + L"(" + kEnd;
  t += i2 + L"VARCHAR PrivateLogName = '" + s + L"_DDL'," + kEnd;
  t += i2 + L"VARCHAR TdpId = '" + tdpid + L"'," + kEnd;
  t += i2 + L"VARCHAR UserName = '" + user + L"'," + kEnd;
  // A reference to a job variable, so it stands without quotes; quoted, it would be sent as the
  // password itself. The script's text thus names the password without holding it.
  t += i2 + L"VARCHAR UserPassword = @TDPassword," + kEnd;
  t += i2 + L"VARCHAR AccountID," + kEnd;
  // The DDL operator passes over errors listed here, so a drop that ends with this code does not
  // fail the step.
  t += i2 + L"VARCHAR ErrorList = '3807'" + kEnd;
  t += i1 + L");" + kEnd + kEnd;
  t += i1 + L"DEFINE OPERATOR " + Identifier(in, L"_OPERATOR") + kEnd;
  t += i1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER " + word + L" OPERATOR'" + kEnd;
  t += i1 + L"TYPE " + word + kEnd;
  // The asterisk lets the operator take the schema of whatever producer feeds it. That is why one
  // definition serves both the typed ODBC reader and the cleanup's file reader, whose fields are
  // all varchar.
  t += i1 + L"SCHEMA *" + kEnd + i1 + L"ATTRIBUTES" + kEnd + i1 + L"(" + kEnd;
  AttributeBlock attributes(in.loadAttributes);
  // The session limits are texts written as they are, without quotes, so the caller must supply
  // numbers.
  attributes.Default(L"MAXSESSIONS", L"INTEGER MaxSessions = " + in.maxSessions + L",");
  attributes.Default(L"MINSESSIONS", L"INTEGER MinSessions = " + in.minSessions + L",");
  attributes.Default(L"USERNAME", L"VARCHAR UserName = '" + user + L"',");
  attributes.Default(L"USERPASSWORD", L"VARCHAR UserPassword = @TDPassword,");
  attributes.Default(L"ACCOUNTID", L"VARCHAR AccountID,");
  attributes.Default(L"PRIVATELOGNAME", L"VARCHAR PrivateLogName = '" + s + L"_LOAD',");
  attributes.Default(L"TDPID", L"VARCHAR TdpId = '" + tdpid + L"',");
  // These four defaults and the drops in StepsHead build their names from the same suffixes;
  // change one and the other must follow, or the job drops tables it does not use.
  attributes.Default(L"LOGTABLE", L"VARCHAR LogTable = '" + WorkTable(in, L"_LT") + L"',");
  attributes.Default(L"WORKTABLE", L"VARCHAR WorkTable = '" + WorkTable(in, L"_WT") + L"',");
  attributes.Default(L"ERRORTABLE1", L"VARCHAR ErrorTable1 = '" + WorkTable(in, L"_E1") + L"',");
  attributes.Default(L"ERRORTABLE2", L"VARCHAR ErrorTable2 = '" + WorkTable(in, L"_E2") + L"',");
  t += attributes.text;
  // Written whatever the given attributes say, and without a comma, because it closes the list;
  // new attributes belong above it.
  t += i2 + L"VARCHAR TargetTable = '" + TptTableName(in.database, in.tableName) + L"'" + kEnd;
  t += i1 + L");" + kEnd + kEnd;
  return t;
}

// The two steps up to the load step's "TO OPERATOR" line.
std::wstring StepsHead(const TptOdbcJobInput& in) {
  // The text stops inside the load step: the caller must add the SELECT that feeds the APPLY and
  // then JobTail. Steps run in the order written, so leftover work tables are dropped before the
  // load operator starts.
  const std::wstring i1 = Indent(1), i2 = Indent(2), i3 = Indent(3);
  std::wstring t = i1 + L"STEP setup_tables" + kEnd + i1 + L"(" + kEnd + i2 + L"APPLY" + kEnd;
  // Each drop has its own parentheses and so runs as a request of its own; Teradata does not take
  // several DDL statements in one transaction.
  t += i2 + L"('DROP TABLE " + WorkTable(in, L"_E1") + L";')," + kEnd;
  t += i2 + L"('DROP TABLE " + WorkTable(in, L"_E2") + L";')," + kEnd;
  t += i2 + L"('DROP TABLE " + WorkTable(in, L"_WT") + L";')," + kEnd;
  t += i2 + L"('DROP TABLE " + WorkTable(in, L"_LT") + L";')" + kEnd;
  t += i2 + L"TO OPERATOR ( " + Identifier(in, L"_DDL_OPERATOR") + L"[1] );" + kEnd;
  t += i1 + L");" + kEnd + kEnd;
  t += i1 + L"STEP load_tables" + kEnd + i1 + L"(" + kEnd + i2 + L"APPLY" + kEnd + i2 + L"(" + kEnd;
  // SQL inside a literal of the script: names quoted as Teradata reads them, then every single
  // quote doubled for the literal.
  t += i3 + L"'INSERT INTO " + TptTableName(in.database, in.tableName) + kEnd;
  // Both lists grow in one loop, so the nth column always meets the nth field. Columns a and b
  // numbered 3 and 5 give ( "a" , "b" and ( :SourceCol_3 , :SourceCol_5; the numbers may have
  // gaps, since SchemaFields uses the same names.
  std::wstring names, values;
  for (const TptOdbcColumn& column : in.columns) {
    const std::wstring lead = names.empty() ? L"( " : kEnd + i3 + L", ";
    names += lead + DoubleSingleQuotesInData(QuoteTeradataName(column.name));
    values += (values.empty() ? L"( " : kEnd + i3 + L", ") + L":" + TptFieldName(column);
  }
  t += i3 + names + kEnd;
  t += i3 + L")" + kEnd + i3 + L"VALUES" + kEnd;
  t += i3 + values + kEnd;
  // Closes the value list and the literal that was opened before INSERT, which spans all lines
  // between.
  t += i3 + L");'" + kEnd;
  t += i2 + L")" + kEnd;
  t += i2 + Platform::Format(L"TO OPERATOR ( %s[%d])", Identifier(in, L"_OPERATOR"), in.writeInstances) + kEnd;
  return t;
}

// The first parenthesis closes the step load_tables, the second the job body opened in JobHead.
std::wstring JobTail() { return Indent(1) + L");" + kEnd + kEnd + L");" + kEnd; }

}  // namespace

// A repository name newly written into the scripts needs an entry here too, or its line breaks go
// unchecked.
std::vector<ScriptName> TptOdbcScriptNames(const TptOdbcJobInput& in) {
  std::vector<ScriptName> names = {{L"database", in.database},
                                   {L"table name", in.tableName},
                                   {L"short name", in.shortName},
                                   {L"work database", in.workDatabase}};
  for (const TptOdbcColumn& column : in.columns) names.push_back({L"column name", column.name});
  return names;
}

std::wstring BuildTptOdbcJobScript(const TptOdbcJobInput& in) {
  const std::wstring i1 = Indent(1), i2 = Indent(2);
  // The character set clause has to stand before DEFINE JOB.
  std::wstring t = L"USING CHARACTER SET  " + in.characterSet + kEnd + JobHead(in);

  t += i1 + L"DEFINE OPERATOR " + Identifier(in, L"_READ_OPERATOR") + kEnd;
  t += i1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER ODBC READER'" + kEnd;
  t += i1 + L"TYPE ODBC" + kEnd + i1 + L"SCHEMA " + Identifier(in, L"_ODBC_SCHEMA") + kEnd;
  t += i1 + L"ATTRIBUTES" + kEnd + i1 + L"(" + kEnd;
  AttributeBlock attributes(in.readerAttributes);
  attributes.Default(L"DSNNAME", L"VARCHAR DSNName = '" + DoubleSingleQuotesInData(in.dsnName) + L"',");
  // Without a source user the attribute is left out instead of being written empty; the password
  // below follows its own flag.
  if (!in.sourceUser.empty()) {
    attributes.Default(L"USERNAME", L"VARCHAR UserName = '" + DoubleSingleQuotesInData(in.sourceUser) + L"',");
  }
  if (in.sourcePasswordSet) attributes.Default(L"USERPASSWORD", L"VARCHAR UserPassword = @SRCPassword,");
  attributes.Default(L"PRIVATELOGNAME",
                     L"VARCHAR PrivateLogName = '" + DoubleSingleQuotesInData(in.shortName) + L"_ODBCREAD',");
  // The statement becomes a literal, so a condition x = 'A' is written as x = ''A''.
  attributes.Default(L"SELECTSTMT", L"VARCHAR SelectStmt = '" + DoubleSingleQuotesInData(in.selectStatement) + L"'");
  t += attributes.text + i1 + L");" + kEnd + kEnd;

  t += StepsHead(in);
  t += i2 +
       Platform::Format(L"SELECT * FROM OPERATOR ( %s[%d] );", Identifier(in, L"_READ_OPERATOR"), in.readInstances) +
       kEnd;
  return t + JobTail();
}

std::wstring BuildTptOdbcCleanupScript(const TptOdbcJobInput& in) {
  const std::wstring i1 = Indent(1), i2 = Indent(2);
  std::wstring t = std::wstring(L"USING CHARACTER SET ASCII") + kEnd + JobHead(in);
  t += i1 + L"DEFINE SCHEMA " + Identifier(in, L"_FILE_SCHEMA") + kEnd;
  t += i1 + L"DESCRIPTION 'TABLE " + DoubleSingleQuotesInData(in.tableName) + L" FILE SCHEMA'" + kEnd;
  // Delimited files can be read only into VARCHAR fields, so the columns' own types cannot be used
  // here.
  t += i1 + L"(" + kEnd + SchemaFields(in, L"varchar(4000)") + i1 + L");" + kEnd + kEnd;
  t += i1 + L"DEFINE OPERATOR " + Identifier(in, L"_FILE_OPERATOR") + kEnd;
  t += i1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER EMPTY FILE READER'" + kEnd;
  t += i1 + L"TYPE DATACONNECTOR PRODUCER" + kEnd + i1 + L"SCHEMA " + Identifier(in, L"_FILE_SCHEMA") + kEnd;
  t += i1 + L"ATTRIBUTES" + kEnd + i1 + L"(" + kEnd;
  t += i2 + L"VARCHAR FileName = '" + DoubleSingleQuotesInData(in.emptyFile) + L"'," + kEnd;
  t += i2 + L"VARCHAR IndicatorMode = 'N'," + kEnd;
  t += i2 + L"VARCHAR OpenMode = 'Read'," + kEnd;
  t += i2 + L"VARCHAR Format = 'Delimited'," + kEnd;
  t += i2 + L"VARCHAR TextDelimiter = '|'" + kEnd;
  t += i1 + L");" + kEnd + kEnd;
  t += StepsHead(in);
  // One reader instance is enough for an empty file, whatever readInstances says; the writer keeps
  // its count through StepsHead.
  t += i2 + L"SELECT * FROM OPERATOR ( " + Identifier(in, L"_FILE_OPERATOR") + L"[1] );" + kEnd;
  return t + JobTail();
}

namespace {

// The rest of the line from `offset` characters after `at`, trimmed, as a number.
std::int32_t NumberAfter(const std::wstring& line, std::size_t at, std::size_t offset) {
  // A line that ends too early counts as 0; the test also keeps substr from throwing on a start
  // past the end.
  if (at + offset >= line.size()) return 0;
  return ReadAttributeNumber(Platform::Trim(line.substr(at + offset)));
}

}  // namespace

Platform::Lookup<Platform::Present> ReadTptOdbcCounts(const std::wstring& outputFile, TptJobCounts& counts,
                                                      bool& counted) {
  counted = false;
  // The lines after the first of applied or deleted rows do not count.
  bool ended = false;
  return Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) {
    // Later lines are still read, so the result tells of the whole file, but they change nothing.
    if (ended) return;
    // Offsets count from the phrase's first character: in "Rows sent:     120" the number starts
    // at 15. The first count other than 0 stays.
    for (const auto& [phrase, offset] : {std::pair{L"Rows sent", 15}, std::pair{L"Total Rows Sent", 27},
                                         std::pair{L"Rows Exported", 15}}) {
      const std::size_t at = line.find(phrase);
      if (at != std::wstring::npos && counts.rowsSent == 0) counts.rowsSent = NumberAfter(line, at, offset);
    }
    if (const std::size_t at = line.find(L"Rows Applied"); at != std::wstring::npos) {
      counts.rowsInserted += NumberAfter(line, at, 15);
      counted = ended = true;
      return;
    }
    if (const std::size_t at = line.find(L"Rows Inserted:"); at != std::wstring::npos) {
      // Replaces the count, so the last such line wins, while updated and deleted rows are added
      // to what the caller passed in.
      counts.rowsInserted = NumberAfter(line, at, 15);
      counted = true;
    }
    if (const std::size_t at = line.find(L"Rows Updated:"); at != std::wstring::npos) {
      counts.rowsUpdated += NumberAfter(line, at, 15);
      counted = true;
    }
    if (const std::size_t at = line.find(L"Rows Deleted:"); at != std::wstring::npos) {
      counts.rowsDeleted += NumberAfter(line, at, 15);
      counted = ended = true;
    }
  });
}

Platform::Lookup<Platform::Present> ReadTptOdbcTotals(const std::wstring& outputFile, TptJobCounts& counts) {
  return Platform::ForEachOutputLine(outputFile, [&counts](const std::wstring& line) {
    if (const std::size_t at = line.find(L"Total Rows Sent"); at != std::wstring::npos) {
      // Adds to rowsSent, so what the caller leaves there from an earlier pass is part of the sum.
      counts.rowsSent += NumberAfter(line, at, 17);
    }
    if (const std::size_t at = line.find(L"Total Rows Received"); at != std::wstring::npos && counts.rowsInserted == 0) {
      // From "Total Rows Received = 50, Total Rows Sent = 0" the text between offset 21 and the
      // comma gives 50; without the second phrase the rest of the line is read. The minimum keeps
      // the start inside a short line.
      const std::size_t from = std::min(line.size(), at + 21);
      const std::size_t end = line.find(L", Total Rows Sent", from);
      counts.rowsInserted = ReadAttributeNumber(Platform::Trim(line.substr(from, end == std::wstring::npos ? end : end - from)));
    }
  });
}

}  // namespace Kelvarin
