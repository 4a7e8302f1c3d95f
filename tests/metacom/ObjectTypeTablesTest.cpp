/*
 * Pins down which repository tables, column tables and short prefixes belong to each object type,
 * and which types are refused. Two sets of lookups are covered: four functions that each return a
 * single name, and two that return a table name together with its prefix. They accept different
 * object types and throw logic errors with different messages, so each has its own table of
 * expectations. The last tests sweep or sample the functions that classify object types. No test
 * depends on stored state or on the order of the tests.
 */
#include "metacom/ObjectTypeTables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvarin {
namespace {

struct ObjectTypeNames {
  std::int32_t objectType;
  const wchar_t* table;
  const wchar_t* tablePrefix;
  const wchar_t* columnTable;
  const wchar_t* columnPrefix;
};

// The fixture has no members; it exists to hand one row to each run of the parameterised test.
class ObjectTypeTablesTest : public ::testing::TestWithParam<ObjectTypeNames> {};

TEST_P(ObjectTypeTablesTest, NamesTheTablesAndPrefixesOfTheFamily) {
  const ObjectTypeNames& expected = GetParam();
  EXPECT_EQ(GetTableName(expected.objectType), expected.table);
  EXPECT_EQ(GetTablePrefix(expected.objectType), expected.tablePrefix);
  EXPECT_EQ(GetColumnTableName(expected.objectType), expected.columnTable);
  EXPECT_EQ(GetColumnTablePrefix(expected.objectType), expected.columnPrefix);
}

// Several types may share one pair of tables, as 2 and 5 do. The names do not all follow the _tab
// and _col pattern: type 23 pairs kv_olap_mgp with kv_olap_mgp_mea, and its prefixes are "om" and
// "omm", so names cannot be derived from one another by swapping an ending.
INSTANTIATE_TEST_SUITE_P(
    Families, ObjectTypeTablesTest,
    ::testing::Values(ObjectTypeNames{2, L"kv_fact_tab", L"ft", L"kv_fact_col", L"fc"},
                      ObjectTypeNames{5, L"kv_fact_tab", L"ft", L"kv_fact_col", L"fc"},
                      ObjectTypeNames{12, L"kv_dim_tab", L"dt", L"kv_dim_col", L"dc"},
                      ObjectTypeNames{7, L"kv_stage_tab", L"st", L"kv_stage_col", L"sc"},
                      ObjectTypeNames{8, L"kv_load_tab", L"lt", L"kv_load_col", L"lc"},
                      ObjectTypeNames{9, L"kv_agg_tab", L"at", L"kv_agg_col", L"ac"},
                      ObjectTypeNames{13, L"kv_export_tab", L"et", L"kv_export_col", L"ec"},
                      ObjectTypeNames{18, L"kv_view_tab", L"vt", L"kv_view_col", L"vc"},
                      ObjectTypeNames{20, L"kv_join_tab", L"jt", L"kv_join_col", L"jc"},
                      ObjectTypeNames{22, L"kv_retro_tab", L"rt", L"kv_retro_col", L"rc"},
                      ObjectTypeNames{23, L"kv_olap_mgp", L"om", L"kv_olap_mgp_mea", L"omm"},
                      ObjectTypeNames{24, L"kv_olap_dim", L"od", L"kv_olap_dim_att", L"oda"},
                      ObjectTypeNames{26, L"kv_ods_tab", L"ot", L"kv_ods_col", L"oc"},
                      ObjectTypeNames{32, L"kv_normal_tab", L"nt", L"kv_normal_col", L"nc"},
                      ObjectTypeNames{69, L"kv_source_mapping_tab", L"smt", L"kv_source_mapping_col", L"smc"}));

TEST(ObjectTypeTablesErrorTest, TypesWithoutTablesAreRefusedByEveryName) {
  for (std::int32_t objectType : {0, 1, 3, 4, 10, 11, 19, 25, 33, 68, -5}) {
    // The list deduces one function pointer type, so the four lookups must keep the same signature
    // for this loop to compile.
    for (auto name : {GetTableName, GetTablePrefix, GetColumnTableName, GetColumnTablePrefix}) {
      try {
        name(objectType);
        // ADD_FAILURE lets the loops go on, so one run reports each wrongly accepted combination
        // of type and lookup; FAIL would leave the test at the first. An exception other than a
        // logic_error is not caught here and fails the test.
        ADD_FAILURE() << "object type " << objectType << " was given a name";
      } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Object type does not correspond to a table in the MetaData repository");
      }
    }
  }
}

struct FixedNames {
  std::int32_t objectType;
  const wchar_t* table;
  const wchar_t* tablePrefix;
  const wchar_t* columnTable;
  const wchar_t* columnPrefix;
};

