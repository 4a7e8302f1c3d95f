#pragma once
// Where the driver manager finds data sources when its variables do not say: the same rules as
// its own, so that a configuration is named alike whether a variable names it or not.

#include <sys/types.h>

#include <string>

#include "platform/Lookup.h"

namespace Kelvarin {

// The user's data sources when ODBCINI is not set (or empty): .odbc.ini in the home folder that
// the password database gives `user` (the driver manager does not read $HOME), in "/home" for a
// user it has no entry for (a container's arbitrary user), as the driver manager reads it. Failed
// when the password database cannot be read (too many open files, say): "/home" would then name
// another configuration than the one the driver manager reads.
Platform::Lookup<std::string> DefaultUserDataSourcesFile(uid_t user);

// The folder of the system's data sources and drivers when ODBCSYSINI is not set: the one the
// driver manager was built with. The installer library answers with that folder only while the
// variable is not in this process's environment (else with the variable's value); then, and where
// the library cannot be asked, it is "/etc", the folder of the platform's build.
std::string DefaultSystemConfigurationFolder();

}  // namespace Kelvarin
