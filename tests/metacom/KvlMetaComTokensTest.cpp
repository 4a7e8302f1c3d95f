// Token expansion, template saving, the start-up names and the adapter-service settings of the
// metadata access object against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/metacom/MetaComRepositoryTest.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using Repository::SqlValue;

// Rows are seeded and checked straight in the SQLite repository through Seed() and Db(), while the
// calls under test go through metaCom_. A test can therefore drop a table between two calls and
// see how metaCom_ answers when the read fails.
class MetaComTokensTest : public MetaComRepositoryTest {
 protected:
  // The value Insert gives for the new definition row becomes the property's key, which
  // SetProperty stores as epv_def_key, so a property is defined before it gets a value. A property
  // left without a value row counts as defined but empty.
  int AddProperty(const std::string& name) {
    return static_cast<int>(Seed().Insert("kv_ext_prop_def", {{"epd_variable_name", Text(name)}}));
  }
  void SetProperty(int objectKey, int property, const std::string& value) {
    Seed().Insert("kv_ext_prop_value",
                  {{"epv_obj_key", Number(objectKey)}, {"epv_def_key", Number(property)}, {"epv_value", Text(value)}});
  }
  // Ordering by rowid gives the messages in the order they were logged, so a test can compare the
  // whole list; an empty list means nothing was logged.
  std::vector<std::string> ErrorMessages() {
    std::vector<std::string> messages;
    Repository::SqliteStatement rows(Db(), "SELECT wd_message FROM kv_wrk_error_log ORDER BY rowid");
    while (rows.Step()) messages.push_back(rows.Text(0));
    return messages;
  }
};

TEST_P(MetaComTokensTest, PropertyParameterAndObjectTokensExpandInOneCall) {
  Seed().SetParameter("X", "from_parameter");
  const int connection = Seed().AddConnection({.name = "warehouse"});
  const int target = Seed().AddTarget({.name = "dw", .connectionKey = connection, .database = "sales"});
  // The quote in the name would end an SQL literal early if the name went into a statement
  // unescaped.
  const int loadKey = Seed().AddLoadTable({.name = "o'brien", .targetKey = target});
  const int y = AddProperty("Y");
  const int onConnection = AddProperty("ON_CONNECTION");
  AddProperty("EMPTY");
  // The value itself holds a parameter token. It ends up as "from_property from_parameter", which
  // needs properties to be expanded before parameters.
  SetProperty(loadKey, y, "from_property $PX$");
  // This property is set on the connection of the load table's target and not on the load table,
  // yet the token is resolved for the load table.
  SetProperty(connection, onConnection, "from_target_connection");

  structKvlObject object;
  object.objectKey = loadKey;
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found);
  // EMPTY is defined without a value and vanishes, which the brackets make visible; NONE is not
  // defined, so its token stays as written.
  std::wstring text = L"$PX$ $KVL_EXP_Y$ $TABLE$ $KVL_EXP_ON_CONNECTION$ [$KVL_EXP_EMPTY$] $KVL_EXP_NONE$ $DATABASE$";
  ASSERT_TRUE(metaCom_->StringSubstitutions(object, text, 0));
  EXPECT_EQ(text, L"from_parameter from_property from_parameter o'brien from_target_connection [] $KVL_EXP_NONE$ sales");

  // An extended-property value is not scanned for further properties; a token without its end stays.
  SetProperty(loadKey, AddProperty("NESTED"), "$KVL_EXP_Y$");
  // Called directly, this expands properties only, so the $PX$ inside the value of Y survives. The
  // two adjacent tokens also show that the $ closing the first is not taken as the start of the
  // second.
  const Platform::Lookup<std::wstring> nested =
      metaCom_->ExpandExtendedPropertyTokens(L"$KVL_EXP_NESTED$$KVL_EXP_Y$ $KVL_EXP_Y", L"o'brien");
  ASSERT_TRUE(nested.IsFound());
  EXPECT_EQ(nested.Value(), L"$KVL_EXP_Y$from_property $PX$ $KVL_EXP_Y");
  text = L"$KVL_EXP_Y$ $TABLE$ $DATABASE$";
  // With 1 as the last argument $DATABASE$ stays, although property, parameter and $TABLE$ tokens
  // are still replaced; with 0 above it became "sales".
  ASSERT_TRUE(metaCom_->StringSubstitutions(object, text, 1));
  EXPECT_EQ(text, L"from_property from_parameter o'brien $DATABASE$");
}

