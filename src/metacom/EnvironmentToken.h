#pragma once
// References to environment variables ("KVENV~" name "~"), so that secrets published to the
// environment never appear on a child's command line, and their resolution.

#include <string>
#include <string_view>

namespace Kelvarin {

inline constexpr std::wstring_view kEnvironmentTokenPrefix = L"KVENV~";

struct EnvironmentValue {
  std::wstring value;  // empty when absent
  bool found = false;
};

// "KVENV~" + name + "~"; an empty name gives an empty text.
std::wstring MakeEnvironmentToken(std::wstring_view name);

// What a text referred to: the name of its variable (empty when the text is no token) and
// whether that variable was there to take the value from.
struct EnvironmentTokenUse {
  std::wstring name;
  bool found = false;
};

// When `text` starts with "KVENV~", the name is what lies between that prefix and the last
// character; when that variable exists, `text` becomes its value. Otherwise `text` stays.
EnvironmentTokenUse TranslateEnvironmentToken(std::wstring& text);

// The variable's value as children would see it (the environment overlay first), whole however
// long: a logon or a program's path is never taken in part, nor its token for it.
EnvironmentValue GetEnvironmentValue(std::wstring_view name);

}  // namespace Kelvarin
