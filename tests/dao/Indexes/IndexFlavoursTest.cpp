// The whole statements the index classes send on the repository types that cannot run here (SQL
// Server, Db2, Oracle) beside Teradata's: the time triple of the short header inserts, the
// fraction digits of timestamps, and the column inserts, which write the keys they are given and
// read the key back by them on every type. The objects are made by the factory on a recording
// statement.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreationPairs.h"
#include "dao/Indexes/IndexColTable.h"
#include "dao/Indexes/IndexColVTable.h"
#include "dao/Indexes/IndexHeaderTable.h"
#include "dao/Indexes/IndexHeaderVTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::FactoryOfRepositoryType;
using Testing::RecordingStatement;
using Rows = std::vector<Testing::ScriptedRow>;

// The fraction counts nanoseconds, and its digits show whether a text is cut or rounded. Seven
// digits give .1234567 when cut and .1234568 when rounded; six give .123456 or .123457.
const SQL_TIMESTAMP_STRUCT kStamp{2021, 3, 7, 4, 5, 6, 123456789};

using Testing::Is;

// Four classes, each with a flavour of its own for types 2 to 5. Type 0 has none, so all four
// create calls must throw.
TEST(IndexFlavoursTest, FactoryMakesTheFlavourOfEachRepositoryTypeAndRefusesAnyOther) {
  auto statement = std::make_shared<RecordingStatement>();
  // Each call makes a factory that is gone at the end of its statement. That is enough here,
  // because the objects are just checked for their class and not used.
  auto of = [&](std::int32_t type) { return FactoryOfRepositoryType(type); };
  EXPECT_TRUE(Is<IndexHeaderTableSqlServer>(of(2)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableDb2>(of(3)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableTeradata>(of(4)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderTableOracle>(of(5)->CreateIndexHeaderTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableSqlServer>(of(2)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableDb2>(of(3)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableTeradata>(of(4)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexHeaderVTableOracle>(of(5)->CreateIndexHeaderVTable(statement)));
  EXPECT_TRUE(Is<IndexColTableSqlServer>(of(2)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableDb2>(of(3)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableTeradata>(of(4)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColTableOracle>(of(5)->CreateIndexColTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableSqlServer>(of(2)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableDb2>(of(3)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableTeradata>(of(4)->CreateIndexColVTable(statement)));
  EXPECT_TRUE(Is<IndexColVTableOracle>(of(5)->CreateIndexColVTable(statement)));
  // The factory for an unknown type is itself made without an error. It is kept in a variable
  // because the four calls below all use it.
  auto refused = of(0);
  // Each call is wrapped on its own, so one that fails to throw does not hide the result of the
  // others.
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { refused->CreateIndexHeaderTable(statement); }, [&] { refused->CreateIndexHeaderVTable(statement); },
           [&] { refused->CreateIndexColTable(statement); }, [&] { refused->CreateIndexColVTable(statement); }}) {
    EXPECT_THAT(create,
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
  }
}

// Sends the three short inserts on one statement per type and compares their texts in order. Apart
// from the time values and the statement end, the texts are the same for all four types.
TEST(IndexFlavoursTest, ShortHeaderInsertsWriteTheTimeOfEachRepositoryType) {
  struct Case {
    std::int32_t type;
    // The values are for ih_rebuilt, ih_created and ih_updated, in that order. A new index gets a
    // creation time from the database and NULL for the other two. Db2 writes those NULLs with a
    // cast to TIMESTAMP.
    std::wstring times;
  } cases[] = {{2, L"NULL, GETDATE(), NULL"},
               {3, L"CAST(NULL AS TIMESTAMP), CURRENT TIMESTAMP, CAST(NULL AS TIMESTAMP)"},
               {4, L"NULL, CURRENT_TIMESTAMP, NULL"},
               {5, L"NULL, SYSDATE, NULL"}};
  // Shared by the table index and primary index inserts. InsertNameAndTable has a shorter column
  // list of its own and is written out below.
  const std::wstring columns =
      L"INSERT INTO kvrepo.kv_index_header (ih_obj_key, ih_index_key, ih_index_name, ih_table, ih_description, "
      L"ih_index_type, ih_key_type, ih_foreign_flag, ih_pre_drop_flag, ih_rebuild_freq, ih_pct_free, ih_pct_free2, "
      L"ih_min_pct_used, ih_parallel, ih_rebuilt, ih_created, ih_updated) VALUES (";
  for (const Case& c : cases) {
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(c.type);  // the objects refer to its settings
    auto headers = factory->CreateIndexHeaderTable(statement);
    // The negative key must reach the text unchanged, and the quotes in both names must be
    // doubled.
    headers->InsertTableIndex(1, -2, L"O'Neil", L"T'");
    headers->InsertPrimaryIndex(1, 2, L"P'I", L"T");
    headers->InsertNameAndTable(1, 2, L"N'", L"T");
    // Closes the value list after the times and adds the type's own terminator, so the expected
    // texts below stop just before the times.
    const std::wstring end = c.times + L")" + Testing::StatementEnd(c.type);
    // The fixed values set the two kinds apart: a table index is written with type 'C' and an
    // empty key type, a primary index with 'P' for both. The comparison is exact, so the two
    // spaces before ih_rebuilt in the last text count as well.
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  columns + L"1, -2, 'O''Neil', 'T''', 'Table Index', 'C', '', 'N', 'N', 'Never', 0, 0, 0, 0, " + end,
                  columns + L"1, 2, 'P''I', 'T', 'Primary Index', 'P', 'P', 'N', 'N', 'Never', 0, 0, 0, 0, " + end,
                  L"INSERT INTO kvrepo.kv_index_header (ih_obj_key, ih_index_key, ih_index_name, ih_table,  ih_rebuilt, "
                  L"ih_created, ih_updated) VALUES (1, 2, 'N''', 'T', " +
                      end}))
        << c.type;
  }
}

// A Teradata TIMESTAMP(6) column takes at most six fraction digits; the others get seven.
TEST(IndexFlavoursTest, TimestampsCarrySevenFractionDigitsAndSixOnTeradata) {
  // The header table and its version table share this list in the same order. The version table
  // just puts ih_version_no in front.
  const std::wstring columns =
      L"ih_obj_key, ih_index_key, ih_index_name, ih_table, ih_schema, ih_description, ih_index_type, "
      L"ih_partition_type, ih_key_type, ih_foreign_flag, ih_pre_drop_flag, ih_unique, ih_rebuild_freq, ih_active, "
      L"ih_rebuilt, ih_created, ih_updated, ih_tablespace, ih_initial_kb, ih_next_kb, ih_min_extents, ih_max_extents, "
      L"ih_pct_increase, ih_status, ih_column_count, ih_parallel, ih_doc_1, ih_doc_2, ih_doc_3, ih_attributes, "
      L"ih_pct_free, ih_buffer_pool_ind, ih_clustered_ind, ih_index_options, ih_index_partition, ih_index_order_by, "
      L"ih_where, ih_pct_free2, ih_min_pct_used";
  for (std::int32_t type : {2, 3, 4, 5}) {
    // Both texts are cut and not rounded. From the fraction 123456789 Teradata keeps 123456 and
    // the others keep 1234567.
    const std::wstring stamp = type == 4 ? L"'2021-03-07 04:05:06.123456'" : L"'2021-03-07 04:05:06.1234567'";
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(type);
    // The three timestamps are equal, so the same expected text serves for the rebuilt, created
    // and updated columns.
    factory->CreateIndexHeaderTable(statement)->Insert(
        1, 2, L"N'", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp, L"TS",
        1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    // The first argument, 2, is the index key to look for. The object key 1 after it does not
    // appear in the expected text: the update leaves ih_obj_key alone.
    factory->CreateIndexHeaderTable(statement)->UpdateByIndexKey(
        2, 1, L"N'", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp, L"TS",
        1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    // The version number 3 comes first. The remaining arguments match those of the header insert,
    // so one expected value list serves both.
    factory->CreateIndexHeaderVTable(statement)->Insert(
        3, 1, 2, L"N'", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y", kStamp, kStamp, kStamp,
        L"TS", 1, 2, 3, 4, 5, L"A", 6, 7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10);
    // Starts at the object key and runs through the closing parenthesis and terminator. The header
    // insert uses it as it is, the version insert after its "3, ".
    const std::wstring values = L"1, 2, 'N''', 'T', 'S', 'D', 'C', 'R', 'K', 'N', 'N', 'Y', 'Never', 'Y', " + stamp +
                                L", " + stamp + L", " + stamp +
                                L", 'TS', 1, 2, 3, 4, 5, 'A', 6, 7, 'd1', 'd2', 'd3', 'a', 8, 'B', 'C', 'o', 'p', "
                                L"'ob', 'w', 9, 10)" +
                                Testing::StatementEnd(type);
    // The five spaces before each column are part of the text that is sent, so they must stay.
    // Neither ih_obj_key nor ih_index_key is in the SET list, and the index key appears in the
    // condition alone.
    const std::wstring update =
        L"UPDATE kvrepo.kv_index_header SET     ih_index_name = 'N''',     ih_table = 'T',     ih_schema = 'S',     "
        L"ih_description = 'D',     ih_index_type = 'C',     ih_partition_type = 'R',     ih_key_type = 'K',     "
        L"ih_foreign_flag = 'N',     ih_pre_drop_flag = 'N',     ih_unique = 'Y',     ih_rebuild_freq = 'Never',     "
        L"ih_active = 'Y',     ih_rebuilt = " +
        stamp + L",     ih_created = " + stamp + L",     ih_updated = " + stamp +
        L",     ih_tablespace = 'TS',     ih_initial_kb = 1,     ih_next_kb = 2,     ih_min_extents = 3,     "
        L"ih_max_extents = 4,     ih_pct_increase = 5,     ih_status = 'A',     ih_column_count = 6,     "
        L"ih_parallel = 7,     ih_doc_1 = 'd1',     ih_doc_2 = 'd2',     ih_doc_3 = 'd3',     ih_attributes = 'a',     "
        L"ih_pct_free = 8,     ih_buffer_pool_ind = 'B',     ih_clustered_ind = 'C',     ih_index_options = 'o',     "
        L"ih_index_partition = 'p',     ih_index_order_by = 'ob',     ih_where = 'w',     ih_pct_free2 = 9,     "
        L"ih_min_pct_used = 10 WHERE ih_index_key = 2" +
        Testing::StatementEnd(type);
    // All three objects wrote to the same statement, so the texts stand in call order: insert,
    // update, version insert.
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  L"INSERT INTO kvrepo.kv_index_header (" + columns + L") VALUES (" + values, update,
                  L"INSERT INTO kvrepo.kv_index_header_v (ih_version_no, " + columns + L") VALUES (3, " + values}))
        << type;
  }
}

// The key columns are ordinary values here, given by the caller on each type. The terminator is
// thus the one part that differs between the types.
TEST(IndexFlavoursTest, ColumnInsertsWriteTheGivenKeysAndReadTheKeyBackByThemOnEveryType) {
  for (std::int32_t type : {2, 3, 4, 5}) {
    const std::wstring end = Testing::StatementEnd(type);
    auto statement = std::make_shared<RecordingStatement>();
    auto factory = FactoryOfRepositoryType(type);
    // The first answer is for the insert and the second for the query that reads the key back. The
    // pair is scripted again before the version insert, because both tables share the statement.
    statement->AnswerNext(Rows{});
    statement->AnswerNext(Rows{{7}});
    // The arguments 7, 8 and 9 are object key, index key and column number. The read-back looks
    // for index key 8 and column number 9 and returns the object key it finds.
    EXPECT_EQ(factory->CreateIndexColTable(statement)->Insert(7, 8, 9, L"C'", L"", L"FC", L"O", L"T", L"Y"), 7);
    statement->AnswerNext(Rows{});
    statement->AnswerNext(Rows{{7}});
    // The leading 3 is the version number. It must be in the read-back condition too, since
    // another version can hold the same index key and column number.
    EXPECT_EQ(factory->CreateIndexColVTable(statement)->Insert(3, 7, 8, 9, L"C'", L"", L"FC", L"O", L"T", L"Y"), 7);
    // The empty foreign table is written as '' and not as NULL, so the two stay distinct on the
    // way to the database.
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  L"INSERT INTO kvrepo.kv_index_col (ic_obj_key, ic_index_key, ic_column_no, ic_column, "
                  L"ic_foreign_table, ic_foreign_column, ic_column_order, ic_table, ic_include_flag) VALUES (7, 8, 9, "
                  L"'C''', '', 'FC', 'O', 'T', 'Y')" +
                      end,
                  L"SELECT ic_obj_key FROM kvrepo.kv_index_col WHERE ic_index_key = 8 AND ic_column_no = 9" + end,
                  L"INSERT INTO kvrepo.kv_index_col_v (ic_version_no, ic_obj_key, ic_index_key, ic_column_no, "
                  L"ic_column, ic_foreign_table, ic_foreign_column, ic_column_order, ic_table, ic_include_flag) "
                  L"VALUES (3, 7, 8, 9, 'C''', '', 'FC', 'O', 'T', 'Y')" +
                      end,
                  L"SELECT ic_obj_key FROM kvrepo.kv_index_col_v WHERE ic_version_no = 3 AND ic_index_key = 8 AND "
                  L"ic_column_no = 9" +
                      end}))
        << type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