// A property or parameter whose read fails is no answer: the expansion fails with the driver's
// reason and the text keeps no token in place of a value, while one that is not defined stays.
TEST_P(MetaComTokensTest, ATokenWhoseValueCannotBeReadFailsTheExpansion) {
  Seed().SetParameter("X", "from_parameter");
  const int loadKey = Seed().AddLoadTable({.name = "orders"});
  SetProperty(loadKey, AddProperty("Y"), "from_property");
  structKvlObject object;
  object.objectKey = loadKey;
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found);
  const std::wstring stored = L"$KVL_EXP_Y$ $PX$ $KVL_EXP_NONE$ $PNONE$";
  std::wstring text = stored;
  // This first expansion succeeds with both tables present, so the failures below come from the
  // dropped tables alone.
  ASSERT_TRUE(metaCom_->StringSubstitutions(object, text, 0)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(text, L"from_property from_parameter $KVL_EXP_NONE$ $PNONE$");

  // The drops add up, so the order of the cases matters. In the second round dw_parameter is still
  // missing, yet the property is the one reported, because properties are read before parameters.
  struct Case {
    const char* table;
    std::wstring reason;
  } cases[] = {{"dw_parameter", L"The repository parameter \"X\" could not be read: Attempt to read parameter has failed!\n"},
               {"kv_ext_prop_def",
                L"The extended property \"Y\" of orders could not be read: Attempt to read extended property has "
                L"failed!\n"}};
  for (const Case& c : cases) {
    Repository::ExecuteSql(Db(), std::string("DROP TABLE ") + c.table);
    text = stored;
    EXPECT_FALSE(metaCom_->StringSubstitutions(object, text, 0)) << c.table;
    // In the first round property Y can still be read and only the parameter fails. The caller's
    // text is unchanged even so: a half-expanded text is not handed back.
    EXPECT_EQ(text, stored) << c.table;
    EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError), ::testing::StartsWith(Platform::ToUtf8(c.reason))) << c.table;
    EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError), ::testing::HasSubstr(std::string(c.table))) << c.table;
  }
  // The single lookup keeps the same distinction: a read error is a failed answer, not one that
  // was not found.
  const Platform::Lookup<std::wstring> parameter = metaCom_->GetParameterValue(L"X");
  ASSERT_TRUE(parameter.IsFailed());
  EXPECT_THAT(Platform::ToUtf8(parameter.Failure()), ::testing::HasSubstr("dw_parameter"));
}

TEST_P(MetaComTokensTest, TheSchemaOfAnObjectFallsBackToItsTypesDefault) {
  // Teradata answers with the database and ignores the schema "S", falling back to "kvrepo" when
  // the database is empty. SQL Server answers with the schema and falls back to "dbo". Hive
  // answers with the database.
  struct Case {
    std::int32_t storedDatabaseType;
    std::wstring database, schema, expected;
  } cases[] = {
      {DatabaseType::Teradata, L"", L"S", L"kvrepo"},
      {DatabaseType::Teradata, L"D", L"S", L"D"},
      {DatabaseType::SqlServer, L"D", L"S", L"S"},
      {DatabaseType::SqlServer, L"D", L"", L"dbo"},
      {DatabaseType::Hive, L"H", L"", L"H"},
  };
  for (const auto& c : cases) {
    structKvlObject object;
    object.storedDatabaseType = c.storedDatabaseType;
    object.database = c.database;
    object.schema = c.schema;
    const Platform::Lookup<std::wstring> schema = metaCom_->GetObjectSchema(object);
    ASSERT_TRUE(schema.IsFound()) << c.storedDatabaseType;
    EXPECT_EQ(schema.Value(), c.expected) << c.storedDatabaseType;
  }
}

