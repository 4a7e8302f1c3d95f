// Dimensions, measure groups, measures and actions of OLAP cubes on the Teradata test data
// source, through the factory; and how the measure flavours compare the long names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dao/Olap/OlapCubeActTable.h"
#include "dao/Olap/OlapCubeDimTable.h"
#include "dao/Olap/OlapMgpMeaTable.h"
#include "dao/Olap/OlapMgpTable.h"
#include "rdbms/ExceptionBase.h"
#include "tests/dao/Olap/OlapRepositoryTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Builds two cubes whose parts share names on purpose, so that a lookup which ignores one of its
// names finds a wrong row or one too many. Apostrophes in the names test the quoting, and the
// lookups below vary the case.
class OlapCubesTest : public Testing::OlapRepositoryTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only the overriding SetUp, so the base fixture's has to be called by hand,
    // ahead of the seeding.
    Testing::OlapRepositoryTest::SetUp();
    cube_ = Seed().AddObject("O'Cube", kOlapCube);
    otherCube_ = Seed().AddObject("Other cube", kOlapCube);
    customer_ = AddDimension("dim_customer", "Customer", "customers");
    const int product = AddDimension("dim_product", "Product", "products");
    // Customer appears in the cube under two names, and the name Ship'd To belongs to two
    // dimensions. Neither the dimension's name nor the cube dimension's name is enough on its own
    // to pick one row.
    AddRow("kv_olap_cube_dim", {{"ocd_obj_key", std::int64_t{cube_}},
                                {"ocd_dim_key", std::int64_t{customer_}},
                                {"ocd_name", std::string("Ship'd To")}});
    AddRow("kv_olap_cube_dim", {{"ocd_obj_key", std::int64_t{cube_}},
                                {"ocd_dim_key", std::int64_t{customer_}},
                                {"ocd_name", std::string("Ordered By")}});
    AddRow("kv_olap_cube_dim", {{"ocd_obj_key", std::int64_t{cube_}},
                                {"ocd_dim_key", std::int64_t{product}},
                                {"ocd_name", std::string("Ship'd To")}});
    // Both cubes have a group called Sale's, so the cube's name must decide between them; Returns
    // exists in the other cube alone.
    sales_ = AddRow("kv_olap_mgp", {{"om_obj_key", std::int64_t{cube_}}, {"om_name", std::string("Sale's")}});
    otherSales_ = AddRow("kv_olap_mgp", {{"om_obj_key", std::int64_t{otherCube_}}, {"om_name", std::string("Sale's")}});
    AddRow("kv_olap_mgp", {{"om_obj_key", std::int64_t{otherCube_}}, {"om_name", std::string("Returns")}});
    amount_ = AddMeasure(cube_, sales_, "Amount");
    AddMeasure(cube_, sales_, "Count");
    AddMeasure(otherCube_, otherSales_, "Amount");
    AddRow("kv_olap_cube_act", {{"oca_obj_key", std::int64_t{cube_}},
                                {"oca_name", std::string("Drill it's")},
                                {"oca_doc_16", std::string("last")}});
  }

  // A measure row stores its cube's key beside its group's key, and nothing here checks that the
  // two agree. Callers must pass a group that belongs to the cube.
  int AddMeasure(int cube, int group, const std::string& name) {
    return AddRow(
        "kv_olap_mgp_mea",
        {{"omm_obj_key", std::int64_t{cube}}, {"omm_mgp_key", std::int64_t{group}}, {"omm_name", std::string(name)}});
  }

  // Keys given out by the seeding. Each test runs on a new fixture object, so SetUp fills them
  // afresh and the zeros never reach a test body.
  int cube_ = 0;
  int otherCube_ = 0;
  int customer_ = 0;
  int sales_ = 0;
  int otherSales_ = 0;
  int amount_ = 0;
};

