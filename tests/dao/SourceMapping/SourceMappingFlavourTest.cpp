// What the SQL Server, Db2 and Oracle flavours of the source-mapping classes send differently from
// the Teradata one that the other tests run.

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
using ::testing::HasSubstr;
using Testing::kDb2;
using Testing::kOracle;
using Testing::kSqlServer;
using Testing::kTeradata;
using Testing::RecordingStatement;
using ::testing::StartsWith;

constexpr const wchar_t* kWithoutKey = L"kv_source_mapping_tab (smt_parent_obj_key, smt_table_name, ";
constexpr const wchar_t* kWithKey = L"kv_source_mapping_tab (smt_source_mapping_key, smt_parent_obj_key, ";
constexpr const wchar_t* kReSelect =
    L"SELECT smt_source_mapping_key FROM kvrepo.kv_source_mapping_tab WHERE smt_parent_obj_key = 7 AND "
    L"UPPER(smt_table_name) = UPPER('O''Neil')";

TEST(SourceMappingTabTableFlavourTest, EachFlavourLeavesTheKeyToTheRepositoryAndReadsItBackItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* columns;
    const wchar_t* valuesHead;
    const wchar_t* selectHead;
    std::wstring readBack;
  } cases[] = {
      {kSqlServer, kWithoutKey, L"VALUES (7, 'O''Neil'", L") SELECT 7, 'O''Neil'", L"SELECT @@IDENTITY"},
      {kDb2, kWithoutKey, L"VALUES (7, 'O''Neil'", L") SELECT 7, 'O''Neil'", kReSelect},
      {kTeradata, kWithKey, L"VALUES (NULL, 7, 'O''Neil'", L") SELECT NULL, 7, 'O''Neil'", kReSelect},
      {kOracle, kWithKey, L"VALUES (kv_source_mapping_tab_seq.nextval, 7, 'O''Neil'",
       L") SELECT kv_source_mapping_tab_seq.nextval, 7, 'O''Neil'", kReSelect},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto tab = factory->CreateSourceMappingTabTable(statement);
    statement->AnswerNext(Testing::ScriptedAnswer{});  // the insert
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{41}});
    EXPECT_EQ(tab->InsertWithKeyExpressions(7, L"O'Neil", L"on", L"", L"(SELECT 1)", L"NULL", L"", L"", L"",
                                            DocumentationTexts{}),
              41)
        << c.type;
    statement->AnswerNext(Testing::ScriptedAnswer{});  // the copy
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(tab->InsertCopy(7, L"O'Neil", L"on", 3), 42) << c.type;
    const auto& texts = statement->Texts();
    ASSERT_EQ(texts.size(), 4u) << c.type;
    EXPECT_THAT(texts[0], HasSubstr(c.columns)) << c.type;
    EXPECT_THAT(texts[0], HasSubstr(c.valuesHead)) << c.type;
    EXPECT_THAT(texts[0], HasSubstr(L"'', (SELECT 1), NULL, ''")) << c.type;
    EXPECT_THAT(texts[2], HasSubstr(c.columns)) << c.type;
    EXPECT_THAT(texts[2], HasSubstr(std::wstring(L"smt_doc_16") + c.selectHead)) << c.type;
    // The statement terminator follows the repository's settings.
    EXPECT_THAT(texts[1], StartsWith(c.readBack)) << c.type;
    EXPECT_EQ(texts[3], texts[1]) << c.type;
  }
}

// An INSERT ... SELECT that copied nothing returns -1 without reading a key back.
TEST(SourceMappingTabTableFlavourTest, ACopyOfNothingReadsNoKeyBack) {
  for (std::int32_t type : {kSqlServer, kDb2, kTeradata, kOracle}) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);  // the table refers to its settings
    auto tab = factory->CreateSourceMappingTabTable(statement);
    statement->AnswerNext(Testing::ScriptedAnswer{.rowCount = 0, .result = Rdbms::StatementResult::NoData});
    EXPECT_EQ(tab->RestoreFromVersion(7, L"n", L"s", 3, 2), -1) << type;
    EXPECT_EQ(statement->Texts().size(), 1u) << type;
  }
}

