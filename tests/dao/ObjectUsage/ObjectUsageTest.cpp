// Object usage in scripts and jobs, source-column usage and the object, target and script
// lookups on a seeded Teradata-dialect repository, through the factory and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"
#include "dao/ObjectUsage/GetConnectionDbTypeFromTargetKeyJoin.h"
#include "dao/ObjectUsage/GetExternalTargetsJoin.h"
#include "dao/ObjectUsage/GetScriptLineContainingObjectJoin.h"
#include "dao/ObjectUsage/ListJobsContainingObjectNameJoin.h"
#include "dao/ObjectUsage/ListLoadTablesLoadingFromDwJoin.h"
#include "dao/ObjectUsage/ListLoadTablesWithAConnectionJoin.h"
#include "dao/ObjectUsage/ListObjectsAndProjectsJoin.h"
#include "dao/ObjectUsage/ListOlapCubeMeasuresWithNameJoin.h"
#include "dao/ObjectUsage/ListOlapDimAttribSourcesWithNameJoin.h"
#include "dao/ObjectUsage/ListScriptsContainingObjectJoin.h"
#include "dao/ObjectUsage/ScriptWithScriptLanguageJoin.h"
#include "dao/ObjectUsage/ShortNameJoin.h"
#include "dao/ObjectUsage/TaskAndJobControlJoin.h"
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ExceptionText;
using Testing::NumberOrNull;
using Testing::ReadAll;
using Testing::TextOrNull;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

using KeyTypeNames = std::tuple<int, int, std::wstring, std::wstring>;

// Runs the usage and lookup queries against rows that each test seeds for itself, and compares the
// results as pairs or tuples. A small reader per test turns a row into such a tuple; where a
// column may be NULL it goes through NumberOrNull or TextOrNull, which show NULL as -999 and
// <NULL>. Most seeded names contain a quote and are searched in another case, so quoting and
// case-insensitive matching are tested along with the joins. Each test also seeds rows that come
// close to matching but must stay out.
class ObjectUsageTest : public Testing::LineageRepositoryTest {};

TEST_F(ObjectUsageTest, ScriptsAndLinesThatMentionAnObject) {
  // Two of the three lines name the object, yet the script must be listed once. Only the second
  // line holds the word backup, which matters for the search with excluded texts.
  const int loads = Seed().AddScript({.name = "Load's Script",
                                      .lines = {"insert into stage select * from Load_O'Brien;", "-- load_o'brien backup",
                                                "select 1;"}});
  const int backup = Seed().AddScript({.name = "Backup", .lines = {"copy LOAD_O'BRIEN_backup"}});
  Seed().AddScript({.name = "Unrelated", .lines = {"select 2;"}});
  // Gives each script header a known time, so it has to run after the scripts have been added.
  Run("UPDATE kv_scr_header SET sh_updated = '2024-02-29 13:45:10.000000'");

  auto scripts = Factory().CreateListScriptsContainingObjectJoin(nullptr);
  auto read = [](const ListScriptsContainingObjectJoinRow& row) {
    return std::pair{row.objKey.Value(), TextOrNull(row.objName)};
  };
  // With no excluded texts both scripts match. The name is found inside a longer word too, as in
  // LOAD_O'BRIEN_backup.
  EXPECT_THAT(ReadAll(scripts->GetScriptsContainingObject(L"LOAD_O'BRIEN", {}), read),
              UnorderedElementsAre(std::pair{loads, std::wstring(L"Load's Script")}, std::pair{backup, std::wstring(L"Backup")}));
  // A script counts while one of its lines holds the name and no excluded text.
  EXPECT_THAT(ReadAll(scripts->GetScriptsContainingObject(L"load_o'brien", {L"BACKUP", L"nothing's"}), read),
              ElementsAre(std::pair{loads, std::wstring(L"Load's Script")}));
  // Only the unrelated script contains this text, so the current row is the one to check. The
  // start of the time is compared, which leaves the form of the fraction open.
  EXPECT_THAT(Rdbms::ToWString(scripts->GetScriptsContainingObject(L"SELECT 2", {})->Current().updated),
              StartsWith(L"2024-02-29 13:45:10"));

  auto lines = Factory().CreateGetScriptLineContainingObjectJoin(nullptr);
  // Lines come back in script order and with their own spelling. The line select 1; belongs to the
  // same script but does not name the object.
  EXPECT_THAT(ReadAll(lines->GetScriptLinesContainingObject(L"Load_O'Brien", loads),
                      [](const GetScriptLineContainingObjectJoinRow& row) { return TextOrNull(row.line); }),
              ElementsAre(L"insert into stage select * from Load_O'Brien;", L"-- load_o'brien backup"));
  // The name does occur in scripts, but no script has the key -1, so the script key must narrow
  // the search as well.
  EXPECT_TRUE(lines->GetScriptLinesContainingObject(L"Load_O'Brien", -1)->IsEmpty());
}