TEST_P(MetaComTokensTest, ATemplateIsSavedAsItsLines) {
  const int key = Seed().AddObject("tpl", ObjectType::Template);
  // Lines are numbered from 1 and keep their own line break, \r\n or \n. The doubled quotes are
  // stored as they are and the second line keeps its indentation, but the last line, which has no
  // break, loses its outer spaces: "   WHERE a = 1  " becomes "WHERE a = 1".
  ASSERT_TRUE(metaCom_->SaveProcedure(key, L"SELECT 'it''s'\r\n    FROM t\n   WHERE a = 1  "))
      << Platform::ToUtf8(metaCom_->LastError);
  std::vector<std::string> lines;
  Repository::SqliteStatement rows(Db(), "SELECT tl_line_no || ':' || tl_line FROM kv_tem_line WHERE tl_obj_key = " +
                                             std::to_string(key) + " ORDER BY tl_line_no");
  while (rows.Step()) lines.push_back(rows.Text(0));
  EXPECT_THAT(lines, ElementsAre("1:SELECT 'it''s'\r\n", "2:    FROM t\n", "3:WHERE a = 1"));
  EXPECT_TRUE(ErrorMessages().empty());

  // A line break at the very end does not start another, empty line, so "one\n" is one row. No
  // object was seeded under key + 1, and the save succeeds all the same.
  ASSERT_TRUE(metaCom_->SaveProcedure(key + 1, L"one\n"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_tem_line WHERE tl_obj_key = " + std::to_string(key + 1)), 1);
}

TEST_P(MetaComTokensTest, ATemplateWhoseLinesTheDatabaseDidNotAllStoreIsNotSaved) {
  // The database drops a line without an error: the statement reports no row.
  for (const int dropped : {1, 2}) {
    const std::string trigger = "drop_line_" + std::to_string(dropped);
    // RAISE(IGNORE) makes SQLite skip the row without an error, so only the number of stored rows
    // can show the loss. The rounds drop the first and then a middle line of three.
    Repository::ExecuteSql(Db(), "CREATE TRIGGER " + trigger + " BEFORE INSERT ON kv_tem_line WHEN NEW.tl_line_no = " +
                                     std::to_string(dropped) + " BEGIN SELECT RAISE(IGNORE); END");
    const int key = Seed().AddObject("tpl" + std::to_string(dropped), ObjectType::Template);
    EXPECT_FALSE(metaCom_->SaveProcedure(key, L"line 1\nline 2\nline 3")) << dropped;
    EXPECT_EQ(metaCom_->LastError,
              L"Attempt to insert template line has failed, not all rows saved. Please retry to save.\n");
    // The two lines that were stored stay in the table after the failed save.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_tem_line WHERE tl_obj_key = " + std::to_string(key)), 2);
    Repository::ExecuteSql(Db(), "DROP TRIGGER " + trigger);
  }
}

// The rows each statement stored are counted: a count that cannot be read fails the save with the
// driver's reason, never as lines the database dropped nor as lines saved.
TEST_P(MetaComTokensTest, ATemplateWhoseStoredLinesCannotBeCountedIsNotSaved) {
  // The match text is the table name followed by its first column, the form of an insert, so it is
  // the row count after storing lines that fails, with SQLSTATE 08S01.
  std::ofstream(ScriptedAnswersFile(folder_.Path()))
      << "match contains kv_tem_line (tl_obj_key\nengine\nrowcountfails 08S01 0 Link lost while counting\nend\n";
  // The object made in SetUp existed before the script was written, so a new one takes its place.
  metaCom_ = MakeMetaCom();
  const int key = Seed().AddObject("tpl", ObjectType::Template);
  EXPECT_FALSE(metaCom_->SaveProcedure(key, L"line 1\nline 2"));
  // The diagnostic form joins the object's own message and the driver's text with a line break.
  EXPECT_EQ(metaCom_->LastErrorWithDiagnostic(), L"Attempt to count the saved template lines has failed!\n"
                                                 L"[tdlite][Teradata Database] Link lost while counting");
}

TEST_P(MetaComTokensTest, ObjectTypeNamesComeFromTheRepository) {
  // Each row tries one rule: 8 replaces a built-in name, 5 carries the text "Unused", 6 has a NULL
  // description, and 34 and -1 are keys that must not be stored as names.
  const auto type = [&](SqlValue key, SqlValue description) {
    Seed().Insert("kv_obj_type", {{"ot_type_key", key}, {"ot_description", description}});
  };
  type(Number(8), Text("Staging Load"));
  type(Number(5), Text("Unused"));
  type(Number(6), SqlValue{nullptr});
  type(Number(34), Text("Beyond"));
  type(Number(-1), Text("Negative"));
  ASSERT_TRUE(metaCom_->LoadObjectTypeNames());
  // GetObjectTypeName takes no metaCom_, so the loaded names are held outside that object. The
  // rows for 5 and 6 leave the built-in names standing, and 34 has no name and comes back as its
  // digits.
  EXPECT_EQ(GetObjectTypeName(8), L"Staging Load");
  EXPECT_EQ(GetObjectTypeName(5), L"Fact Table");
  EXPECT_EQ(GetObjectTypeName(6), L"Dimension");
  EXPECT_EQ(GetObjectTypeName(34), L"34");
  EXPECT_NE(metaCom_->ObjectTypeNamesLoadedAt(), 0u);

  Repository::ExecuteSql(Db(), "DROP TABLE kv_obj_type");
  EXPECT_FALSE(metaCom_->LoadObjectTypeNames());
  EXPECT_EQ(metaCom_->LastError, L"Attempt to find kv_obj_types has failed!\n");
  // The failed load is also written to the error log, exactly once; the successful load before it
  // logged nothing.
  EXPECT_THAT(ErrorMessages(), ElementsAre("Attempt to find kv_obj_types has failed!\n"));
}

TEST_P(MetaComTokensTest, SystemColumnNamesComeFromTheRepository) {
  // The name KVL_NOT_USED_BY_DW switches a column off instead of naming it, and dw_other is an
  // object the loader does not know and passes over.
  for (auto [object, name] : {std::pair{"dw_count", "KVL_NOT_USED_BY_DW"}, std::pair{"dw_batch_table", "batch"},
                              std::pair{"dw_load_date", "etl_date"}, std::pair{"dw_source_system", "crm"},
                              std::pair{"dw_create_time", "made"}, std::pair{"dw_other", "ignored"}}) {
    Seed().Insert("kv_meta_names", {{"mn_object", Text(object)}, {"mn_name", Text(name)}});
  }
  DefaultColumnNames names;
  ASSERT_TRUE(metaCom_->LoadDefaultColumnNames(names)) << Platform::ToUtf8(metaCom_->LastError);
  // The entries are optional, so their presence is asserted before they are dereferenced below.
  ASSERT_TRUE(names.count && names.batchTable && names.loadDate && names.sourceSystem && names.createTime);
  // A column that is switched off still has an entry, with used false. That differs from
  // factTable, which has no row in the table and so no entry at all.
  EXPECT_FALSE(names.count->used);
  // Some column names are derived from the stored one: "batch" gives "batch_number" and "crm"
  // gives "crm_key", while "etl_date" is used unchanged.
  EXPECT_EQ(names.batchTable->numberColumnName, L"batch_number");
  EXPECT_EQ(names.loadDate->name, L"etl_date");
  EXPECT_EQ(names.sourceSystem->keyColumnName, L"crm_key") << "no table of that name";
  EXPECT_TRUE(names.createTime->used);
  EXPECT_FALSE(names.factTable);

  Repository::ExecuteSql(Db(), "DROP TABLE kv_meta_names");
  EXPECT_FALSE(metaCom_->LoadDefaultColumnNames(names));
  EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError), ::testing::StartsWith("Attempt to fetch default names has failed! "));
}

