// The whole statements the SQL Server, Db2, Teradata and Oracle flavours of the source-mapping
// classes send, where they differ and where they agree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/SourceMapping/InsertImportedSourceMappingsJoin.h"
#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingListJoin.h"
#include "dao/SourceMapping/SourceMappingParentColTable.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingXatTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::kDb2;
using Testing::kOracle;
using Testing::kSqlServer;
using Testing::kTeradata;
using Testing::RecordingStatement;

// The column list of a mapping's table record after the key, and its documentation columns.
std::wstring MappingRecordColumns() {
  // The order is that of the values in both inserts below, so a column added here needs its value
  // at the same place in each of them. The key is left out because only some flavours write it.
  std::wstring columns = L"smt_parent_obj_key, smt_table_name, smt_short_name, smt_description, smt_build_key, "
                         L"smt_update_key, smt_gen_spec, smt_where, smt_attributes";
  for (int i = 1; i <= 16; ++i) columns += L", smt_doc_" + std::to_wstring(i);
  return columns;
}

TEST(SourceMappingTabTableFlavourTest, EachFlavourLeavesTheKeyToTheRepositoryAndReadsItBackItsOwnWay) {
  // Finds the new record by its parent object and its table name, the latter in any case and with
  // the quote doubled. The short name plays no part.
  const std::wstring reSelect = L"SELECT smt_source_mapping_key FROM kvrepo.kv_source_mapping_tab WHERE "
                                L"smt_parent_obj_key = 7 AND UPPER(smt_table_name) = UPPER('O''Neil')";
  // An empty `key` means that the flavour does not name the key column at all. Only SQL Server
  // asks for the identity. Db2, Teradata and even Oracle, which writes a sequence value, search
  // for the record again.
  struct Case {
    std::int32_t type;
    std::wstring key;  // the key's value, when the flavour writes the key column
    std::wstring readBack;
    std::wstring terminator;
  } cases[] = {
      {kSqlServer, L"", L"SELECT @@IDENTITY", L";"},
      {kDb2, L"", reSelect, L";"},
      {kTeradata, L"NULL", reSelect, L";"},
      {kOracle, L"kv_source_mapping_tab_seq.nextval", reSelect, L""},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto tab = factory->CreateSourceMappingTabTable(statement);
    statement->AnswerNext(Testing::ScriptedAnswer{});  // the insert
    // Each key read gets a different answer, 41 and then 42, so a result taken from the wrong
    // statement would show.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{41}});
    // The build key and update key are SQL expressions and go into the text unquoted, here a
    // subquery and NULL. The other texts are quoted, and empty ones become '' rather than NULL.
    EXPECT_EQ(tab->InsertWithKeyExpressions(7, L"O'Neil", L"on", L"", L"(SELECT 1)", L"NULL", L"", L"", L"",
                                            DocumentationTexts{}),
              41)
        << c.type;
    statement->AnswerNext(Testing::ScriptedAnswer{});  // the copy
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(tab->InsertCopy(7, L"O'Neil", L"on", 3), 42) << c.type;

    // Insert and copy share this opening. The key column appears in it exactly when the case has a
    // value for the key.
    const std::wstring head = L"INSERT INTO kvrepo.kv_source_mapping_tab (" +
                              std::wstring(c.key.empty() ? L"" : L"smt_source_mapping_key, ") + MappingRecordColumns() +
                              L") ";
    const std::wstring key = c.key.empty() ? L"" : c.key + L", ";
    // Follows the column list: key, parent, table name, short name, description, build key, update
    // key, three empty texts and sixteen empty documentation texts.
    std::wstring values = L"VALUES (" + key + L"7, 'O''Neil', 'on', '', (SELECT 1), NULL, '', '', ''";
    for (int i = 1; i <= 16; ++i) values += L", ''";
    // The copy takes parent, table name and short name from the call and the rest from record 3,
    // except the build and update keys, which are set to 0. The copied mapping thus does not point
    // at the procedures or scripts of its source.
    std::wstring copied =
        L"SELECT " + key + L"7, 'O''Neil', 'on', smt_description, 0, 0, smt_gen_spec, smt_where, smt_attributes";
    for (int i = 1; i <= 16; ++i) copied += L", smt_doc_" + std::to_wstring(i);
    // Four texts in pairs, a write followed by its key read. The same key read serves both,
    // because the two calls use the same parent and table name.
    EXPECT_THAT(statement->Texts(),
                ElementsAre(head + values + L")" + c.terminator, c.readBack + c.terminator,
                            head + copied + L" FROM kvrepo.kv_source_mapping_tab WHERE smt_source_mapping_key = 3" +
                                c.terminator,
                            c.readBack + c.terminator))
        << c.type;
  }
}

