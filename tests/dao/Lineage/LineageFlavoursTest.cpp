// The statement fragments of the lineage classes that differ by repository type, for the types
// that cannot run here, recorded by a statement that runs nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct FlavourCase {
  std::int32_t repositoryType;
  std::vector<std::wstring> present;
  std::vector<std::wstring> absent;
};

// Runs `run` on an object made for each repository type over a recording statement and checks
// the fragments of the statements it sent.
template <typename Create, typename Run>
void Check(const std::vector<FlavourCase>& cases, Create create, Run run) {
  for (const FlavourCase& c : cases) {
    auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    run(*create(*factory, statement));
    const std::wstring sent = statement->AllTexts();
    for (const std::wstring& fragment : c.present) EXPECT_THAT(sent, HasSubstr(fragment)) << c.repositoryType;
    for (const std::wstring& fragment : c.absent) EXPECT_THAT(sent, Not(HasSubstr(fragment))) << c.repositoryType;
  }
}

TEST(LineageFlavoursTest, NamedSourcesCompareTheSourceColumnInEachDialect) {
  Check(
      {{2, {L"JOIN kvrepo.kv_olap_mgp ON LOWER(CONVERT(VARCHAR(64), om_source_table)) = LOWER(oo_name)\n"}, {}},
       {3, {L"JOIN kvrepo.kv_olap_mgp ON LOWER(TRIM(CHAR(om_source_table))) = LOWER(oo_name)\n"}, {}},
       {4, {L"JOIN kvrepo.kv_olap_mgp ON LOWER(om_source_table) = LOWER(oo_name)\n"}, {}},
       {5, {L"JOIN kvrepo.kv_olap_dim ON LOWER(od_source_table) = LOWER(oo_name)\n"}, {L"CONVERT", L"TRIM"}}},
      [](auto& factory, auto statement) { return factory.CreateGetTableSources(statement); },
      [](IGetTableSources& sources) {
        sources.GetSources(23, 0, 0, 0, 1, true);
        sources.GetSources(24, 0, 0, 0, 1, true);
      });
}

TEST(LineageFlavoursTest, ExternalSourcesTestForEmptyTextsExceptOnOracle) {
  const std::vector<std::wstring> emptyTests = {L"lc_src_table IS NOT NULL AND lc_src_table <> ''\n",
                                                L"rc_src_table IS NOT NULL AND rc_src_table <> ''\n"};
  const std::vector<std::wstring> withoutThem = {L"lc_src_table IS NOT NULL\nAND lt_connect_key <>7\n",
                                                 L"rc_src_table IS NOT NULL\nAND rt_source_connect_key <>7\n"};
  Check({{2, emptyTests, {}}, {3, emptyTests, {}}, {4, emptyTests, {}}, {5, withoutThem, {L"<> ''"}}},
        [](auto& factory, auto statement) { return factory.CreateGetExternalTableSources(statement); },
        [](IGetExternalTableSources& sources) {
          sources.GetExternalSources(0, 8, 7);
          sources.GetExternalSources(0, 21, 7);
        });
}

TEST(LineageFlavoursTest, MergeStageTablesAndLoadColumnsInEachDialect) {
  Check({{2,
          {L"INNER JOIN (SELECT 'merge' value_option UNION ALL SELECT '5' value_option) filter\n"
           L"ON LOWER(CAST(st_gen_spec AS VARCHAR(4000))) LIKE ('%sbtype=' + filter.value_option + '%')\n"
           L"WHERE UPPER(sc_src_table) = UPPER('O''Table')",
           L"AND COALESCE(dt_connect_key, 7) = lt_connect_key"},
          {L"NVL("}},
         {3,
          {L"INNER JOIN (SELECT 'merge' value_option FROM sysibm.sysdummy1 UNION ALL SELECT '5' value_option FROM "
           L"sysibm.sysdummy1) filter\nON LOWER(st_gen_spec) LIKE ('%sbtype=' || filter.value_option || '%')"},
          {}},
         {4,
          {L"INNER JOIN (SELECT COALESCE(value1, value2) value_option FROM (SELECT 'merge' value1) filter1 FULL JOIN "
           L"(SELECT '2' value2) filter2 ON 1=0) filter\nON LOWER(CAST(st_gen_spec AS VARCHAR(4000))) LIKE "
           L"('%sbtype=' || filter.value_option || '%')"},
          {L"'5'"}},
         {5,
          {L"INNER JOIN (SELECT 'merge' value_option FROM dual UNION ALL SELECT '5' value_option FROM dual) filter\n",
           L"AND NVL(dt_connect_key, 7) = lt_connect_key"},
          {L"COALESCE(dt_connect_key"}}},
        [](auto& factory, auto statement) { return factory.CreateGetDerivedKeyAndColumn(statement); },
        [](IGetDerivedKeyAndColumn& derived) { derived.GetDerivedColumns(L"O'Table", L"Col", 7, 0, 0); });
}

TEST(LineageFlavoursTest, OlapSourceColumnsCompareTheirLongNamesInEachDialect) {
  Check({{2, {L"  AND UPPER(CAST(omm_name AS VARCHAR(4000))) = UPPER('M''s')\n",
              L"  AND UPPER(CAST(oda_att_name AS VARCHAR(4000))) = UPPER('M''s')\n"}, {}},
         {3, {L"  AND UPPER(CHAR(omm_name)) = UPPER('M''s')\n", L"  AND UPPER(CHAR(oda_att_name)) = UPPER('M''s')\n"}, {}},
         {4, {L"  AND UPPER(omm_name) = UPPER('M''s')\n", L"  AND UPPER(oda_att_name) = UPPER('M''s')\n"}, {}},
         {5, {L"  AND UPPER(omm_name) = UPPER('M''s')\n", L"  AND UPPER(oda_att_name) = UPPER('M''s')\n"}, {}}},
        [](auto& factory, auto statement) { return factory.CreateGetSourceColumnJoin(statement); },
        [](IGetSourceColumnJoin& lookup) {
          lookup.GetSourceColumn(23, L"Cube", L"M's");
          lookup.GetSourceColumn(24, L"Dim", L"M's");
        });
}

}  // namespace
}  // namespace Kelvarin::Dao
