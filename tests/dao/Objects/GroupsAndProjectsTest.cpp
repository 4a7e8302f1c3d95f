// Object groups, projects and the map between them through the factory against the Teradata test
// data source, and what the other flavours write differently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Objects/ObjGroupTable.h"
#include "dao/Objects/ObjProjectTable.h"
#include "dao/Objects/ProGroMapTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;
using ObjectInfo = IObjGroupTable::ObjectInfo;

// Copies the remaining rows into a vector and leaves the row set at its end, so a row set can be
// read this way once. The pointer must not be null.
template <typename Row>
std::vector<Row> AllRows(const std::shared_ptr<IRowSet<Row>>& rows) {
  std::vector<Row> all;
  for (; !rows->IsEnd(); rows->MoveNext()) all.push_back(rows->Current());
  return all;
}

// Keeps the order of the row set, so the tests can check sorting by comparing names.
std::vector<std::wstring> GroupNames(const std::shared_ptr<IRowSet<ObjGroupTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (const ObjGroupTableRow& row : AllRows(rows)) names.push_back(Rdbms::ToWString(row.description));
  return names;
}

std::vector<std::wstring> ProjectNames(const std::shared_ptr<IRowSet<ObjProjectTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (const ObjProjectTableRow& row : AllRows(rows)) names.push_back(Rdbms::ToWString(row.description));
  return names;
}

// Holds one table object each for groups, projects and the map between them, all created by the
// same factory. Tests write through these and use Seed() for tables that have no writer here.
class GroupsAndProjectsTest : public TdLiteRepositoryTest {
 protected:
  void SetUp() override {
    // The base class has to be set up before Factory() is used below.
    TdLiteRepositoryTest::SetUp();
    groups_ = Factory().CreateObjGroupTable(nullptr);
    projects_ = Factory().CreateObjProjectTable(nullptr);
    map_ = Factory().CreateProGroMapTable(nullptr);
  }
  // Adds one row to the project's member map. An argument without a value is left out of the
  // insert, so a row can name an object, a job, a parameter or a mix of them.
  void AddMember(int project, std::optional<int> object, std::optional<int> job, std::optional<std::string> parameter) {
    Testing::Repository::ColumnValues values = {{"opm_project_key", std::int64_t{project}}};
    if (object) values.push_back({"opm_obj_key", std::int64_t{*object}});
    if (job) values.push_back({"opm_job_key", std::int64_t{*job}});
    if (parameter) values.push_back({"opm_parameter_name", *parameter});
    Seed().Insert("kv_obj_pro_map", values);
  }

  std::shared_ptr<IObjGroupTable> groups_;
  std::shared_ptr<IObjProjectTable> projects_;
  std::shared_ptr<IProGroMapTable> map_;
};