// An INSERT ... SELECT that copied nothing returns -1 without reading a key back.
TEST(SourceMappingTabTableFlavourTest, ACopyOfNothingReadsNoKeyBack) {
  // The flavours must agree here although they read keys differently: SQL Server's identity query,
  // for one, would otherwise return the key of some earlier insert.
  for (std::int32_t type : {kSqlServer, kDb2, kTeradata, kOracle}) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);  // the table refers to its settings
    auto tab = factory->CreateSourceMappingTabTable(statement);
    // Plays an INSERT ... SELECT that found no version to restore: no rows affected and the result
    // NoData.
    statement->AnswerNext(Testing::ScriptedAnswer{.rowCount = 0, .result = Rdbms::StatementResult::NoData});
    EXPECT_EQ(tab->RestoreFromVersion(7, L"n", L"s", 3, 2), -1) << type;
    // A single text means that the insert was sent and no key read came after it.
    EXPECT_EQ(statement->Texts().size(), 1u) << type;
  }
}

TEST(SourceMappingColTableFlavourTest, EachFlavourFindsTheMarkerMeasuresAndDeletesItsOwnWay) {
  // A parent column key alone does not decide what is deleted: the mapping must also belong to
  // object 8, reached through its table record. SQL Server says the same with a join in its
  // DELETE, the other three with this subquery.
  const std::wstring deleteThroughSelect =
      L"DELETE FROM kvrepo.kv_source_mapping_col WHERE smc_parent_col_key = 5 AND smc_source_mapping_key IN (SELECT "
      L"smt_source_mapping_key FROM kvrepo.kv_source_mapping_tab JOIN kvrepo.kv_obj_object ON oo_obj_key = "
      L"smt_parent_obj_key WHERE oo_obj_key = 8)";
  // The functions that find the marker differ in more than the name. CHARINDEX and LOCATE take the
  // marker first, INSTR takes it second, and POSITION puts IN between the two. The position counts
  // from 1, so = 0 means absent and > 0 present.
  struct Case {
    std::int32_t type;
    const wchar_t* absent;
    const wchar_t* present;
    const wchar_t* emptyTest;
    std::wstring deletion;
    std::wstring terminator;
  } cases[] = {
      {kSqlServer, L"   AND CHARINDEX('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN CHARINDEX('MANUAL_JOIN;', sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR LEN(smc_src_table) = 0 )",
       L"DELETE kvrepo.kv_source_mapping_col  FROM kvrepo.kv_source_mapping_col JOIN kvrepo.kv_source_mapping_tab ON "
       L"smt_source_mapping_key = smc_source_mapping_key JOIN kvrepo.kv_obj_object ON oo_obj_key = smt_parent_obj_key "
       L" WHERE smc_parent_col_key = 5 AND oo_obj_key = 8",
       L";"},
      {kDb2, L"   AND LOCATE('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN LOCATE('MANUAL_JOIN;', sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR LENGTH(smc_src_table) = 0 )", deleteThroughSelect, L";"},
      {kTeradata, L"   AND POSITION('MANUAL_JOIN;' IN COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN POSITION('MANUAL_JOIN;' IN sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR CHARACTER_LENGTH(smc_src_table) = 0 )", deleteThroughSelect, L";"},
      {kOracle, L"   AND INSTR(COALESCE(sc_attributes, ''), 'MANUAL_JOIN;') = 0",
       L"  CASE WHEN INSTR(sc_attributes, 'MANUAL_JOIN;') > 0",
       L"WHERE ( smc_src_table IS NULL OR LENGTH(smc_src_table) = 0 )", deleteThroughSelect, L""},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto columns = factory->CreateSourceMappingColTable(statement);
    // Argument 8 is the parent object and 9 the mapping. The 7 appears in none of the expected
    // texts.
    columns->MergeFromParentColumns(7, 8, 9);
    columns->FillEmptySrcTable(9, L"t");
    // Here 5 is the parent column and 8 the object that the mapping has to belong to.
    columns->DeleteByParentColKey(5, 8);
    // The merge has no branch for unmatched rows, so it updates columns the mapping already has
    // and adds none. A strategy is copied only for a join column without the marker whose pre-join
    // source is empty or the table itself; otherwise it becomes NULL. Of the attributes, the
    // marker alone is carried over.
    const std::wstring merge =
        std::wstring(L"MERGE INTO kvrepo.kv_source_mapping_col USING ( SELECT  kv_stage_col.*,  CASE WHEN "
                     L"sc_join_flag = 'Y'") +
        c.absent +
        L"   AND (COALESCE(sc_pre_join_source, '') = '' OR sc_pre_join_source = st_table_name)   THEN sc_src_strategy "
        L"ELSE NULL END src_strategy," +
        c.present +
        L"   THEN 'MANUAL_JOIN;' ELSE NULL END attributes FROM kvrepo.kv_stage_col kv_stage_col JOIN "
        L"kvrepo.kv_stage_tab ON sc_obj_key = st_obj_key WHERE sc_obj_key = 8 ) src ON (smc_source_mapping_key = 9 AND "
        L"smc_parent_col_key = sc_col_key) WHEN MATCHED THEN UPDATE SET smc_src_table = sc_src_table, smc_src_column = "
        L"sc_src_column, smc_transform_type = sc_transform_type, smc_transform_model = sc_transform_model, "
        L"smc_transform_code = sc_transform_code, smc_join_flag = sc_join_flag, smc_src_strategy = src_strategy, "
        L"smc_pre_join_source = sc_pre_join_source, smc_attributes = attributes" +
        c.terminator;
    // Texts are compared to the last space, including the missing one between the closing bracket
    // and AND in the second statement. A tidier layout in the class would fail here.
    EXPECT_THAT(statement->Texts(),
                ElementsAre(merge,
                            L"UPDATE kvrepo.kv_source_mapping_col SET smc_src_table = 't' " + std::wstring(c.emptyTest) +
                                L"AND smc_source_mapping_key = 9" + c.terminator,
                            c.deletion + c.terminator))
        << c.type;
  }
}

