// The column and table records of any object kind through the factory against the Teradata test
// data source: each kind's table read through its name and prefix, with the entries of the
// columns a kind lacks read as NULL or 0.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metacom/ObjectTypeTables.h"
#include "dao/Objects/ObjColumnsTable.h"
#include "dao/Objects/ObjTableTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;
using Testing::Repository::ColumnValues;

// Checks reading and writing of the records that hold an object's columns and table settings,
// where a caller names the database table and the prefix of its columns. AddRecords seeds an
// object with its records, ColumnRows and TableRows turn each row read into one text joined by
// bars, and the tests compare those texts. Further tests need no repository: they compare the SQL
// sent to a RecordingStatement, or the column lists that the row types build from a prefix.
std::string TextOf(const Rdbms::WideTextDataType& value) {
  return value.IsNull() ? "NULL" : Platform::ToUtf8(Rdbms::ToWString(value));
}
// Keeps NULL apart from 0, which the tests depend on: a key that is merely unset reads as NULL,
// while a build or update key the kind has no column for reads as 0.
std::string NumberOf(const Rdbms::IntegerDataType& value) {
  return value.IsNull() ? "NULL" : std::to_string(value.Value());
}

// Holds a fresh pair of table objects for each test, made without a caller's statement once the
// base fixture is set up. The helpers below define the field order of the expected texts, so a
// field added to one of them changes each expectation built with it.
class ObjectRecordsTest : public TdLiteRepositoryTest {
 protected:
  void SetUp() override {
    TdLiteRepositoryTest::SetUp();
    columns_ = Factory().CreateObjColumnsTable(nullptr);
    tables_ = Factory().CreateObjTableTable(nullptr);
  }

  // An object of the type with a table record and one column record of every column given.
  int AddRecords(int type, const std::string& name, ColumnValues table, const std::vector<ColumnValues>& columns) {
    // The object comes first because its key goes into the table record and into each column
    // record.
    const int key = Seed().AddObject(name, type);
    // Table names and prefixes are looked up from the type, for example kv_export_tab with et for
    // type 13. The values passed in must already carry the full column names with that prefix.
    const TableNameAndColumnPrefix tab = GetMetaTabTableNameAndColumnPrefix(type);
    const TableNameAndColumnPrefix col = GetMetaColTableNameAndColumnPrefix(type);
    const std::string t = Platform::ToUtf8(tab.columnPrefix);
    const std::string c = Platform::ToUtf8(col.columnPrefix);
    table.push_back({t + "_obj_key", std::int64_t{key}});
    table.push_back({t + "_table_name", name});
    Seed().Insert(Platform::ToUtf8(tab.tableName), table);
    // Copied on purpose: the list is const, and the object key is added to each copy before it is
    // inserted.
    for (ColumnValues values : columns) {
      values.push_back({c + "_obj_key", std::int64_t{key}});
      Seed().Insert(Platform::ToUtf8(col.tableName), values);
    }
    return key;
  }
  // The fields are object key, type, object name, column name, order, join flag, key type,
  // pre-join source and first indicator. The object's type and name are read along with the
  // column, so the tests can tell whose column it is.
  std::vector<std::string> ColumnRows(const std::shared_ptr<IRowSet<ObjColumnsTableRow>>& rows) {
    std::vector<std::string> texts;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      const ObjColumnsTableRow& row = rows->Current();
      texts.push_back(NumberOf(row.objKey) + "|" + NumberOf(row.objTypeKey) + "|" + TextOf(row.objName) + "|" +
                      TextOf(row.colName) + "|" + NumberOf(row.order) + "|" + TextOf(row.joinFlag) + "|" +
                      TextOf(row.keyType) + "|" + TextOf(row.preJoinSource) + "|" + TextOf(row.ind1));
    }
    return texts;
  }
  std::vector<std::string> TableRows(const std::shared_ptr<IRowSet<ObjTableTableRow>>& rows) {
    std::vector<std::string> texts;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      const ObjTableTableRow& row = rows->Current();
      // Fields in order: table name, display name, schema, active flag, build key, update key,
      // author, type indicator, generation text, one document entry, where text and comments.
      // Index 15 of docs is the sixteenth entry, filled from st_doc_16.
      texts.push_back(TextOf(row.tableName) + "|" + TextOf(row.displayName) + "|" + TextOf(row.schema) + "|" +
                      TextOf(row.active) + "|" + NumberOf(row.buildKey) + "|" + NumberOf(row.updateKey) + "|" +
                      TextOf(row.author) + "|" + TextOf(row.typeInd) + "|" + TextOf(row.genSpec) + "|" +
                      TextOf(row.docs[15]) + "|" + TextOf(row.where) + "|" + TextOf(row.comments));
    }
    return texts;
  }

  std::shared_ptr<IObjColumnsTable> columns_;
  std::shared_ptr<IObjTableTable> tables_;
};