TEST_F(ObjectUsageTest, DeprecatedSubTypesOfStageTablesDimensionsAndViews) {
  // The code is matched in any case but returned as stored, so the result shows a lower-case p.
  // The next table has the code X, which does not count as deprecated.
  AddTableObject("Stage_P", 7, "kv_stage_tab", "st", {{"st_type_ind", std::string("p")}});
  AddTableObject("Stage_X", 7, "kv_stage_tab", "st", {{"st_type_ind", std::string("X")}});
  AddTableObject("Dim_M", 6, "kv_dim_tab", "dt", {{"dt_type_ind", std::string("M")}});
  // Two views share the code M, and the result must still hold one row for that type and code.
  for (const char* code : {"M", "D", "M"}) AddTableObject(std::string("View_") + code, 18, "kv_view_tab", "vt", {{"vt_type_ind", std::string(code)}});
  const std::vector<FindDeprecatedObjectUsageJoinRow> rows =
      Factory().CreateFindDeprecatedObjectUsageJoin(nullptr)->GetDeprecatedObjectUsage();
  std::vector<std::pair<int, std::wstring>> found;
  for (const auto& row : rows) found.emplace_back(row.objType.Value(), TextOrNull(row.subType));
  // The rows are ordered by object type and then by code: 6 comes before 7, and D before M
  // although a view with M was added first.
  EXPECT_THAT(found, ElementsAre(std::pair{6, std::wstring(L"M")}, std::pair{7, std::wstring(L"p")},
                                 std::pair{18, std::wstring(L"D")}, std::pair{18, std::wstring(L"M")}));
}