TEST_F(OlapCubesTest, CubeDimensionsAreListedAndFoundByTheirThreeNames) {
  auto dimensions = Factory().CreateOlapCubeDimTable(nullptr);
  std::vector<std::wstring> names;
  for (auto rows = dimensions->GetByObjectKey(cube_); !rows->IsEnd(); rows->MoveNext()) {
    names.push_back(Rdbms::ToWString(rows->Current().ocd_name));
  }
  // Ship'd To is expected twice, once through Customer and once through Product: the listing keeps
  // both rows.
  EXPECT_THAT(names, UnorderedElementsAre(L"Ship'd To", L"Ordered By", L"Ship'd To"));
  EXPECT_TRUE(dimensions->GetByObjectKey(-7)->IsEmpty());

  auto rows = dimensions->GetByObjectNameDimensionNameAndName(L"o'cube", L"CUSTOMER", L"ship'd to");
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(rows->Current().ocd_dim_key.Value(), customer_);
  // Stepping on once and finding the end proves that a single row matched; Product's row of the
  // same name was left out.
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEnd());
  rows.reset();
  // Cube and dimension are right here, so the third name alone empties the result.
  EXPECT_TRUE(dimensions->GetByObjectNameDimensionNameAndName(L"O'Cube", L"Customer", L"Nothing")->IsEmpty());
}

TEST_F(OlapCubesTest, MeasureGroupsMeasuresAndActionsAreFoundByTheirCubesName) {
  auto groups = Factory().CreateOlapMgpTable(nullptr);
  {
    // The row set lives in its own block and is released before the next lookup on the same table
    // object.
    auto rows = groups->GetByObjectNameAndName(L"O'CUBE", L"sale's");
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(rows->Current().om_mgp_key.Value(), sales_);
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEnd());
  }
  EXPECT_TRUE(groups->GetByObjectNameAndName(L"O'Cube", L"Returns")->IsEmpty()) << "the group of another cube";

  auto measures = Factory().CreateOlapMgpMeaTable(nullptr);
  {
    // Amount exists under a group called Sale's in both cubes, so the key tells whether the cube's
    // name was applied at every level.
    auto rows = measures->GetByObjectNameMeasureGroupNameAndName(L"o'cube", L"SALE'S", L"AMOUNT");
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(rows->Current().omm_mea_key.Value(), amount_);
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEnd());
  }
  EXPECT_TRUE(measures->GetByObjectNameMeasureGroupNameAndName(L"O'Cube", L"Returns", L"Amount")->IsEmpty());
  {
    std::vector<std::wstring> seen;
    for (auto rows = measures->GetByObjectKeyWithObject(cube_); !rows->IsEnd(); rows->MoveNext()) {
      // The joined row carries the cube object's columns beside the measure's. The expected 23 is
      // the type key the cube was seeded with, and the other cube's Amount must not appear.
      const OlapMgpMeaObjObjectJoinRow& row = rows->Current();
      seen.push_back(std::to_wstring(row.oo_type_key.Value()) + L" " + Rdbms::ToWString(row.oo_name) + L"." +
                     Rdbms::ToWString(row.omm_name));
    }
    EXPECT_THAT(seen, UnorderedElementsAre(L"23 O'Cube.Amount", L"23 O'Cube.Count"));
  }

  auto actions = Factory().CreateOlapCubeActTable(nullptr);
  auto rows = actions->GetByObjectNameAndName(L"o'cube", L"DRILL IT'S");
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(Rdbms::ToWString(rows->Current().oca_doc[15]), L"last");
  rows.reset();
  // The action exists, but under the first cube, so the right action name with the wrong cube
  // finds nothing.
  EXPECT_TRUE(actions->GetByObjectNameAndName(L"Other cube", L"Drill it's")->IsEmpty());
}

