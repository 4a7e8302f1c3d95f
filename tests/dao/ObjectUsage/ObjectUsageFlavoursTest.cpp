// The deprecated-usage query of the repository types that cannot run here, recorded by a
// statement that runs nothing: only Teradata looks beyond stage tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

// One branch of the query: the kinds of one table whose sub-type code is the given one.
std::wstring Branch(int objectType, const std::wstring& prefix, const std::wstring& table, const std::wstring& code) {
  return L"SELECT DISTINCT " + std::to_wstring(objectType) + L" ObjType, " + prefix + L"_type_ind SubType\nFROM kvrepo." +
         table + L"\nWHERE UPPER(" + prefix + L"_type_ind) = '" + code + L"'\n";
}

TEST(ObjectUsageFlavoursTest, DeprecatedUsageReadsStageTablesEverywhereAndMoreOnTeradata) {
  const std::wstring stageBranch = Branch(7, L"st", L"kv_stage_tab", L"P");
  for (std::int32_t type : {2, 3, 5}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    statement->AnswerNext({{7, std::wstring(L"P")}});
    const auto rows = factory->CreateFindDeprecatedObjectUsageJoin(statement)->GetDeprecatedObjectUsage();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Rdbms::ToWString(rows[0].subType), L"P");
    EXPECT_EQ(statement->Texts(), std::vector<std::wstring>{stageBranch + L"ORDER BY 1, 2" + Testing::StatementEnd(type)});
  }
  auto factory = Testing::FactoryOfRepositoryType(4);
  auto statement = std::make_shared<Testing::RecordingStatement>();
  factory->CreateFindDeprecatedObjectUsageJoin(statement)->GetDeprecatedObjectUsage();
  EXPECT_EQ(statement->Texts(),
            std::vector<std::wstring>{stageBranch + L"UNION ALL\n" + Branch(6, L"dt", L"kv_dim_tab", L"M") +
                                      L"UNION ALL\n" + Branch(18, L"vt", L"kv_view_tab", L"M") + L"UNION ALL\n" +
                                      Branch(18, L"vt", L"kv_view_tab", L"D") + L"ORDER BY 1, 2;"});
}

}  // namespace
}  // namespace Kelvarin::Dao
