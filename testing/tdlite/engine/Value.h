#pragma once
// Values, result sets and statement results of the test data source.

#include <optional>
#include <string>
#include <vector>

#include "testing/tdlite/engine/TypeMapping.h"

namespace Kelvarin::Testing::TdLite {

struct Value {
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind = Kind::Null;
  long long integer = 0;
  double real = 0;
  std::string text;  // Text (UTF-8) and Blob bytes

  static Value Null() { return {}; }
  static Value Of(long long v) { return {Kind::Integer, v, 0, {}}; }
  static Value Of(double v) { return {Kind::Real, 0, v, {}}; }
  static Value Of(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
  static Value OfBlob(std::string bytes) { return {Kind::Blob, 0, 0, std::move(bytes)}; }
  bool IsNull() const { return kind == Kind::Null; }
  // The value as text, as SQLite converts it; nullopt for NULL.
  std::optional<std::string> AsText() const;
};

struct ColumnInfo {
  std::string name;
  std::string declaredType;  // as declared in the table ("VARCHAR(64)"), empty for expressions
  TypeInfo type;
  bool nullable = true;
  std::string databaseName;  // base table's database, when the column is a table column
  std::string tableName;
  std::string baseColumnName;
};

struct ResultSet {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<Value>> rows;
};

enum class StatementKind { Query, Insert, Update, Delete, Merge, Call, Ddl, Transaction, NoOp };

// What one statement of a request produced.
struct StatementResult {
  StatementKind kind = StatementKind::NoOp;
  std::optional<ResultSet> resultSet;  // present for statements that return rows
  long long rowCount = -1;             // rows inserted, changed or deleted; -1 when not applicable
};

// A parameter of a request: "?" markers numbered from 1 in the order they appear.
struct Parameter {
  Value value;            // the input value (also the initial value of an in/out parameter)
  bool isInput = true;    // false for an output-only parameter, whose value is not read
  bool isOutput = false;  // bound for output: a CALL sets `output`
  std::optional<std::string> output;
};

// The rows of every result that has rows, each value as text ("<NULL>" for NULL).
std::vector<std::vector<std::string>> TextRows(const std::vector<StatementResult>& results);

}  // namespace Kelvarin::Testing::TdLite
