/*
 * Both public loaders go through Load, which checks the logon, gathers the records, matches each
 * ":field" value to a defined field, then prepares one INSERT and runs it once per record.
 * Problems found before the inserts return early with a failure text, while a bad record only adds
 * to the error count. The text helpers split names and literals out of script text; Load uses them
 * to rebuild table and column names in SQLite's quoting.
 */
#include "testing/standins/DataFileLoad.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::StandIns {
namespace {

std::string QuoteName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The table as SQLite names an attached database's table.
std::string QualifiedTable(const std::string& name) {
  // dw.SALES becomes "dw"."SALES": each part is quoted separately, so the dot between them stays a
  // separator.
  std::string sql;
  for (const std::string& part : TableNameParts(name)) sql += (sql.empty() ? "" : ".") + QuoteName(part);
  return sql;
}

// Empty values are kept, because a field's position is its identity: "a||b" gives "a", "" and "b".
// An empty record gives one empty value, and an empty delimiter leaves the record whole.
std::vector<std::string> Split(const std::string& record, const std::string& delimiter) {
  std::vector<std::string> values;
  for (std::size_t start = 0;;) {
    const std::size_t at = delimiter.empty() ? std::string::npos : record.find(delimiter, start);
    values.push_back(record.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return values;
    start = at + delimiter.size();
  }
}

DataFileLoadResult Load(const DataFileLoad& load, const std::vector<std::vector<std::string>>* given);

}  // namespace

DataFileLoadResult LoadDataFile(const DataFileLoad& load) { return Load(load, nullptr); }

// The delimiter, data file and first record number in the load play no part here.
DataFileLoadResult LoadRecords(const DataFileLoad& load, const std::vector<std::vector<std::string>>& records) {
  return Load(load, &records);
}

std::string LeadingName(const std::string& text, std::size_t* end) {
  std::size_t i = text.find_first_not_of(" \t");
  std::string name;
  if (i == std::string::npos) {
    i = text.size();
  } else if (text[i] == '"') {
    for (++i; i < text.size(); ++i) {
      if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"')) {
        ++i;
        break;
      }
      // Steps over the first quote of a doubled pair so that the second is stored: "a""b" yields
      // a"b, with the end at 6.
      if (text[i] == '"') ++i;
      name.push_back(text[i]);
    }
  } else {
    const std::size_t stop = text.find_first_of(" \t(),;", i);
    name = text.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
    i = stop == std::string::npos ? text.size() : stop;
  }
  if (end != nullptr) *end = i;
  return name;
}

std::vector<std::string> TableNameParts(const std::string& text, std::size_t* end) {
  std::vector<std::string> parts;
  std::size_t at = text.find_first_not_of(" \t");
  while (at != std::string::npos && at < text.size()) {
    if (text[at] == '"') {
      std::size_t length = 0;
      // LeadingName counts from the start of the substring, so its end is added to the position
      // here.
      parts.push_back(LeadingName(text.substr(at), &length));
      at += length;
    } else {
      // Unlike LeadingName, a plain part also stops at a dot.
      const std::size_t stop = std::min(text.find_first_of(". \t(),;", at), text.size());
      parts.push_back(text.substr(at, stop - at));
      at = stop;
    }
    if (at >= text.size() || text[at] != '.') break;
    ++at;
  }
  // For blank text the position is still npos, which this turns into the text's size.
  if (end != nullptr) *end = std::min(at, text.size());
  return parts;
}

// For 'it''s' opened at 0 the value is it's and the end is 6, on the closing quote and not after
// it as in LeadingName.
std::string SingleQuotedLiteral(const std::string& text, std::size_t open, std::size_t* end) {
  std::string value;
  std::size_t i = open + 1;
  for (; i < text.size(); ++i) {
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        value.push_back('\'');
        ++i;
        continue;
      }
      break;
    }
    value.push_back(text[i]);
  }
  if (end != nullptr) *end = i;
  return value;
}