// Three lookups for the users of a source column: load tables, cube measures and dimension
// attributes. The first depends on a connection, while the other two take the key of an object to
// leave out.
TEST_F(ObjectUsageTest, LoadColumnsMeasuresAndAttributesThatTakeASourceColumn) {
  const int warehouse = Seed().AddConnection({.name = "Warehouse"});
  const int martConnection = Seed().AddConnection({.name = "Mart"});
  const int mart = Seed().AddTarget({.name = "Mart target", .connectionKey = martConnection});
  // The source object lies in the mart target, so its connection is the mart's and not the
  // warehouse's. The load lookups below turn on this difference.
  const int source = Seed().AddObject("Src O'Tab", 7, mart);
  const int onMart = AddTableObject("Load_Mart", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{martConnection}}});
  // Both rows name the column C1 and the same source, differing only in case, so they must
  // collapse into one result row.
  AddColumn("kv_load_col", "lc", onMart, "C1", "SRC O'TAB", "col", 1);
  AddColumn("kv_load_col", "lc", onMart, "C1", "src o'tab", "COL", 2);
  const int onWarehouse = AddTableObject("Load_Dw", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{warehouse}}});
  // Names the same source as the mart columns, but its load table uses the warehouse connection.
  // C2 must therefore be missing from the search for Src O'Tab, even though that search is given
  // the warehouse.
  AddColumn("kv_load_col", "lc", onWarehouse, "C2", "Src O'Tab", "Col", 1);
  AddColumn("kv_load_col", "lc", onWarehouse, "C3", "Ext O'Tab", "Col", 2);

  auto loads = Factory().CreateListLoadTablesLoadingFromDwJoin(nullptr);
  auto readLoad = [](const ListLoadTablesLoadingFromDwJoinRow& row) {
    return KeyTypeNames{NumberOrNull(row.objKey), NumberOrNull(row.objType), TextOrNull(row.objName), TextOrNull(row.columnName)};
  };
  // The source object's target decides the connection, whatever connection is given.
  EXPECT_THAT(ReadAll(loads->GetLoadTablesLoadingFromDw(L"src o'tab", L"col", warehouse), readLoad),
              ElementsAre(KeyTypeNames{source, 7, L"Src O'Tab", L"C1"}));
  // No object is called Ext O'Tab, so there is no target to take a connection from and the given
  // one decides. The row still appears, with its object columns NULL.
  EXPECT_THAT(ReadAll(loads->GetLoadTablesLoadingFromDw(L"Ext O'Tab", L"col", warehouse), readLoad),
              ElementsAre(KeyTypeNames{-999, -999, L"<NULL>", L"C3"}));
  // The same source with the mart connection finds nothing, because the load table holding C3
  // reads from the warehouse.
  EXPECT_TRUE(loads->GetLoadTablesLoadingFromDw(L"Ext O'Tab", L"col", martConnection)->IsEmpty());

  const int cube = Seed().AddObject("Cube's", 23);
  const int other = Seed().AddObject("Other Cube", 23);
  // Both cubes get the same source table and measure, so nothing but the key passed to the lookup
  // can tell them apart.
  for (int owner : {cube, other}) {
    Seed().Insert("kv_olap_mgp", {{"om_obj_key", std::int64_t{owner}}, {"om_source_table", std::string("Fact O'S")}});
    Seed().Insert("kv_olap_mgp_mea", {{"omm_obj_key", std::int64_t{owner}}, {"omm_name", std::string("Amount")},
                                      {"omm_source_column", std::string("Amt's")}});
  }
  auto measures = Factory().CreateListOlapCubeMeasuresWithNameJoin(nullptr);
  auto readMeasure = [](const ListOlapCubeMeasuresWithNameJoinRow& row) {
    return KeyTypeNames{row.objKey.Value(), row.objType.Value(), TextOrNull(row.objName), TextOrNull(row.measureName)};
  };
  // The first argument is the cube to leave out: passing the key of the other cube leaves only the
  // first one.
  EXPECT_THAT(ReadAll(measures->GetOlapCubeMeasuresWithName(other, L"FACT O'S", L"amt's"), readMeasure),
              ElementsAre(KeyTypeNames{cube, 23, L"Cube's", L"Amount"}));
  // No object has the key -1, so nothing is left out and both cubes are found.
  EXPECT_EQ(ReadAll(measures->GetOlapCubeMeasuresWithName(-1, L"Fact O'S", L"Amt's"), readMeasure).size(), 2u);

  const int dimension = Seed().AddObject("Dim O'Time", 24);
  // The key of the new source row is kept because the attribute below refers to it through
  // oda_name_column_key; without that link the attribute would not be found.
  const std::int64_t attributeSource = Seed().Insert(
      "kv_olap_dim_att_src", {{"odas_obj_key", std::int64_t{dimension}}, {"odas_table", std::string("Dim O'Date")},
                              {"odas_column", std::string("Day's")}});
  Seed().Insert("kv_olap_dim_att", {{"oda_obj_key", std::int64_t{dimension}}, {"oda_att_name", std::string("Day")},
                                    {"oda_name_column_key", attributeSource}});
  auto attributes = Factory().CreateListOlapDimAttribSourcesWithNameJoin(nullptr);
  // The key 0 leaves no object out, so the dimension's own attribute is listed.
  EXPECT_THAT(ReadAll(attributes->GetOlapDimAttribSourcesWithName(0, L"dim o'date", L"DAY'S"),
                      [](const ListOlapDimAttribSourcesWithNameJoinRow& row) {
                        return KeyTypeNames{row.objKey.Value(), row.objType.Value(), TextOrNull(row.objName),
                                            TextOrNull(row.attributeName)};
                      }),
              ElementsAre(KeyTypeNames{dimension, 24, L"Dim O'Time", L"Day"}));
  // Passing the dimension's own key removes the one match there was.
  EXPECT_TRUE(attributes->GetOlapDimAttribSourcesWithName(dimension, L"Dim O'Date", L"Day's")->IsEmpty());
}

