#pragma once
// The real work of the loader stand-ins (fastload, mload, tbuild): the records of a delimited data
// file inserted into a table of the tdlite data source a logon names, in one transaction.

#include <string>
#include <vector>

#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {

// Names in the scripts are Teradata names: plain, or between double quotes with each inner
// double quote doubled.
struct DataFileLoad {
  UtilityLogon logon;
  std::string table;                 // database and table as the script writes them (TableNameParts)
  std::vector<std::string> columns;  // the table's columns written; empty: all, in the table's order
  // One per column: ":field" (a field of the record; what follows its name, as a FORMAT clause,
  // is ignored), or an SQL expression SQLite understands ("NULL", "'x'").
  std::vector<std::string> values;
  std::vector<std::string> fields;  // the record's fields in order
  std::string dataFile;
  std::string delimiter = "|";
  long firstRecord = 1;
};

struct DataFileLoadResult {
  std::string failure;  // why the load could not run; empty when it ran
  bool logonFailed = false;
  long read = 0;
  long errors = 0;  // records with the wrong number of fields, or refused by the table
  long inserted = 0;
};

DataFileLoadResult LoadDataFile(const DataFileLoad& load);
// The same with the records given (each its fields in order) instead of read from the data file.
DataFileLoadResult LoadRecords(const DataFileLoad& load, const std::vector<std::vector<std::string>>& records);

// The name at the start of the text (blanks before it skipped): a quoted name without its
// quotes, else the text up to a blank, "(", ")", "," or ";". `end` gets the position after it.
std::string LeadingName(const std::string& text, std::size_t* end = nullptr);

// The parts of the table name at the start of the text ("database"."table", dw.SALES): each part
// plain or quoted, a "." between parts. `end` gets the position after the name.
std::vector<std::string> TableNameParts(const std::string& text, std::size_t* end = nullptr);

// The text of a single-quoted literal that starts at `open` (a quote) as the utilities read it: it
// ends at the first quote that is not doubled, each doubled quote standing for one. `end` gets the
// position of its closing quote (the text's size when it has none).
std::string SingleQuotedLiteral(const std::string& text, std::size_t open, std::size_t* end = nullptr);

std::string UpperText(std::string text);
std::string TrimmedText(const std::string& text);

}  // namespace Kelvarin::Testing::StandIns