TEST_F(GroupsAndProjectsTest, GroupsAreInsertedReadUpdatedAndDeleted) {
  // The higher key goes in first, so reading the groups back in ascending order cannot be an
  // accident of insertion order.
  groups_->Insert(2, L"Sales's", true, 7);
  groups_->Insert(1, L"Finance", false, 8);
  // A new group has no purpose, modifying user, modify date or type, and both document indicators
  // start as Y. The create date varies from run to run, so only its presence is checked, as 1.
  EXPECT_THAT(Rows("SELECT og_group_key, og_description, og_active, og_purpose, og_create_user_key, "
                   "og_modify_user_key, og_modify_date, og_type, og_user_doc_ind, og_tech_doc_ind, "
                   "og_create_date IS NOT NULL FROM kv_obj_group ORDER BY og_group_key"),
              ElementsAre("1|Finance|N|NULL|8|NULL|NULL|NULL|Y|Y|1", "2|Sales's|Y|NULL|7|NULL|NULL|NULL|Y|Y|1"));

  // Key order and description order agree for these two groups. The project test further down uses
  // data that tells them apart.
  EXPECT_THAT(GroupNames(groups_->GetAll(std::nullopt)), ElementsAre(L"Finance", L"Sales's"));
  EXPECT_THAT(GroupNames(groups_->GetAll(SortDirection::Descending)), ElementsAre(L"Sales's", L"Finance"));
  EXPECT_THAT(GroupNames(groups_->GetAll(SortDirection::Ascending)), ElementsAre(L"Finance", L"Sales's"));
  EXPECT_THAT(GroupNames(groups_->GetByKey(2)), ElementsAre(L"Sales's"));
  EXPECT_THAT(GroupNames(groups_->GetByDescription(L"Sales's")), ElementsAre(L"Sales's"));

  // The last two arguments are the user and the technical document indicator, in that order:
  // false, true is stored as N and Y.
  EXPECT_TRUE(groups_->Update(1, L"Finance's", L"Money'", 9, false, true));
  // No group has key 3, and the result says so instead of an error being raised.
  EXPECT_FALSE(groups_->Update(3, L"None", L"", 9, false, true));
  EXPECT_THAT(Rows("SELECT og_description, og_purpose, og_modify_user_key, og_user_doc_ind, og_tech_doc_ind, "
                   "og_modify_date IS NOT NULL FROM kv_obj_group WHERE og_group_key = 1"),
              ElementsAre("Finance's|Money'|9|N|Y|1"));

  // An empty list deletes nothing, so group 1 is still there to be read and deleted by the next
  // call.
  groups_->Delete({});
  groups_->Delete(AllRows(groups_->GetByKey(1)));
  EXPECT_THAT(Rows("SELECT og_group_key FROM kv_obj_group"), ElementsAre("2"));
}

TEST_F(GroupsAndProjectsTest, GroupsListTheTableObjectsOfTheirProjects) {
  // The two descriptions differ only in case, so one search text finds both groups and the objects
  // of both their projects.
  groups_->Insert(1, L"Sales's", true, 0);
  groups_->Insert(2, L"SALES'S", true, 0);
  projects_->Insert(10, L"first", true);
  projects_->Insert(11, L"second", true);
  map_->Insert(1, 10);
  map_->Insert(2, 11);
  // The second argument is the object type, which decides what the list below contains: 5 and 18
  // are listed, 3 is not.
  const int fact = Seed().AddObject("fact", 5);
  const int script = Seed().AddObject("script", 3);
  const int view = Seed().AddObject("a view", 18);
  AddMember(10, fact, std::nullopt, std::nullopt);
  AddMember(10, script, std::nullopt, std::nullopt);
  AddMember(11, fact, std::nullopt, std::nullopt);
  AddMember(11, view, std::nullopt, std::nullopt);

  // The fact object belongs to a project of each group and is listed twice, so duplicates are
  // kept. The list is sorted by name, which puts "a view" before "fact" although it was seeded
  // last.
  EXPECT_THAT(groups_->ListTableObjectsByGroupDescription(L"sales's"),
              ElementsAre(ObjectInfo{view, 18, L"a view"}, ObjectInfo{fact, 5, L"fact"}, ObjectInfo{fact, 5, L"fact"}));
  EXPECT_THAT(groups_->ListTableObjectsByGroupDescription(L"none"), IsEmpty());
}