TEST_F(ObjectUsageTest, ObjectsWithTheirProjectsAndGroups) {
  // The object is added without a target, which is why the expected target key is -999 in each
  // row.
  const int object = Seed().AddObject("Obj O'P", 7);
  Seed().Insert("kv_obj_project", {{"op_project_key", std::int64_t{10}}, {"op_description", std::string("Sales's")}});
  Seed().Insert("kv_obj_project", {{"op_project_key", std::int64_t{11}}, {"op_description", std::string("Finance")}});
  // Both groups are mapped to project 10 and none to project 11, so one project has two groups and
  // the other has none.
  for (int group : {20, 21}) {
    Seed().Insert("kv_obj_group", {{"og_group_key", std::int64_t{group}}, {"og_description", "G" + std::to_string(group)}});
    Seed().Insert("kv_pro_gro_map", {{"pgm_group_key", std::int64_t{group}}, {"pgm_project_key", std::int64_t{10}}});
  }
  AddToProject(object, 10);
  AddToProject(object, 11);
  auto read = [](const ListObjectsAndProjectsJoinRow& row) {
    return std::tuple{row.objKey.Value(), NumberOrNull(row.targetKey), NumberOrNull(row.projectKey),
                      TextOrNull(row.projectDescription), NumberOrNull(row.groupKey), TextOrNull(row.groupDescription)};
  };
  using Membership = std::tuple<int, int, int, std::wstring, int, std::wstring>;
  // The result has one row for each pairing of project and group: two for project 10 and one for
  // project 11. A project without a group must not drop out; its group columns are NULL instead.
  EXPECT_THAT(ReadAll(Factory().CreateListObjectsAndProjectsJoin(nullptr)->GetObjectsAndProjects(L"OBJ O'P"), read),
              UnorderedElementsAre(Membership{object, -999, 10, L"Sales's", 20, L"G20"},
                                   Membership{object, -999, 10, L"Sales's", 21, L"G21"},
                                   Membership{object, -999, 11, L"Finance", -999, L"<NULL>"}));
}

TEST_F(ObjectUsageTest, TablesWithAShortNameAndOnlyAKindsTableAndPrefixAccepted) {
  // The first two short names differ only in case and must match each other; the third is there to
  // be filtered out.
  const int a = AddTableObject("Stage_A", 7, "kv_stage_tab", "st", {{"st_short_name", std::string("S'A")}});
  const int b = AddTableObject("Stage_B", 7, "kv_stage_tab", "st", {{"st_short_name", std::string("s'a")}});
  AddTableObject("Stage_C", 7, "kv_stage_tab", "st", {{"st_short_name", std::string("other")}});
  auto join = Factory().CreateShortNameJoin(nullptr);
  auto read = [](const ShortNameJoinRow& row) { return std::pair{row.objKey.Value(), TextOrNull(row.tableName)}; };
  // Without a table name to leave out, both tables are returned, each with its key and its own
  // name.
  EXPECT_THAT(ReadAll(join->GetTablesWithShortName(L"S'A", std::nullopt, L"kv_stage_tab", L"st"), read),
              UnorderedElementsAre(std::pair{a, std::wstring(L"Stage_A")}, std::pair{b, std::wstring(L"Stage_B")}));
  // The second argument names a table to leave out, again in any case: STAGE_A removes Stage_A and
  // keeps Stage_B.
  EXPECT_THAT(ReadAll(join->GetTablesWithShortName(L"s'A", L"STAGE_A", L"kv_stage_tab", L"st"), read),
              ElementsAre(std::pair{b, std::wstring(L"Stage_B")}));
  // Table and prefix are accepted only as a known pair. The first case joins a known table to the
  // wrong prefix, the second names a table that is not accepted here, and the third has more text
  // after a known table name. Each must throw a message that begins with the method's name.
  for (const auto& [table, prefix] : {std::pair{L"kv_stage_tab", L"lt"}, std::pair{L"kv_olap_mgp", L"om"},
                                      std::pair{L"kv_stage_tab x; DELETE FROM kv_obj_object; --", L"st"}}) {
    EXPECT_THAT(ExceptionText([&] { join->GetTablesWithShortName(L"S'A", std::nullopt, table, prefix); }),
                StartsWith("GetTablesWithShortName: \"")) << Platform::ToUtf8(table);
  }
  // The same object can still be used after the refused calls, and the seeded row is still there.
  EXPECT_EQ(ReadAll(join->GetTablesWithShortName(L"other", std::nullopt, L"kv_stage_tab", L"st"), read).size(), 1u);
}