// Two merges in opposite directions: one writes a mapping's columns into the parent's stage
// columns, the other clears them there. The flavours differ in finding the marker, joining texts
// and cutting the marker out.
TEST(SourceMappingParentColTableFlavourTest, EachFlavourFindsJoinsAndCutsTheMarkerItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* mappingTest;  // the marker test on the mapping's attributes
    const wchar_t* appended;
    const wchar_t* parentTest;  // the marker test on the parent's attributes
    // The marker is 12 characters long, so the rest starts at its position + 12. In
    // 'A;MANUAL_JOIN;B;' it stands at 3: characters 1 to 2 give 'A;', the text from 15 on gives
    // 'B;', together 'A;B;'. SQL Server's SUBSTRING needs a length as well and gets that of the
    // whole text, which is more than enough. One occurrence is cut, the first.
    const wchar_t* removal;
    std::wstring terminator;
  } cases[] = {
      {kSqlServer, L"   AND CHARINDEX('MANUAL_JOIN;', COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = CONCAT(COALESCE(src.sc_attributes, ''), COALESCE(smc_attributes, ''))",
       L"   AND CHARINDEX('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L" sc_attributes =  CASE WHEN CHARINDEX('MANUAL_JOIN;', src.sc_attributes) > 0   THEN "
       L"CONCAT(SUBSTRING(src.sc_attributes, 1, CHARINDEX('MANUAL_JOIN;', src.sc_attributes) - 1),"
       L"               SUBSTRING(src.sc_attributes, CHARINDEX('MANUAL_JOIN;', src.sc_attributes) + 12, "
       L"LEN(CAST(src.sc_attributes AS VARCHAR(MAX))))              )   ELSE src.sc_attributes END",
       L";"},
      {kDb2, L"   AND LOCATE('MANUAL_JOIN;', COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L"   AND LOCATE('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L" sc_attributes =  CASE WHEN LOCATE('MANUAL_JOIN;', src.sc_attributes) > 0   THEN SUBSTR(src.sc_attributes, "
       L"1, LOCATE('MANUAL_JOIN;', src.sc_attributes) - 1)     || SUBSTR(src.sc_attributes, LOCATE('MANUAL_JOIN;', "
       L"src.sc_attributes) + 12)   ELSE src.sc_attributes END",
       L";"},
      {kTeradata, L"   AND POSITION('MANUAL_JOIN;' IN COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L"   AND POSITION('MANUAL_JOIN;' IN COALESCE(sc_attributes, '')) = 0",
       L" sc_attributes =  CASE WHEN POSITION('MANUAL_JOIN;' IN src.sc_attributes) > 0   THEN "
       L"SUBSTR(src.sc_attributes, 1, POSITION('MANUAL_JOIN;' IN src.sc_attributes) - 1)     || "
       L"SUBSTR(src.sc_attributes, POSITION('MANUAL_JOIN;' IN src.sc_attributes) + 12)   ELSE src.sc_attributes END",
       L";"},
      {kOracle, L"   AND INSTR(COALESCE(smc_attributes, ''), 'MANUAL_JOIN;') = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L"   AND INSTR(COALESCE(sc_attributes, ''), 'MANUAL_JOIN;') = 0",
       L" sc_attributes =  CASE WHEN INSTR(src.sc_attributes, 'MANUAL_JOIN;') > 0   THEN SUBSTR(src.sc_attributes, "
       L"1, INSTR(src.sc_attributes, 'MANUAL_JOIN;') - 1)     || SUBSTR(src.sc_attributes, "
       L"INSTR(src.sc_attributes, 'MANUAL_JOIN;') + 12)   ELSE src.sc_attributes END",
       L""},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto parent = factory->CreateSourceMappingParentColTable(statement);
    // Object 8 is the parent and 9 the mapping. As with the column class, the 7 does not show in
    // the texts.
    parent->ApplySourceMapping(7, 8, 9);
    parent->ClearSourceMapping(7, 8);
    // Both sides of the join have a strategy. The mapping's wins for a join column without the
    // marker whose pre-join source is empty or the table itself; in other cases the parent keeps
    // its own. The stage table is joined for its name, which that test needs. Attributes are
    // appended to the parent's, not replaced.
    const std::wstring apply =
        std::wstring(L"MERGE INTO kvrepo.kv_stage_col tgt USING ( SELECT  kv_stage_col.*, smc.*,  CASE WHEN "
                     L"smc_join_flag = 'Y'") +
        c.mappingTest +
        L"   AND (COALESCE(smc_pre_join_source, '') = '' OR smc_pre_join_source = st_table_name)   THEN "
        L"smc_src_strategy ELSE sc_src_strategy END src_strategy FROM kvrepo.kv_stage_col kv_stage_col JOIN "
        L"kvrepo.kv_stage_tab ON sc_obj_key = st_obj_key JOIN kvrepo.kv_source_mapping_col smc  ON sc_col_key = "
        L"smc_parent_col_key WHERE smc_source_mapping_key = 9 ) src ON (tgt.sc_obj_key = 8 AND tgt.sc_col_key = "
        L"src.sc_col_key) WHEN MATCHED THEN UPDATE SET sc_src_table = smc_src_table, sc_src_column = smc_src_column, "
        L"sc_transform_type = smc_transform_type, sc_transform_model = smc_transform_model, sc_transform_code = "
        L"smc_transform_code, sc_join_flag = smc_join_flag, sc_src_strategy = src_strategy, sc_pre_join_source = "
        L"smc_pre_join_source," +
        c.appended + c.terminator;
    // Clearing sets the source, transformation and join columns to NULL. The strategy goes only
    // under the same join test, this time on the parent's own values, and is kept otherwise. The
    // test is worked out in the USING query, so it still sees the join flag that the update then
    // clears.
    const std::wstring clear =
        std::wstring(L"MERGE INTO kvrepo.kv_stage_col tgt USING ( SELECT  kv_stage_col.*,  CASE WHEN sc_join_flag = "
                     L"'Y'") +
        c.parentTest +
        L"   AND (COALESCE(sc_pre_join_source, '') = '' OR sc_pre_join_source = st_table_name)   THEN NULL ELSE "
        L"sc_src_strategy END src_strategy FROM kvrepo.kv_stage_col kv_stage_col JOIN kvrepo.kv_stage_tab ON "
        L"sc_obj_key = st_obj_key WHERE sc_obj_key = 8 ) src ON (tgt.sc_obj_key = 8 AND tgt.sc_col_key = "
        L"src.sc_col_key) WHEN MATCHED THEN UPDATE SET sc_src_table = NULL, sc_src_column = NULL, sc_transform_type = "
        L"NULL, sc_transform_model = NULL, sc_transform_code = NULL, sc_join_flag = NULL, sc_src_strategy = "
        L"src_strategy, sc_pre_join_source = NULL," +
        c.removal + c.terminator;
    // Two texts in the order of the calls, so neither call may send a query of its own beforehand.
    EXPECT_THAT(statement->Texts(), ElementsAre(apply, clear)) << c.type;
  }
}

