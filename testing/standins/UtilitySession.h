#pragma once
// The tdlite session of a Teradata utility's ".LOGON tdpid/user,password" line: the data source
// the tdpid names, the logon checked as the driver checks it, the repository's procedures known.

#include <memory>
#include <string>

#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/Session.h"

namespace Kelvarin::Testing::StandIns {

// Throws TdLite::EngineError (an invalid logon) when the line or the logon is refused.
std::unique_ptr<TdLite::Session> OpenUtilitySession(const std::string& logonLine);
// The same for a logon given by its parts.
std::unique_ptr<TdLite::Session> OpenUtilitySession(const UtilityLogon& logon);

// A result row as a utility writes it into a text file: the values one after the other, a NULL
// as nothing, one blank between columns.
std::string ReportLine(const std::vector<TdLite::Value>& row);

}  // namespace Kelvarin::Testing::StandIns
