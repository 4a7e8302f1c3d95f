// The index classes on a Teradata repository of the test data source, made by the factory and
// run through the real driver manager; what they wrote is read back from the repository file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Indexes/IndexColTable.h"
#include "dao/Indexes/IndexColVTable.h"
#include "dao/Indexes/IndexHeaderTable.h"
#include "dao/Indexes/IndexHeaderVTable.h"
#include "platform/Text.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The fraction has more digits than the repository stores: 123456789 nanoseconds come back as
// .123456. The leap day checks that the date passes through unchanged.
const SQL_TIMESTAMP_STRUCT kRebuilt{2024, 2, 29, 13, 45, 10, 123456789};
// With no fraction the stored text still carries six zeros, .000000.
const SQL_TIMESTAMP_STRUCT kIndexCreated{2021, 3, 7, 4, 5, 6, 0};
// Half a second, which is stored as .500000.
const SQL_TIMESTAMP_STRUCT kIndexUpdated{1999, 12, 31, 23, 59, 59, 500000000};

// Collects what the given function returns for each row, from the current row to the end. The
// function must return a value and not a reference, because the results go into a vector and the
// row set moves on after each read.
template <typename RowType, typename Read>
auto ReadEach(std::shared_ptr<IRowSet<RowType>> rows, Read read) {
  std::vector<decltype(read(rows->Current()))> values;
  for (; !rows->IsEnd(); rows->MoveNext()) values.push_back(read(rows->Current()));
  return values;
}

using Testing::Utf8;

// Writes go through the index classes and are checked with plain SQL on the repository, so an
// error shared by the writing and reading sides of a class cannot cancel itself out.
class IndexesTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Every column given: quotes in every kind of text, an empty text, negative numbers.
  bool InsertFullHeader(IIndexHeaderTable& headers, std::int32_t objKey, std::int32_t indexKey,
                        const std::wstring& name, const std::wstring& keyType, const std::wstring& where) {
    // The five parameters are the values the tests vary. The rest is fixed, and the two negative
    // numbers land in ih_initial_kb (-1) and ih_parallel (-7).
    return headers.Insert(objKey, indexKey, name, L"T'able", L"", L"Desc 'x'", L"'", L"R", keyType, L"N", L"Y", L"U",
                          L"Week'ly", L"Y", kRebuilt, kIndexCreated, kIndexUpdated, L"TS'1", -1, 2, 3, 4, 5, L"A", 6, -7,
                          L"doc'1", L"", L"doc3", L"attr'", 8, L"B", L"C", L"opt'", L"part'", L"ord'", where, 9, 10);
  }
};

// --- Index headers ---------------------------------------------------------------------------

