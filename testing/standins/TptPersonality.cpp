// TPT's job launcher and log viewer, as far as the file loads' and file exports' job scripts need
// them.
//
// tbuild -f <script> [-v <job variables file>] [-u <job variables>] [-h <size>] [-j <job name>] ...
//   reads the job variables ("NAME = 'value', ..."), and from the script the schema's field
//   names, the load operator's TdpId, UserName, UserPassword and TargetTable, the file reader's
//   TextDelimiter, SkipRows and FileName, and the APPLY's INSERT (named: columns and VALUES;
//   positional: field references in the table's column order). The data file's records are
//   inserted into the table of the tdlite data source the TdpId names. It writes a job log
//   beside the script ("<job name>-1.out": executor version, rows sent, rows applied, error
//   rows) and prints "Job log: <path>". A record with the wrong number of fields, or one the table
//   refuses, is an error row; the job still ends with exit code 0 (the counts tell), a failed
//   logon or an unreadable data file with 12, a script it cannot read with 8. The scenario
//   setting "executor-version=<v>" changes the version the job log names.
//
// A script with an ODBC reader ("TYPE ODBC") is a load from an ODBC source instead: the reader's
//   SelectStmt runs on its DSNName (UserName, UserPassword) through the driver manager, and its
//   rows, in the reader schema's field order, go through the APPLY's INSERT (columns and VALUES
//   of ":SourceCol_<n>" fields) into the TargetTable of the load operator (the one with
//   "SCHEMA *"). Its output: "Rows sent:", "Rows Applied:" lines at TPT's offsets, "Job log: ".
//   A failed connect, select or fetch of the select's rows ends with 12, nothing loaded.
//
// A script with export operators ("TYPE EXPORT") is a file export instead: its STEPs run in order,
//   each "APPLY TO OPERATOR (<writer>()) SELECT * FROM OPERATOR (<exporter>());". The exporter's
//   SelectStmt runs on the tdlite data source its TdpId names (UserName, UserPassword); the
//   writer ("TYPE DATACONNECTOR CONSUMER", Format 'Delimited') writes each row into its FileName,
//   created ('Write') or appended to ('WriteAppend'), the fields joined by its TextDelimiter and,
//   with QuotedData 'Y', each between its OpenQuoteMark and CloseQuoteMark; a NULL is an empty
//   field. It prints the rows each step exported. Any failure ends with 12.
//
// tlogview -l <job log> ...   prints the job log; 12 when it cannot be read.
//
// A scenario section for the run replaces the work unless it says "work=yes"; its lines and exit
// code come after the work then.

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "testing/standins/DataFileLoad.h"
#include "testing/standins/Personality.h"
#include "testing/standins/UtilitySession.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr int kTptUserError = 8;
constexpr int kTptFatal = 12;

// "NAME = 'value', NAME = 'value'".
std::map<std::string, std::string> JobVariables(const std::string& text) {
  std::map<std::string, std::string> variables;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t eq = text.find('=', at);
    const std::size_t open = text.find('\'', eq == std::string::npos ? text.size() : eq);
    if (eq == std::string::npos || open == std::string::npos) break;
    std::string name = TrimmedText(text.substr(at, eq - at));
    if (!name.empty() && name.front() == ',') name = TrimmedText(name.substr(1));
    std::size_t close = 0;
    variables[name] = SingleQuotedLiteral(text, open, &close);
    at = close + 1;
  }
  return variables;
}

// The value of "<attribute> = '...'" or "<attribute> = @VAR" in the text after `from`.
std::string Attribute(const std::string& script, const std::string& attribute, std::size_t from,
                      const std::map<std::string, std::string>& variables) {
  const std::size_t at = script.find(attribute + " = ", from);
  if (at == std::string::npos) return {};
  const std::size_t value = at + attribute.size() + 3;
  if (script[value] == '\'') return SingleQuotedLiteral(script, value);
  if (script[value] == '@') {
    const std::size_t end = script.find_first_of(",\n )", value);
    auto it = variables.find(script.substr(value + 1, end - value - 1));
    return it == variables.end() ? std::string() : it->second;
  }
  return {};
}

// The APPLY's INSERT, the text of its literal (quotes undoubled) one item a line up to ");": the
// column names, then after "VALUES" (or ") VALUES (") the values; an item may start with "( " or
// ", ". Without a VALUES line the ":field" items are the values, in the table's column order.
void ReadInsert(const std::string& script, DataFileLoad& load) {
  const std::size_t open = script.find("'INSERT INTO ");
  if (open == std::string::npos) return;
  std::istringstream insert(SingleQuotedLiteral(script, open));
  std::string line;
  std::getline(insert, line);
  bool values = false;
  while (std::getline(insert, line)) {
    std::string item = TrimmedText(line);
    if (item == ");") break;
    if (item == "(" || item == ")") continue;
    if (item == "VALUES" || item == ") VALUES (") {
      values = true;
      continue;
    }
    if (item.rfind("( ", 0) == 0 || item.rfind(", ", 0) == 0) item = TrimmedText(item.substr(2));
    (values || item.front() == ':' ? load.values : load.columns).push_back(item);
  }
}

