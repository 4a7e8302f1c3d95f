// What the repository types write differently in the template family, and which classes the
// factory builds for them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dao/Templates/DbcDefaultTemplateTable.h"
#include "dao/Templates/IsTemplateLockedForEditJoin.h"
#include "dao/Templates/ObjTemLinkTable.h"
#include "dao/Templates/TemHeaderTable.h"
#include "dao/Templates/TemLineTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(TemplatesFlavourTest, TimeFunctionsAndDualDifferByRepositoryType) {
  struct Case {
    std::int32_t type;
    const wchar_t* insertTimes;
    const wchar_t* markUpdated;
    bool dual;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L"', 0, GETDATE(), GETDATE())", L"SET th_updated = GETDATE() WHERE", false},
      {Testing::kDb2, L"', 0, CURRENT TIMESTAMP, CURRENT TIMESTAMP)", L"SET th_updated = CURRENT TIMESTAMP WHERE",
       false},
      {Testing::kTeradata, L"', 0, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)",
       L"SET th_updated = CURRENT_TIMESTAMP WHERE", false},
      {Testing::kOracle, L"', 0, SYSDATE, SYSDATE)", L"SET th_updated = SYSDATE WHERE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    EXPECT_TRUE((Testing::IsFlavourOf<TemHeaderTableSqlServer, TemHeaderTableDb2, TemHeaderTableTeradata,
                                      TemHeaderTableOracle>(c.type, factory->CreateTemHeaderTable(statement))));
    auto header = factory->CreateTemHeaderTable(statement);
    header->Insert(1, L"n", L"p", L"3", L"a", std::nullopt);
    header->Insert(2, L"n", L"p", L"x", L"a", 9);
    header->MarkUpdated(1);
    factory->CreateDbcDefaultTemplateTable(statement)->InsertIfConnectionExists(3, 4, std::nullopt, 5, L"c",
                                                                                std::nullopt);
    const auto& texts = statement->Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_THAT(texts[0], HasSubstr(c.insertTimes));
    EXPECT_THAT(texts[0], Not(HasSubstr(L"th_script_language_key")));
    EXPECT_THAT(texts[1], HasSubstr(L", th_script_language_key) VALUES ("));
    EXPECT_THAT(texts[1], HasSubstr(std::wstring(c.insertTimes).substr(0, std::wstring(c.insertTimes).size() - 1) +
                                    L", 9)"));
    EXPECT_THAT(texts[2], HasSubstr(c.markUpdated));
    EXPECT_THAT(texts[3], HasSubstr(c.dual ? L"UPPER('c') FROM Dual\nWHERE EXISTS" : L"UPPER('c')\nWHERE EXISTS"));
  }
}

TEST(TemplatesFlavourTest, TheUnflavouredClassesServeEveryTypeAndTheHeaderRefusesAnUnknownOne) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  const auto factory = Testing::FactoryOfRepositoryType(0);
  EXPECT_TRUE(Testing::IsOfClass<TemLineTable>(factory->CreateTemLineTable(statement)));
  EXPECT_TRUE(Testing::IsOfClass<DbcDefaultTemplateTable>(factory->CreateDbcDefaultTemplateTable(statement)));
  EXPECT_TRUE(Testing::IsOfClass<IsTemplateLockedForEditJoin>(factory->CreateIsTemplateLockedForEditJoin(statement)));
  EXPECT_TRUE(Testing::IsOfClass<ObjTableTemLinkTable>(factory->CreateObjTableTemLinkTable(statement)));
  EXPECT_TRUE(
      Testing::IsOfClass<ObjSourceMappingTemLinkTable>(factory->CreateObjSourceMappingTemLinkTable(statement)));
  Testing::ExpectEachRefusesTheRepositoryType({[&] { factory->CreateTemHeaderTable(statement); }});
}

}  // namespace
}  // namespace Kelvarin::Dao