std::string UpperText(std::string text) {
  // std::toupper is undefined for negative values, which a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimmedText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

namespace {

DataFileLoadResult Load(const DataFileLoad& load, const std::vector<std::vector<std::string>>* given) {
  DataFileLoadResult result;
  auto settings = TdLite::DataSourceSettings::Read(load.logon.tdpid);
  if (!settings) {
    result.logonFailed = true;
    result.failure = "Logon failed: no data source " + load.logon.tdpid;
    return result;
  }
  try {
    settings->CheckLogon(load.logon.user, load.logon.password);
  } catch (const TdLite::EngineError& error) {
    result.logonFailed = true;
    result.failure = std::string("Logon failed: ") + error.what();
    return result;
  }
  std::vector<std::vector<std::string>> records;
  if (given != nullptr) {
    records = *given;
  } else {
    std::ifstream data(load.dataFile);
    if (!data) {
      result.failure = "cannot open the data file " + load.dataFile;
      return result;
    }
    long number = 0;
    for (std::string record; std::getline(data, record);) {
      // Without this, a file with CRLF line ends would leave the carriage return in the last
      // field.
      if (!record.empty() && record.back() == '\r') record.pop_back();
      // Record numbers start at 1 and blank lines count, so a first record of 2 skips one line.
      if (++number >= load.firstRecord) records.push_back(Split(record, load.delimiter));
    }
  }
  // Each value's field, or -1 for an expression.
  std::vector<long> fieldOf;
  // Values ":A", "NULL", ":B" over fields A and B give "?, NULL, ?" here and 0, -1, 1 in fieldOf.
  std::string placeholders;
  for (const std::string& value : load.values) {
    const std::string text = TrimmedText(value);
    if (text.empty() || text.front() != ':') {
      fieldOf.push_back(-1);
      placeholders += (placeholders.empty() ? "" : ", ") + text;
      continue;
    }
    // The name ends at a blank or "(", which drops a FORMAT clause after it.
    const std::string name = LeadingName(text.substr(1));
    auto it = std::find_if(load.fields.begin(), load.fields.end(),
                           [&](const std::string& field) { return UpperText(field) == UpperText(name); });
    if (it == load.fields.end()) {
      result.failure = "no field " + name + " is defined";
      return result;
    }
    fieldOf.push_back(it - load.fields.begin());
    placeholders += placeholders.empty() ? "?" : ", ?";
  }
  TdLite::Session session(settings->ToSessionOptions(load.logon.user));
  std::string sql = "INSERT INTO " + QualifiedTable(load.table);
  if (!load.columns.empty()) {
    sql += " (";
    for (std::size_t i = 0; i < load.columns.size(); ++i) sql += (i ? ", " : "") + QuoteName(LeadingName(load.columns[i]));
    sql += ")";
  }
  sql += " VALUES (" + placeholders + ")";
  sqlite3_stmt* insert = nullptr;
  // An unknown table or column already fails here, before a record is counted.
  if (sqlite3_prepare_v2(session.Handle(), sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
    result.failure = sqlite3_errmsg(session.Handle());
    return result;
  }
  sqlite3_exec(session.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (const std::vector<std::string>& values : records) {
    ++result.read;
    // This also keeps the field index below within the record.
    if (values.size() != load.fields.size()) {
      ++result.errors;
      continue;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(insert);
    // SQLite numbers parameters from 1, and expressions take no number, so this runs separately
    // from the value's position.
    int parameter = 0;
    for (long field : fieldOf) {
      if (field < 0) continue;
      const std::string& value = values[static_cast<std::size_t>(field)];
      if (value.empty()) {
        sqlite3_bind_null(insert, ++parameter);
      } else {
        sqlite3_bind_text(insert, ++parameter, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
      }
    }
    // A constraint failure by default undoes only that insert, so the loop goes on and earlier
    // rows stay in the transaction.
    if (sqlite3_step(insert) == SQLITE_DONE) {
      ++result.inserted;
    } else {
      ++result.errors;
    }
  }
  sqlite3_finalize(insert);
  sqlite3_exec(session.Handle(), "COMMIT", nullptr, nullptr, nullptr);
  return result;
}

}  // namespace

}  // namespace Kelvarin::Testing::StandIns
