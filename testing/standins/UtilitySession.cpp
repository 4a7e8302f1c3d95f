/*
 * Opens an engine session from a utility's logon line and formats result rows as report text. The
 * line is split into its parts, the tdpid selects the settings, and those check the logon before
 * they supply the session's options.
 */
#include "testing/standins/UtilitySession.h"

#include "testing/repository/RepositoryProcedures.h"
#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"

namespace Kelvarin::Testing::StandIns {

std::unique_ptr<TdLite::Session> OpenUtilitySession(const std::string& logonLine) {
  const auto logon = ParseUtilityLogon(logonLine);
  if (!logon) throw TdLite::InvalidLogon();
  return OpenUtilitySession(*logon);
}

std::unique_ptr<TdLite::Session> OpenUtilitySession(const UtilityLogon& logon) {
  auto settings = TdLite::DataSourceSettings::Read(logon.tdpid);
  if (!settings) throw TdLite::InvalidLogon();
  settings->CheckLogon(logon.user, logon.password);
  TdLite::SessionOptions options = settings->ToSessionOptions(logon.user);
  options.procedures = Repository::RepositoryProcedures();
  return std::make_unique<TdLite::Session>(options);
}

std::string ReportLine(const std::vector<TdLite::Value>& row) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += ' ';
    // A NULL still keeps its place between two blanks: 1, NULL, 3 becomes "1  3".
    line += row[i].AsText().value_or("");
  }
  return line;
}

}  // namespace Kelvarin::Testing::StandIns