TEST(SourceMappingListJoinFlavourTest, OnlyOracleWritesTheAliasesWithoutAs) {
  // A flag of a procedure (modified when created up to its update) or a script (only when updated
  // later than created).
  const auto modified = [](const std::wstring& alias, const std::wstring& table, const std::wstring& compare) {
    // No update time gives 'N' in either form. When created and updated are equal, the procedures'
    // <= gives 'Y' and the scripts' < gives 'N', which is the whole difference between the two.
    return L"(CASE WHEN " + alias + L"." + table + L"_updated IS NULL THEN 'N' WHEN " + alias + L"." + table +
           L"_created " + compare + L" " + alias + L"." + table + L"_updated THEN 'Y' ELSE 'N' END) " + alias +
           L"_modified";
  };
  for (std::int32_t type : {kSqlServer, kDb2, kTeradata, kOracle}) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);
    // With three zeros the statement has no WHERE clause, so it lists the mappings without a
    // restriction.
    factory->CreateSourceMappingListJoin(statement)->ListSourceMappings(0, 0, 0);
    // Oracle does not accept AS before a table alias, so it gets the bare alias. The rest of the
    // join is the same for the four.
    const std::wstring as = type == kOracle ? L"" : L"AS ";
    // Builds one of the eight aliased joins. They are LEFT JOINs, so a mapping without a
    // procedure, script or template stays in the list with NULL in those columns.
    const auto join = [&](const std::wstring& table, const std::wstring& alias, const std::wstring& on) {
      return L"LEFT JOIN kvrepo." + table + L" " + as + alias + L"\n  ON " + alias + L"." + on + L"\n";
    };
    // The update key and the build key are each joined to the procedure headers and to the script
    // headers, as either kind may stand behind a key. The template is joined once for each of
    // these, under its own alias: upt and ust use the update template key, bpt and bst the custom
    // one. The order of the selected columns matters to whoever reads the rows by position.
    EXPECT_EQ(statement->Texts().at(0),
              L"SELECT DISTINCT smt_parent_obj_key, oo_name, oo_type_key, smt_source_mapping_key, smt_table_name, "
              L"oo_target_key, dt_name, smt_update_key, up.ph_name, upt.th_name, " +
                  modified(L"up", L"ph", L"<=") + L", us.sh_name, ust.th_name, " + modified(L"us", L"sh", L"<") +
                  L", smt_build_key, bp.ph_name, bpt.th_name, " + modified(L"bp", L"ph", L"<=") +
                  L", bs.sh_name, bst.th_name, " + modified(L"bs", L"sh", L"<") +
                  L"\nFROM kvrepo.kv_obj_object\nJOIN kvrepo.kv_source_mapping_tab\n  ON smt_parent_obj_key = "
                  L"oo_obj_key\nLEFT JOIN kvrepo.kv_source_mapping_att\n  ON sma_source_mapping_key = "
                  L"smt_source_mapping_key\nLEFT JOIN kvrepo.kv_dbc_target\n  ON dt_target_key = oo_target_key\n" +
                  join(L"kv_pro_header", L"up", L"ph_obj_key = smt_update_key") +
                  join(L"kv_tem_header", L"upt", L"th_obj_key = sma_update_template_key") +
                  join(L"kv_scr_header", L"us", L"sh_obj_key = smt_update_key") +
                  join(L"kv_tem_header", L"ust", L"th_obj_key = sma_update_template_key") +
                  join(L"kv_pro_header", L"bp", L"ph_obj_key = smt_build_key") +
                  join(L"kv_tem_header", L"bpt", L"th_obj_key = sma_custom_template_key") +
                  join(L"kv_scr_header", L"bs", L"sh_obj_key = smt_build_key") +
                  join(L"kv_tem_header", L"bst", L"th_obj_key = sma_custom_template_key") +
                  L"ORDER BY oo_type_key, smt_table_name" + (type == kOracle ? L"" : L";"))
        << type;
  }
}