TEST_F(GroupsAndProjectsTest, ProjectMembersAreObjectsJobsAndParametersUnderEachFilter) {
  projects_->Insert(1, L"active", true);
  projects_->Insert(2, L"inactive", false);
  groups_->Insert(7, L"seven", true, 0);
  groups_->Insert(8, L"eight", true, 0);
  // Group 7 leads only to the active project 1 and group 8 only to the inactive project 2, so
  // group, project and activity can each be checked by which members appear.
  map_->Insert(7, 1);
  map_->Insert(8, 2);
  const int fact = Seed().AddObject("fact", 5);
  const int index = Seed().AddObject("index", 10);
  const int dimensionView = Seed().AddObject("dimension view", 12);
  const int script = Seed().AddObject("script", 3);
  const int procedure = Seed().AddObject("procedure", 1);
  const int job = Seed().AddJob({.name = "Nightly"});
  AddMember(1, fact, std::nullopt, std::nullopt);
  AddMember(1, index, std::nullopt, std::nullopt);
  AddMember(1, std::nullopt, job, std::nullopt);
  AddMember(1, std::nullopt, std::nullopt, "O'Neil");
  AddMember(1, 9999, 9998, std::nullopt);  // neither a named object nor a named job: nothing
  AddMember(2, dimensionView, std::nullopt, std::nullopt);
  AddMember(2, script, std::nullopt, std::nullopt);
  AddMember(2, procedure, std::nullopt, std::nullopt);

  // Jobs are listed with type 50. A parameter has only a name, so it is listed with key 0 and type
  // 53.
  const ObjectInfo f{fact, 5, L"fact"}, i{index, 10, L"index"}, d{dimensionView, 12, L"dimension view"},
      s{script, 3, L"script"}, p{procedure, 1, L"procedure"}, j{job, 50, L"Nightly"}, o{0, 53, L"O'Neil"};
  using F = IObjGroupTable;
  // Zero for group and project means no restriction, so the members of both projects come back.
  EXPECT_THAT(groups_->ListProjectMembers(0, 0, F::NoFilter), UnorderedElementsAre(f, i, d, s, p, j, o));
  EXPECT_THAT(groups_->ListProjectMembers(7, 0, F::NoFilter), UnorderedElementsAre(f, i, j, o));
  // A negative group key does not restrict either; project 2 alone decides the result.
  EXPECT_THAT(groups_->ListProjectMembers(-1, 2, F::NoFilter), UnorderedElementsAre(d, s, p));
  // Group and project must both match. Project 1 is not in group 8, so nothing is left.
  EXPECT_THAT(groups_->ListProjectMembers(8, 1, F::NoFilter), IsEmpty());
  EXPECT_THAT(groups_->ListProjectMembers(0, 0, F::ActiveProjectsOnly), UnorderedElementsAre(f, i, j, o));
  // Each of the three exclusion filters also drops the jobs and the parameters, not just the
  // object types in its name. Here j and o are missing along with the index i.
  EXPECT_THAT(groups_->ListProjectMembers(0, 0, F::ExcludeIndexes), UnorderedElementsAre(f, d, s, p));
  EXPECT_THAT(groups_->ListProjectMembers(0, 0, F::ExcludeDimensionViews), UnorderedElementsAre(f, i, s, p));
  EXPECT_THAT(groups_->ListProjectMembers(0, 0, F::ExcludeProceduresAndScripts), UnorderedElementsAre(f, i, d));
  // The filters are bits and add up. Active projects leave f, i, j and o; the exclusions then
  // remove i, j and o, so only the fact object remains.
  EXPECT_THAT(
      groups_->ListProjectMembers(
          0, 0, F::ActiveProjectsOnly | F::ExcludeIndexes | F::ExcludeDimensionViews | F::ExcludeProceduresAndScripts),
      ElementsAre(f));
}

TEST_F(GroupsAndProjectsTest, ActiveFlagsAreSavedAsYOrN) {
  // A flag is one character wide: a longer text (YES) cannot even be read into a row.
  const std::vector<std::pair<int, std::optional<std::string>>> flags = {
      {1, "y"}, {2, " "}, {3, "N"}, {4, std::nullopt}, {5, ""}, {6, "Y"}, {7, "n"}};
  for (const auto& [key, flag] : flags) {
    Testing::Repository::ColumnValues group = {{"og_group_key", std::int64_t{key}}};
    Testing::Repository::ColumnValues project = {{"op_project_key", std::int64_t{key}}};
    // A null flag is left out of both inserts, which keeps key 4 apart from the empty text of key
    // 5.
    if (flag) {
      group.push_back({"og_active", *flag});
      project.push_back({"op_active", *flag});
    }
    Seed().Insert("kv_obj_group", group);
    Seed().Insert("kv_obj_project", project);
  }
  std::vector<ObjGroupTableRow> groups = AllRows(groups_->GetAll(SortDirection::Ascending));
  groups.push_back(groups.front());  // the same group twice
  // The duplicated group must still end up as Y, the same as if it had been passed once.
  groups_->SaveActiveFlags(groups);
  projects_->SaveActiveFlags(AllRows(projects_->GetAll(SortDirection::Ascending)));
  // Empty lists must leave the flags just saved untouched.
  projects_->SaveActiveFlags({});
  groups_->SaveActiveFlags({});
  // The values follow the keys 1 to 7. Only "y" and "Y", keys 1 and 6, become Y; blank, null,
  // empty and either case of n become N.
  EXPECT_THAT(Rows("SELECT og_active FROM kv_obj_group ORDER BY og_group_key"),
              ElementsAre("Y", "N", "N", "N", "N", "Y", "N"));
  EXPECT_THAT(Rows("SELECT op_active FROM kv_obj_project ORDER BY op_project_key"),
              ElementsAre("Y", "N", "N", "N", "N", "Y", "N"));
}