TEST_P(MetaComTokensTest, TheAdapterServiceUsesTheHiveSideOfAnObject) {
  const int hive = Seed().AddConnection({.name = "hive", .databaseType = DatabaseType::Hive});
  const int teradata = Seed().AddConnection({.name = "td"});
  const int hiveTarget = Seed().AddTarget({.name = "lake", .connectionKey = hive});
  const int teradataTarget = Seed().AddTarget({.name = "dw", .connectionKey = teradata});
  const int fromHive = Seed().AddLoadTable({.name = "from_hive", .loadType = "A", .connectionKey = hive,
                                            .targetKey = teradataTarget});
  const int fileToHive = Seed().AddLoadTable({.name = "to_hive", .loadType = "F", .connectionKey = teradata,
                                              .targetKey = hiveTarget});
  const int otherToHive = Seed().AddLoadTable({.name = "x_to_hive", .loadType = "X", .connectionKey = teradata,
                                               .targetKey = hiveTarget});
  const int scriptExport = Seed().AddObject("script_export", ObjectType::Export, hiveTarget);
  Seed().Insert("kv_export_tab", {{"et_obj_key", Number(scriptExport)}, {"et_type", Text("S")}});
  const int fileExport = Seed().AddObject("file_export", ObjectType::Export, hiveTarget);
  Seed().Insert("kv_export_tab", {{"et_obj_key", Number(fileExport)}, {"et_type", Text("F")}});

  // The answer is the key of the Hive connection, not of the target. A load from Hive qualifies
  // through its source; a load or export into Hive qualifies with type F here, but not with load
  // type X or export type S.
  struct Case {
    const char* name;
    int objectKey;
    bool found;
    int connectionKey;
    bool targetIsHive;
  } cases[] = {
      {"Hive source, Teradata target", fromHive, true, hive, false},
      {"file load into Hive", fileToHive, true, hive, true},
      {"other load kind into Hive", otherToHive, false, 0, false},
      {"script export to Hive", scriptExport, false, 0, false},
      {"file export to Hive", fileExport, true, hive, true},
  };
  for (const auto& c : cases) {
    const Platform::Lookup<CKvlMetaCom::AdapterConnection> adapter = metaCom_->GetAdapterConnectionKey(c.objectKey);
    ASSERT_FALSE(adapter.IsFailed()) << c.name << " " << Platform::ToUtf8(adapter.Failure());
    EXPECT_EQ(adapter.IsFound(), c.found) << c.name;
    // An object without an adapter gives the default answer, which is why those cases expect key 0
    // and false.
    const CKvlMetaCom::AdapterConnection answer = adapter.ValueOr({});
    EXPECT_EQ(answer.connectionKey, c.connectionKey) << c.name;
    EXPECT_EQ(answer.targetIsHive, c.targetIsHive) << c.name;
  }
  // Having no Hive side to use is an ordinary answer and leaves no entry in the error log.
  EXPECT_TRUE(ErrorMessages().empty());
  // An object whose side cannot be read has no answer.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_export_tab");
  EXPECT_TRUE(metaCom_->GetAdapterConnectionKey(fileExport).IsFailed());
}