TEST_F(ObjectRecordsTest, ColumnRecordsOfEachKindReadTheColumnsItLacksAsNull) {
  // Column b is added before a, so the ordered read must follow the stored order 1, 2 and not the
  // names.
  const int load = Seed().AddLoadTable({.name = "load's", .columns = {{.name = "b"}, {.name = "a"}}});
  // Between them the three kinds cover the possible gaps: load columns have none of join flag, key
  // type and pre-join source, export columns have just the pre-join source, and dimension columns
  // have all three.
  const int exported = AddRecords(13, "export", {},
                                  {{{"ec_col_name", std::string("e")},
                                    {"ec_pre_join_source", std::string("src")},
                                    {"ec_ind_1", std::string("1")}}});
  const int dim = AddRecords(6, "dim", {},
                             {{{"dc_col_name", std::string("d")},
                               {"dc_join_flag", std::string("J")},
                               {"dc_key_type", std::string("K")},
                               {"dc_pre_join_source", std::string("pre")}}});
  AddRecords(6, "dim two", {}, {{{"dc_col_name", std::string("d2")}}});

  const std::string l = std::to_string(load);
  EXPECT_THAT(ColumnRows(columns_->GetByObjectKey(load, L"kv_load_col", L"lc", true)),
              ElementsAre(l + "|8|load's|b|1|NULL|NULL|NULL|NULL", l + "|8|load's|a|2|NULL|NULL|NULL|NULL"));
  EXPECT_THAT(ColumnRows(columns_->GetByObjectKey(exported, L"kv_export_col", L"ec", false)),
              ElementsAre(std::to_string(exported) + "|13|export|e|NULL|NULL|NULL|src|1"));
  EXPECT_THAT(ColumnRows(columns_->GetByObjectKey(dim, L"kv_dim_col", L"dc", false)),
              ElementsAre(std::to_string(dim) + "|6|dim|d|NULL|J|K|pre|NULL"));
  // Key 0 and no order: every column of the table, in the database's order.
  EXPECT_EQ(ColumnRows(columns_->GetByObjectKey(0, L"kv_dim_col", L"dc", false)).size(), 2u);
  EXPECT_EQ(ColumnRows(columns_->GetByObjectKey(0, L"kv_load_col", L"lc", true)).size(), 2u);

  // The column name is matched in any case, and the row still shows the stored "a".
  EXPECT_THAT(ColumnRows(columns_->GetByObjectKeyAndColumnName(load, L"A", L"kv_load_col", L"lc")),
              ElementsAre(l + "|8|load's|a|2|NULL|NULL|NULL|NULL"));
  // No column has this name; the point is that the apostrophe does not break the query.
  EXPECT_TRUE(columns_->GetByObjectKeyAndColumnName(load, L"it's", L"kv_load_col", L"lc")->IsEmpty());
}

TEST_F(ObjectRecordsTest, ColumnRecordsAreFoundByTheirSourceAndInsertedWithTheirNewKey) {
  const int first = AddRecords(7, "first", {},
                               {{{"sc_col_name", std::string("x")},
                                 {"sc_src_table", std::string("O'Neil")},
                                 {"sc_src_column", std::string("Id")}}});
  const int second = AddRecords(7, "second", {},
                                {{{"sc_col_name", std::string("y")},
                                  {"sc_src_table", std::string("o'neil")},
                                  {"sc_src_column", std::string("ID")}}});
  // Both objects read from this source when case is ignored, yet just the second comes back: the
  // object whose key is passed is left out of its own search.
  EXPECT_THAT(ColumnRows(columns_->GetBySourceTableAndColumn(first, L"O'NEIL", L"id", L"kv_stage_col", L"sc")),
              ElementsAre(std::to_string(second) + "|7|second|y|NULL|NULL|NULL|NULL|NULL"));

  // The new key has to be the one stored with the row, which the next query proves by reading the
  // row back under its name. The apostrophes in four of the values test the quoting.
  const std::int32_t key =
      columns_->Insert(L"kv_stage_col", L"sc", first, L"Ma'am", L"M'", L"CHAR(1)", L"T'", L"C'", 3);
  EXPECT_EQ(Rows("SELECT sc_col_key, sc_obj_key, sc_col_name, sc_display_name, sc_data_type, sc_src_table, "
                 "sc_src_column, sc_order FROM kv_stage_col WHERE sc_col_name = 'Ma''am'"),
            std::vector<std::string>{std::to_string(key) + "|" + std::to_string(first) + "|Ma'am|M'|CHAR(1)|T'|C'|3"});

  // A second column of that name (in another case) leaves the new key unknown; the row stays.
  EXPECT_THROW(
      {
        try {
          // The read-back looks for object key and column name without regard to case, so MA'AM
          // also matches the Ma'am inserted above and no single key can be returned.
          columns_->Insert(L"kv_stage_col", L"sc", first, L"MA'AM", L"", L"", L"", L"", 4);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
          throw;
        }
      },
      std::runtime_error);
  // Three columns belong to the object now: x, Ma'am and MA'AM, the last one kept in spite of the
  // exception.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM kv_stage_col WHERE sc_obj_key = " + std::to_string(first)), "3");
}