TEST(SourceMappingAttAndXatFlavourTest, EveryFlavourSendsTheSameTexts) {
  // Supplies the repository settings, among them the schema in the texts, for the tables built by
  // hand below. It stays in a variable because `repository` refers to what it returns.
  auto factory = Testing::FactoryOfRepositoryType(kTeradata);
  const Rdbms::IMetadataRepository& repository = factory->GetMetadataRepository();
  std::vector<std::vector<std::wstring>> texts;
  // Runs the same five calls for one flavour. Both tables write to the one statement, so the
  // indexes used below follow the calls: 0 to 2 for the first table, 3 and 4 for the second.
  auto record = [&](SourceMappingAttTable&& att, SourceMappingXatTable&& xat,
                    const std::shared_ptr<RecordingStatement>& statement) {
    att.InsertCopy(2, 1);
    att.RestoreFromVersion(2, 1, 3);
    // The braces fill the first text and leave the rest empty. The last two arguments are SQL
    // expressions, like the keys of the table record.
    att.Insert(2, {L"a'"}, L"NULL", L"(SELECT 1)");
    xat.InsertCopy(2, 1);
    xat.Insert(2, {L"x'"});
    texts.push_back(statement->Texts());
  };
  // A statement for each flavour, shared by its two tables, so that `texts` ends up with one list
  // per flavour.
  auto s2 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableSqlServer(repository, s2), SourceMappingXatTableSqlServer(repository, s2), s2);
  auto s3 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableDb2(repository, s3), SourceMappingXatTableDb2(repository, s3), s3);
  auto s4 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableTeradata(repository, s4), SourceMappingXatTableTeradata(repository, s4), s4);
  auto s5 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableOracle(repository, s5), SourceMappingXatTableOracle(repository, s5), s5);
  // Once the four lists are known to be equal, looking at the first is enough for the checks that
  // follow.
  for (const auto& flavour : texts) EXPECT_EQ(flavour, texts.front());
  // Written out in full, without the shared column text used further down. Mapping 2 is the target
  // and appears as a constant in the SELECT; mapping 1 is the source in the WHERE.
  EXPECT_EQ(texts.front()[0],
            L"INSERT INTO kvrepo.kv_source_mapping_att (\n    sma_source_mapping_key\n  , sma_gen_spec_extend_1\n"
            L"  , sma_gen_spec_extend_2\n  , sma_where_extend_1\n  , sma_where_extend_2\n  , sma_build_parameter\n"
            L"  , sma_autoadd_1\n  , sma_autoadd_2\n  , sma_autoadd_3\n  , sma_autoadd_4\n  , sma_autoadd_5\n"
            L"  , sma_autoadd_proc\n  , sma_update_template_key\n  , sma_custom_template_key\n  ) SELECT\n    2\n"
            L"  , sma_gen_spec_extend_1\n  , sma_gen_spec_extend_2\n  , sma_where_extend_1\n  , sma_where_extend_2\n"
            L"  , sma_build_parameter\n  , sma_autoadd_1\n  , sma_autoadd_2\n  , sma_autoadd_3\n  , sma_autoadd_4\n"
            L"  , sma_autoadd_5\n  , sma_autoadd_proc\n  , sma_update_template_key\n  , sma_custom_template_key\n"
            L"FROM kvrepo.kv_source_mapping_att\nWHERE sma_source_mapping_key = 1;");
  // The first line is the key and has no comma in front. Cutting at the first comma therefore
  // leaves exactly the columns that a copy takes over unchanged.
  const std::wstring attColumns =
      L"    sma_source_mapping_key\n  , sma_gen_spec_extend_1\n  , sma_gen_spec_extend_2\n  , sma_where_extend_1\n"
      L"  , sma_where_extend_2\n  , sma_build_parameter\n  , sma_autoadd_1\n  , sma_autoadd_2\n  , sma_autoadd_3\n"
      L"  , sma_autoadd_4\n  , sma_autoadd_5\n  , sma_autoadd_proc\n  , sma_update_template_key\n"
      L"  , sma_custom_template_key\n";
  // Restoring reads from the table of versions and adds the version number to the condition. Apart
  // from that it matches the plain copy.
  EXPECT_EQ(texts.front()[1], L"INSERT INTO kvrepo.kv_source_mapping_att (\n" + attColumns + L"  ) SELECT\n    2\n" +
                                  attColumns.substr(attColumns.find(L"  , ")) +
                                  L"FROM kvrepo.kv_source_mapping_att_v\nWHERE sma_source_mapping_key = 1 AND "
                                  L"sma_version_no = 3;");
  // The two inserts of given values carry no statement terminator.
  std::wstring values = L"  ) VALUES (\n    2\n  , 'a'''\n";
  // Eleven texts come before the two template keys: the given one, with its quote doubled, and ten
  // empty ones for entries 2 to 11.
  for (int i = 2; i <= 11; ++i) values += L"  , ''\n";
  // The template keys are the last two columns, and their expressions stand there unquoted.
  EXPECT_EQ(texts.front()[2],
            L"INSERT INTO kvrepo.kv_source_mapping_att (\n" + attColumns + values + L"  , NULL\n  , (SELECT 1)\n  )");
  // The same layout as the other list, the key first and without a comma, so it can be cut the
  // same way. Six text columns follow it.
  const std::wstring xatColumns =
      L"    smx_source_mapping_key\n  , smx_custom_gen_spec\n  , smx_custom_gen_spec_extend_1\n"
      L"  , smx_custom_gen_spec_extend_2\n  , smx_custom_where\n  , smx_custom_where_extend_1\n"
      L"  , smx_custom_where_extend_2\n";
  EXPECT_EQ(texts.front()[3], L"INSERT INTO kvrepo.kv_source_mapping_xat (\n" + xatColumns + L"  ) SELECT\n    2\n" +
                                  xatColumns.substr(xatColumns.find(L"  , ")) +
                                  L"FROM kvrepo.kv_source_mapping_xat\nWHERE smx_source_mapping_key = 1;");
  // One given text and five empty ones for the six text columns.
  EXPECT_EQ(texts.front()[4], L"INSERT INTO kvrepo.kv_source_mapping_xat (\n" + xatColumns +
                                  L"  ) VALUES (\n    2\n  , 'x'''\n  , ''\n  , ''\n  , ''\n  , ''\n  , ''\n  )");
}

