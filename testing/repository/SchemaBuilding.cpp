/*
 * Turns short calls into column definitions and strings column lists together, so that a table can
 * be written as a list of pieces. The functions share no state and return new values, so nothing
 * depends on the order of calls.
 */
#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

ColumnDefinition Key(std::string name) { return {std::move(name), "INTEGER", true}; }
ColumnDefinition Int(std::string name) { return {std::move(name), "INTEGER"}; }
ColumnDefinition Text(std::string name, int width) {
  return {std::move(name), "VARCHAR(" + std::to_string(width) + ")"};
}
ColumnDefinition Flag(std::string name) { return {std::move(name), "CHAR(1)"}; }
ColumnDefinition Stamp(std::string name) { return {std::move(name), "TIMESTAMP(6)"}; }
ColumnDefinition Document(std::string name) { return {std::move(name), "CLOB"}; }

// Both ends are included: "et_doc_" with 1 and 16 gives et_doc_1 to et_doc_16. A first above last
// gives an empty list.
Columns Numbered(const std::string& prefix, int first, int last, ColumnDefinition (*make)(std::string)) {
  Columns columns;
  for (int i = first; i <= last; ++i) columns.push_back(make(prefix + std::to_string(i)));
  return columns;
}
ColumnDefinition LongText(std::string name) { return Text(std::move(name), 4000); }

Columns Join(std::initializer_list<Columns> parts) {
  Columns all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Works on its own copy, so the caller's list keeps its key marks and can still define the main
// table.
Columns WithoutKeys(Columns columns) {
  for (auto& column : columns) column.isKey = false;
  return columns;
}

Columns Versioned(const std::string& versionColumn, const Columns& columns) {
  return Join({{Int(versionColumn)}, WithoutKeys(columns)});
}


}  // namespace Kelvarin::Testing::Repository