TEST_F(GroupsAndProjectsTest, ProjectsAreInsertedReadFoundUngroupedAndDeleted) {
  // Three descriptions are equal apart from case or outer blanks, and Insert accepts them all.
  // They differ in what the ungrouped search looks at: project 4 is inactive, and project 5 is put
  // into a group below.
  projects_->Insert(3, L"  Sales's  ", true);
  projects_->Insert(4, L"Sales's", false);
  projects_->Insert(5, L"SALES'S", true);
  projects_->Insert(6, L"Other", true);
  // Only the map row matters for being grouped; this test never creates a group with key 1.
  map_->Insert(1, 5);
  EXPECT_THAT(Rows("SELECT op_project_key, op_active, op_create_date IS NOT NULL FROM kv_obj_project "
                   "ORDER BY op_project_key"),
              ElementsAre("3|Y|1", "4|N|1", "5|Y|1", "6|Y|1"));

  // Without a direction the projects are sorted by description, leading blanks first, which gives
  // the keys 3, 6, 4, 5. With a direction they are sorted by key instead, so descending gives 6,
  // 5, 4, 3.
  EXPECT_THAT(ProjectNames(projects_->GetAll(std::nullopt)),
              ElementsAre(L"  Sales's  ", L"Other", L"Sales's", L"SALES'S"));
  EXPECT_THAT(ProjectNames(projects_->GetAll(SortDirection::Descending)),
              ElementsAre(L"Other", L"SALES'S", L"Sales's", L"  Sales's  "));
  // Compared as the repository compares text (a Teradata session: without regard to case).
  EXPECT_THAT(ProjectNames(projects_->GetByDescription(L"Sales's")), ElementsAre(L"Sales's", L"SALES'S"));
  // The whole description has to match; the beginning of one is not enough.
  EXPECT_THAT(ProjectNames(projects_->GetByDescription(L"Sales")), IsEmpty());

  // Active, in no group, the stored description trimmed; the given one is only upper-cased.
  EXPECT_THAT(ProjectNames(projects_->FindUngroupedActiveByDescription(L"sales's")), ElementsAre(L"  Sales's  "));
  // The blank in front of the given text is kept, so it cannot equal the trimmed description of
  // project 3.
  EXPECT_THAT(ProjectNames(projects_->FindUngroupedActiveByDescription(L" sales's")), IsEmpty());

  // The keys are 3, 4, 5, 6 and, after the copy, 3 again. Deleting the rows 0, 1 and 4 therefore
  // names project 3 twice and project 4 once, leaving 5 and 6.
  std::vector<ObjProjectTableRow> rows = AllRows(projects_->GetAll(SortDirection::Ascending));
  rows.push_back(rows.front());
  projects_->Delete({rows[0], rows[1], rows[4]});
  projects_->Delete({});
  EXPECT_THAT(Rows("SELECT op_project_key FROM kv_obj_project ORDER BY op_project_key"), ElementsAre("5", "6"));
  EXPECT_EQ(Count("kv_pro_gro_map"), 1);  // the maps stay
}