// A column of the current row as text, read whole however long it is (NULL as empty); nothing
// when the driver fails the read.
std::optional<std::string> ColumnText(SQLHSTMT statement, SQLUSMALLINT column) {
  std::string text;
  for (;;) {
    char piece[4096] = {};
    SQLLEN indicator = 0;
    const SQLRETURN read = SQLGetData(statement, column, SQL_C_CHAR, piece, sizeof piece, &indicator);
    if (read == SQL_NO_DATA) return text;
    if (!SQL_SUCCEEDED(read)) return std::nullopt;
    if (indicator == SQL_NULL_DATA) return text;
    // A piece that filled the buffer (its length unknown, or beyond what the buffer held) has more.
    const bool more = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece);
    text.append(piece, more ? sizeof piece - 1 : static_cast<std::size_t>(indicator));
    if (!more) return text;
  }
}

// The rows of a select on an ODBC data source, every value as text (NULL as empty); false with
// the driver's message in `failure` when the connect, the select or a fetch of its rows fails.
bool SelectRows(const std::string& dsn, const std::string& user, const std::string& password, const std::string& select,
                std::vector<std::vector<std::string>>& rows, std::string& failure) {
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  auto text = [](const std::string& value) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(value.c_str())); };
  auto diagnostic = [&](SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
  };
  bool ok = SQL_SUCCEEDED(SQLConnect(connection, text(dsn), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS));
  if (!ok) failure = "ODBC connect to " + dsn + " failed: " + diagnostic(SQL_HANDLE_DBC, connection);
  if (ok) {
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    ok = SQL_SUCCEEDED(SQLExecDirect(statement, text(select), SQL_NTS));
    if (!ok) failure = "ODBC select failed: " + diagnostic(SQL_HANDLE_STMT, statement);
  }
  if (ok) {
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columns))) {
      failure = "ODBC select's columns could not be counted: " + diagnostic(SQL_HANDLE_STMT, statement);
      ok = false;
    }
    while (ok) {
      const SQLRETURN fetched = SQLFetch(statement);
      if (fetched == SQL_NO_DATA) break;
      // A source lost part-way fails the job, as the utility's ODBC reader does: the rows read are
      // never sent as the whole.
      if (!SQL_SUCCEEDED(fetched)) {
        failure = "ODBC fetch failed after " + std::to_string(rows.size()) +
                  " rows: " + diagnostic(SQL_HANDLE_STMT, statement);
        ok = false;
        break;
      }
      std::vector<std::string>& row = rows.emplace_back();
      for (SQLUSMALLINT i = 1; ok && i <= columns; ++i) {
        std::optional<std::string> value = ColumnText(statement, i);
        if (!value) {
          failure = "ODBC read of column " + std::to_string(i) + " failed after " + std::to_string(rows.size() - 1) +
                    " rows: " + diagnostic(SQL_HANDLE_STMT, statement);
          ok = false;
        } else {
          row.push_back(std::move(*value));
        }
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  if (ok || statement != SQL_NULL_HSTMT) SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return ok;
}

// The load from an ODBC source.
int OdbcSourceWork(Invocation& invocation, const std::string& script, const std::string& scriptFile,
                   const std::string& jobName, const std::map<std::string, std::string>& variables) {
  DataFileLoad load;
  const std::size_t loader = script.find("SCHEMA *");
  load.logon.tdpid = Attribute(script, "TdpId", loader, variables);
  load.logon.user = Attribute(script, "UserName", loader, variables);
  load.logon.password = Attribute(script, "UserPassword", loader, variables);
  load.table = Attribute(script, "TargetTable", loader, variables);
  const std::size_t reader = script.find("TYPE ODBC");
  const std::string dsn = Attribute(script, "DSNName", reader, variables);
  const std::string user = Attribute(script, "UserName", reader, variables);
  const std::string password = Attribute(script, "UserPassword", reader, variables);
  const std::string select = Attribute(script, "SelectStmt", reader, variables);
  // The reader schema's fields: the first word of each line up to the schema's end.
  std::istringstream schema(script.substr(script.find("_ODBC_SCHEMA")));
  for (std::string line; std::getline(schema, line) && TrimmedText(line) != ");";) {
    const std::string item = TrimmedText(line);
    if (item.rfind("SourceCol_", 0) == 0) load.fields.push_back(item.substr(0, item.find(' ')));
  }
  ReadInsert(script, load);
  std::vector<std::vector<std::string>> rows;
  std::string failure;
  if (!SelectRows(dsn, user, password, select, rows, failure)) {
    invocation.err << "TPT_INFRA: " << failure << "\n";
    return kTptFatal;
  }
  const DataFileLoadResult result = LoadRecords(load, rows);
  if (!result.failure.empty()) {
    invocation.err << "TPT_INFRA: " << result.failure << "\n";
    return result.logonFailed ? kTptFatal : kTptUserError;
  }
  const std::filesystem::path log = std::filesystem::path(scriptFile).parent_path() / (jobName + "-1.out");
  std::ostringstream counts;
  counts << "LOAD_OPERATOR: Rows sent:     " << result.read << "\n"
         << "LOAD_OPERATOR: Rows Applied:  " << result.inserted << "\n"
         << "LOAD_OPERATOR: Rows in error table 1: " << result.errors << "\n";
  std::ofstream(log) << "Teradata Parallel Transporter Executor Version 16.20.00.00\n" << counts.str();
  invocation.out << counts.str() << "Job " << jobName << " completed\n" << "Job log: " << log.string() << "\n";
  return 0;
}

// The text of one operator's definition: from its DEFINE up to the next DEFINE or STEP; empty
// when the script does not define it.
std::string OperatorText(const std::string& script, const std::string& name) {
  const std::size_t at = script.find("DEFINE OPERATOR " + name + "()");
  if (at == std::string::npos) return {};
  const std::size_t end = std::min(script.find("\n  DEFINE ", at), script.find("\n  STEP ", at));
  return script.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The name in "<opening>NAME())" after `from`.
std::string OperatorName(const std::string& script, const std::string& opening, std::size_t from) {
  const std::size_t at = script.find(opening, from);
  if (at == std::string::npos) return {};
  const std::size_t start = at + opening.size();
  return script.substr(start, script.find("()", start) - start);
}

// One step of a file export: the exporter's rows written by the file writer.
void ExportStep(const std::string& exporter, const std::string& writer,
                const std::map<std::string, std::string>& variables, std::ostream& out) {
  UtilityLogon logon{Attribute(exporter, "TdpId", 0, variables), Attribute(exporter, "UserName", 0, variables),
                     Attribute(exporter, "UserPassword", 0, variables)};
  if (Attribute(writer, "Format", 0, variables) != "Delimited") throw std::runtime_error("Format must be Delimited");
  const std::string delimiter = Attribute(writer, "TextDelimiter", 0, variables);
  const bool quoted = Attribute(writer, "QuotedData", 0, variables) == "Y";
  const std::string open = quoted ? Attribute(writer, "OpenQuoteMark", 0, variables) : "";
  const std::string close = quoted ? Attribute(writer, "CloseQuoteMark", 0, variables) : "";
  const std::string fileName = Attribute(writer, "FileName", 0, variables);
  const bool append = Attribute(writer, "OpenMode", 0, variables) == "WriteAppend";
  const auto session = OpenUtilitySession(logon);
  std::ofstream file(fileName, append ? std::ios::app : std::ios::trunc);
  if (!file) throw std::runtime_error("cannot open " + fileName);
  std::size_t rows = 0;
  for (const auto& result : session->Execute(Attribute(exporter, "SelectStmt", 0, variables))) {
    if (!result.resultSet) continue;
    for (const auto& row : result.resultSet->rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) file << delimiter;
        if (const auto value = row[i].AsText()) file << open << *value << close;
      }
      file << "\n";
      ++rows;
    }
  }
  out << "EXPORT_OPERATOR: Total Rows Exported:  " << rows << "\n";
}

