#pragma once
// What a tdlite data source says about itself: its odbc.ini section (or the keywords of a
// connection string). The ODBC driver and programs that open the same databases without ODBC
// read them alike. README.md describes the attributes ("The test data source's settings").

#include <optional>
#include <string>

#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::TdLite {

struct DataSourceSettings {
  std::string name;
  std::string databases;  // "name=path;name=path"
  std::string defaultDatabase;
  std::string systemFile;
  std::string dbmsName = "Teradata";
  std::string dbmsVersion = "17.20.03.09";
  std::string logonUser;
  std::string logonPassword;
  bool createDatabases = false;
  int ampCount = 1;     // "AmpCount": the AMPs HASHAMP counts
  std::string answers;  // a file of scripted answers (ScriptedAnswers.h)
  std::string journal;  // a file that gets every request of the data source's connections
  bool unknownLengths = false;  // "UnknownLengths": texts put into the application's buffers report SQL_NO_TOTAL
  bool wholeCharacterParts = false;  // "WholeCharacterParts": a cut text ends before a character that does not fit
  bool ascendingGetData = false;     // "AscendingGetData": SQLGetData reads a row's columns in ascending order only
  bool wholeTextWarning = false;     // "WholeTextWarning": SQLGetData that ends a text warns with 01000
  bool noSearchPatternEscape = false;  // "NoSearchPatternEscape": the catalog's patterns have no escape
  std::string failingInformation;      // "FailingInformation": SQLGetInfo types that fail, "6,17"
  bool failingCatalogFetch = false;    // "FailingCatalogFetch": a catalog call's answer cannot be fetched
  bool untoldDatabase = false;         // "UntoldDatabase": SQLGetInfo(SQL_DATABASE_NAME) answers ""
  // "IdentifierCase": how the data source says it stores and compares names (SQLGetInfo of
  // SQL_IDENTIFIER_CASE); other than Mixed, its catalog's patterns match by case.
  enum class IdentifierCase { Mixed, Upper, Lower, Sensitive };
  IdentifierCase identifierCase = IdentifierCase::Mixed;
  bool noSchemas = false;  // "NoSchemas": the catalog's tables stand in no schema
  bool noCatalogs = false;  // "NoCatalogs": with NoSchemas, the catalog's rows name no catalog either
  bool anySchema = false;   // "AnySchema": with NoSchemas, a catalog call's schema pattern matches every table
  bool deferredPrepare = false;  // "DeferredPrepare": SQLPrepare checks nothing; the execute does

  // Whether SQLGetInfo of the type fails (FailingInformation).
  bool FailsInformation(unsigned type) const;

  // Takes one attribute; unknown names are ignored, as a driver ignores what is not its own.
  void Apply(const std::string& key, const std::string& value);

  // The section of the data source in the user's odbc.ini (ODBCINI, else ~/.odbc.ini), else the
  // system's (ODBCSYSINI/odbc.ini, else /etc/odbc.ini), the order unixODBC searches them; nullopt
  // when neither has it. The files are read at each call: odbcinst's own lookup caches them per
  // process, which would hide a data source rewritten while the process runs.
  static std::optional<DataSourceSettings> Read(const std::string& name);

  // Throws EngineError 28000 (Teradata's 8017) for a logon the data source does not accept.
  void CheckLogon(const std::string& user, const std::string& password) const;

  // The options of a session that logs on as `user`; throws EngineError 08001 for a malformed
  // database list.
  SessionOptions ToSessionOptions(const std::string& user) const;
};

}  // namespace Kelvarin::Testing::TdLite