TEST_F(GroupsAndProjectsTest, TheMapFindsPairsByKeysAndDescriptionsAndDeletesWholeProjectsAndGroups) {
  groups_->Insert(3, L"Group's", true, 0);
  groups_->Insert(6, L"Other", true, 0);
  projects_->Insert(5, L"Project's", true);
  projects_->Insert(7, L"PROJECT'S", true);
  // The map takes pairs whose keys have no group or project row: group 4 and the projects 1 and 2
  // are never created. They can be found by key but not by description.
  for (const auto& [group, project] : std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {4, 5}, {6, 5}, {6, 7}}) {
    map_->Insert(group, project);
  }
  // Writes each pair as "group|project", for example "6|5".
  auto pairs = [](const std::shared_ptr<IRowSet<ProGroMapTableRow>>& rows) {
    std::vector<std::string> texts;
    for (const ProGroMapTableRow& row : AllRows(rows)) {
      texts.push_back(std::to_string(row.groupKey.Value()) + "|" + std::to_string(row.projectKey.Value()));
    }
    return texts;
  };
  EXPECT_EQ(pairs(map_->GetAll()).size(), 5u);
  // The pairs 4|5 and 6|7 each share one key with 6|5 and must not be returned.
  EXPECT_THAT(pairs(map_->GetByGroupAndProject(6, 5)), ElementsAre("6|5"));
  // Both projects match because their descriptions differ only in case.
  EXPECT_THAT(pairs(map_->GetByGroupAndProjectDescription(6, L"project's")), UnorderedElementsAre("6|5", "6|7"));
  EXPECT_THAT(pairs(map_->GetByDescriptions(L"OTHER", L"Project's")), UnorderedElementsAre("6|5", "6|7"));
  // Group 3 exists, but it is mapped only to the projects 1 and 2, which have no description to
  // match.
  EXPECT_THAT(pairs(map_->GetByDescriptions(L"Group's", L"Project's")), IsEmpty());

  // A key of 0 stands for no key, so a row with two zeros deletes nothing.
  const std::vector<ProGroMapTableRow> none = Testing::RowsHolding<ProGroMapTableRow>({{0, 0}});
  map_->Delete(none);
  // One key alone deletes everything mapped to it. Group 3 takes 3|1 and 3|2 with it, project 5
  // takes 4|5 and 6|5, and only 6|7 is left.
  map_->Delete(Testing::RowsHolding<ProGroMapTableRow>({{3, 0}, {0, 5}}));
  EXPECT_THAT(Rows("SELECT pgm_group_key, pgm_project_key FROM kv_pro_gro_map"), ElementsAre("6|7"));
}

TEST(GroupsAndProjectsTextTest, KeyListsAndTheRowsThatRunNothing) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kTeradata);  // the group table refers to its settings
  auto groups = factory->CreateObjGroupTable(statement);
  auto projects = factory->CreateObjProjectTable(statement);
  auto map = factory->CreateProGroMapTable(statement);

  // The key 3 comes twice, once with "y" and once with "Y", to show how repeated keys are written.
  // The group table lists it once, the project table below twice.
  groups->SaveActiveFlags(Testing::RowsHolding<ObjGroupTableRow>({{3, L"", L"y"}, {5, L"", L"N"}, {3, L"", L"Y"}}));
  // Deleting groups behaves differently from saving their flags: the keys are written as given,
  // repeats included, as IN(3, 5, 3). The project delete writes each key once.
  groups->Delete(Testing::RowsHolding<ObjGroupTableRow>({{3}, {5}, {3}}));
  projects->SaveActiveFlags(Testing::RowsHolding<ObjProjectTableRow>({{3, L"", L"y"}, {5, L"", L"n"}, {3, L"", L"Y"}}));
  projects->Delete(Testing::RowsHolding<ObjProjectTableRow>({{3}, {5}, {3}}));
  // Project 5 is written once although three rows carry it. The key -2 counts as a real group key,
  // since only 0 means none, and the last row adds nothing.
  map->Delete(Testing::RowsHolding<ProGroMapTableRow>({{0, 5}, {0, 5}, {-2, 5}, {0, 0}}));
  // Saving flags takes one UPDATE per flag value, Y before N, and the map deletes by project
  // before it deletes by group.
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"UPDATE kvrepo.kv_obj_group\nSET og_active = 'Y'\nWHERE og_group_key IN(3);",
                          L"UPDATE kvrepo.kv_obj_group\nSET og_active = 'N'\nWHERE og_group_key IN(5);",
                          L"DELETE FROM kvrepo.kv_obj_group\nWHERE og_group_key IN(3, 5, 3);",
                          L"UPDATE kvrepo.kv_obj_project\nSET op_active = 'Y'\nWHERE op_project_key IN(3, 3);",
                          L"UPDATE kvrepo.kv_obj_project\nSET op_active = 'N'\nWHERE op_project_key IN(5);",
                          L"DELETE FROM kvrepo.kv_obj_project\nWHERE op_project_key IN(5, 3);",
                          L"DELETE FROM kvrepo.kv_pro_gro_map\nWHERE pgm_project_key IN(5);",
                          L"DELETE FROM kvrepo.kv_pro_gro_map\nWHERE pgm_group_key IN(-2);"));
}