TEST(ObjectTypeTablesFixedLookupTest, KnowsTheKindsWithTablesButTheOlapOnes) {
  // Types 6, 21 and 27 are known here although the parameterised table above has no rows for them.
  // They share their tables with 12, 22 and 32 respectively.
  for (const FixedNames& expected :
       {FixedNames{2, L"kv_fact_tab", L"ft", L"kv_fact_col", L"fc"}, FixedNames{5, L"kv_fact_tab", L"ft", L"kv_fact_col", L"fc"},
        FixedNames{6, L"kv_dim_tab", L"dt", L"kv_dim_col", L"dc"}, FixedNames{12, L"kv_dim_tab", L"dt", L"kv_dim_col", L"dc"},
        FixedNames{7, L"kv_stage_tab", L"st", L"kv_stage_col", L"sc"}, FixedNames{8, L"kv_load_tab", L"lt", L"kv_load_col", L"lc"},
        FixedNames{9, L"kv_agg_tab", L"at", L"kv_agg_col", L"ac"}, FixedNames{13, L"kv_export_tab", L"et", L"kv_export_col", L"ec"},
        FixedNames{18, L"kv_view_tab", L"vt", L"kv_view_col", L"vc"}, FixedNames{20, L"kv_join_tab", L"jt", L"kv_join_col", L"jc"},
        FixedNames{21, L"kv_retro_tab", L"rt", L"kv_retro_col", L"rc"}, FixedNames{22, L"kv_retro_tab", L"rt", L"kv_retro_col", L"rc"},
        FixedNames{26, L"kv_ods_tab", L"ot", L"kv_ods_col", L"oc"}, FixedNames{27, L"kv_normal_tab", L"nt", L"kv_normal_col", L"nc"},
        FixedNames{32, L"kv_normal_tab", L"nt", L"kv_normal_col", L"nc"},
        FixedNames{69, L"kv_source_mapping_tab", L"smt", L"kv_source_mapping_col", L"smc"}}) {
    // Both results use the same struct, so columnPrefix means the prefix that goes with the
    // returned table. For type 5 the first call gives kv_fact_tab with "ft" and the second
    // kv_fact_col with "fc".
    TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(expected.objectType);
    TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(expected.objectType);
    EXPECT_EQ(table.tableName, expected.table) << expected.objectType;
    EXPECT_EQ(table.columnPrefix, expected.tablePrefix) << expected.objectType;
    EXPECT_EQ(columns.tableName, expected.columnTable) << expected.objectType;
    EXPECT_EQ(columns.columnPrefix, expected.columnPrefix) << expected.objectType;
  }
  // 23 and 24 do have tables in the single-name lookups but are refused by these two, so the two
  // sets of functions are not interchangeable. 70 lies just past the highest known type, 69.
  for (std::int32_t objectType : {23, 24, 3, 0, 70}) {
    try {
      GetMetaTabTableNameAndColumnPrefix(objectType);
      ADD_FAILURE() << objectType;
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Unknown object type in GetMetaTabTableNameAndColumnPrefix()");
    }
    // A second try block is needed because the throw from the first call would skip anything after
    // it, and each message names its own function.
    try {
      GetMetaColTableNameAndColumnPrefix(objectType);
      ADD_FAILURE() << objectType;
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Unknown object type in GetMetaColTableNameAndColumnPrefix()");
    }
  }
}

TEST(ObjectTypeTablesKindTest, TableSourceKinds) {
  std::vector<std::int32_t> sources;
  // The sweep runs past both ends of the known types, so a type accepted by mistake shows up as an
  // extra entry. It ascends, which fixes the order of the expected list. Of the pairs that share
  // tables, 21 and 27 are sources while 22 and 32 are not.
  for (std::int32_t objectType = -1; objectType <= 70; ++objectType) {
    if (IsTableSourceObjectType(objectType)) sources.push_back(objectType);
  }
  EXPECT_EQ(sources, (std::vector<std::int32_t>{5, 6, 7, 9, 18, 20, 21, 26, 27}));
}

TEST(ObjectTypeTablesKindTest, DefaultTypeList) {
  EXPECT_EQ(GetDefaultTypeList(), (std::vector<std::int32_t>{5, 6, 7, 9, 26, 27, 28, 29, 30, 31, 32}));
  // Both arguments decide. Type 5 is in the list, yet it is refused with 9 or 12 as the first
  // argument and accepted with 2; type 8 is not in the list, and 2 does not help it.
  EXPECT_FALSE(IsKeyInDefaultTypeList(9, 5));
  EXPECT_FALSE(IsKeyInDefaultTypeList(12, 5));
  EXPECT_TRUE(IsKeyInDefaultTypeList(2, 5));
  EXPECT_FALSE(IsKeyInDefaultTypeList(2, 8));
  EXPECT_TRUE(IsKeyInDefaultTypeList(7, 32));
}

TEST(ObjectTypeTablesKindTest, FamilyAndInitials) {
  EXPECT_EQ(GetObjectTypeTableFamily(69), L"source_mapping");
  // The initials relate to the table prefix in two ways: "sm" is "smt" without its last letter,
  // while "om" for type 23 is the whole table prefix.
  EXPECT_EQ(GetObjectTypeInitials(69), L"sm");
  EXPECT_EQ(GetObjectTypeInitials(23), L"om");
}

}  // namespace
}  // namespace Kelvarin