TEST_F(IndexesTest, HeaderInsertsStoreEveryValueTheyAreGiven) {
  auto headers = Factory().CreateIndexHeaderTable(nullptr);
  // The object key is negative to show that keys are stored as given, without a check for range.
  EXPECT_TRUE(InsertFullHeader(*headers, -3, 100, L"IX'1", L"K", L"a = 'b'"));
  EXPECT_TRUE(headers->InsertTableIndex(1, 101, L"Tab'Index", L"SALES"));
  EXPECT_TRUE(headers->InsertPrimaryIndex(1, 102, L"PI", L"SAL'ES"));
  // The empty name must be stored as an empty text and not as NULL, which is why the expected row
  // below begins with "1||SALES".
  EXPECT_TRUE(headers->InsertNameAndTable(1, 103, L"", L"SALES"));

  // The row is compared as one text in column order, so a value written to a neighbouring column
  // is noticed. The rebuilt time ends in .123456, so the fraction was cut; rounding would give
  // .123457.
  EXPECT_EQ(Rows("SELECT * FROM kv_index_header WHERE ih_index_key = 100"),
            (std::vector<std::string>{"-3|100|IX'1|T'able||Desc 'x'|'|R|K|N|Y|U|Week'ly|Y|"
                                      "2024-02-29 13:45:10.123456|2021-03-07 04:05:06.000000|"
                                      "1999-12-31 23:59:59.500000|"
                                      "TS'1|-1|2|3|4|5|A|6|-7|doc'1||doc3|attr'|8|B|C|opt'|part'|ord'|a = 'b'|9|10"}));
  // The creation time comes from the database at the moment of the insert and cannot be foretold.
  // The query therefore asks whether it is set, and 1 means yes.
  const std::string shortColumns =
      "SELECT ih_obj_key, ih_index_name, ih_table, ih_description, ih_index_type, ih_key_type, ih_foreign_flag, "
      "ih_pre_drop_flag, ih_rebuild_freq, ih_pct_free, ih_pct_free2, ih_min_pct_used, ih_parallel, ih_rebuilt, "
      "ih_created IS NOT NULL, ih_updated FROM kv_index_header WHERE ih_index_key = ";
  // The key type of a table index is an empty text, seen between C and N, while the rebuilt and
  // updated times are NULL.
  EXPECT_EQ(Rows(shortColumns + "101"),
            (std::vector<std::string>{"1|Tab'Index|SALES|Table Index|C||N|N|Never|0|0|0|0|NULL|1|NULL"}));
  EXPECT_EQ(Rows(shortColumns + "102"),
            (std::vector<std::string>{"1|PI|SAL'ES|Primary Index|P|P|N|N|Never|0|0|0|0|NULL|1|NULL"}));
  // This insert names no descriptive columns, so they stay NULL instead of taking the fixed values
  // of the other two. The creation time is set here as well.
  EXPECT_EQ(Rows(shortColumns + "103"),
            (std::vector<std::string>{"1||SALES|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|1|NULL"}));

  // Read back through the row's column map.
  auto rows = headers->GetByIndexKey(100);
  // Stops the test if there is no row, since the next line refers to the current one.
  ASSERT_FALSE(rows->IsEmpty());
  // The reference points into the row set, so rows must stay alive for the checks below.
  const IndexHeaderTableRow& row = rows->Current();
  EXPECT_EQ(row.ih_obj_key.Value(), -3);
  EXPECT_EQ(Utf8(row.ih_where), "a = 'b'");
  // The fraction is read in nanoseconds. The stored .123456 gives 123456000, and the last three
  // digits of the original 123456789 are lost.
  EXPECT_EQ(row.ih_rebuilt.Value().fraction, 123456000u);
  EXPECT_EQ(row.ih_min_pct_used.Value(), 10);
}

// Checks each lookup against rows it must leave out. Texts are asked for in a different case from
// the stored one, since these searches ignore case.
TEST_F(IndexesTest, HeadersAreFoundByOwnerTypeNameKeyTypeAndParameter) {
  auto headers = Factory().CreateIndexHeaderTable(nullptr);
  // Must run before the first insert. An empty table gives an empty set and not an error.
  EXPECT_TRUE(headers->GetAll()->IsEmpty());
  headers->InsertPrimaryIndex(1, 10, L"Sales_PI", L"SALES");
  headers->InsertTableIndex(1, 11, L"sales_ix", L"SALES");
  headers->InsertTableIndex(2, 12, L"other", L"OTHER");
  auto keys = [](std::shared_ptr<IRowSet<IndexHeaderTableRow>> rows) {
    return ReadEach(std::move(rows), [](const IndexHeaderTableRow& row) { return row.ih_index_key.Value(); });
  };
  EXPECT_THAT(keys(headers->GetAll()), UnorderedElementsAre(10, 11, 12));
  // Without a type all indexes of the object are returned. With 'p' just the primary index 10
  // remains, although its type is stored as 'P'.
  EXPECT_THAT(keys(headers->GetByObjKey(1, std::nullopt)), UnorderedElementsAre(10, 11));
  EXPECT_THAT(keys(headers->GetByObjKey(1, L'p')), ElementsAre(10));
  // A quote as the type matches nothing, and the statement stays valid because the quote is
  // escaped.
  EXPECT_THAT(keys(headers->GetByObjKey(1, L'\'')), ElementsAre());
  EXPECT_THAT(keys(headers->GetByIndexName(L"SALES_IX")), ElementsAre(11));
  EXPECT_THAT(keys(headers->GetByKeyType(L"p")), ElementsAre(10));

  // Each entry puts one text into one column of a row of its own, so a hit shows which text was
  // recognised. Rows 20 to 22 should be found and rows 23 to 25 should not.
  struct Parameter {
    std::int64_t key;
    std::string column;
    std::string text;
  } uses[] = {
      {20, "ih_where", "d > $PLOAD_DATE$"},
      {21, "ih_tablespace", "LOAD_DATE Parameter"},
      {22, "ih_index_options", "uses the parameter load_date"},
      {23, "ih_schema", "LOAD_DATE only"},
      {24, "ih_index_order_by", "$PLOAD_DATES$"},
      {25, "ih_index_partition", "$POTHER$ parameter"},
  };
  // The rows are seeded directly so that the other text columns stay NULL and cannot cause a
  // match.
  for (const Parameter& use : uses) {
    Seed().Insert("kv_index_header",
                  {{"ih_obj_key", std::int64_t{3}}, {"ih_index_key", use.key}, {use.column, use.text}});
  }
  // Two forms count as a use: the name between $P and $, as in row 20, and the name together with
  // the word parameter in either order and case, as in rows 21 and 22. Row 23 has the bare name,
  // row 24 the longer LOAD_DATES, and row 25 another parameter's name.
  EXPECT_THAT(keys(headers->GetIndexesUsingParameter(L"LOAD_DATE")), UnorderedElementsAre(20, 21, 22));
  // The quote must not break the search text; there is simply no match.
  EXPECT_THAT(keys(headers->GetIndexesUsingParameter(L"O'Neil")), ElementsAre());
}