TEST(GroupsAndProjectsFlavourTest, EachFlavourWritesItsOwnTimeFunctionsAndTrimming) {
  // The time function is held twice because the group and the project table write it in different
  // letter case, and the texts are compared exactly.
  struct Case {
    std::int32_t type;
    std::wstring groupNow;
    std::wstring projectNow;
    std::wstring comparison;
  };
  // These flavours trim both sides of the comparison, while Teradata trims only the stored
  // description. That is why a leading blank in the search text prevents a match in the Teradata
  // test above.
  const std::wstring trimmedBoth = L"LTRIM(RTRIM(UPPER(op_description))) = LTRIM(RTRIM(UPPER(' a''b ')))";
  const Case cases[] = {
      {Testing::kSqlServer, L"getdate()", L"GETDATE()", trimmedBoth},
      {Testing::kDb2, L"current timestamp", L"CURRENT TIMESTAMP", trimmedBoth},
      {Testing::kTeradata, L"current_timestamp", L"CURRENT_TIMESTAMP",
       L"UPPER(TRIM(BOTH FROM op_description)) = UPPER(' a''b ')"},
      {Testing::kOracle, L"sysdate", L"SYSDATE", trimmedBoth},
  };
  for (const Case& c : cases) {
    // All four calls share one statement, so its texts appear in the order of the calls.
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    // The table is a temporary, but the factory is kept in a variable and outlives all four calls.
    factory->CreateObjGroupTable(statement)->Insert(4, L"G'", true, 9);
    factory->CreateObjGroupTable(statement)->Update(4, L"G'", L"P'", 8, true, false);
    factory->CreateObjProjectTable(statement)->Insert(5, L"P'", false);
    factory->CreateObjProjectTable(statement)->FindUngroupedActiveByDescription(L" a'b ");
    // Oracle texts end without a semicolon; the other flavours close every text with one.
    const std::wstring t = c.type == Testing::kOracle ? L"" : L";";
    // The flags are chosen to show both values: the update passes true and false for the two
    // document indicators and the project is inserted as inactive, which gives 'Y', 'N' and 'N'.
    EXPECT_THAT(
        statement->Texts(),
        ElementsAre(L"INSERT INTO kvrepo.kv_obj_group (og_group_key, og_description, og_active, og_create_user_key, "
                    L"og_create_date, og_user_doc_ind, og_tech_doc_ind) VALUES (4, 'G''', 'Y', 9, " +
                        c.groupNow + L", 'Y', 'Y')" + t,
                    L"UPDATE kvrepo.kv_obj_group SET\n    og_description = 'G''',\n    og_purpose = 'P''',\n"
                    L"    og_modify_user_key = 8,\n    og_modify_date = " +
                        c.groupNow +
                        L",\n    og_user_doc_ind = 'Y',\n    og_tech_doc_ind = 'N'\nWHERE og_group_key = 4" + t,
                    L"INSERT INTO kvrepo.kv_obj_project (op_project_key, op_description, op_active, op_create_date) "
                    L"VALUES (5, 'P''', 'N', " +
                        c.projectNow + L")" + t,
                    L"SELECT op_project_key, op_description, op_active\nFROM kvrepo.kv_obj_project\nWHERE "
                    L"op_project_key NOT IN ( SELECT pgm_project_key FROM kvrepo.kv_pro_gro_map ) AND op_active = 'Y' "
                    L"AND " +
                        c.comparison + t))
        << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
