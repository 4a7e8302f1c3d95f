#pragma once
// The refusals of a utility logon's user or password as a task reports them: the user shown with
// its control characters written out, the password only named.

#include <string>

namespace Kelvarin::Testing {

// The connection whose user and password the warehouse's utilities log on with.
inline const std::wstring kWarehouseLogon = L"data-warehouse connection (the repository's login)";

inline std::wstring LogonRefusalEnd() {
  return L", which the utility's logon cannot carry inside its quotes: nothing is written or run.";
}

inline std::wstring UserRefusal(const std::wstring& shownUser, const std::wstring& character,
                                const std::wstring& connection = kWarehouseLogon) {
  return L"The user \"" + shownUser + L"\" of the " + connection + L" holds " + character + LogonRefusalEnd();
}

inline std::wstring PasswordRefusal(const std::wstring& character, const std::wstring& connection = kWarehouseLogon) {
  return L"The password of the " + connection + L" holds " + character + LogonRefusalEnd();
}

}  // namespace Kelvarin::Testing