TEST_F(OlapCubesTest, ACubeNameThatTwoObjectsShareMakesTheLookupsFail) {
  // The second object differs in type and in the case of its name. It still counts as the same
  // name, because these lookups do not narrow the object by type.
  Seed().AddObject("o'cube", Testing::Repository::ObjectType::Connection);
  auto dimensions = Factory().CreateOlapCubeDimTable(nullptr);
  auto groups = Factory().CreateOlapMgpTable(nullptr);
  auto measures = Factory().CreateOlapMgpMeaTable(nullptr);
  auto actions = Factory().CreateOlapCubeActTable(nullptr);
  // The lambdas drop the row sets they get, so the error has to arise in the lookup call itself
  // and not later, when rows are read.
  for (const auto& lookup : std::vector<std::function<void()>>{
           [&] { dimensions->GetByObjectNameDimensionNameAndName(L"O'Cube", L"Customer", L"Ship'd To"); },
           [&] { groups->GetByObjectNameAndName(L"O'Cube", L"Sale's"); },
           [&] { measures->GetByObjectNameMeasureGroupNameAndName(L"O'Cube", L"Sale's", L"Amount"); },
           [&] { actions->GetByObjectNameAndName(L"O'Cube", L"Drill it's"); },
       }) {
    try {
      lookup();
      // Reached only when the lookup returned normally, which would mean that one of the two
      // objects had been chosen silently.
      ADD_FAILURE() << "one of two objects of the name was taken";
    } catch (const Rdbms::ExceptionBase& error) {
      // The message is checked as well as the type, since another database error would also arrive
      // as an ExceptionBase. This text shows that the name was resolved by a subquery that may
      // yield one key at most.
      EXPECT_THAT(error.what(), HasSubstr("More than one value was returned by a subquery."));
    }
  }
}

TEST(OlapMgpMeaTableFlavourTest, EachFlavourComparesTheLongNamesItsWay) {
  // Each case gives the test on the group's name and then the closing test on the measure's name.
  // SQL Server and Db2 convert the column before UPPER, while Teradata and Oracle compare it
  // directly; the Oracle text has no closing semicolon.
  const std::vector<std::tuple<std::int32_t, std::wstring, std::wstring>> cases = {
      {Testing::kSqlServer, L"    WHERE UPPER(CAST(om_name as varchar(4000))) = UPPER('g''s')\n",
       L"AND UPPER(CAST(omm_name as varchar(4000))) = UPPER('m''s')\n;"},
      {Testing::kDb2, L"    WHERE UPPER(CHAR(om_name)) = UPPER('g''s')\n",
       L"AND UPPER(CHAR(omm_name)) = UPPER('m''s')\n;"},
      {Testing::kTeradata, L"    WHERE UPPER(om_name) = UPPER('g''s')\n", L"AND UPPER(omm_name) = UPPER('m''s')\n;"},
      {Testing::kOracle, L"    WHERE UPPER(om_name) = UPPER('g''s')\n", L"AND UPPER(omm_name) = UPPER('m''s')\n"},
  };
  for (const auto& [type, groupTest, nameTest] : cases) {
    // Adds the repository type to each failure reported in this round of the loop.
    SCOPED_TRACE(type);
    const auto factory = Testing::FactoryOfRepositoryType(type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    factory->CreateOlapMgpMeaTable(statement)->GetByObjectNameMeasureGroupNameAndName(L"o's", L"g's", L"m's");
    // Must be an ASSERT, because the next line takes the first text by index.
    ASSERT_EQ(statement->Texts().size(), 1u);
    const std::wstring& text = statement->Texts()[0];
    // The fragments fix the nesting: the cube's key is found innermost by its name, it limits the
    // groups, and the group limits the measures.
    EXPECT_THAT(text, HasSubstr(L"    FROM kvrepo.kv_olap_mgp\n" + groupTest + L"    AND om_obj_key = (\n"));
    // Checking the very end of the text also catches a semicolon that is missing or, for Oracle,
    // one too many.
    EXPECT_THAT(text, ::testing::EndsWith(L")\n" + nameTest));
    EXPECT_THAT(text, HasSubstr(L"        WHERE UPPER(oo_name) = UPPER('o''s')\n"));
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