TEST(SourceMappingColTableFlavourTest, EachFlavourFindsTheMarkerMeasuresAndDeletesItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* absent;
    const wchar_t* present;
    const wchar_t* emptyTest;
    const wchar_t* deleteHead;
  } cases[] = {
      {kSqlServer, L"   AND CHARINDEX('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN CHARINDEX('MANUAL_JOIN;', sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR LEN(smc_src_table) = 0 )AND",
       L"DELETE kvrepo.kv_source_mapping_col  FROM kvrepo.kv_source_mapping_col JOIN kvrepo.kv_source_mapping_tab "},
      {kDb2, L"   AND LOCATE('MANUAL_JOIN;', COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN LOCATE('MANUAL_JOIN;', sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR LENGTH(smc_src_table) = 0 )AND",
       L"DELETE FROM kvrepo.kv_source_mapping_col WHERE smc_parent_col_key = 5 AND smc_source_mapping_key IN (SELECT"},
      {kTeradata, L"   AND POSITION('MANUAL_JOIN;' IN COALESCE(sc_attributes, '')) = 0",
       L"  CASE WHEN POSITION('MANUAL_JOIN;' IN sc_attributes) > 0",
       L"WHERE ( smc_src_table IS NULL OR CHARACTER_LENGTH(smc_src_table) = 0 )AND",
       L"DELETE FROM kvrepo.kv_source_mapping_col WHERE smc_parent_col_key = 5 AND smc_source_mapping_key IN (SELECT"},
      {kOracle, L"   AND INSTR(COALESCE(sc_attributes, ''), 'MANUAL_JOIN;') = 0",
       L"  CASE WHEN INSTR(sc_attributes, 'MANUAL_JOIN;') > 0",
       L"WHERE ( smc_src_table IS NULL OR LENGTH(smc_src_table) = 0 )AND",
       L"DELETE FROM kvrepo.kv_source_mapping_col WHERE smc_parent_col_key = 5 AND smc_source_mapping_key IN (SELECT"},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto columns = factory->CreateSourceMappingColTable(statement);
    columns->MergeFromParentColumns(7, 8, 9);
    columns->FillEmptySrcTable(9, L"t");
    columns->DeleteByParentColKey(5, 8);
    const auto& texts = statement->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_THAT(texts[0], HasSubstr(c.absent)) << c.type;
    EXPECT_THAT(texts[0], HasSubstr(c.present)) << c.type;
    EXPECT_THAT(texts[1], HasSubstr(c.emptyTest)) << c.type;
    EXPECT_THAT(texts[2], HasSubstr(c.deleteHead)) << c.type;
  }
}

TEST(SourceMappingParentColTableFlavourTest, EachFlavourFindsJoinsAndCutsTheMarkerItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* mappingTest;
    const wchar_t* appended;
    const wchar_t* removal;
  } cases[] = {
      {kSqlServer, L"   AND CHARINDEX('MANUAL_JOIN;', COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = CONCAT(COALESCE(src.sc_attributes, ''), COALESCE(smc_attributes, ''))",
       L" sc_attributes =  CASE WHEN CHARINDEX('MANUAL_JOIN;', src.sc_attributes) > 0   THEN "
       L"CONCAT(SUBSTRING(src.sc_attributes, 1, CHARINDEX('MANUAL_JOIN;', src.sc_attributes) - 1),"
       L"               SUBSTRING(src.sc_attributes, CHARINDEX('MANUAL_JOIN;', src.sc_attributes) + 12, "
       L"LEN(CAST(src.sc_attributes AS VARCHAR(MAX))))              )   ELSE src.sc_attributes END"},
      {kDb2, L"   AND LOCATE('MANUAL_JOIN;', COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L" sc_attributes =  CASE WHEN LOCATE('MANUAL_JOIN;', src.sc_attributes) > 0   THEN SUBSTR(src.sc_attributes, "
       L"1, LOCATE('MANUAL_JOIN;', src.sc_attributes) - 1)     || SUBSTR(src.sc_attributes, LOCATE('MANUAL_JOIN;', "
       L"src.sc_attributes) + 12)   ELSE src.sc_attributes END"},
      {kTeradata, L"   AND POSITION('MANUAL_JOIN;' IN COALESCE(smc_attributes, '')) = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L" sc_attributes =  CASE WHEN POSITION('MANUAL_JOIN;' IN src.sc_attributes) > 0   THEN "
       L"SUBSTR(src.sc_attributes, 1, POSITION('MANUAL_JOIN;' IN src.sc_attributes) - 1)     || "
       L"SUBSTR(src.sc_attributes, POSITION('MANUAL_JOIN;' IN src.sc_attributes) + 12)   ELSE src.sc_attributes END"},
      {kOracle, L"   AND INSTR(COALESCE(smc_attributes, ''), 'MANUAL_JOIN;') = 0",
       L" sc_attributes = COALESCE(src.sc_attributes, '') || COALESCE(smc_attributes, '')",
       L" sc_attributes =  CASE WHEN INSTR(src.sc_attributes, 'MANUAL_JOIN;') > 0   THEN SUBSTR(src.sc_attributes, "
       L"1, INSTR(src.sc_attributes, 'MANUAL_JOIN;') - 1)     || SUBSTR(src.sc_attributes, "
       L"INSTR(src.sc_attributes, 'MANUAL_JOIN;') + 12)   ELSE src.sc_attributes END"},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto parent = factory->CreateSourceMappingParentColTable(statement);
    parent->ApplySourceMapping(7, 8, 9);
    parent->ClearSourceMapping(7, 8);
    const auto& texts = statement->Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr(c.mappingTest)) << c.type;
    EXPECT_THAT(texts[0], HasSubstr(c.appended)) << c.type;
    EXPECT_THAT(texts[1], HasSubstr(c.removal)) << c.type;
  }
}

