// What the extended-property classes send on the repository types that cannot run here (SQL
// Server, Db2, Oracle) beside Teradata's: the key generation and read-back of a new definition
// and the empty value list of the scope count. The objects are made by the factory on a
// recording statement.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreationPairs.h"
#include "dao/ExtendedProperties/AllExtendedPropertyScopesJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeTable.h"
#include "dao/ExtendedProperties/ExtPropDefTable.h"
#include "dao/ExtendedProperties/ExtPropScopeTable.h"
#include "dao/ExtendedProperties/ExtPropValueJoin.h"
#include "dao/ExtendedProperties/ExtPropValueTable.h"
#include "dao/ExtendedProperties/ListDefinedExtendedPropertiesJoin.h"
#include "dao/ExtendedProperties/OrphanExtPropDefScopesJoin.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::FactoryOfRepositoryType;
using Testing::RecordingStatement;
using Rows = std::vector<Testing::ScriptedRow>;

using Testing::Is;

// The numbers 2, 3, 4 and 5 select SQL Server, Db2, Teradata and Oracle, as the definition table's
// classes below show. That table alone differs by type here. The eight other classes are the same
// for each number, 0 included.
TEST(ExtendedPropertyFlavoursTest, FactoryMakesEachClassForEveryRepositoryTypeAndFlavoursTheDefinitions) {
  auto statement = std::make_shared<RecordingStatement>();
  for (std::int32_t type : {2, 3, 4, 5, 0}) {
    auto factory = FactoryOfRepositoryType(type);
    EXPECT_TRUE(Is<ExtPropDefScopeJoin>(factory->CreateExtPropDefScopeJoin(statement))) << type;
    EXPECT_TRUE(Is<ExtPropDefScopeTable>(factory->CreateExtPropDefScopeTable(statement))) << type;
    EXPECT_TRUE(Is<ExtPropScopeTable>(factory->CreateExtPropScopeTable(statement))) << type;
    EXPECT_TRUE(Is<ExtPropValueJoin>(factory->CreateExtPropValueJoin(statement))) << type;
    EXPECT_TRUE(Is<ExtPropValueTable>(factory->CreateExtPropValueTable(statement))) << type;
    EXPECT_TRUE(Is<AllExtendedPropertyScopesJoin>(factory->CreateAllExtendedPropertyScopesJoin(statement))) << type;
    EXPECT_TRUE(Is<ListDefinedExtendedPropertiesJoin>(factory->CreateListDefinedExtendedPropertiesJoin(statement)));
    EXPECT_TRUE(Is<OrphanExtPropDefScopesJoin>(factory->CreateOrphanExtPropDefScopesJoin(statement))) << type;
  }
  EXPECT_TRUE(Is<ExtPropDefTableSqlServer>(FactoryOfRepositoryType(2)->CreateExtPropDefTable(statement)));
  EXPECT_TRUE(Is<ExtPropDefTableDb2>(FactoryOfRepositoryType(3)->CreateExtPropDefTable(statement)));
  EXPECT_TRUE(Is<ExtPropDefTableTeradata>(FactoryOfRepositoryType(4)->CreateExtPropDefTable(statement)));
  EXPECT_TRUE(Is<ExtPropDefTableOracle>(FactoryOfRepositoryType(5)->CreateExtPropDefTable(statement)));
  // Making a factory for type 0 succeeds, as the loop above relies on. The refusal comes from the
  // create call, and its message is compared in full.
  EXPECT_THAT([&] { FactoryOfRepositoryType(0)->CreateExtPropDefTable(statement); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
}

// InsertWithOrder sends two statements, the insert and then a query for the new key. The number of
// rows that query returns decides the outcome: one row gives its key, none gives -1, two raise an
// error.
TEST(ExtendedPropertyFlavoursTest, EachRepositoryTypeMakesTheKeyOfANewDefinitionAndReadsItBack) {
  // The quote in O'Neil is doubled inside the literal. UPPER stands on both sides, so the lookup
  // ignores case. The statement end is left off here because Oracle's text has none while the
  // others add a semicolon.
  const std::wstring byName =
      L"SELECT epd_key FROM kvrepo.kv_ext_prop_def WHERE UPPER(epd_variable_name) = "
      L"UPPER('O''Neil')";
  // The true flag is written as 'Y' and the order 12 as a bare number. The closing parenthesis is
  // included, so each case adds just its own ending.
  const std::wstring values = L"'O''Neil', 'Shown', 'It''s', 'Y', 12)";
  // Types 2 and 3 leave epd_key out of the column list, type 4 names it and writes NULL, and type
  // 5 fills it from the sequence. Type 2 reads the key back with @@IDENTITY, while the other three
  // look the row up by its name.
  struct Case {
    std::int32_t type;
    std::wstring insert;
    std::wstring keyQuery;
  } cases[] = {
      {2,
       L"INSERT INTO kvrepo.kv_ext_prop_def (epd_variable_name, epd_display_name, epd_desc, epd_mask, epd_order) "
       L"VALUES (" +
           values + L";",
       L"SELECT @@IDENTITY;"},
      {3,
       L"INSERT INTO kvrepo.kv_ext_prop_def (epd_variable_name, epd_display_name, epd_desc, epd_mask, epd_order) "
       L"VALUES (" +
           values + L";",
       byName + L";"},
      {4,
       L"INSERT INTO kvrepo.kv_ext_prop_def (epd_key, epd_variable_name, epd_display_name, epd_desc, epd_mask, "
       L"epd_order) VALUES (NULL, " +
           values + L";",
       byName + L";"},
      {5,
       L"INSERT INTO kvrepo.kv_ext_prop_def (epd_key, epd_variable_name, epd_display_name, epd_desc, epd_mask, "
       L"epd_order) VALUES (kv_ext_prop_def_seq.nextval, " +
           values,
       byName},
  };
  for (const Case& c : cases) {
    auto factory = FactoryOfRepositoryType(c.type);
    auto statement = std::make_shared<RecordingStatement>();
    auto definitions = factory->CreateExtPropDefTable(statement);
    // Answers are used up in the order of the statements, so the insert needs its own empty one.
    // Without it the insert would take the 42 and the key query would find no scripted key.
    statement->AnswerNext(Rows{});      // the insert
    statement->AnswerNext(Rows{{42}});  // the key
    EXPECT_EQ(definitions->InsertWithOrder(L"O'Neil", L"Shown", L"It's", true, 12), 42) << c.type;
    // This check has to come before the next inserts, because the same statement records their
    // texts too.
    EXPECT_EQ(statement->Texts(), (std::vector<std::wstring>{c.insert, c.keyQuery})) << c.type;

    statement->AnswerNext(Rows{});
    // A missing key is reported as -1 and not as an exception.
    statement->AnswerNext(Rows{});  // no row: no key
    EXPECT_EQ(definitions->InsertWithOrder(L"O'Neil", L"Shown", L"It's", true, 12), -1) << c.type;
    statement->AnswerNext(Rows{});
    // With two rows the new one cannot be told apart, so neither 42 nor 43 is returned.
    statement->AnswerNext(Rows{{42}, {43}});
    EXPECT_THAT([&] { definitions->InsertWithOrder(L"O'Neil", L"Shown", L"It's", true, 12); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)))
        << c.type;
  }
}

TEST(ExtendedPropertyFlavoursTest, AnEmptyListOfTickedTypesIsSelectNullOnTeradataAndNullElsewhere) {
  for (std::int32_t type : {2, 3, 4, 5}) {
    auto statement = std::make_shared<RecordingStatement>();
    // The count query needs a row to read, so a zero is scripted.
    statement->AnswerNext(Rows{{0}});
    // The -1 ahead of the list ends up in epv_def_key = -1. The quote character becomes '''' in
    // the text: the outer two delimit the literal and the inner two are one escaped quote.
    FactoryOfRepositoryType(type)->CreateListDefinedExtendedPropertiesJoin(statement)->CountByDefKeyAndScopes(
        -1, {{1, L'\'', -1, -1, true}});
    // IN () is not valid SQL, so an empty list is written with a NULL. A comparison with NULL is
    // not true for any row, so the list matches nothing. The text appears twice, for the
    // connection types and for the object types.
    const std::wstring empty = type == 4 ? L"(SELECT NULL)" : L"(NULL)";
    // A connection whose dc_db_type_ind is NULL or 0 counts as being of the repository's own type.
    // On type 4 both branches therefore read THEN 4.
    const std::wstring repositoryType = std::to_wstring(type);
    EXPECT_EQ(statement->Texts(),
              std::vector<std::wstring>{
                  L"   SELECT COUNT(epv_obj_key)\n"
                  L"     FROM kvrepo.kv_obj_object\n"
                  L"LEFT JOIN (SELECT dc_obj_key,\n"
                  L"                  dc_type,\n"
                  L"                  CASE WHEN dc_db_type_ind IS NULL THEN " + repositoryType + L"\n"
                  L"                       WHEN dc_db_type_ind = 0 THEN " + repositoryType + L"\n"
                  L"                       ELSE dc_db_type_ind END db_type\n"
                  L"             FROM kvrepo.kv_dbc_connect\n"
                  L"          ) connection\n"
                  L"       ON oo_obj_key = dc_obj_key\n"
                  L"     JOIN kvrepo.kv_ext_prop_value\n"
                  L"       ON oo_obj_key = epv_obj_key\n"
                  L"    WHERE epv_def_key = -1\n"
                  L"      AND (   (    oo_type_key = 11\n"
                  L"               AND dc_type IN ('''')\n"
                  L"              )\n"
                  L"           OR (    oo_type_key = 11\n"
                  L"               AND dc_type IN ('D', 'O')\n"
                  L"               AND connection.db_type IN " + empty + L"\n"
                  L"              )\n"
                  L"           OR oo_type_key IN " + empty + L"\n"
                  L"          )" + Testing::StatementEnd(type)})
        << type;
  }
}

// Drivers that report no data for a change that matched no row make the writes answer false.
TEST(ExtendedPropertyFlavoursTest, WritesAnswerFalseWhenTheStatementReportsNoData) {
  auto statement = std::make_shared<RecordingStatement>();
  auto factory = FactoryOfRepositoryType(2);
  auto definitions = factory->CreateExtPropDefTable(statement);
  auto links = factory->CreateExtPropDefScopeTable(statement);
  const Testing::ScriptedAnswer noData{.result = Rdbms::StatementResult::NoData};
  // One answer is scripted for each of the four writes that follow, so the fifth write finds none
  // left.
  for (int i = 0; i < 4; ++i) statement->AnswerNext(noData);
  EXPECT_FALSE(definitions->Update(1, L"a", L"b", L"c", false, 1));
  EXPECT_FALSE(definitions->Delete(1));
  EXPECT_FALSE(links->DeleteByDefKey(1));
  EXPECT_FALSE(links->Delete(1, 2));
  // The same call with the same keys now answers true, because the scripted NoData answers are
  // used up. The result follows what the statement reports and not the keys.
  EXPECT_TRUE(links->Delete(1, 2));
}

}  // namespace
}  // namespace Kelvarin::Dao