TEST_F(ObjectRecordsTest, TableRecordsOfEachKindReadTheColumnsItLacksAsNullOrZero) {
  const int load = Seed().AddLoadTable({.name = "load", .scriptKey = 4, .procedureKey = 5});
  // A record with the same name in another case and a key that no object was added for. The search
  // by table name below must find both.
  Seed().Insert("kv_load_tab", {{"lt_obj_key", std::int64_t{load + 100}}, {"lt_table_name", std::string("LOAD")}});
  const int exported =
      AddRecords(13, "export", {{"et_schema", std::string("s")}, {"et_comments", std::string("c")}}, {});
  const int stage = AddRecords(7, "stage",
                               {{"st_build_key", std::int64_t{6}},
                                {"st_update_key", std::int64_t{7}},
                                {"st_type_ind", std::string("H")},
                                {"st_gen_spec", std::string("g")},
                                {"st_where", std::string("w")},
                                {"st_doc_16", std::string("doc")}},
                               {});
  // Type 12 keeps its records in the dimension tables too, as the reads from kv_dim_tab below
  // show.
  const int dim = AddRecords(12, "dim's",
                             {{"dt_display_name", std::string("Dim")},
                              {"dt_build_key", std::int64_t{8}},
                              {"dt_get_key", std::int64_t{9}},
                              {"dt_author", std::string("me")}},
                             {});

  // Build and update key come back as 0 for load and export, where the select list has a constant
  // in their place.
  EXPECT_THAT(TableRows(tables_->GetByObjectKey(load, L"kv_load_tab", L"lt")),
              ElementsAre("load|NULL|NULL|NULL|0|0|NULL|NULL|NULL|NULL|NULL|NULL"));
  EXPECT_THAT(TableRows(tables_->GetByObjectKey(exported, L"kv_export_tab", L"et")),
              ElementsAre("export|NULL|s|NULL|0|0|NULL|NULL|NULL|NULL|NULL|c"));
  EXPECT_THAT(TableRows(tables_->GetByObjectKey(stage, L"kv_stage_tab", L"st")),
              ElementsAre("stage|NULL|NULL|NULL|6|7|NULL|H|g|doc|w|NULL"));
  // The update key is NULL here, not 0: dimension tables do have this column and it was left
  // unset.
  EXPECT_THAT(TableRows(tables_->GetByObjectKey(dim, L"kv_dim_tab", L"dt")),
              ElementsAre("dim's|Dim|NULL|NULL|8|NULL|me|NULL|NULL|NULL|NULL|NULL"));
  EXPECT_THAT(TableRows(tables_->GetByTableName(L"DIM'S", L"kv_dim_tab", L"dt")).size(), 1u);
  // Finds "load" and "LOAD", and does so although nothing but the first belongs to an object.
  EXPECT_THAT(TableRows(tables_->GetByTableName(L"load", L"kv_load_tab", L"lt")).size(), 2u);
  EXPECT_TRUE(tables_->GetByObjectKey(9999, L"kv_dim_tab", L"dt")->IsEmpty());

  // Each of these row sets is read through its current row and given up before the next query
  // starts.
  auto scriptKeys = tables_->GetScriptKeyProcedureKey(load, L"kv_load_tab", L"lt");
  EXPECT_EQ(NumberOf(scriptKeys->Current().scriptKey) + "|" + NumberOf(scriptKeys->Current().procedureKey), "4|5");
  scriptKeys.reset();
  auto buildKeys = tables_->GetBuildKeyUpdateKey(stage, L"kv_stage_tab", L"st");
  EXPECT_EQ(NumberOf(buildKeys->Current().buildKey) + "|" + NumberOf(buildKeys->Current().updateKey), "6|7");
  buildKeys.reset();
  auto getKeys = tables_->GetBuildKeyUpdateKeyGetKey(dim, L"kv_dim_tab", L"dt");
  EXPECT_EQ(NumberOf(getKeys->Current().buildKey) + "|" + NumberOf(getKeys->Current().updateKey) + "|" +
                NumberOf(getKeys->Current().getKey),
            "8|NULL|9");
}

