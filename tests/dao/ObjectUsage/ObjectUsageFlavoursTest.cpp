// The deprecated-usage query of the repository types that cannot run here, recorded by a
// statement that runs nothing: only Teradata looks beyond stage tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;

TEST(ObjectUsageFlavoursTest, DeprecatedUsageReadsStageTablesEverywhereAndMoreOnTeradata) {
  const std::wstring stageBranch = L"SELECT DISTINCT 7 ObjType, st_type_ind SubType\nFROM kvrepo.kv_stage_tab\n"
                                   L"WHERE UPPER(st_type_ind) = 'P'\n";
  for (std::int32_t type : {2, 3, 5}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    statement->AnswerNext({{7, std::wstring(L"P")}});
    const auto rows = factory->CreateFindDeprecatedObjectUsageJoin(statement)->GetDeprecatedObjectUsage();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Rdbms::ToWString(rows[0].subType), L"P");
    EXPECT_EQ(statement->Texts().at(0), stageBranch + L"ORDER BY 1, 2" + (type == 5 ? L"" : L";"));
  }
  auto factory = Testing::FactoryOfRepositoryType(4);
  auto statement = std::make_shared<Testing::RecordingStatement>();
  factory->CreateFindDeprecatedObjectUsageJoin(statement)->GetDeprecatedObjectUsage();
  EXPECT_THAT(statement->Texts().at(0),
              HasSubstr(stageBranch + L"UNION ALL\nSELECT DISTINCT 6 ObjType, dt_type_ind SubType\nFROM kvrepo.kv_dim_tab\n"
                                      L"WHERE UPPER(dt_type_ind) = 'M'\nUNION ALL\n"));
}

}  // namespace
}  // namespace Kelvarin::Dao
