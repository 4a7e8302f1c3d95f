// Project membership through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Objects/ObjProMapTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

// Puts objects, jobs and parameters into projects, looks them up and takes them out again on a
// Teradata-flavoured test repository. A membership row needs a project key and at least one of
// object key, job key and parameter name; what is not given is stored as NULL. Memberships are
// written through the map object, while the projects and objects they point to are seeded
// directly, because the listing by description needs both.
class ObjProMapTableTest : public TdLiteRepositoryTest {
 protected:
  // Writes a NULL as "NULL" and an empty parameter name as nothing, so the two stay apart:
  // "2|10|21|" ends in an empty name. The row set is at its end afterwards.
  static std::vector<std::string> Members(const std::shared_ptr<IRowSet<ObjProMapTableRow>>& rows) {
    std::vector<std::string> members;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      const ObjProMapTableRow& row = rows->Current();
      auto number = [](const Rdbms::IntegerDataType& value) {
        return value.IsNull() ? std::string("NULL") : std::to_string(value.Value());
      };
      members.push_back(number(row.projectKey) + "|" + number(row.objKey) + "|" + number(row.jobKey) + "|" +
                        (row.parameterName.IsNull() ? "NULL" : Platform::ToUtf8(Rdbms::ToWString(row.parameterName))));
    }
    return members;
  }
  void AddProject(int key, const std::string& description) {
    Seed().Insert(
        "kv_obj_project",
        {{"op_project_key", std::int64_t{key}}, {"op_description", description}, {"op_active", std::string("Y")}});
  }
};

TEST_F(ObjProMapTableTest, PlacesObjectsJobsAndParametersInProjectsAndTakesThemOut) {
  auto map = Factory().CreateObjProMapTable(nullptr);
  // A membership that names nothing to place in the project is refused.
  EXPECT_THROW(map->Insert(1, std::nullopt, std::nullopt, std::nullopt), std::runtime_error);
  map->Insert(1, 10, std::nullopt, std::nullopt);
  map->Insert(1, std::nullopt, 20, std::nullopt);
  map->Insert(1, std::nullopt, std::nullopt, L"O'Neil's parameter");
  // One row may carry several members at once, and an empty parameter name counts as given: it is
  // stored as empty text, not as NULL.
  map->Insert(2, 10, 21, L"");
  map->Insert(2, 10, std::nullopt, std::nullopt);
  map->Insert(2, std::nullopt, std::nullopt, L"o'neil's PARAMETER");
  EXPECT_THAT(Rows("SELECT opm_project_key, opm_obj_key, opm_job_key, opm_parameter_name FROM kv_obj_pro_map"),
              ElementsAre("1|10|NULL|NULL", "1|NULL|20|NULL", "1|NULL|NULL|O'Neil's parameter", "2|10|21|",
                          "2|10|NULL|NULL", "2|NULL|NULL|o'neil's PARAMETER"));

  EXPECT_THAT(Members(map->GetByObjectKey(10)), ElementsAre("1|10|NULL|NULL", "2|10|21|", "2|10|NULL|NULL"));
  EXPECT_THAT(Members(map->GetByProjectKeyAndObjectKey(1, 10)), ElementsAre("1|10|NULL|NULL"));
  EXPECT_THAT(Members(map->GetByProjectKeyAndJobKey(2, 21)), ElementsAre("2|10|21|"));
  EXPECT_THAT(Members(map->GetByProjectKeyAndParameterName(1, L"O'NEIL'S parameter")),
              ElementsAre("1|NULL|NULL|O'Neil's parameter"));
  // Counts rows, not distinct objects: object 10 is in project 2 twice, once with job 21 and once
  // alone.
  EXPECT_EQ(map->CountByProjectKeyAndObjectKey(2, 10), 2);
  EXPECT_EQ(map->CountByProjectKeyAndObjectKey(3, 10), 0);

  // These deletes leave a single row. The parameter goes from projects 1 and 2 in any case of its
  // name, job 20 goes next, and the last call removes both rows of object 10 in project 2,
  // including the one that also names job 21.
  map->DeleteByParameterName(L"O'Neil's Parameter");  // in every project
  map->DeleteByJobKey(20);
  map->DeleteByProjectKeyAndObjectKey(2, 10);
  EXPECT_THAT(Rows("SELECT opm_project_key, opm_obj_key FROM kv_obj_pro_map"), ElementsAre("1|10"));
  map->DeleteByObjectKey(10);
  EXPECT_EQ(Count("kv_obj_pro_map"), 0);
}

TEST_F(ObjProMapTableTest, ListsTheTableObjectsOfProjectsByDescription) {
  auto map = Factory().CreateObjProMapTable(nullptr);
  // The two descriptions differ in case only, so one search finds both projects.
  AddProject(1, "Sales's");
  AddProject(2, "SALES'S");
  AddProject(3, "Other");
  const int fact = Seed().AddObject("fact", 5);
  const int view = Seed().AddObject("a view", 18);
  const int script = Seed().AddObject("script", 3);
  const int index = Seed().AddObject("index", 10);
  const int elsewhere = Seed().AddObject("elsewhere", 7);
  // The script and the index belong to project 1 as well, but their types 3 and 10 keep them out
  // of the listing.
  for (int object : {fact, view, script, index}) map->Insert(1, object, std::nullopt, std::nullopt);
  map->Insert(2, fact, std::nullopt, std::nullopt);
  map->Insert(2, 9999, std::nullopt, std::nullopt);  // no such object
  map->Insert(3, elsewhere, std::nullopt, std::nullopt);

  std::vector<std::string> listed;
  for (const ObjectListEntry& entry : map->ListProjectObjects(L"sales's")) {
    listed.push_back(std::to_string(entry.objKey) + "|" + std::to_string(entry.typeKey) + "|" +
                     Platform::ToUtf8(entry.name));
  }
  const std::string factText = std::to_string(fact) + "|5|fact";
  // Sorted by name, with "a view" first. The fact table appears twice because it is a member of
  // both matching projects and the listing does not merge duplicates.
  EXPECT_THAT(listed, ElementsAre(std::to_string(view) + "|18|a view", factText, factText));
  EXPECT_TRUE(map->ListProjectObjects(L"none").empty());
}

}  // namespace
}  // namespace Kelvarin::Dao
