#pragma once
// The logon of a Teradata utility run (bteq, fastload, mload, fexp): the line piped in before its
// script, which names the system and reads the user and password from the run's environment, and
// the run of the shell file with the credentials there for that run only; and the checks of the
// system name, user and password that a logon (a TPT job's too) must carry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

class CMainFrameShared;

// What a refusal calls the system the logon of a load's or an export's utility names (the
// data-warehouse database id).
inline constexpr wchar_t kLogonSystemName[] = L"data-warehouse database id";

// The refusal of a system name (`what` says whose) that a utility's logon could not hold as one
// name; nothing when it can. The name stands raw in ".LOGON <tdpid>/user,password;" and in a job
// script's TdpId literal: a ";" would end the command with the credentials after it, a "/" or ","
// would move the user and password, a quote would end the literal, and a blank or a control
// character (a line break above all) would end the name or start a command of its own.
std::optional<std::wstring> LogonSystemNameRefusal(std::wstring_view what, std::wstring_view tdpid);

// What a refusal calls the connection whose user and password the logon of a load's or an
// export's utility carries: the repository's own user and password log on to the data warehouse.
inline constexpr wchar_t kLogonWarehouseConnection[] = L"data-warehouse connection (the repository's login)";

// How a utility's logon carries a user and a password.
enum class LogonCredentialQuoting {
  // Between double quotes on a dot command's logon line, `.LOGON <tdpid>/"user","password";` (bteq,
  // fastload, mload, fexp): no escape of a double quote is known to these utilities.
  DotCommand,
  // In a single-quoted literal of a TPT job script or job variables file, where a single quote is
  // doubled (the utility's own escape).
  TptLiteral,
};

// The refusal of a user or password of the `connection` (what a refusal calls it, e.g.
// kLogonWarehouseConnection) that a utility's logon could not carry inside its quotes; nothing when
// both can be carried. A line break or any other control character (C0, C1, DEL, U+2028, U+2029)
// would put the rest of the value on a line of its own, where bteq reads a dot command, and a
// double quote would end the quoted value of a dot command's logon and leave the rest to be read as
// commands: no utility is known to read an escape for either. The user is refused first, and shown
// with its control characters escaped; the password's text and length are never shown. Empty
// values are carried as before.
std::optional<std::wstring> LogonCredentialsRefusal(std::wstring_view connection, std::wstring_view user,
                                                    std::wstring_view password, LogonCredentialQuoting quoting);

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

// Runs a shell file of a utility run, the credentials in its environment for this run only (they
// never stand on an argument list or in a file on disk), and the `descriptors` of this process
// inherited by it alone. The exit code, or nullopt (errno in `error`) when it could not be run.
std::optional<std::int32_t> RunWithCredentials(const std::wstring& shellFile, const std::wstring& user,
                                               const std::wstring& password, int& error,
                                               const std::vector<int>& descriptors = {});

}  // namespace Kelvarin
