#pragma once
// The logon of a Teradata utility run (bteq, fastload, mload, fexp): the line piped in before its
// script, which names the system and reads the user and password from the run's environment, and
// the run of the shell file with the credentials there for that run only; and the check of the
// data-warehouse logon of a load's or an export's utility (the checks of each value in
// LogonValueRefusals.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metacom/LogonValueRefusals.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {

class CMainFrameShared;

// What a refusal calls the system the logon of a load's or an export's utility names (the
// data-warehouse database id).
inline constexpr wchar_t kLogonSystemName[] = L"data-warehouse database id";

// What a refusal calls the connection whose user and password the logon of a load's or an
// export's utility carries: the repository's own user and password log on to the data warehouse.
inline constexpr wchar_t kLogonWarehouseConnection[] = L"data-warehouse connection (the repository's login)";

// The refusal of the data-warehouse logon of a load's or an export's utility, which names the
// system by the frame's data-warehouse database id and carries `user` and `password` (the
// repository's own login) with `quoting`: the id could not be read, or would end or split the
// logon, or the user or password could not be carried; nothing when the utility can log on.
std::optional<std::wstring> WarehouseLogonRefusal(const CMainFrameShared& frame, std::wstring_view user,
                                                  std::wstring_view password, LogonCredentialQuoting quoting);

// ".LOGON <tdpid>/" and the user and password variables, as the shell line of a utility's logon
// writes it (`command` is ".LOGON" or ".Logon"): a printf of the line, the variables expanded
// inside double quotes by the shell that runs it.
std::wstring UtilityLogonPrintf(const std::wstring& command, const std::wstring& tdpid);

// The run of a shell file of a utility run, the credentials in its environment for this run only
// (they never stand on an argument list or in a file on disk), and the `descriptors` of this
// process inherited by it alone.
MadeCommand CredentialsRun(const std::wstring& shellFile, const std::wstring& user, const std::wstring& password,
                           const std::vector<int>& descriptors = {});
// Runs it: the exit code, or nullopt (errno in `error`) when it could not be run.
std::optional<std::int32_t> RunWithCredentials(const std::wstring& shellFile, const std::wstring& user,
                                               const std::wstring& password, int& error,
                                               const std::vector<int>& descriptors = {});

}  // namespace Kelvarin
