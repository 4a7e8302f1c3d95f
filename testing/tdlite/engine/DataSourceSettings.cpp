/*
 * Loads a data source's settings from the ODBC ini files and turns them into the options of a
 * session. Read looks through the user's file and then the system's, and feeds the key and value
 * pairs of the named section to Apply. The resulting object then answers for itself: CheckLogon
 * compares credentials, FailsInformation consults a list of numbers, and ToSessionOptions
 * validates the database list and copies what a session needs.
 */
#include "testing/tdlite/engine/DataSourceSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// Any other text, including an empty one, counts as no.
bool IsYes(const std::string& text) {
  std::string upper = UpperAscii(Platform::Trim(text));
  return upper == "YES" || upper == "Y" || upper == "1" || upper == "TRUE" || upper == "ON";
}

using Section = std::vector<std::pair<std::string, std::string>>;

// Returns nothing when the file cannot be opened or lacks the section, but an empty list when the
// section is there without entries; Read relies on the difference. Entries keep file order, and a
// repeated section adds to the first.
std::optional<Section> ReadIniSection(const std::filesystem::path& file, const std::string& section) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::optional<Section> found;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    std::string text = Platform::Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    if (text.front() == '[') {
      std::size_t close = text.find(']');
      // For "[abc]" the bracket closes at 4, so three characters from position 1 give the name. A
      // header without a closing bracket ends the current section.
      inSection = close != std::string::npos && UpperAscii(Platform::Trim(text.substr(1, close - 1))) == UpperAscii(section);
      if (inSection && !found) found.emplace();
      continue;
    }
    std::size_t equals = text.find('=');
    // Splits at the first equals sign, so a value may contain others: "a=b=c" gives key "a" and
    // value "b=c".
    if (inSection && equals != std::string::npos) found->emplace_back(Platform::Trim(text.substr(0, equals)), Platform::Trim(text.substr(equals + 1)));
  }
  return found;
}

// Order is precedence: the user's file comes before the system's. ODBCINI replaces the file in
// HOME, and an empty variable counts as unset.
std::vector<std::filesystem::path> IniFiles() {
  std::vector<std::filesystem::path> files;
  const char* user = std::getenv("ODBCINI");
  const char* home = std::getenv("HOME");
  if (user && *user) {
    files.emplace_back(user);
  } else if (home) {
    files.push_back(std::filesystem::path(home) / ".odbc.ini");
  }
  const char* system = std::getenv("ODBCSYSINI");
  files.push_back(system && *system ? std::filesystem::path(system) / "odbc.ini" : std::filesystem::path("/etc/odbc.ini"));
  return files;
}

}  // namespace

// Keys match without regard to case and unknown ones are ignored. When a key is repeated, the last
// value stands.
void DataSourceSettings::Apply(const std::string& key, const std::string& value) {
  std::string k = UpperAscii(key);
  if (k == "DATABASES") databases = value;
  else if (k == "DEFAULTDATABASE") defaultDatabase = value;
  else if (k == "SYSTEMFILE") systemFile = value;
  else if (k == "DBMSNAME") dbmsName = value;
  else if (k == "DBMSVERSION") dbmsVersion = value;
  else if (k == "LOGONUSER") logonUser = value;
  else if (k == "LOGONPASSWORD") logonPassword = value;
  else if (k == "CREATEDATABASES") createDatabases = IsYes(value);
  else if (k == "ANSWERS") answers = value;
  else if (k == "JOURNAL") journal = value;
  else if (k == "UNKNOWNLENGTHS") unknownLengths = IsYes(value);
  else if (k == "WHOLECHARACTERPARTS") wholeCharacterParts = IsYes(value);
  else if (k == "ASCENDINGGETDATA") ascendingGetData = IsYes(value);
  else if (k == "WHOLETEXTWARNING") wholeTextWarning = IsYes(value);
  else if (k == "NOSEARCHPATTERNESCAPE") noSearchPatternEscape = IsYes(value);
  else if (k == "FAILINGINFORMATION") failingInformation = value;
  else if (k == "FAILINGCATALOGFETCH") failingCatalogFetch = IsYes(value);
  else if (k == "UNTOLDDATABASE") untoldDatabase = IsYes(value);
  else if (k == "IDENTIFIERCASE") {
    const std::string v = UpperAscii(value);
    // An unrecognized value falls back to Mixed.
    identifierCase = v == "UPPER"       ? IdentifierCase::Upper
                     : v == "LOWER"     ? IdentifierCase::Lower
                     : v == "SENSITIVE" ? IdentifierCase::Sensitive
                                        : IdentifierCase::Mixed;
  } else if (k == "NOSCHEMAS") noSchemas = IsYes(value);
  else if (k == "NOCATALOGS") noCatalogs = IsYes(value);
  else if (k == "ANYSCHEMA") anySchema = IsYes(value);
  else if (k == "DEFERREDPREPARE") deferredPrepare = IsYes(value);
  else if (k == "AMPCOUNT") ampCount = std::max(1, std::atoi(value.c_str()));
}

// Compares trimmed list parts as decimal text. For "17, 25" the parts are "17" and "25"; the last
// one ends at the string's size because no comma follows. An empty list yields one empty part,
// which equals no number.
bool DataSourceSettings::FailsInformation(unsigned type) const {
  const std::string wanted = std::to_string(type);
  std::size_t start = 0;
  while (start <= failingInformation.size()) {
    const std::size_t comma = std::min(failingInformation.find(',', start), failingInformation.size());
    if (Platform::Trim(failingInformation.substr(start, comma - start)) == wanted) return true;
    start = comma + 1;
  }
  return false;
}

std::optional<DataSourceSettings> DataSourceSettings::Read(const std::string& name) {
  for (const std::filesystem::path& file : IniFiles()) {
    // The first file with the section wins outright; settings from a later file are not merged in.
    if (auto section = ReadIniSection(file, name)) {
      DataSourceSettings settings;
      settings.name = name;
      for (const auto& [key, value] : *section) settings.Apply(key, value);
      return settings;
    }
  }
  return std::nullopt;
}

void DataSourceSettings::CheckLogon(const std::string& user, const std::string& password) const {
  // Without a LogonUser setting any credentials pass. Otherwise the user name is compared without
  // regard to case and the password exactly.
  if (!logonUser.empty() && (UpperAscii(user) != UpperAscii(logonUser) || password != logonPassword)) throw InvalidLogon();
}

SessionOptions DataSourceSettings::ToSessionOptions(const std::string& user) const {
  if (databases.empty()) throw EngineError("08001", 0, "The data source '" + name + "' names no Databases.");
  SessionOptions options;
  try {
    options.databases = SessionOptions::ParseDatabases(databases);
  } catch (const std::invalid_argument& error) {
    // Turns the parser's exception into an EngineError, so callers see the same SQLSTATE as for a
    // missing list.
    throw EngineError("08001", 0, std::string("Invalid Databases attribute: ") + error.what());
  }
  options.defaultDatabase = defaultDatabase;
  options.systemFile = systemFile;
  // The session runs under the name passed in, not the configured logonUser, whose case may
  // differ.
  options.userName = user;
  options.createMissingDatabases = createDatabases;
  options.ampCount = ampCount;
  return options;
}

}  // namespace Kelvarin::Testing::TdLite
