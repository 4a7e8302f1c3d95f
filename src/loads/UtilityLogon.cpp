#include "loads/UtilityLogon.h"

#include "platform/Text.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {

std::wstring UtilityLogonPrintf(const std::wstring& command, const std::wstring& tdpid) {
  return L"printf '%s\\n' " + Platform::QuoteForShell(command + L" " + tdpid + L"/\"") + L"\"$KVL_USER\"" +
         Platform::QuoteForShell(L"\",\"") + L"\"$KVL_PWD\"" + Platform::QuoteForShell(L"\";");
}

std::optional<std::int32_t> RunWithCredentials(const std::wstring& shellFile, const std::wstring& user,
                                               const std::wstring& password, int& error,
                                               const std::vector<int>& descriptors) {
  return RunSystemCommand(L"sh " + Platform::QuoteForShell(shellFile),
                          {"KVL_USER=" + Platform::ToUtf8(user), "KVL_PWD=" + Platform::ToUtf8(password)}, error,
                          descriptors);
}

}  // namespace Kelvarin