// A load table counts only if both its own type and the type of its connection are D. The three
// tables cover the match and one failure on each side.
TEST_F(ObjectUsageTest, LoadTablesWithADatabaseConnection) {
  const int database = Seed().AddConnection({.name = "Source's DB", .type = "D", .databaseType = 2});
  const int odbc = Seed().AddConnection({.name = "Odbc", .type = "O"});
  const int load = AddTableObject("Load_D", 8, "kv_load_tab", "lt",
                                  {{"lt_type", std::string("D")}, {"lt_connect_key", std::int64_t{database}}});
  // Shares the connection of the matching table and differs in its own type alone.
  const int file = AddTableObject("Load_F", 8, "kv_load_tab", "lt",
                                  {{"lt_type", std::string("F")}, {"lt_connect_key", std::int64_t{database}}});
  // The load type is right, but the connection behind it has the type O.
  const int viaOdbc = AddTableObject("Load_O", 8, "kv_load_tab", "lt",
                                     {{"lt_type", std::string("D")}, {"lt_connect_key", std::int64_t{odbc}}});
  auto join = Factory().CreateListLoadTablesWithAConnectionJoin(nullptr);
  auto rows = join->GetLoadTablesWithAConnection(load);
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_EQ(TextOrNull(rows->Current().tableName), L"Load_D");
  EXPECT_EQ(TextOrNull(rows->Current().connectionName), L"Source's DB");
  EXPECT_EQ(rows->Current().databaseType.Value(), 2);
  // The row set is let go before the same join runs its next query.
  rows.reset();
  EXPECT_TRUE(join->GetLoadTablesWithAConnection(file)->IsEmpty());
  EXPECT_TRUE(join->GetLoadTablesWithAConnection(viaOdbc)->IsEmpty());
}

// Two joins answer the same question here, so one set of jobs and tasks serves both.
TEST_F(ObjectUsageTest, JobsWhoseTasksWorkOnAnObjectLeaveOutJTasks) {
  const int object = Seed().AddObject("Obj O'J", 7);
  const int other = Seed().AddObject("Other", 7);
  const int nightly = Seed().AddJob({.name = "Nightly's"});
  const int hourly = Seed().AddJob({.name = "Hourly"});
  const int load = Seed().AddTask(nightly, {.name = "load", .objectKey = object, .type = "P"});
  // This task and the untyped one below work on the right object and must still be missing from
  // the result.
  Seed().AddTask(nightly, {.name = "job task", .objectKey = object, .type = "J"});
  Seed().AddTask(nightly, {.name = "untyped", .objectKey = object});
  const int update = Seed().AddTask(hourly, {.name = "update", .objectKey = object, .type = "S"});
  // Has an accepted type but works on another object, so it shows that the object name filters the
  // tasks.
  Seed().AddTask(hourly, {.name = "other", .objectKey = other, .type = "P"});

  using Task = std::tuple<int, int, std::wstring>;
  auto read = [](const TasksForObjectAndSourceMappingsJoinRow& row) {
    return Task{row.jobKey.Value(), row.taskKey.Value(), TextOrNull(row.jobName)};
  };
  // Both joins return the same row type, so one reader and one expectation serve for both. The
  // order is left open because neither join is asked for one here.
  const auto expected = UnorderedElementsAre(Task{nightly, load, L"Nightly's"}, Task{hourly, update, L"Hourly"});
  EXPECT_THAT(ReadAll(Factory().CreateListJobsContainingObjectNameJoin(nullptr)->GetJobsContainingObjectName(L"obj o'j"), read),
              expected);
  EXPECT_THAT(ReadAll(Factory().CreateTaskAndJobControlJoin(nullptr)->GetTaskAndJobControlByObjectName(L"OBJ O'J"), read),
              expected);
}