// The file export: the steps in order.
int ExportWork(Invocation& invocation, std::string script, const std::string& jobName,
               const std::map<std::string, std::string>& variables) {
  script.erase(std::remove(script.begin(), script.end(), '\r'), script.end());
  try {
    for (std::size_t step = script.find("\n  STEP "); step != std::string::npos;
         step = script.find("\n  STEP ", step + 1)) {
      const std::string writer = OperatorText(script, OperatorName(script, "APPLY TO OPERATOR (", step));
      const std::string exporter = OperatorText(script, OperatorName(script, "SELECT * FROM OPERATOR (", step));
      if (writer.empty() || exporter.empty()) throw std::runtime_error("a step names an operator not defined");
      ExportStep(exporter, writer, variables, invocation.out);
    }
  } catch (const std::exception& error) {
    invocation.err << "TPT_INFRA: " << error.what() << "\n";
    return kTptFatal;
  }
  invocation.out << "Job " << jobName << " completed\n";
  return 0;
}

class TbuildPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    return RunWorkWithScenario(invocation, [&] { return Work(invocation); });
  }

 private:
  static int Work(Invocation& invocation) {
    std::ostream& out = invocation.out;
    out << "Teradata Parallel Transporter Version (stand-in)\n";
    std::string scriptFile, jobName = "job";
    std::map<std::string, std::string> variables;
    const auto& args = invocation.arguments;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-f") scriptFile = args[++i];
      else if (args[i] == "-j") jobName = args[++i];
      else if (args[i] == "-u") variables = JobVariables(args[++i]);
      else if (args[i] == "-v") {
        std::ifstream file(args[++i]);
        variables = JobVariables(std::string(std::istreambuf_iterator<char>(file), {}));
      }
    }
    std::ifstream in(scriptFile);
    if (!in) {
      invocation.err << "TPT_INFRA: cannot read the job script " << scriptFile << "\n";
      return kTptUserError;
    }
    const std::string script(std::istreambuf_iterator<char>(in), {});
    if (script.find("TYPE EXPORT") != std::string::npos) return ExportWork(invocation, script, jobName, variables);
    if (script.find("TYPE ODBC") != std::string::npos) {
      return OdbcSourceWork(invocation, script, scriptFile, jobName, variables);
    }
    DataFileLoad load;
    const std::size_t operatorAt = script.find("_OPERATOR()", script.find("DEFINE OPERATOR DDL_OPERATOR()") + 30);
    load.logon.tdpid = Attribute(script, "TdpId", operatorAt, variables);
    load.logon.user = Attribute(script, "UserName", operatorAt, variables);
    load.logon.password = Attribute(script, "UserPassword", operatorAt, variables);
    load.table = Attribute(script, "TargetTable", operatorAt, variables);
    const std::size_t reader = script.find("DEFINE OPERATOR FILE_READER()");
    load.dataFile = Attribute(script, "FileName", reader, variables);
    if (script.find("TextDelimiter = ", reader) != std::string::npos) {
      load.delimiter = Attribute(script, "TextDelimiter", reader, variables);
    }
    if (script.find("SkipRows = 1", reader) != std::string::npos) load.firstRecord = 2;
    // The schema's fields: the first double-quoted name of each line between its "(" and ");".
    std::istringstream schema(script.substr(script.find("DEFINE SCHEMA"), reader));
    bool inFields = false;
    for (std::string line; std::getline(schema, line) && TrimmedText(line) != ");";) {
      const std::size_t open = line.find('"');
      if (inFields && open != std::string::npos) load.fields.push_back(LeadingName(line.substr(open)));
      inFields = inFields || TrimmedText(line) == "(";
    }
    ReadInsert(script, load);
    const DataFileLoadResult result = LoadDataFile(load);
    if (!result.failure.empty()) {
      invocation.err << "TPT_INFRA: " << result.failure << "\n";
      return result.logonFailed || result.failure.rfind("cannot open", 0) == 0 ? kTptFatal : kTptUserError;
    }
    std::string version = "16.20.00.00";
    if (invocation.scenario) {
      for (const std::string& value : invocation.scenario->Values("executor-version")) version = value;
    }
    const std::filesystem::path log = std::filesystem::path(scriptFile).parent_path() / (jobName + "-1.out");
    std::ofstream(log) << "Teradata Parallel Transporter Executor Version " << version << "\n"
                       << "FILE_READER: Total files processed: 1.\n"
                       << "LOAD_OPERATOR: Rows sent: " << result.read << "\n"
                       << "LOAD_OPERATOR: Rows Applied:        " << result.inserted << "\n"
                       << "LOAD_OPERATOR: Rows in error table 1: " << result.errors << "\n";
    out << "Job " << jobName << " completed\n";
    out << "Job log: " << log.string() << "\n";
    return 0;
  }
};

class TlogviewPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    if (!ScenarioWantsWork(invocation)) return WriteScenarioOutput(invocation);
    const auto& args = invocation.arguments;
    int exitCode = kTptFatal;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] != "-l") continue;
      std::ifstream log(args[i + 1]);
      if (!log) break;
      for (std::string line; std::getline(log, line);) invocation.out << line << "\n";
      exitCode = 0;
    }
    if (exitCode != 0) invocation.err << "tlogview: cannot read the job log\n";
    return invocation.scenario ? WriteScenarioOutput(invocation) : exitCode;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeTbuildPersonality() { return std::make_unique<TbuildPersonality>(); }
std::unique_ptr<Personality> MakeTlogviewPersonality() { return std::make_unique<TlogviewPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
