// The hierarchy classes on a Teradata repository of the test data source, made by the factory and
// run through the real driver manager; and the classes the factory makes for each repository type.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Hierarchies/HieHeaderTable.h"
#include "dao/Hierarchies/HieLinkTable.h"
#include "platform/Text.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Adds rows to kv_hie_header straight through the seeding connection, so the lookups are tested
// against data that the hierarchy classes did not write themselves.
class HierarchiesTest : public Testing::TdLiteRepositoryTest {
 protected:
  // The returned number is the new row's hh_hie_key. The table name is not given, so it stays
  // NULL, which the first test checks.
  int AddHierarchy(int objKey, const std::string& name) {
    return static_cast<int>(Seed().Insert("kv_hie_header", {{"hh_obj_key", std::int64_t{objKey}},
                                                            {"hh_name", name},
                                                            {"hh_description", "about " + name},
                                                            {"hh_maintained_ind", "Y"}}));
  }
};

// Reads the set from its current row to the end, so it is used up afterwards. An empty set gives
// an empty vector.
std::vector<std::int32_t> Keys(std::shared_ptr<IRowSet<HieHeaderTableRow>> rows) {
  std::vector<std::int32_t> keys;
  for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().hh_hie_key.Value());
  return keys;
}

// The names differ in case on purpose: Region's belongs to Customer and REGION'S to Product. A
// lookup by name alone finds both, and naming the object as well narrows it to one.
TEST_F(HierarchiesTest, HeadersAreFoundByKeyOwnerAndNameWithinTheNamedObject) {
  const int customer = Seed().AddObject("Customer", 6);
  const int product = Seed().AddObject("Product", 6);
  const int regions = AddHierarchy(customer, "Region's");
  const int brands = AddHierarchy(product, "Brands");
  const int productRegions = AddHierarchy(product, "REGION'S");

  auto headers = Factory().CreateHieHeaderTable(nullptr);
  auto rows = headers->GetByHieKey(regions);
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(rows->Current().hh_obj_key.Value(), customer);
  EXPECT_EQ(Rdbms::ToWString(rows->Current().hh_description), L"about Region's");
  EXPECT_TRUE(rows->Current().hh_table_name.IsNull());
  // Lets go of the first row set before the same object runs its next query.
  rows.reset();
  EXPECT_THAT(Keys(headers->GetByObjKey(product)), UnorderedElementsAre(brands, productRegions));
  EXPECT_THAT(Keys(headers->GetByName(L"region's")), UnorderedElementsAre(regions, productRegions));
  // The object's name first, the hierarchy's second.
  EXPECT_THAT(Keys(headers->GetByObjNameAndName(L"PRODUCT", L"Region's")), ElementsAre(productRegions));
  // With the arguments swapped no object is called Region's, so nothing matches. This would catch
  // a mix-up of the two parameters.
  EXPECT_THAT(Keys(headers->GetByObjNameAndName(L"Region's", L"PRODUCT")), ElementsAre());
  EXPECT_TRUE(headers->GetByObjNameAndName(L"nobody", L"Brands")->IsEmpty());
  EXPECT_TRUE(headers->GetByHieKey(-1)->IsEmpty());

  // Two objects of that name: the subquery that stands for one object fails.
  Seed().AddObject("PRODUCT", 6);
  // Object names are compared without regard to case, so Product now stands for two objects. The
  // error is raised by the call itself, before a row is read.
  EXPECT_THAT(
      [&] { headers->GetByObjNameAndName(L"Product", L"Brands"); },
      ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("More than one value was returned by a subquery.")));
}

// MAX over an empty table still returns one row, holding NULL. Reading that as a number is what
// throws, so the empty case must run before the rows are added.
TEST_F(HierarchiesTest, TheHighestKeyIsReadAndAnEmptyTableHasNone) {
  // Declared before the table object so that it is destroyed after it. Both kinds of query below
  // run on this one leased statement.
  Rdbms::PooledStatementLease lease;
  auto headers = Factory().CreateHieHeaderTable(lease);
  EXPECT_THAT([&] { headers->GetMaxHieKey(); },
              ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq("Can't access null object")));
  AddHierarchy(1, "a");
  const int highest = AddHierarchy(2, "b");
  EXPECT_EQ(headers->GetMaxHieKey(), highest);
  // The statement is free again: the next query reads its own rows.
  EXPECT_THAT(Keys(headers->GetByObjKey(2)), ElementsAre(highest));
}

TEST_F(HierarchiesTest, LinksAreFoundByHierarchyAndByObject) {
  // The first two rows form a chain in hierarchy 1: column 101 is the parent of 100 and itself the
  // child of 102. Hierarchy 2 belongs to another object, so each lookup has rows it must leave
  // out.
  for (auto [hierarchy, object, child, parent] : {std::tuple{1, 10, 100, 101}, {1, 10, 101, 102}, {2, 11, 110, 111}}) {
    Seed().Insert("kv_hie_link", {{"hl_hie_key", std::int64_t{hierarchy}},
                                  {"hl_obj_key", std::int64_t{object}},
                                  {"hl_child_col_key", std::int64_t{child}},
                                  {"hl_parent_col_key", std::int64_t{parent}}});
  }
  auto links = Factory().CreateHieLinkTable(nullptr);
  // Gives child and parent in that order, so swapped columns would show up in the comparisons.
  auto pairs = [](std::shared_ptr<IRowSet<HieLinkTableRow>> rows) {
    std::vector<std::pair<int, int>> read;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      read.emplace_back(rows->Current().hl_child_col_key.Value(), rows->Current().hl_parent_col_key.Value());
    }
    return read;
  };
  EXPECT_THAT(pairs(links->GetByHieKey(1)), UnorderedElementsAre(std::pair{100, 101}, std::pair{101, 102}));
  EXPECT_THAT(pairs(links->GetByObjKey(11)), ElementsAre(std::pair{110, 111}));
  // An object without links gives an empty set and not an error.
  EXPECT_TRUE(links->GetByObjKey(12)->IsEmpty());
}

// Type 0 is included because neither class depends on a known repository type.
TEST(HierarchyFlavoursTest, FactoryMakesTheClassesForEveryRepositoryType) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  for (std::int32_t type : {2, 3, 4, 5, 0}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    // The cast gives a null pointer if the object is of another class. The temporary that owns the
    // object lives until the end of the statement, so the raw pointer is valid for the comparison.
    EXPECT_NE(dynamic_cast<HieHeaderTable*>(factory->CreateHieHeaderTable(statement).get()), nullptr) << type;
    EXPECT_NE(dynamic_cast<HieLinkTable*>(factory->CreateHieLinkTable(statement).get()), nullptr) << type;
  }
  // Oracle's empty terminator: the maximum's text ends in the bare table name.
  auto factory = Testing::FactoryOfRepositoryType(5);
  // The returned maximum is ignored, as the recorded text is what counts. The statement is shared
  // with the objects made in the loop, so the last text is the one compared.
  factory->CreateHieHeaderTable(statement)->GetMaxHieKey();
  EXPECT_EQ(statement->Texts().back(), L"Select MAX(hh_hie_key) FROM kvrepo.kv_hie_header");
}

}  // namespace
}  // namespace Kelvarin::Dao