// The number passed to the target lookup is a database type to leave out, not one to look for.
// Targets whose connection has no type or does not exist are seeded as well, and they stay out in
// both calls.
TEST_F(ObjectUsageTest, TargetsWithTheirConnectionsDatabaseType) {
  const int teradata = Seed().AddConnection({.name = "B Teradata", .databaseType = 4});
  const int sqlServer = Seed().AddConnection({.name = "A SQL Server's", .databaseType = 2});
  const int untyped = Seed().AddConnection({.name = "C Untyped"});
  // Sets the type to NULL explicitly, so the test does not depend on what the seeding helper
  // stores when no type is given.
  Run("UPDATE kv_dbc_connect SET dc_db_type_ind = NULL WHERE dc_obj_key = " + std::to_string(untyped));
  Seed().AddTarget({.name = "T1", .connectionKey = teradata});
  const int second = Seed().AddTarget({.name = "T2", .connectionKey = sqlServer});
  // Shares its name with the Teradata target but uses the SQL Server connection, and is added
  // after T2 so that the order of the result can be seen.
  const int first = Seed().AddTarget({.name = "T1", .connectionKey = sqlServer});
  Seed().AddTarget({.name = "T3", .connectionKey = untyped});
  // No connection has the key 9999, so this target has nothing to join to.
  const int orphan = Seed().AddTarget({.name = "T4", .connectionKey = 9999});

  auto targets = Factory().CreateGetExternalTargetsJoin(nullptr);
  auto read = [](const GetExternalTargetsJoinRow& row) { return std::pair{row.targetKey.Value(), row.databaseType.Value()}; };
  // Leaving out type 4 removes the T1 on Teradata. The two SQL Server targets remain, T1 before T2
  // although T2 was added first.
  EXPECT_THAT(ReadAll(targets->GetExternalTargets(4), read), ElementsAre(std::pair{first, 2}, std::pair{second, 2}));
  // No connection here has type 7, so nothing is removed by type and the Teradata target is back:
  // three targets, still without T3 and T4.
  EXPECT_EQ(ReadAll(targets->GetExternalTargets(7), read).size(), 3u);

  auto connection = Factory().CreateGetConnectionDbTypeFromTargetKeyJoin(nullptr);
  auto row = connection->GetConnectionDbTypeFromTargetKey(second);
  EXPECT_EQ(row->Current().connectionKey.Value(), sqlServer);
  EXPECT_EQ(row->Current().databaseType.Value(), 2);
  row.reset();
  // A target whose connection is missing gives an empty result, so callers must check for a row
  // before they read one.
  EXPECT_TRUE(connection->GetConnectionDbTypeFromTargetKey(orphan)->IsEmpty());
}

// A script is listed even when its language cannot be found, so the language columns may be NULL.
TEST_F(ObjectUsageTest, ScriptsWithTheirLanguage) {
  // The placeholder in the command must come back as it is stored; the join does not fill it in.
  const int language = Seed().AddScriptLanguage({.name = "Python's", .fileExtension = "py", .command = "python3 $SCRIPT_NAME$"});
  const int python = Seed().AddScript({.name = "Fetch's", .languageKey = language});
  // The key 999 belongs to no language, which gives the script without a match.
  const int shell = Seed().AddScript({.name = "Shell", .languageKey = 999});
  auto join = Factory().CreateScriptWithScriptLanguageJoin(nullptr);
  auto read = [](const ScriptWithScriptLanguageJoinRow& row) {
    return std::tuple{row.scriptKey.Value(), NumberOrNull(row.scriptLanguageKey), NumberOrNull(row.languageKey),
                      TextOrNull(row.languageName), TextOrNull(row.command)};
  };
  using Script = std::tuple<int, int, int, std::wstring, std::wstring>;
  // The row holds two language keys: one from the script, one from the language found. For the
  // shell script the first is still 999 while the second is NULL, and that is how a missing
  // language can be recognised.
  EXPECT_THAT(ReadAll(join->GetAll(), read),
              UnorderedElementsAre(Script{python, language, language, L"Python's", L"python3 $SCRIPT_NAME$"},
                                   Script{shell, 999, -999, L"<NULL>", L"<NULL>"}));
  // The search by name returns the same columns as the full list, narrowed to the script whose
  // name matches in any case.
  EXPECT_THAT(ReadAll(join->GetByScriptName(L"FETCH'S"), read),
              ElementsAre(Script{python, language, language, L"Python's", L"python3 $SCRIPT_NAME$"}));
}

}  // namespace
}  // namespace Kelvarin::Dao
