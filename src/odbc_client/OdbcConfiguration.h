#pragma once
// Where the driver manager finds data sources when its variables do not say: the same rules as
// its own, so that a configuration is named alike whether a variable names it or not.

#include <sys/types.h>

#include <string>

namespace Kelvarin {

// The user's data sources when ODBCINI is not set: .odbc.ini in the home folder that the password
// database gives `user` (the driver manager does not read $HOME); empty when it gives none.
std::string DefaultUserDataSourcesFile(uid_t user);

// The folder of the system's data sources and drivers when ODBCSYSINI is not set: the one the
// driver manager was built with ("/etc" where it cannot be asked).
std::string DefaultSystemConfigurationFolder();

}  // namespace Kelvarin
