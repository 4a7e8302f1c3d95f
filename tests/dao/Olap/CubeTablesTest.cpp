// Cube dimensions, hierarchies and cube rows on the Teradata test data source, through the
// factory.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/Olap/CubeDimTable.h"
#include "dao/Olap/CubeHieTable.h"
#include "dao/Olap/CubeTabTable.h"
#include "rdbms/ExceptionBase.h"
#include "tests/dao/Olap/OlapRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::UnorderedElementsAre;

// Supplies cube dimensions with just an object and a name, so their source key starts out null,
// and a way to read those source keys back as one text.
class CubeTablesTest : public Testing::OlapRepositoryTest {
 protected:
  int AddCubeDimension(int object, const std::string& name) {
    return AddRow("kv_cube_dim", {{"cd_obj_key", std::int64_t{object}}, {"cd_dim_name", name}});
  }
  // Gives the object's dimensions in key order as "name=key " with a space after each, the last
  // one included, so expected texts must end in a space. COALESCE is needed because joining a null
  // to a text would make the whole text null.
  std::string SourceKeys(int object) {
    std::string keys;
    for (const std::string& row : Rows("SELECT cd_dim_name || '=' || COALESCE(cd_src_dim_key, 'NULL') FROM kv_cube_dim "
                                       "WHERE cd_obj_key = " +
                                       std::to_string(object) + " ORDER BY cd_dim_key")) {
      keys += row + " ";
    }
    return keys;
  }
};

TEST_F(CubeTablesTest, TheSourceDimensionIsTheLowestKeyedOfTheNameAmongTheListedObjects) {
  // Object 20's row goes in before object 10's and so has the lower dimension key. This separates
  // the lowest dimension key from the lowest object key and from the order of the list.
  const int b = AddCubeDimension(20, "TIME");
  AddCubeDimension(10, "Time");
  const int c = AddCubeDimension(30, "time");
  // Object 40 has the name twice, in two spellings, so one call has to update both rows and leave
  // Product alone.
  AddCubeDimension(40, "Time");
  AddCubeDimension(40, "time");
  const int product = AddCubeDimension(40, "Product");
  auto dimensions = Factory().CreateCubeDimTable(nullptr);

  // The list 10, 20 offers two candidates whatever their case, and object 20's wins by its lower
  // key. Object 30 has the name too but is not listed.
  dimensions->SetSourceDimKey(L"10, 20", 40, L"TIME");
  EXPECT_EQ(SourceKeys(40), "Time=" + std::to_string(b) + " time=" + std::to_string(b) + " Product=NULL ");
  // Blanks and tabs around the numbers are accepted, and a listed object without any dimension,
  // 99, does no harm: object 30 supplies the source.
  dimensions->SetSourceDimKey(L" 30 ,\t99", 40, L"time");
  EXPECT_EQ(SourceKeys(40), "Time=" + std::to_string(c) + " time=" + std::to_string(c) + " Product=NULL ");
  // Finding no source is not the same as doing nothing: the keys set by the call before are
  // overwritten with null.
  dimensions->SetSourceDimKey(L"99", 40, L"Time");
  EXPECT_EQ(SourceKeys(40), "Time=NULL time=NULL Product=NULL ") << "no listed object has the name";
  dimensions->SetSourceDimKey(L"40", 40, L"product");
  EXPECT_EQ(SourceKeys(40), "Time=NULL time=NULL Product=" + std::to_string(product) + " ")
      << "the object's own dimension takes part";
  // An object without dimensions gets no new row, since the call only updates rows that exist.
  dimensions->SetSourceDimKey(L"10", 50, L"Time");
  EXPECT_EQ(Count("kv_cube_dim WHERE cd_obj_key = 50"), 0);

  // The list has to consist of decimal numbers with single commas between them. Empty and blank
  // lists, empty items, a missing comma, brackets, hexadecimal and letters are all refused with
  // invalid_argument.
  for (const wchar_t* keys :
       {L"", L" ", L"1,,2", L"1,", L"1 2", L"(1)", L"1) OR (1=1", L"1; DELETE FROM kv_cube_dim", L"0x1F", L"a"}) {
    EXPECT_THROW(dimensions->SetSourceDimKey(keys, 40, L"Time"), std::invalid_argument) << Platform::ToUtf8(keys);
  }
  // Same state as before the loop: the refusals came before anything was written.
  EXPECT_EQ(SourceKeys(40), "Time=NULL time=NULL Product=" + std::to_string(product) + " ");
}

