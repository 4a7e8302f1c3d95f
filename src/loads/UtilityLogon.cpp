/*
 * Judges whether a utility run can log on to the warehouse, writes the shell line that prints its
 * logon, and starts the shell file holding that line. The line carries variable names alone;
 * CredentialsRun supplies their values, so both must agree on KVL_USER and KVL_PWD.
 */
#include "loads/UtilityLogon.h"

#include "job_host/CMainFrameShared.h"
#include "platform/Text.h"

namespace Kelvarin {

std::optional<std::wstring> WarehouseLogonRefusal(const CMainFrameShared& frame, std::wstring_view user,
                                                  std::wstring_view password, LogonCredentialQuoting quoting) {
  if (!frame.dataWarehouseDatabaseFailure.empty()) return frame.dataWarehouseDatabaseFailure;
  // The first reason found is returned, so user and password are looked at only once the system's
  // name has passed.
  if (auto refusal = LogonSystemNameRefusal(kLogonSystemName, frame.dataWarehouseDatabase)) return refusal;
  return LogonCredentialsRefusal(kLogonWarehouseConnection, user, password, quoting);
}

std::wstring UtilityLogonPrintf(const std::wstring& command, const std::wstring& tdpid) {
  // The pieces touch, so the shell joins them into one argument: ".LOGON" and "prod" print .LOGON
  // prod/"user","password"; as a line. Being an argument and not the format, a "%" in a password
  // prints as it is.
  return L"printf '%s\\n' " + Platform::QuoteForShell(command + L" " + tdpid + L"/\"") + L"\"$KVL_USER\"" +
         Platform::QuoteForShell(L"\",\"") + L"\"$KVL_PWD\"" + Platform::QuoteForShell(L"\";");
}

MadeCommand CredentialsRun(const std::wstring& shellFile, const std::wstring& user, const std::wstring& password,
                           const std::vector<int>& descriptors) {
  return {L"sh " + Platform::QuoteForShell(shellFile),
          {"KVL_USER=" + Platform::ToUtf8(user), "KVL_PWD=" + Platform::ToUtf8(password)},
          descriptors};
}

std::optional<std::int32_t> RunWithCredentials(const std::wstring& shellFile, const std::wstring& user,
                                               const std::wstring& password, int& error,
                                               const std::vector<int>& descriptors) {
  return CredentialsRun(shellFile, user, password, descriptors).Run(error);
}

}  // namespace Kelvarin
