// The check of the system name that a Teradata utility's logon names.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "loads/UtilityLogon.h"

namespace Kelvarin {
namespace {

TEST(UtilityLogonTest, RefusesASystemNameWithACharacterThatWouldEndOrSplitTheLogon) {
  struct Case {
    std::wstring id;
    std::wstring shown;      // as the refusal writes it
    std::wstring character;  // what the refusal calls the first refused character
  };
  const Case cases[] = {
      {L"tdprod;.os touch x;", L"tdprod;.os touch x;", L"a semicolon"},
      {L"tdprod/other", L"tdprod/other", L"a slash"},
      {L"tdprod,other", L"tdprod,other", L"a comma"},
      {L"td'prod", L"td'prod", L"a single quote"},
      {L"td\"prod", L"td\"prod", L"a double quote"},
      {L"td prod", L"td prod", L"a space"},
      {L"tdprod ", L"tdprod ", L"a space"},
      {L"tdprod\t", L"tdprod\\t", L"a tab"},
      {L"tdprod\n.os touch x", L"tdprod\\n.os touch x", L"a line break"},
      {L"\rtdprod", L"\\rtdprod", L"a line break"},
      {L"td\u0085prod", L"td\\x85prod", L"a line break (U+0085)"},
      {L"td\u2028prod", L"td\\x2028prod", L"a line break (U+2028)"},
      {std::wstring(L"td\0prod", 7), L"td\\x00prod", L"a control character (U+0000)"},
      {L"td\x0Bprod", L"td\\x0Bprod", L"a control character (U+000B)"},
      {L"td\x1B[2Jprod", L"td\\x1B[2Jprod", L"a control character (U+001B)"},
      {L"td\x7Fprod", L"td\\x7Fprod", L"a control character (U+007F)"},
      {L"td\u009Bprod", L"td\\x9Bprod", L"a control character (U+009B)"},
      {L"td\u00A0prod", L"td\u00A0prod", L"a blank (U+00A0)"},
      {L"td\u3000prod", L"td\u3000prod", L"a blank (U+3000)"},
      // The first refused character is named.
      {L"td,prod;x/y", L"td,prod;x/y", L"a comma"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogonSystemNameRefusal(kLogonSystemName, c.id),
              L"The data-warehouse database id \"" + c.shown + L"\" holds " + c.character +
                  L", which would end or split the name of the system the utility logs on to: nothing is written or "
                  L"run.")
        << c.shown;
  }
  EXPECT_EQ(LogonSystemNameRefusal(L"database id of the procedure's connection", L"tdprod;.os touch x;"),
            L"The database id of the procedure's connection \"tdprod;.os touch x;\" holds a semicolon, which would "
            L"end or split the name of the system the utility logs on to: nothing is written or run.");
}

TEST(UtilityLogonTest, AcceptsOrdinarySystemNames) {
  // An empty name leaves the system to the utility's default, as before.
  for (const std::wstring id : {L"tdprod", L"td-prod.example.com", L"192.168.0.1", L"TDP_1", L"tdprød", L""}) {
    EXPECT_EQ(LogonSystemNameRefusal(kLogonSystemName, id), std::nullopt) << id;
  }
}

}  // namespace
}  // namespace Kelvarin