// The steps build on each other: several updates look for a value that an earlier one wrote.
// Moving or dropping a step therefore breaks those after it.
TEST_F(IndexesTest, HeaderUpdatesAndDeletesChangeOnlyTheirRows) {
  auto headers = Factory().CreateIndexHeaderTable(nullptr);
  // Row 10 of object 1 is the one changed first, and row 20 of object 2 shows whether an update
  // reaches too far.
  InsertFullHeader(*headers, 1, 10, L"IX", L"K", L"");
  headers->InsertTableIndex(2, 20, L"Other", L"OTHER");

  // The 10 is the key to look for. The object key 99 is accepted but not stored, as the expected
  // row still begins with 1.
  EXPECT_TRUE(headers->UpdateByIndexKey(10, 99, L"IX2", L"T2", L"S2", L"D'2", L"C", L"R", L"Q", L"N", L"N", L"Y",
                                        L"Daily", L"N", kIndexCreated, kIndexCreated, kIndexUpdated, L"TS", 1, 2, 3, 4, 5, L"S", 6, 7,
                                        L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w'", 9, 10));
  EXPECT_EQ(Rows("SELECT ih_obj_key, ih_index_name, ih_description, ih_key_type, ih_rebuilt, ih_where "
                 "FROM kv_index_header WHERE ih_index_key = 10"),
            (std::vector<std::string>{"1|IX2|D'2|Q|2021-03-07 04:05:06.000000|w'"}));

  EXPECT_TRUE(headers->UpdateNameFlagsAndOptionsByObjKeyAndIndexKey(1, 10, L"IX3", L"U", L"Y", L"K", L"o'pt", 4));
  EXPECT_TRUE(headers->UpdateNameAndFlagsByObjKeyAndIndexKey(2, 20, L"Other2", L"N", L"N", 1));
  // Here the key comes last: the final 10 selects the row. It also writes the key type Z that
  // UpdateByKeyType looks for further down.
  EXPECT_TRUE(headers->UpdateIndexProperties(L"IX4", L"S'4", L"D4", L"TS4", 64, 32, 1, 9, 2, 5, 10, 3, L"C", L"H", L"Z",
                                             L"Y", L"N", L"U", L"Monthly", L"Y", L"K", L"B", L"o4", L"p4", L"ob4", 11,
                                             12, L"w4", 10));
  // The second row went through the shorter update, which sets the name and the column count 1 but
  // leaves schema, size and options NULL. Its key type is still the empty text from the insert.
  EXPECT_EQ(Rows("SELECT ih_index_name, ih_schema, ih_initial_kb, ih_column_count, ih_clustered_ind, "
                 "ih_index_options, ih_key_type FROM kv_index_header ORDER BY ih_index_key"),
            (std::vector<std::string>{"IX4|S'4|64|3|K|o4|Z", "Other2|NULL|NULL|1|NULL|NULL|"}));

  // Finds row 10 by the key type Z from the step before, ignoring case. The key type is the search
  // value and is not given a new one, and the object key 77 is not stored.
  EXPECT_TRUE(headers->UpdateByKeyType(L"z", 77, 10, L"IX5", L"T5", L"S5", L"D5", L"C", L"R", L"N", L"N", L"Y",
                                       L"Never", L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS5", 1, 2, 3, 4, 5, L"S", 6, 7,
                                       L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  // Finds the row by the name IX5 that was just written and moves its index key from 10 to 11. The
  // name is the search value here, so it stays while the table becomes T6.
  EXPECT_TRUE(headers->UpdateByIndexName(L"ix5", 77, 11, L"T6", L"S6", L"D6", L"C", L"R", L"Z", L"N", L"N", L"Y",
                                         L"Never", L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS6", 1, 2, 3, 4, 5, L"S", 6,
                                         7, L"d1", L"d2", L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  EXPECT_EQ(Rows("SELECT ih_obj_key, ih_index_key, ih_index_name, ih_table FROM kv_index_header ORDER BY ih_obj_key"),
            (std::vector<std::string>{"1|11|IX5|T6", "2|20|Other2|OTHER"}))
      << "the object key stays";
  // The object key 2 selects the row, and this update does write the index key, changing it from
  // 20 to 21. It also sets the key type K for the first delete below.
  EXPECT_TRUE(headers->UpdateByObjKey(2, 21, L"N", L"T", L"S", L"D", L"C", L"R", L"K", L"N", L"N", L"Y", L"Never", L"Y",
                                      kIndexCreated, kIndexCreated, kIndexCreated, L"TS", 1, 2, 3, 4, 5, L"S", 6, 7, L"d1", L"d2",
                                      L"d3", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  EXPECT_EQ(Value("SELECT ih_index_key FROM kv_index_header WHERE ih_obj_key = 2"), "21");

  // Removes the row of object 2, whose key type is K. The other row has key type Z and is removed
  // by its name in the next line, which leaves the table empty.
  EXPECT_TRUE(headers->DeleteByKeyType(L"k"));
  EXPECT_TRUE(headers->DeleteByIndexName(L"ix5"));
  EXPECT_EQ(Count("kv_index_header"), 0);
  // Four new rows, two of them on object 1, so each delete below has rows it must spare.
  headers->InsertTableIndex(1, 10, L"a", L"T");
  headers->InsertTableIndex(1, 11, L"b", L"T");
  headers->InsertTableIndex(2, 12, L"c", L"T");
  headers->InsertTableIndex(3, 13, L"d", L"T");
  EXPECT_TRUE(headers->DeleteByObjKeyAndIndexKey(1, 11));
  // Index key 10 exists but belongs to object 1. Both keys must match, so nothing is deleted and
  // the answer is false.
  EXPECT_FALSE(headers->DeleteByObjKeyAndIndexKey(2, 10));  // no such pair
  EXPECT_TRUE(headers->DeleteByIndexKey(12));
  EXPECT_TRUE(headers->DeleteByObjKey(3));
  // Rows 11, 12 and 13 went to the three deletes that answered true. Row 10 also shows that the
  // mismatched pair did no harm.
  EXPECT_EQ(Rows("SELECT ih_obj_key, ih_index_key FROM kv_index_header"), (std::vector<std::string>{"1|10"}));
}

// The widths are those of the row's text columns. A text one character longer than its column's
// width must come back whole and not cut.
TEST_F(IndexesTest, AStoredTextWiderThanItsWidthIsReadWhole) {
  struct Case {
    std::string column;
    std::size_t width;
  } cases[] = {{"ih_description", 256}, {"ih_rebuild_freq", 12}, {"ih_index_type", 1}, {"ih_where", 4000}};
  std::int64_t key = 0;
  for (const Case& c : cases) {
    // Each column gets two rows: an odd key for the text that just fits and the following even key
    // for the one a character longer. For ih_rebuild_freq these are keys 3 and 4, with 12 and 13
    // characters.
    Seed().Insert("kv_index_header",
                  {{"ih_obj_key", std::int64_t{1}}, {"ih_index_key", ++key}, {c.column, std::string(c.width, 'w')}});
    Seed().Insert(
        "kv_index_header",
        {{"ih_obj_key", std::int64_t{2}}, {"ih_index_key", ++key}, {c.column, std::string(c.width + 1, 'w')}});
  }
  auto headers = Factory().CreateIndexHeaderTable(nullptr);
  // Picks the member that belongs to the column name, with ih_where as the last choice, so a
  // column added to the cases needs a branch here. The row set stays alive until the text has been
  // made from the member.
  auto text = [&](std::int32_t indexKey, const Case& c) {
    auto rows = headers->GetByIndexKey(indexKey);
    const IndexHeaderTableRow& row = rows->Current();
    const Rdbms::WideTextDataType* holder = c.column == "ih_description"    ? &row.ih_description
                                            : c.column == "ih_rebuild_freq" ? &row.ih_rebuild_freq
                                            : c.column == "ih_index_type"   ? &row.ih_index_type
                                                                            : &row.ih_where;
    return Rdbms::ToWString(*holder);
  };
  // The keys are counted again from the start, so this loop must visit the cases in the same order
  // as the one that added the rows.
  key = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(text(static_cast<std::int32_t>(++key), c).size(), c.width) << c.column;
    EXPECT_EQ(text(static_cast<std::int32_t>(++key), c).size(), c.width + 1) << c.column;
  }
}

// --- Index columns ---------------------------------------------------------------------------

TEST_F(IndexesTest, ColumnInsertsStoreTheKeysTheyAreGivenAndReturnTheKeyReadBack) {
  auto columns = Factory().CreateIndexColTable(nullptr);
  // The returned key is the object key, read back by index key and column number. The negative
  // value shows that -4 is not taken for a failure.
  EXPECT_EQ(columns->Insert(-4, 10, 1, L"Col'A", L"", L"FC", L"DESC", L"T'", L"N"), -4);
  // The next five columns share index 11 and differ in their position, 1 to 5. The positions must
  // differ, because a new row is found again by index key and position.
  EXPECT_EQ(columns->InsertColumnWithNullForeignKey(5, 11, L"B", 1), 5);
  EXPECT_EQ(columns->InsertForeignKeyColumn(5, 11, L"C", 2, L"F'T", L"F'C"), 5);
  EXPECT_EQ(columns->InsertIncludedColumn(5, 11, L"D", 3), 5);
  EXPECT_EQ(columns->InsertColumnWithForeignKey(5, 11, L"E", 4, L"", L"x"), 5);
  EXPECT_EQ(columns->InsertColumn(5, 11, L"F'", 5), 5);
  // Each short insert leaves the columns it does not name NULL, and an included column gets the
  // flag Y. The empty foreign table of column E is stored as an empty text, unlike the NULL of
  // column B.
  EXPECT_EQ(Rows("SELECT * FROM kv_index_col ORDER BY ic_index_key, ic_column_no"),
            (std::vector<std::string>{"-4|10|1|Col'A||FC|DESC|T'|N", "5|11|1|B|NULL|NULL|NULL|NULL|NULL",
                                      "5|11|2|C|F'T|F'C|NULL|NULL|NULL", "5|11|3|D|NULL|NULL|NULL|NULL|Y",
                                      "5|11|4|E||x|NULL|NULL|NULL", "5|11|5|F'|NULL|NULL|NULL|NULL|NULL"}));

  // A second column at a taken position: the new row cannot be told from the old one.
  EXPECT_THAT([&] { columns->InsertColumn(6, 11, L"G", 5); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The duplicate is noticed by the query after the insert, so the row is already in the table
  // when the error is raised. A caller that catches the error still has that row.
  EXPECT_EQ(Value("SELECT ic_obj_key FROM kv_index_col WHERE ic_column = 'G'"), "6") << "the row stays";
}

// Object 1 has two primary indexes, 10 and 12, and a table index with the higher key 14. The
// primary index columns must come from 12: the highest key counts among primary indexes alone.
TEST_F(IndexesTest, ColumnsAreListedInTheirOrdersAndThoseOfTheHighestPrimaryIndex) {
  auto headers = Factory().CreateIndexHeaderTable(nullptr);
  headers->InsertPrimaryIndex(1, 10, L"old_pi", L"T");
  headers->InsertPrimaryIndex(1, 12, L"new_pi", L"T");
  headers->InsertTableIndex(1, 14, L"ix", L"T");
  auto columns = Factory().CreateIndexColTable(nullptr);
  // The columns of index 12 are added out of order, 2, 0, 1 and then 3, so a list in insertion
  // order would not pass.
  columns->InsertColumn(1, 10, L"OLD", 1);
  columns->InsertColumn(1, 12, L"SECOND", 2);
  columns->InsertIncludedColumn(1, 12, L"INCLUDED", 0);
  columns->InsertColumn(1, 12, L"FIRST", 1);
  columns->InsertColumn(1, 14, L"IX", 1);
  // Gives the flag its third state beside the NULL and Y of the other rows, which the order by
  // include flag needs.
  Seed().Insert("kv_index_col", {{"ic_obj_key", std::int64_t{1}},
                                 {"ic_index_key", std::int64_t{12}},
                                 {"ic_column_no", std::int64_t{3}},
                                 {"ic_column", "FLAGGED_N"},
                                 {"ic_include_flag", "N"}});
  auto names = [](std::shared_ptr<IRowSet<IndexColTableRow>> rows) {
    return ReadEach(std::move(rows), [](const IndexColTableRow& row) { return Utf8(row.ic_column); });
  };
  // Ordered by column number from 0 to 3. OLD belongs to the lower primary index and IX to the
  // table index, so neither appears.
  EXPECT_THAT(names(columns->GetPrimaryIndexColumns(1)), ElementsAre("INCLUDED", "FIRST", "SECOND", "FLAGGED_N"));
  EXPECT_TRUE(columns->GetPrimaryIndexColumns(2)->IsEmpty());
  EXPECT_THAT(names(columns->GetByIndexKeyOrderedByColumnNo(12)),
              ElementsAre("INCLUDED", "FIRST", "SECOND", "FLAGGED_N"));
  // NULL flags first, as the database sorts NULL; then 'N', then 'Y'.
  EXPECT_THAT(names(columns->GetByIndexKeyOrderedByIncludeFlag(12)),
              ElementsAre("FIRST", "SECOND", "FLAGGED_N", "INCLUDED"));
  EXPECT_THAT(names(columns->GetByIndexKey(14)), ElementsAre("IX"));
  // Six columns in all: one of index 10, four of index 12 and one of index 14.
  EXPECT_THAT(names(columns->GetByObjKey(1)).size(), 6u);
  EXPECT_THAT(names(columns->GetByObjKeyAndColumnName(1, L"second")), ElementsAre("SECOND"));

  // The 14 selects the row and 7 becomes its column number. The object key 99 is not stored, so
  // the row still begins with 1.
  EXPECT_TRUE(columns->UpdateByIndexKey(14, 99, 7, L"IX'2", L"FT", L"FC", L"ASC", L"T", L"Y"));
  EXPECT_EQ(Rows("SELECT * FROM kv_index_col WHERE ic_index_key = 14"),
            (std::vector<std::string>{"1|14|7|IX'2|FT|FC|ASC|T|Y"}));
  EXPECT_TRUE(columns->DeleteByObjKeyAndIndexKey(1, 10));
  EXPECT_TRUE(columns->DeleteByIndexKey(14));
  // The four columns of index 12 are left after the two deletes. The update by object key gives
  // them all the same values, so DISTINCT returns a single row.
  EXPECT_TRUE(columns->UpdateByObjKey(1, 13, 1, L"ALL", L"", L"", L"", L"", L""));
  EXPECT_EQ(Rows("SELECT DISTINCT ic_obj_key, ic_index_key, ic_column FROM kv_index_col"),
            (std::vector<std::string>{"1|13|ALL"}));
  EXPECT_TRUE(columns->DeleteByObjKey(1));
  EXPECT_EQ(Count("kv_index_col"), 0);
}

// --- Versions --------------------------------------------------------------------------------

TEST_F(IndexesTest, ColumnVersionsStoreTheKeysTheyAreGivenAndEachColumnOfAVersionIsTold) {
  auto versions = Factory().CreateIndexColVTable(nullptr);
  EXPECT_EQ(versions->Insert(1, -5, 10, 1, L"A'", L"", L"FC", L"ASC", L"T", L"N"), -5);
  EXPECT_EQ(versions->Insert(1, -5, 10, 2, L"B", L"FT", L"", L"", L"", L"Y"), -5);
  // Index 10 and position 1 are already taken in version 1. The insert still succeeds because the
  // key is read back within version 2.
  EXPECT_EQ(versions->Insert(2, -5, 10, 1, L"A", L"", L"", L"", L"", L""), -5);
  EXPECT_EQ(Rows("SELECT * FROM kv_index_col_v ORDER BY ic_version_no, ic_column_no"),
            (std::vector<std::string>{"1|-5|10|1|A'||FC|ASC|T|N", "1|-5|10|2|B|FT||||Y", "2|-5|10|1|A|||||"}));
  // This row clashes within version 2, although it belongs to object 6. The error comes after the
  // insert, so the row stays and is used by the steps below.
  EXPECT_THAT([&] { versions->Insert(2, 6, 10, 1, L"dup", L"", L"", L"", L"", L""); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));

  // Three accepted rows and the one whose insert raised the error.
  EXPECT_EQ(ReadEach(versions->GetByIndexKey(10), [](const IndexColVTableRow& row) { return row.ic_version_no.Value(); })
                .size(),
            4u);
  // Rewrites the rows of all versions of index 10, version number included. The object key 99 is
  // not stored, so the rows of -5 and 6 remain apart.
  EXPECT_TRUE(versions->UpdateByIndexKey(10, 3, 99, 4, L"C", L"", L"", L"", L"", L"N"));
  EXPECT_EQ(Rows("SELECT DISTINCT ic_version_no, ic_obj_key, ic_column_no, ic_column FROM kv_index_col_v"),
            (std::vector<std::string>{"3|-5|4|C", "3|6|4|C"}));
  // Object 6 has one row, which moves to version 4 and index key 11. The delete by index key 10
  // below therefore misses it, and a delete by object key is needed as well.
  EXPECT_TRUE(versions->UpdateByObjKey(6, 4, 11, 1, L"D", L"", L"", L"", L"", L""));
  EXPECT_EQ(ReadEach(versions->GetByObjKey(6), [](const IndexColVTableRow& row) { return row.ic_index_key.Value(); }),
            (std::vector<std::int32_t>{11}));
  EXPECT_TRUE(versions->DeleteByIndexKey(10));
  EXPECT_TRUE(versions->DeleteByObjKey(6));
  EXPECT_EQ(Count("kv_index_col_v"), 0);
}

// A chain of updates follows the two inserts, each one looking for a value that the one before it
// wrote or left in place. A failed step would leave the next with nothing to find.
TEST_F(IndexesTest, HeaderVersionsStoreEveryValueTheKeyTypeIncluded) {
  auto versions = Factory().CreateIndexHeaderVTable(nullptr);
  EXPECT_TRUE(versions->Insert(1, -3, 100, L"IX'1", L"T", L"S", L"D'", L"P", L"R", L"K", L"N", L"Y", L"U", L"Never",
                               L"Y", kRebuilt, kIndexCreated, kIndexUpdated, L"TS", 1, 2, 3, 4, 5, L"A", 6, 7, L"d'1", L"", L"d3",
                               L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w'", 9, 10));
  EXPECT_EQ(Rows("SELECT ih_version_no, ih_obj_key, ih_index_name, ih_description, ih_key_type, ih_rebuilt, ih_where "
                 "FROM kv_index_header_v"),
            (std::vector<std::string>{"1|-3|IX'1|D'|K|2024-02-29 13:45:10.123456|w'"}));
  // Same object, index, name and key type as the first row, with version 2. The lookups below must
  // therefore return both.
  versions->Insert(2, -3, 100, L"IX'1", L"T", L"S", L"D", L"P", L"R", L"K", L"N", L"Y", L"U", L"Never", L"Y", kRebuilt,
                   kIndexCreated, kIndexUpdated, L"TS", 1, 2, 3, 4, 5, L"A", 6, 7, L"d", L"", L"d", L"a", 8, L"B", L"C", L"o",
                   L"p", L"ob", L"w", 9, 10);
  // Returns the version numbers, the simplest value that tells the two rows apart.
  auto names = [](std::shared_ptr<IRowSet<IndexHeaderVTableRow>> rows) {
    return ReadEach(std::move(rows), [](const IndexHeaderVTableRow& row) { return row.ih_version_no.Value(); });
  };
  EXPECT_THAT(names(versions->GetByKeyType(L"k")), UnorderedElementsAre(1, 2));
  // Asked for in lower case and with a quote, so this checks both the case-blind comparison and
  // the escaping.
  EXPECT_THAT(names(versions->GetByIndexName(L"ix'1")), UnorderedElementsAre(1, 2));
  EXPECT_THAT(names(versions->GetByObjKey(-3)), UnorderedElementsAre(1, 2));

  // The 100 selects the rows and 5 becomes the version of both, so afterwards they can no longer
  // be told apart by version. The key type Q is what the next update looks for.
  EXPECT_TRUE(versions->UpdateByIndexKey(100, 5, 99, L"N", L"T", L"S", L"D", L"P", L"R", L"Q", L"N", L"Y", L"U",
                                         L"Never", L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS", 1, 2, 3, 4, 5, L"A", 6, 7,
                                         L"d", L"", L"d", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  EXPECT_EQ(Rows("SELECT DISTINCT ih_version_no, ih_obj_key, ih_index_key, ih_key_type FROM kv_index_header_v"),
            (std::vector<std::string>{"5|-3|100|Q"}))
      << "every stored version rewritten, the object key kept";
  // Finds both rows by Q, which stays as it is, and gives them version 6, index key 101 and the
  // name M for the next step.
  EXPECT_TRUE(versions->UpdateByKeyType(L"q", 6, 99, 101, L"M", L"T", L"S", L"D", L"P", L"R", L"N", L"Y", L"U",
                                        L"Never", L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS", 1, 2, 3, 4, 5, L"A", 6, 7,
                                        L"d", L"", L"d", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  // Finds the rows by M and sets the key type to Z. The object key 99 is again not stored, so the
  // update by -3 that follows still finds them.
  EXPECT_TRUE(versions->UpdateByIndexName(L"m", 7, 99, 102, L"T", L"S", L"D", L"P", L"R", L"Z", L"N", L"Y", L"U",
                                          L"Never", L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS", 1, 2, 3, 4, 5, L"A", 6,
                                          7, L"d", L"", L"d", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  EXPECT_TRUE(versions->UpdateByObjKey(-3, 8, 103, L"M", L"T", L"S", L"D", L"P", L"R", L"Z", L"N", L"Y", L"U", L"Never",
                                       L"Y", kIndexCreated, kIndexCreated, kIndexCreated, L"TS", 1, 2, 3, 4, 5, L"A", 6, 7, L"d", L"",
                                       L"d", L"a", 8, L"B", L"C", L"o", L"p", L"ob", L"w", 9, 10));
  // The last update set version 8 and index key 103. One distinct row with object key -3 shows
  // that both rows went through the whole chain.
  EXPECT_EQ(Rows("SELECT DISTINCT ih_version_no, ih_obj_key, ih_index_key, ih_index_name, ih_key_type "
                 "FROM kv_index_header_v"),
            (std::vector<std::string>{"8|-3|103|M|Z"}));
  // None of these three values is stored: the name is M, the key type Z and the index key 103.
  // Each delete answers false, and both rows must still be there for the last one.
  EXPECT_FALSE(versions->DeleteByIndexName(L"x"));
  EXPECT_FALSE(versions->DeleteByKeyType(L"x"));
  EXPECT_FALSE(versions->DeleteByIndexKey(1));
  EXPECT_EQ(Count("kv_index_header_v"), 2);
  EXPECT_TRUE(versions->DeleteByObjKey(-3));
  EXPECT_EQ(Count("kv_index_header_v"), 0);
}

}  // namespace
}  // namespace Kelvarin::Dao
