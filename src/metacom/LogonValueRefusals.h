#pragma once
// The checks of the values of a connection that a logon or a run carries: the name of the system a
// utility logs on to, a user, a password and an id. A value its carrier could not hold whole is
// refused with the connection named, before anything is written, started or connected; a
// password's text and length are never shown, a refused user or id is shown with its control
// characters written out. An ODBC logon's values are judged by the connect's own check
// (KvOdbcDispatcher::LogonRefusal).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

// How a message names a connection: its `role` ("target connection"), then its name in double
// quotes (its control characters written out) when it has one, then its key when that is not 0.
std::wstring NamedConnection(std::wstring_view role, std::wstring_view name, std::int32_t key = 0);

// The refusal of a system name (`what` says whose) that a utility's logon could not hold as one
// name; nothing when it can. The name stands raw in ".LOGON <tdpid>/user,password;" and in a job
// script's TdpId literal: a ";" would end the command with the credentials after it, a "/" or ","
// would move the user and password, a quote would end the literal, and a blank or a control
// character (a line break above all) would end the name or start a command of its own.
std::optional<std::wstring> LogonSystemNameRefusal(std::wstring_view what, std::wstring_view tdpid);

// How a logon carries a user and a password.
enum class LogonCredentialQuoting {
  // Between double quotes on a dot command's logon line, `.LOGON <tdpid>/"user","password";` (bteq,
  // fastload, mload, fexp): no escape of a double quote is known to these utilities.
  DotCommand,
  // In a single-quoted literal of a TPT job script or job variables file, where a single quote is
  // doubled (the utility's own escape).
  TptLiteral,
  // As a text that ends at its first NUL: a variable of a script's environment or a value of its
  // wrapper file (the shell drops a NUL). Every other character is carried as it is.
  NulEnded,
};

// The refusal of a user or password of the `connection` (what a refusal calls it) that a logon
// could not carry with `quoting`; nothing when both can be carried. Inside a utility's quotes a
// line break or any other control character (C0, C1, DEL, U+2028, U+2029) would put the rest of the
// value on a line of its own, where bteq reads a dot command, and a double quote would end the
// quoted value of a dot command's logon and leave the rest to be read as commands: no utility is
// known to read an escape for either. A text that ends at its first NUL would carry the part before
// it, a value nobody stored. The user is refused first. Empty values are carried as before.
std::optional<std::wstring> LogonCredentialsRefusal(std::wstring_view connection, std::wstring_view user,
                                                    std::wstring_view password, LogonCredentialQuoting quoting);

// The refusal of a value of the `connection` that is no secret (`what` says which: the "data source
// name" a TPT job script names), shown, when it holds a NUL, which would end it where it is sent
// and name another data source; nothing otherwise.
std::optional<std::wstring> ShownValueRefusal(std::wstring_view what, std::wstring_view connection,
                                              std::wstring_view value);

// The refusal of a user, password or id of the `connection` that a script's run carries in its
// environment or wrapper file, each a text that ends at its first NUL (LogonCredentialQuoting::
// NulEnded): the user, then the password, then the id (`idName` says which: "database id", "host
// id"); nothing when none holds a NUL.
std::optional<std::wstring> EnvironmentValuesRefusal(std::wstring_view connection, std::wstring_view user,
                                                     std::wstring_view password, std::wstring_view idName,
                                                     std::wstring_view id);

// The refusal of any other value that a script's run carries in its environment or wrapper file
// (LogonCredentialQuoting::NulEnded): `what` says which ("value of the variable KVL_SRCCFG_token"),
// `connection` whose it is (empty when it is of no connection); the value itself is never shown,
// as it may be a secret. Nothing when it holds no NUL.
std::optional<std::wstring> CarriedValueRefusal(std::wstring_view what, std::wstring_view connection,
                                                std::wstring_view value);

}  // namespace Kelvarin