TEST_P(MetaComTokensTest, AdapterSettingsComeFromTheConnectionsHadoopAttributes) {
  const auto connection = [&](const std::string& name, const char* attributes) {
    const int key = Seed().AddConnection({.name = name, .type = "H"});
    // A null pointer leaves the connection without any attribute row, unlike a row with an empty
    // text.
    if (attributes) Seed().AddTableAttributes(key, "B", {{"ta_text_1", Text(attributes)}});
    return key;
  };
  // Each pair is a name, [KVH], a value and a closing [KVH]. In the trailing case the complete
  // pair is applied before the 4 characters of "tail" make the read fail, so the host is "h"
  // despite the false result. Without the closing [KVH] the pair is not applied.
  struct Case {
    const char* name;
    int connectionKey;
    bool read;
    std::wstring host, port, error;
  } cases[] = {
      {"only a port", connection("port", "CP_VYN_Port[KVH]8080[KVH]"), true, L"default-host", L"8080", L""},
      {"no attributes", connection("none", nullptr), true, L"default-host", L"1", L""},
      {"trailing text", connection("trailing", "CP_VYN_Host[KVH]h[KVH]tail"), false, L"h", L"1",
       L"Malformed Hadoop connection attributes; the last 4 characters form no pair"},
      {"no terminator", connection("open", "CP_VYN_Host[KVH]h"), false, L"default-host", L"1",
       L"Malformed Hadoop connection attributes; missing terminator following CP_VYN_Host'"},
  };
  for (const auto& c : cases) {
    // The caller's values are the defaults: only attributes that are present overwrite them. A
    // fresh set for each case keeps one connection's host from showing up in the next.
    AdapterServiceSettings settings{L"default-host", L"1", L"/base", L""};
    EXPECT_EQ(metaCom_->GetAdapterServiceSettings(c.connectionKey, settings), c.read) << c.name;
    EXPECT_EQ(settings.host, c.host) << c.name;
    EXPECT_EQ(settings.port, c.port) << c.name;
    EXPECT_EQ(settings.basePath, L"/base") << c.name;
    EXPECT_EQ(GetHadoopSettingsText(), c.error) << c.name;
  }
}

// Each test runs once per repository listed here. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComTokensTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