// An absent key leaves its column alone, while 0 and negative numbers are values and get written.
// Callers who want to clear a key must therefore pass 0, not nullopt.
TEST_F(ObjectRecordsTest, KeyGroupUpdatesWriteOnlyTheKeysGiven) {
  const int load = Seed().AddLoadTable({.name = "load", .scriptKey = 4, .procedureKey = 5});
  const int stage = AddRecords(7, "stage", {{"st_build_key", std::int64_t{6}}, {"st_update_key", std::int64_t{7}}}, {});
  const int dim = AddRecords(
      6, "dim",
      {{"dt_build_key", std::int64_t{1}}, {"dt_update_key", std::int64_t{2}}, {"dt_get_key", std::int64_t{3}}}, {});

  // The script key stays at 4 and the procedure key goes from 5 to -5.
  tables_->UpdateScriptKeyProcedureKey(load, L"kv_load_tab", L"lt", std::nullopt, -5);
  tables_->UpdateBuildKeyUpdateKey(stage, L"kv_stage_tab", L"st", 60, std::nullopt);
  // Starting from 1, 2, 3, this call makes it 1, 2, 30 and the next 10, 2, 0; the update key is
  // given in neither and stays 2.
  tables_->UpdateBuildKeyUpdateKeyGetKey(dim, L"kv_dim_tab", L"dt", std::nullopt, std::nullopt, 30);
  tables_->UpdateBuildKeyUpdateKeyGetKey(dim, L"kv_dim_tab", L"dt", 10, std::nullopt, 0);
  // This prefix would name columns the table does not have, so getting through without an error
  // shows that no statement was run.
  tables_->UpdateBuildKeyUpdateKey(stage, L"kv_stage_tab", L"no_such_table", std::nullopt,
                                   std::nullopt);  // runs nothing
  // Joining with bars works because both keys are set; a NULL on either side would make the whole
  // result NULL.
  EXPECT_EQ(Value("SELECT lt_script_key || '|' || lt_procedure_key FROM kv_load_tab"), "4|-5");
  EXPECT_EQ(Value("SELECT st_build_key || '|' || st_update_key FROM kv_stage_tab"), "60|7");
  EXPECT_EQ(Value("SELECT dt_build_key || '|' || dt_update_key || '|' || dt_get_key FROM kv_dim_tab"), "10|2|0");
}

TEST(ObjectRecordsTextTest, KeyGroupUpdatesJoinTheKeysGivenByLineBreaks) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto tables = Testing::FactoryOfRepositoryType(Testing::kSqlServer)->CreateObjTableTable(statement);
  // The first key given takes no comma, even when it is the last of the three, and each further
  // key starts a new line with one. A fixed comma in front of the get key would make this
  // statement invalid.
  tables->UpdateBuildKeyUpdateKeyGetKey(5, L"kv_fact_tab", L"ft", std::nullopt, std::nullopt, 3);
  tables->UpdateBuildKeyUpdateKeyGetKey(5, L"kv_fact_tab", L"ft", 1, std::nullopt, 3);
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"UPDATE kvrepo.kv_fact_tab SET ft_get_key = 3\nWHERE ft_obj_key = 5;",
                          L"UPDATE kvrepo.kv_fact_tab SET ft_build_key = 1\n, ft_get_key = 3\nWHERE ft_obj_key = 5;"));
}