TEST(SourceMappingListJoinFlavourTest, OnlyOracleWritesTheAliasesWithoutAs) {
  for (std::int32_t type : {kSqlServer, kDb2, kTeradata, kOracle}) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);
    factory->CreateSourceMappingListJoin(statement)->ListSourceMappings(0, 0, 0);
    const std::wstring aliased =
        type == kOracle ? L"LEFT JOIN kvrepo.kv_tem_header bst\n" : L"LEFT JOIN kvrepo.kv_tem_header AS bst\n";
    EXPECT_THAT(statement->Texts().at(0), HasSubstr(aliased)) << type;
    EXPECT_THAT(statement->Texts().at(0), HasSubstr(L"sma_custom_template_key\nORDER BY oo_type_key")) << type;
  }
}

TEST(SourceMappingAttAndXatFlavourTest, EveryFlavourSendsTheSameTexts) {
  auto factory = Testing::FactoryOfRepositoryType(kTeradata);
  const Rdbms::IMetadataRepository& repository = factory->GetMetadataRepository();
  std::vector<std::vector<std::wstring>> texts;
  auto record = [&](SourceMappingAttTable&& att, SourceMappingXatTable&& xat,
                    const std::shared_ptr<RecordingStatement>& statement) {
    att.InsertCopy(2, 1);
    att.RestoreFromVersion(2, 1, 3);
    att.Insert(2, {L"a'"}, L"NULL", L"(SELECT 1)");
    xat.InsertCopy(2, 1);
    xat.Insert(2, {L"x'"});
    texts.push_back(statement->Texts());
  };
  auto s2 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableSqlServer(repository, s2), SourceMappingXatTableSqlServer(repository, s2), s2);
  auto s3 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableDb2(repository, s3), SourceMappingXatTableDb2(repository, s3), s3);
  auto s4 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableTeradata(repository, s4), SourceMappingXatTableTeradata(repository, s4), s4);
  auto s5 = std::make_shared<RecordingStatement>();
  record(SourceMappingAttTableOracle(repository, s5), SourceMappingXatTableOracle(repository, s5), s5);
  for (const auto& flavour : texts) EXPECT_EQ(flavour, texts.front());
  EXPECT_EQ(texts.front()[0],
            L"INSERT INTO kvrepo.kv_source_mapping_att (\n    sma_source_mapping_key\n  , sma_gen_spec_extend_1\n"
            L"  , sma_gen_spec_extend_2\n  , sma_where_extend_1\n  , sma_where_extend_2\n  , sma_build_parameter\n"
            L"  , sma_autoadd_1\n  , sma_autoadd_2\n  , sma_autoadd_3\n  , sma_autoadd_4\n  , sma_autoadd_5\n"
            L"  , sma_autoadd_proc\n  , sma_update_template_key\n  , sma_custom_template_key\n  ) SELECT\n    2\n"
            L"  , sma_gen_spec_extend_1\n  , sma_gen_spec_extend_2\n  , sma_where_extend_1\n  , sma_where_extend_2\n"
            L"  , sma_build_parameter\n  , sma_autoadd_1\n  , sma_autoadd_2\n  , sma_autoadd_3\n  , sma_autoadd_4\n"
            L"  , sma_autoadd_5\n  , sma_autoadd_proc\n  , sma_update_template_key\n  , sma_custom_template_key\n"
            L"FROM kvrepo.kv_source_mapping_att\nWHERE sma_source_mapping_key = 1;");
  EXPECT_THAT(texts.front()[1], HasSubstr(L"FROM kvrepo.kv_source_mapping_att_v\nWHERE sma_source_mapping_key = 1 "
                                          L"AND sma_version_no = 3"));
  EXPECT_THAT(texts.front()[2], HasSubstr(L"  ) VALUES (\n    2\n  , 'a'''\n  , ''\n"));
  EXPECT_THAT(texts.front()[2], HasSubstr(L"  , ''\n  , NULL\n  , (SELECT 1)\n  )"));
  EXPECT_THAT(texts.front()[4], HasSubstr(L"  , smx_custom_where_extend_2\n  ) VALUES (\n    2\n  , 'x'''\n  , ''\n"));
}

TEST(SourceMappingCreationTest, TheTablesAndTheImportRefuseAnUnknownRepositoryType) {
  auto factory = Testing::FactoryOfRepositoryType(9);
  auto statement = std::make_shared<RecordingStatement>();
  Testing::ExpectEachRefusesTheRepositoryType({
      [&] { factory->CreateSourceMappingTabTable(statement); },
      [&] { factory->CreateSourceMappingColTable(statement); },
      [&] { factory->CreateSourceMappingAttTable(statement); },
      [&] { factory->CreateSourceMappingXatTable(statement); },
      [&] { factory->CreateSourceMappingParentColTable(statement); },
      [&] { factory->CreateInsertImportedSourceMappingsJoin(statement); },
  });
  EXPECT_NE(factory->CreateSourceMappingListJoin(statement), nullptr);
  EXPECT_TRUE((Testing::IsFlavourOf<SourceMappingTabTableSqlServer, SourceMappingTabTableDb2,
                                    SourceMappingTabTableTeradata, SourceMappingTabTableOracle>(
      kDb2, Testing::FactoryOfRepositoryType(kDb2)->CreateSourceMappingTabTable(statement))));
}

}  // namespace
}  // namespace Kelvarin::Dao