TEST(SourceMappingCreationTest, TheTablesAndTheImportRefuseAnUnknownRepositoryType) {
  // None of the four types the flavour tests use. The factory itself can still be made for it; the
  // refusal comes when a table is asked for.
  auto factory = Testing::FactoryOfRepositoryType(9);
  auto statement = std::make_shared<RecordingStatement>();
  // Six separate calls, so that one class accepting the unknown type cannot hide behind another
  // that refuses it.
  Testing::ExpectEachRefusesTheRepositoryType({
      [&] { factory->CreateSourceMappingTabTable(statement); },
      [&] { factory->CreateSourceMappingColTable(statement); },
      [&] { factory->CreateSourceMappingAttTable(statement); },
      [&] { factory->CreateSourceMappingXatTable(statement); },
      [&] { factory->CreateSourceMappingParentColTable(statement); },
      [&] { factory->CreateInsertImportedSourceMappingsJoin(statement); },
  });
  // The list is the exception: it is created for an unknown type as well.
  EXPECT_NE(factory->CreateSourceMappingListJoin(statement), nullptr);
  // The extra brackets are needed because the commas between the template arguments would
  // otherwise split the macro's argument.
  EXPECT_TRUE((Testing::IsFlavourOf<SourceMappingTabTableSqlServer, SourceMappingTabTableDb2,
                                    SourceMappingTabTableTeradata, SourceMappingTabTableOracle>(
      kDb2, Testing::FactoryOfRepositoryType(kDb2)->CreateSourceMappingTabTable(statement))));
}

}  // namespace
}  // namespace Kelvarin::Dao