TEST(ObjColumnsTableFlavourTest, EachFlavourInsertsAndReadsTheNewColumnKeyBackItsOwnWay) {
  // Leaves out the key column, so that the Oracle and Teradata cases can put sc_col_key in front
  // and their key value ahead of the others.
  const std::wstring columns =
      L"sc_obj_key, sc_col_name, sc_display_name, sc_data_type, sc_src_table, sc_src_column, "
      L"sc_order)\nVALUES\n(";
  // An empty display name is written as an empty literal, not as NULL.
  const std::wstring values = L"9, 'O''Neil', '', 'INTEGER', 'T', 'C', 2)";
  struct Case {
    std::int32_t type;
    std::wstring insert;
    std::wstring readBack;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_stage_col\n(" + columns + values + L";", L"SELECT @@IDENTITY;"},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_stage_col\n(" + columns + values + L";",
       L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_stage_col\n(sc_col_key, " + columns + L"kv_stage_col_seq.nextval, " + values,
       L"SELECT kv_stage_col_seq.currval FROM dual"},
      {Testing::kTeradata, L"INSERT INTO kvrepo.kv_stage_col\n(sc_col_key, " + columns + L"NULL, " + values + L";",
       L"SELECT sc_col_key FROM kvrepo.kv_stage_col WHERE sc_obj_key = 9 AND UPPER(sc_col_name) = UPPER('O''Neil');"},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // One answer without rows for the insert, then one with key 17 for the read-back. The second
    // Insert below finds no answers left and returns -1.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{17}});
    auto table = Testing::FactoryOfRepositoryType(c.type)->CreateObjColumnsTable(statement);
    EXPECT_EQ(table->Insert(L"kv_stage_col", L"sc", 9, L"O'Neil", L"", L"INTEGER", L"T", L"C", 2), 17) << c.type;
    EXPECT_THAT(statement->Texts(), ElementsAre(c.insert, c.readBack)) << c.type;
    EXPECT_EQ(table->Insert(L"kv_stage_col", L"sc", 9, L"O'Neil", L"", L"INTEGER", L"T", L"C", 2), -1) << c.type;
  }
}

TEST(ObjectRecordsLayoutTest, APrefixMatchesOnlyExactlyAndAReplacedEntryKeepsItsWidth) {
  ObjColumnsTableRow columns;
  const std::wstring load = JoinColumnNames(columns.GetColumnBindings(L"lc"));
  // A column the kind lacks is replaced by a typed NULL in its place, not dropped, so the entries
  // after it keep their positions in the row.
  EXPECT_THAT(load,
              HasSubstr(L"lc_display_type, CAST(NULL AS CHAR), CAST(NULL AS CHAR), CAST(NULL AS CHAR), lc_ind_1"));
  EXPECT_THAT(JoinColumnNames(columns.GetColumnBindings(L"ec")),
              HasSubstr(L"CAST(NULL AS CHAR), CAST(NULL AS CHAR), ec_pre_join_source, ec_ind_1"));
  // The upper-case prefix is not recognised as a load prefix and keeps the real column names. A
  // caller who passes it in the wrong case gets a query for columns that the table lacks.
  EXPECT_THAT(JoinColumnNames(columns.GetColumnBindings(L"LC")),
              HasSubstr(L"LC_join_flag, LC_key_type, LC_pre_join_source"));
  // The entry keeps room for 64 items whichever expression the select list has for it.
  EXPECT_EQ(columns.GetColumnBindings(L"lc")[47].itemCount, 64u);
  EXPECT_EQ(columns.GetColumnBindings(L"smc").size(), 49u);

  ObjTableTableRow table;
  // The schema column must not be selected for this prefix anywhere, and the next check shows the
  // NULL standing between description and build key.
  EXPECT_EQ(JoinColumnNames(table.GetColumnBindings(L"smt")).find(L"smt_schema"), std::wstring::npos);
  EXPECT_THAT(JoinColumnNames(table.GetColumnBindings(L"smt")),
              HasSubstr(L"smt_description, CAST(NULL AS CHAR), smt_build_key"));
  // Missing number columns are replaced by 0 and missing text columns by NULL, which is where the
  // 0|0 in the table record test comes from.
  EXPECT_THAT(JoinColumnNames(table.GetColumnBindings(L"et")),
              HasSubstr(L"et_active, 0, 0, et_author, CAST(NULL AS CHAR)"));
  EXPECT_EQ(table.GetColumnBindings(L"et")[29].itemCount, 4000u);
  EXPECT_TRUE(IsTablePrefixWithoutDisplayName(L"st"));
  // The test is for the whole prefix in its exact case, so neither ST nor the shorter s counts as
  // st.
  EXPECT_FALSE(IsTablePrefixWithoutDisplayName(L"ST"));
  EXPECT_FALSE(IsTablePrefixWithoutDisplayName(L"s"));
}

}  // namespace
}  // namespace Kelvarin::Dao