TEST_F(CubeTablesTest, DimensionsAndHierarchiesAreFoundByPattern) {
  const int time = AddCubeDimension(40, "Time");
  AddCubeDimension(40, "Product's");
  AddCubeDimension(41, "Time");
  AddRow("kv_cube_hie",
         {{"ch_obj_key", std::int64_t{40}}, {"ch_dim_key", std::int64_t{time}}, {"ch_name", std::string("Calendar")}});
  AddRow("kv_cube_hie",
         {{"ch_obj_key", std::int64_t{40}}, {"ch_dim_key", std::int64_t{time}}, {"ch_name", std::string("Fiscal")}});
  // This hierarchy hangs on a dimension key other than Time's, so it separates a search limited to
  // one dimension from a search through the whole object.
  AddRow("kv_cube_hie",
         {{"ch_obj_key", std::int64_t{40}}, {"ch_dim_key", std::int64_t{99}}, {"ch_name", std::string("Colour's")}});
  auto dimensions = Factory().CreateCubeDimTable(nullptr);
  const auto dimensionNames = [](std::shared_ptr<IRowSet<CubeDimTableRow>> rows) {
    std::vector<std::wstring> names;
    for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().cd_dim_name));
    return names;
  };
  EXPECT_THAT(dimensionNames(dimensions->GetByObject(40)), UnorderedElementsAre(L"Time", L"Product's"));
  // The pattern is used as the caller gives it: the percent sign comes from the test, and a name
  // without one must match as a whole.
  EXPECT_THAT(dimensionNames(dimensions->GetByObjectAndNameLike(40, L"Prod%")), UnorderedElementsAre(L"Product's"));
  EXPECT_THAT(dimensionNames(dimensions->GetByObjectAndNameLike(40, L"Product's")), UnorderedElementsAre(L"Product's"));
  EXPECT_TRUE(dimensions->GetByObject(42)->IsEmpty());

  auto hierarchies = Factory().CreateCubeHieTable(nullptr);
  const auto hierarchyNames = [](std::shared_ptr<IRowSet<CubeHieTableRow>> rows) {
    std::vector<std::wstring> names;
    for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().ch_name));
    return names;
  };
  // An empty optional means no limit on the dimension, so Colour's is included; with Time's key
  // given, the next search leaves it out.
  EXPECT_THAT(hierarchyNames(hierarchies->GetByObjectAndNameLike(40, L"%", std::nullopt)),
              UnorderedElementsAre(L"Calendar", L"Fiscal", L"Colour's"));
  EXPECT_THAT(hierarchyNames(hierarchies->GetByObjectAndNameLike(40, L"%", time)),
              UnorderedElementsAre(L"Calendar", L"Fiscal"));
  EXPECT_THAT(hierarchyNames(hierarchies->GetByObjectAndNameLike(40, L"Colour's", std::nullopt)),
              UnorderedElementsAre(L"Colour's"));
  EXPECT_TRUE(hierarchies->GetByObjectAndNameLike(40, L"Cal", time)->IsEmpty()) << "no wildcard is added";
}

TEST_F(CubeTablesTest, SetKeysWritesOnlyTheKeysGiven) {
  // The three keys start with different values, so a key that was written by mistake or put in the
  // wrong column shows in the joined text.
  AddRow("kv_cube_tab", {{"ct_obj_key", std::int64_t{40}},
                         {"ct_connect_key", std::int64_t{1}},
                         {"ct_db_key", std::int64_t{2}},
                         {"ct_src_key", std::int64_t{3}},
                         {"ct_doc_16", std::string("sixteenth")}});
  auto cubes = Factory().CreateCubeTabTable(nullptr);
  // No object is named in the query, which works because the table holds this single row
  // throughout the test.
  const auto keys = [&] {
    return Value("SELECT ct_connect_key || ',' || ct_db_key || ',' || ct_src_key FROM kv_cube_tab");
  };

  // Only the middle key is given, so 1,2,3 becomes 1,7,3.
  cubes->SetKeys(40, std::nullopt, 7, std::nullopt);
  EXPECT_EQ(keys(), "1,7,3");
  // Zero and negative numbers are values like others; only an empty optional leaves a column as it
  // was.
  cubes->SetKeys(40, 0, std::nullopt, -4);
  EXPECT_EQ(keys(), "0,7,-4");
  cubes->SetKeys(40, 5, 6, 8);
  EXPECT_EQ(keys(), "5,6,8");
  // Object 41 has no row: the call passes without an error, and the checks below show that it
  // neither changed object 40 nor added a row.
  cubes->SetKeys(41, 9, 9, 9);
  EXPECT_THROW(cubes->SetKeys(40, std::nullopt, std::nullopt, std::nullopt), Rdbms::ExceptionBase) << "nothing to set";
  EXPECT_EQ(keys(), "5,6,8");

  auto rows = cubes->GetByObject(40);
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(rows->Current().ct_src_key.Value(), 8);
  // The numbered columns are held in an array that counts from 0, so ct_doc_16 is element 15.
  EXPECT_EQ(Rdbms::ToWString(rows->Current().ct_doc[15]), L"sixteenth");
  rows.reset();
  EXPECT_TRUE(cubes->GetByObject(41)->IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Dao
