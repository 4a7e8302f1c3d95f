// The storage, index, statistics, column and join readers of the metadata access object against
// the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "metacom/ObjectTypeTables.h"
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

// Noon of a local calendar date.
class FixedClock : public Platform::IClock {
 public:
  // Takes the year and month as written on a calendar and shifts them to what std::tm counts:
  // years from 1900 and months from 0. So SetDate(2024, 1, 31) stores 124, 0 and 31 before mktime
  // turns them into a time.
  void SetDate(int year, int month, int day) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // Noon lies well away from midnight, so an hour's shift between summer and standard time
    // cannot move the result to a neighbouring date.
    date.tm_hour = 12;
    // A negative value leaves it to mktime to work out whether summer time applies on that date.
    // The zero from the initialiser would claim standard time and could put a summer date an hour
    // off.
    date.tm_isdst = -1;
    now_ = std::mktime(&date);
  }
  // The ticks stand still, so a duration measured between two calls comes out as zero.
  std::uint32_t TickCount() override { return 4242; }
  std::time_t Now() override { return now_; }

 private:
  // Holds 0 until SetDate is called. A test whose result depends on the day must therefore set a
  // date before it reads.
  std::time_t now_ = 0;
};

// Adds seeding helpers to the repository fixture. The tests write rows straight into the kv_
// tables with these helpers and read them back through metaCom_, so an expectation covers both the
// statement sent and the way its rows are interpreted.
class MetaComTablesTest : public MetaComRepositoryTest {
 protected:
  // The base class's set-up runs first, because the next line already works through metaCom_.
  void SetUp() override {
    MetaComRepositoryTest::SetUp();
    // The clock is handed over once, and a test then changes the date through clock_. The index
    // list test relies on this: it calls SetDate between two reads without passing the clock
    // again.
    metaCom_->SetClock(clock_);
  }

  // A table of any kind with a record in its kind's table, and a column of it.
  int AddTable(std::int32_t objectType, const std::string& name, const Repository::ColumnValues& values = {},
               int targetKey = 0) {
    // The key that AddObject returns ties the two rows together: it goes into the _obj_key column
    // of the kind's own table as well. A targetKey of 0 is the usual case here; the statistics
    // test passes a real target to give its table an Oracle schema.
    const int key = Seed().AddObject(name, objectType, targetKey);
    // Column names are built from the kind's prefix, so one helper serves many tables: st gives
    // st_obj_key and st_table_name for a stage table, ft gives ft_obj_key for a fact table.
    const std::string p = Platform::ToUtf8(GetTablePrefix(objectType));
    Repository::ColumnValues row{{p + "_obj_key", Number(key)}, {p + "_table_name", Text(name)}};
    // The caller's values are appended to the key and name, not merged with them, so they should
    // name other columns than those two.
    row.insert(row.end(), values.begin(), values.end());
    Seed().Insert(Platform::ToUtf8(GetTableName(objectType)), row);
    return key;
  }
  // A column gets a row in the kind's column table but no object of its own. It belongs to its
  // table through the _obj_key value, and order is stored as given, so the caller numbers the
  // columns. The prefix differs from the table's: sc against st for stage tables.
  void AddColumn(std::int32_t objectType, int table, int order, const std::string& name,
                 const Repository::ColumnValues& values = {}) {
    const std::string p = Platform::ToUtf8(GetColumnTablePrefix(objectType));
    Repository::ColumnValues row{{p + "_obj_key", Number(table)}, {p + "_col_name", Text(name)},
                                 {p + "_order", Number(order)}};
    row.insert(row.end(), values.begin(), values.end());
    Seed().Insert(Platform::ToUtf8(GetColumnTableName(objectType)), row);
  }
  int AddStageTable(const std::string& name, const Repository::ColumnValues& values = {}) {
    return AddTable(ObjectType::StageTable, name, values);
  }
  void AddStageColumn(int table, int order, const std::string& name, const Repository::ColumnValues& values = {}) {
    AddColumn(ObjectType::StageTable, table, order, name, values);
  }
  // An index is an object with its own key and also a header row, in which ih_obj_key names the
  // owner and ih_index_key the index itself. The owner may also be a source mapping, whose key has
  // no object row. Index columns are not written here; a test that needs them inserts into
  // kv_index_col with the returned key.
  int AddIndex(int table, const std::string& name, const Repository::ColumnValues& values) {
    const int key = Seed().AddObject(name, ObjectType::Index);
    Repository::ColumnValues row{{"ih_obj_key", Number(table)}, {"ih_index_key", Number(key)},
                                 {"ih_index_name", Text(name)}};
    row.insert(row.end(), values.begin(), values.end());
    Seed().Insert("kv_index_header", row);
    return key;
  }
  // Fills in just the three fields that say what to read. The rest keep their defaults, so a value
  // found in them after GetTableStorage was put there by that call, or shows that it left the
  // field alone.
  TableStorageInfo Storage(int key, std::int32_t objectType, std::int32_t databaseType) {
    TableStorageInfo storage;
    storage.objectKey = key;
    storage.objectType = objectType;
    storage.databaseType = databaseType;
    return storage;
  }
  // Cuts the names at count, since that is how many belong to the latest read. The list is reused
  // for several reads in one test, and a longer array must not bring in further entries.
  std::vector<std::wstring> Names(const IndexList& list) {
    return std::vector<std::wstring>(list.names.begin(), list.names.begin() + list.count);
  }

  FixedClock clock_;
};

// Every object type the runner serves is looked up, and its storage, columns and dates are read
// for every database type, on a fresh repository: each kind's tables carry every column these
// statements name (a missing one fails with "Column/Parameter ... does not exist.").
TEST_P(MetaComTablesTest, EveryObjectTypeIsReadFromItsOwnTablesOnEveryDatabaseType) {
  // Eight database types are tried against each object, because the columns a storage statement
  // names depend on the database type as well as on the object type.
  const std::int32_t databaseTypes[] = {DatabaseType::Teradata,  DatabaseType::SqlServer, DatabaseType::Db2,
                                        DatabaseType::Oracle,    DatabaseType::Netezza,   DatabaseType::Greenplum,
                                        DatabaseType::Hive,      DatabaseType::Pdw};
  struct Case {
    std::int32_t objectType;
    bool hasTables;  // a record in its kind's table and a column table
  };
  std::vector<Case> cases;
  // The two lists together cover the numbers 1 to 32 except 19. A type placed in the wrong list
  // fails here: with hasTables set, its description and its one column are expected back; without
  // it, an empty description.
  for (std::int32_t type : {2, 5, 6, 7, 8, 9, 12, 13, 18, 20, 21, 22, 26, 27, 28, 29, 30, 31, 32}) cases.push_back({type, true});
  for (std::int32_t type : {1, 3, 4, 10, 11, 14, 15, 16, 17, 23, 24, 25}) cases.push_back({type, false});

  // Remembers the object made for each type, because the source mapping after the loop needs the
  // dimension as its parent.
  std::map<std::int32_t, int> keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "object type " << c.objectType);
    const std::string name = "object_" + std::to_string(c.objectType);
    int key = 0;
    if (c.hasTables) {
      // Tables and their columns use different prefixes, so both are fetched for the seeding that
      // follows.
      const std::string p = Platform::ToUtf8(GetTablePrefix(c.objectType));
      const std::string col = Platform::ToUtf8(GetColumnTablePrefix(c.objectType));
      // Partitioned, hash-distributed and with a buffer pool, so that every storage branch reads.
      key = AddTable(c.objectType, name,
                     {{p + "_short_name", Text("s" + std::to_string(c.objectType))},
                      {p + "_description", Text("about " + name)},
                      {p + "_attributes", Text("IsPartitioned;")},
                      {p + "_primary_index_unique", Text("H")}});
      // The one column carries an index position and an ind_1 flag, which gives the reads that
      // list such columns something to find. It is also the single column counted at the end of
      // the loop.
      AddColumn(c.objectType, key, 1, "id", {{col + "_primary_index_ind", Text("1")}, {col + "_ind_1", Text("Y")}});
    } else {
      // These types get an object row and nothing more, which is why their description is expected
      // to be empty further down.
      key = Seed().AddObject(name, c.objectType);
    }

    structKvlObject object;
    // Only the key is given. The type and the description checked below must come from the
    // repository.
    object.objectKey = key;
    ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found)
        << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_TRUE(object.found);
    EXPECT_EQ(object.objectType, c.objectType);
    EXPECT_EQ(object.description, c.hasTables ? Platform::FromUtf8("about " + name) : L"");

    // Views are included although they have no table storage options: GetTableStorage accepts them
    // for their extended attributes. For a type that meets neither condition it must return false.
    const bool hasStorage = HasTableStorageOptions(c.objectType) || IsViewObjectType(c.objectType);
    for (std::int32_t databaseType : databaseTypes) {
      // Cleared before each read, so that a message left by one database type is not blamed on the
      // next.
      metaCom_->LastError.clear();
      TableStorageInfo storage = Storage(key, c.objectType, databaseType);
      EXPECT_EQ(metaCom_->GetTableStorage(storage, 1), hasStorage)
          << "database type " << databaseType << ": " << Platform::ToUtf8(metaCom_->LastError);
      // This holds for the refusing types too: returning false because a type has no storage is an
      // answer, not a failure, and must leave no error text.
      EXPECT_EQ(metaCom_->LastError, L"") << "database type " << databaseType;
    }
    keys[c.objectType] = key;
    // Without a record in a kind's table there are neither columns to list nor dates to stamp, so
    // the remaining reads are skipped.
    if (!c.hasTables) continue;
    auto list = MakeColumnDefinitionList();
    list->objectKey = key;
    list->objectType = c.objectType;
    EXPECT_TRUE(metaCom_->GetColumnInfo(object, *list)) << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(list->columnCount, 1);
    // The stamping names date columns that differ from kind to kind, so running it for each kind
    // with tables shows that those columns exist.
    EXPECT_TRUE(metaCom_->TouchObjectDates(object)) << Platform::ToUtf8(metaCom_->LastError);
  }

  // A source mapping reads its parent's tables and its own.
  constexpr int kMapping = 500;
  // The parent is the dimension seeded in the loop. Because operator[] on a map quietly gives 0
  // for a key that was not stored, this depends on the dimension's type being among the cases
  // above.
  Seed().Insert("kv_source_mapping_tab", {{"smt_source_mapping_key", Number(kMapping)},
                                          {"smt_parent_obj_key", Number(keys[ObjectType::Dimension])},
                                          {"smt_table_name", Text("mapping")}});
  structKvlObject mapping;
  mapping.objectKey = kMapping;
  // The type is set before the lookup, unlike in the loop. The mapping was inserted into its own
  // table alone, with a key chosen here and no object row from which its type could be read.
  mapping.objectType = ObjectType::SourceMapping;
  ASSERT_EQ(metaCom_->LookupObject(mapping, false, false), KvlObjectLookupResult::Found)
      << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(mapping.name, L"mapping");
  EXPECT_EQ(mapping.parentKey, keys[ObjectType::Dimension]);
  auto list = MakeColumnDefinitionList();
  list->objectKey = kMapping;
  list->objectType = ObjectType::SourceMapping;
  EXPECT_TRUE(metaCom_->GetColumnInfo(mapping, *list)) << Platform::ToUtf8(metaCom_->LastError);
  // No column was added for the mapping itself, so the one counted is the dimension's.
  EXPECT_EQ(list->columnCount, 1);
}

// The index here is described by its header row. The type P, the unique flag and the active flag
// together give the kind "Unique Primary Index (UPI)", and the names come from kv_index_col.
TEST_P(MetaComTablesTest, AUniqueActivePrimaryIndexReadsWithItsColumns) {
  // The two table settings come back through different fields: the multiset flag Y as
  // storage.multiset, and the Volatile=TRUE; entry of the attributes text as options.isVolatile
  // with the value 1.
  const int table = AddStageTable("orders", {{"st_multiset_ind", Text("Y")}, {"st_attributes", Text("Volatile=TRUE;")}});
  const int index = AddIndex(table, "orders_pi", {{"ih_index_type", Text("P")}, {"ih_unique", Text("Y")},
                                                  {"ih_active", Text("Y")}});
  // Column 2 is inserted before column 1, so the expected "a,b" can only come from sorting by
  // ic_column_no, not from the order of insertion.
  for (auto [number, column] : {std::pair{2, "b"}, std::pair{1, "a"}}) {
    Seed().Insert("kv_index_col", {{"ic_obj_key", Number(table)}, {"ic_index_key", Number(index)},
                                   {"ic_column_no", Number(number)}, {"ic_column", Text(column)}});
  }
  TableStorageInfo storage = Storage(table, ObjectType::StageTable, DatabaseType::Teradata);
  // The second argument says whether a table without an index row is taken to have a primary
  // index. With 0 here, the index reported must come from the seeded row.
  ASSERT_TRUE(metaCom_->GetTableStorage(storage, 0)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_TRUE(storage.found);
  EXPECT_EQ(storage.indexKind, L"Unique Primary Index (UPI)");
  EXPECT_EQ(storage.indexName, L"orders_pi");
  EXPECT_EQ(storage.indexKey, index);
  EXPECT_EQ(storage.indexColumns, L"a,b");
  EXPECT_TRUE(storage.multiset);
  EXPECT_FALSE(storage.fallback);
  EXPECT_EQ(storage.pctFree, -1) << "an unset free space on Teradata";
  EXPECT_EQ(storage.options.isVolatile, 1);
  EXPECT_EQ(storage.bufferPool, L"(None)");
}

// Covers the fallback when there is no header row: first the table's own unique flag and its
// columns' index indicators are used, and the caller's default decides if the table says nothing.
TEST_P(MetaComTablesTest, WithoutAnIndexRowTheTableAndItsFlaggedColumnsSay) {
  const int plain = AddStageTable("plain");
  AddStageColumn(plain, 1, "x");
  // The same table is read twice and only the default changes: 0 gives no primary index, 1 a
  // non-unique one. No column is flagged, so the column list stays empty in both cases.
  for (auto [defaultHasIndex, kind] : {std::pair{0, L"No Primary Index (NOPI)"}, std::pair{1, L"Non-Unique Primary Index (NUPI)"}}) {
    TableStorageInfo storage = Storage(plain, ObjectType::StageTable, DatabaseType::Teradata);
    ASSERT_TRUE(metaCom_->GetTableStorage(storage, defaultHasIndex));
    EXPECT_EQ(storage.indexKind, kind);
    EXPECT_EQ(storage.indexColumns, L"");
  }

  // The table's own flag outweighs the default: the read below passes 0, yet a unique primary
  // index is reported.
  const int flagged = AddStageTable("flagged", {{"st_primary_index_unique", Text("Y")}});
  // The indicator is a position within the index, not a plain yes or no. Here c has 2 and d has 1,
  // so the list reads "d,c" against the table's column order, while e with N and f with 0 stay
  // out.
  AddStageColumn(flagged, 1, "c", {{"sc_primary_index_ind", Text("2")}});
  AddStageColumn(flagged, 2, "d", {{"sc_primary_index_ind", Text("1")}});
  AddStageColumn(flagged, 3, "e", {{"sc_primary_index_ind", Text("N")}});
  AddStageColumn(flagged, 4, "f", {{"sc_primary_index_ind", Text("0")}});
  TableStorageInfo storage = Storage(flagged, ObjectType::StageTable, DatabaseType::Teradata);
  ASSERT_TRUE(metaCom_->GetTableStorage(storage, 0));
  EXPECT_EQ(storage.indexKind, L"Unique Primary Index (UPI)");
  EXPECT_EQ(storage.indexColumns, L"d,c");

  // A view reads only its extended attributes.
  const int view = Seed().AddObject("v", ObjectType::View);
  // The attributes are spread over two texts. The first holds the names and numbers, and the 5
  // after KvExtLocn~ matches the five characters of /data in the second.
  Seed().AddTableAttributes(view, "T", {{"ta_text_1", Text("KvExternal~;KvExtLocn~=5;")}, {"ta_text_2", Text("/data")}});
  // Assigning a new request drops what the flagged table left in storage. Otherwise the empty
  // index kind and the zero free space expected below would prove nothing.
  storage = Storage(view, ObjectType::View, DatabaseType::Teradata);
  ASSERT_TRUE(metaCom_->GetTableStorage(storage, 1));
  EXPECT_TRUE(storage.found);
  EXPECT_EQ(storage.extendedAttributes.externalLocation, L"/data");
  // An unset free space reads as -1 for a Teradata table, but a view never reaches that step and
  // keeps the 0 it started with.
  EXPECT_EQ(storage.pctFree, 0);
  EXPECT_EQ(storage.indexKind, L"");

  // The object type alone must bring the refusal; the key plays no part in what is being checked.
  storage = Storage(1, ObjectType::Procedure, DatabaseType::Teradata);
  EXPECT_FALSE(metaCom_->GetTableStorage(storage, 1)) << "a procedure has no storage";
}

// The storage settings only some database types read: the clustered index of a parallel data
// warehouse, the distribution of Netezza, Greenplum and parallel-data-warehouse tables, Netezza's
// ind_1 columns, Oracle's free space packed into the increase and its buffer pool of dimensions,
// SQL Server's partitioning of fact tables.
TEST_P(MetaComTablesTest, EachDatabaseTypeReadsItsOwnStorageSettings) {
  // One fact table serves several database types. Its 10005 is split for Oracle into 10 percent
  // free and an increase of 5, and is read whole elsewhere with 0 free. The K for the buffer pool
  // has no effect even on Oracle, because this is not a dimension. The blanks and the tab around
  // the partition names must be trimmed.
  const int sales = AddTable(ObjectType::FactTable, "sales",
                             {{"ft_primary_index_unique", Text("H")}, {"ft_pct_increase", Number(10005)},
                              {"ft_buffer_pool_ind", Text("K")}, {"ft_type_ind", Text("P")},
                              {"ft_part_function", Text(" pf_month ")}, {"ft_part_scheme", Text(" ps_month\t")}});
  // The two indicators order the columns differently. By primary_index_ind the distribution
  // columns are "b,a" (1, then 2, with N left out); by ind_1 Netezza's extra list is "c,a". Mixing
  // up the two flags would therefore show.
  AddColumn(ObjectType::FactTable, sales, 1, "a", {{"fc_primary_index_ind", Text("2")}, {"fc_ind_1", Text("2")}});
  AddColumn(ObjectType::FactTable, sales, 2, "b", {{"fc_primary_index_ind", Text("1")}, {"fc_ind_1", Text("N")}});
  AddColumn(ObjectType::FactTable, sales, 3, "c", {{"fc_primary_index_ind", Text("N")}, {"fc_ind_1", Text("1")}});
  // The active clustered index with ColumnStore=TRUE; is what a parallel data warehouse reports as
  // "Clustered Columnstore Index" with hasIndex 1. The other database types read this same table
  // and must show no trace of it.
  const int salesIndex = AddIndex(sales, "sales_cci", {{"ih_clustered_ind", Text("Y")}, {"ih_active", Text("Y")},
                                                       {"ih_index_options", Text("ColumnStore=TRUE;")}});
  // Inserted in reverse again, so that "x,y" proves the sorting by column number.
  for (auto [number, column] : {std::pair{2, "y"}, std::pair{1, "x"}}) {
    Seed().Insert("kv_index_col", {{"ic_obj_key", Number(sales)}, {"ic_index_key", Number(salesIndex)},
                                   {"ic_column_no", Number(number)}, {"ic_column", Text(column)}});
  }
  // An exchange partition is never partitioned, whatever its options say.
  const int exchange = AddTable(ObjectType::FactTable, "sales_x",
                                {{"ft_type_ind", Text("E")}, {"ft_attributes", Text("IsPartitioned;")},
                                 {"ft_part_function", Text("pf")}, {"ft_part_scheme", Text("ps")}});
  // The letter R depends on the database: Netezza reads it as "Random (Round-Robin)", a parallel
  // data warehouse as "Replicate". An increase of exactly 1000 is not split on Oracle, so the
  // table's own free space of 7 stands beside it. The lower-case r still gives the Recycle pool.
  const int customer = AddTable(ObjectType::Dimension, "customer",
                                {{"dt_primary_index_unique", Text("R")}, {"dt_pct_increase", Number(1000)},
                                 {"dt_pct_free", Number(7)}, {"dt_buffer_pool_ind", Text("r")}});
  // The index is clustered but inactive. A parallel data warehouse still names the kind "Clustered
  // Index", with hasIndex 0 and no columns.
  AddIndex(customer, "customer_ci", {{"ih_clustered_ind", Text("Y")}, {"ih_active", Text("N")}});
  // Distributed by hash on k, with no index row at all. Greenplum and the parallel data warehouse
  // agree on "Hash,k", but the latter also reports a clustered columnstore index for it.
  const int staged = AddTable(ObjectType::StageTable, "staged", {{"st_primary_index_unique", Text("H")}});
  AddColumn(ObjectType::StageTable, staged, 1, "k", {{"sc_primary_index_ind", Text("1")}});
  // A load table given just a name shows what is reported when nothing is set: "Replicate" as its
  // distribution on a parallel data warehouse.
  const int load = Seed().AddLoadTable({.name = "landing"});

  // Index kind, has index, index columns | distribution, its columns | ind_1 columns | pct free,
  // pct increase, buffer pool | partition function and scheme.
  const auto describe = [](const TableStorageInfo& s) {
    // Putting the settings into one string checks the absent ones together with the present ones.
    // For example, ",0,|,||0,10005,(None)|pf_month,ps_month" says that SQL Server reads the
    // partitioning and the raw increase, and that no index, distribution or ind_1 columns slipped
    // in.
    return Platform::ToUtf8(s.indexKind + L"," + std::to_wstring(s.hasIndex) + L"," + s.indexColumns + L"|" +
                            s.distribution + L"," + s.distributionColumns + L"|" + s.ind1Columns + L"|" +
                            std::to_wstring(s.pctFree) + L"," + std::to_wstring(s.pctIncrease) + L"," + s.bufferPool +
                            L"|" + s.partitionFunction + L"," + s.partitionScheme);
  };
  struct Case {
    int key;
    std::int32_t objectType;
    std::int32_t databaseType;
    std::string expected;
  } cases[] = {
      {sales, ObjectType::FactTable, DatabaseType::SqlServer, ",0,|,||0,10005,(None)|pf_month,ps_month"},
      {exchange, ObjectType::FactTable, DatabaseType::SqlServer, ",0,|,||0,0,(None)|,"},
      {sales, ObjectType::FactTable, DatabaseType::Oracle, ",0,|,||10,5,(None)|,"},
      {customer, ObjectType::Dimension, DatabaseType::Oracle, ",0,|,||7,1000,Recycle|,"},
      {sales, ObjectType::FactTable, DatabaseType::Netezza, ",0,|Hash,b,a|c,a|0,10005,(None)|,"},
      {customer, ObjectType::Dimension, DatabaseType::Netezza, ",0,|Random (Round-Robin),||7,1000,(None)|,"},
      {staged, ObjectType::StageTable, DatabaseType::Greenplum, ",0,|Hash,k||0,0,(None)|,"},
      {sales, ObjectType::FactTable, DatabaseType::Pdw, "Clustered Columnstore Index,1,x,y|Hash,b,a||0,10005,(None)|,"},
      {customer, ObjectType::Dimension, DatabaseType::Pdw, "Clustered Index,0,|Replicate,||7,1000,(None)|,"},
      {staged, ObjectType::StageTable, DatabaseType::Pdw, "Clustered Columnstore Index,1,|Hash,k||0,0,(None)|,"},
      {load, ObjectType::LoadTable, DatabaseType::Pdw, "Clustered Columnstore Index,0,|Replicate,||0,0,(None)|,"},
  };
  for (const Case& c : cases) {
    // A new request for each case, so that settings read for one database type cannot pass for
    // those of another.
    TableStorageInfo storage = Storage(c.key, c.objectType, c.databaseType);
    ASSERT_TRUE(metaCom_->GetTableStorage(storage, 0)) << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(describe(storage), c.expected) << "object " << c.key << " on database type " << c.databaseType;
  }
}

// Hive's column lists are not taken from the index indicators but from numbered entries in the
// columns' attributes, where the number gives the position in the list.
TEST_P(MetaComTablesTest, HiveColumnListsFollowTheColumnsAttributes) {
  const int table = AddStageTable("events");
  // The table's attributes switch clustering on and carry the number of buckets, 4. Which columns
  // take part is said by the columns themselves.
  Seed().AddTableAttributes(table, "T", {{"ta_text_1", Text("KvClust~;KvClustBuck~=4;")}});
  // Position 2 for a and position 1 for b turn the table's order round, giving "b,a". Column b
  // also sorts the clusters, and so appears in two lists.
  AddStageColumn(table, 1, "a", {{"sc_attributes", Text("KvClust~=2;")}});
  AddStageColumn(table, 2, "b", {{"sc_attributes", Text("KvClust~=1;KvClustSort~=1;")}});
  // The partition entry is a bare flag without a position, while the skew entry has one. Both put
  // c into their list, and neither adds it to the clustering.
  AddStageColumn(table, 3, "c", {{"sc_attributes", Text("KvPartFlag~;KvSkew~=1;")}});
  TableStorageInfo storage = Storage(table, ObjectType::StageTable, DatabaseType::Hive);
  ASSERT_TRUE(metaCom_->GetTableStorage(storage, 0)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(storage.extendedAttributes.bucketCount, 4);
  EXPECT_EQ(storage.clusterColumns, L"b,a");
  EXPECT_EQ(storage.clusterSortColumns, L"b");
  EXPECT_EQ(storage.partitionColumns, L"c");
  EXPECT_EQ(storage.skewColumns, L"c");
}

TEST_P(MetaComTablesTest, TheIndexListUnderAFixedDatePicksTheIndexesDueForRebuild) {
  const int table = AddStageTable("sales");
  // Adds an index that is active unless told otherwise. The extra values join the frequency and
  // the flag, so a case below states just what sets it apart.
  const auto add = [&](const std::string& name, const std::string& frequency, const Repository::ColumnValues& more = {},
                       const std::string& active = "Y") {
    Repository::ColumnValues values{{"ih_rebuild_freq", Text(frequency)}, {"ih_active", Text(active)}};
    values.insert(values.end(), more.begin(), more.end());
    return AddIndex(table, name, values);
  };
  add("daily", "Daily");
  // Upper case and a trailing blank are deliberate: the frequency must match the day's name
  // despite both.
  add("wednesday", "WEDNESDAY ");
  add("monday", "Monday");
  add("never", "Never");
  // Its frequency is Never, so being listed on both dates is due to the pre-drop flag alone.
  add("pre_drop", "Never", {{"ih_pre_drop_flag", Text("Y")}});
  add("end_month", "End Month");
  add("start_month", "Start Month");
  // Due daily, like the first index, so whether it appears depends on the last argument of
  // GetIndexHeaders: true leaves primary indexes out, false lets them in.
  const int primary = add("primary", "Daily", {{"ih_index_type", Text("P")}});
  add("inactive", "Daily", {}, "N");
  // Active and due daily but without a name; it is missing from the results below, so a nameless
  // index is passed over.
  add("", "Daily");

  IndexList list;
  list.key = table;
  clock_.SetDate(2024, 1, 31);  // a Wednesday, the last day of its month
  // The day matches by weekday and by its place in the month, which brings in wednesday and
  // end_month. Of the others that are not listed, monday and start_month wait for another day, and
  // inactive is held back by its flag.
  ASSERT_TRUE(metaCom_->GetIndexHeaders(false, list, false, true, true)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_THAT(Names(list), ::testing::UnorderedElementsAre(L"daily", L"wednesday", L"pre_drop", L"end_month"));

  clock_.SetDate(2024, 2, 1);  // a Thursday, the first day of its month
  // The same list is filled again, and wednesday and end_month must be gone from it, which shows
  // that a read replaces the earlier entries. The primary index joins because the last argument is
  // now false.
  ASSERT_TRUE(metaCom_->GetIndexHeaders(false, list, false, true, false));
  EXPECT_THAT(Names(list), ::testing::UnorderedElementsAre(L"daily", L"pre_drop", L"start_month", L"primary"));

  // With the third argument true and the fourth false, the date no longer brings anything in:
  // daily and start_month would be due on this day, but just the index flagged for pre-drop is
  // left.
  ASSERT_TRUE(metaCom_->GetIndexHeaders(false, list, true, false, true));
  EXPECT_THAT(Names(list), ElementsAre(L"pre_drop"));
  // The arrays of the list run in parallel, so the flag at position 0 belongs to the name at
  // position 0.
  EXPECT_EQ(list.preDropFlags[0], 1);

  // By its key an index is listed whatever its flags and date.
  list.key = primary;
  // With the first argument true, list.key is the key of an index and no longer that of its table.
  // The other arguments would otherwise leave this one out, as it is a primary index without the
  // pre-drop flag.
  ASSERT_TRUE(metaCom_->GetIndexHeaders(true, list, true, true, true));
  EXPECT_THAT(Names(list), ElementsAre(L"primary"));
  EXPECT_EQ(list.keys[0], static_cast<std::uint32_t>(primary));
}

TEST_P(MetaComTablesTest, IndexOwnersAndExportSources) {
  const int table = AddStageTable("owner");
  const int index = AddIndex(table, "owner_ix", {});
  structKvlObject object;
  object.objectKey = index;
  object.objectType = ObjectType::Index;
  // The object is changed in place: it goes in holding the index's key and comes out as the owner,
  // with the owner's key and name. A caller that still needs the index must keep a copy.
  ASSERT_TRUE(metaCom_->LookupIndexOwner(object)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(object.objectKey, table);
  EXPECT_EQ(object.name, L"owner");

  structKvlObject orphan;
  orphan.objectKey = 999;
  // The name is set beforehand to show that a failed lookup leaves the object's name as it was,
  // while the message gives the key that was sought.
  orphan.name = L"kept";
  EXPECT_FALSE(metaCom_->LookupIndexOwner(orphan));
  EXPECT_EQ(orphan.name, L"kept");
  EXPECT_EQ(metaCom_->LastError, L"The owner of index (key - 999) could not be found.");

  // The index of a source mapping belongs to the mapping, which is looked up by its own key.
  constexpr int kMapping = 600;
  const int parent = AddTable(ObjectType::Dimension, "mapped_dim");
  Seed().Insert("kv_source_mapping_tab", {{"smt_source_mapping_key", Number(kMapping)},
                                          {"smt_parent_obj_key", Number(parent)},
                                          {"smt_table_name", Text("mapping")}});
  structKvlObject mapping;
  // The owner written into the index row is the mapping's key, 600. That key has no object row, so
  // an ordinary object lookup would not find the owner.
  mapping.objectKey = AddIndex(kMapping, "mapping_ix", {});
  // The type describes the owner here, not the index: SourceMapping sends the lookup to the
  // mapping table, whereas the type Index was used above for an index on a table.
  mapping.objectType = ObjectType::SourceMapping;
  ASSERT_TRUE(metaCom_->LookupIndexOwner(mapping)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(mapping.objectKey, kMapping);
  EXPECT_EQ(mapping.objectType, ObjectType::SourceMapping);
  EXPECT_EQ(mapping.name, L"mapping");
  EXPECT_EQ(mapping.parentKey, parent);

  const int exportKey = Seed().AddObject("extract", ObjectType::Export);
  int order = 0;
  for (const char* source : {"b", "a", "b", ""}) {
    // An empty string in the loop is stored as NULL, an export column without a source table.
    // Together with the repeated b this checks that the result holds neither a blank entry nor a
    // double one.
    Seed().Insert("kv_export_col", {{"ec_obj_key", Number(exportKey)}, {"ec_order", Number(++order)},
                                    {"ec_src_table", *source ? Text(source) : SqlValue{nullptr}}});
  }
  // The set starts with an entry that is not a source of this export. The true in the call makes
  // the read empty the set first, so "old" must be gone.
  std::set<std::wstring> tables{L"old"};
  ASSERT_TRUE(metaCom_->GetExportSourceTable(exportKey, tables, true));
  EXPECT_THAT(tables, ElementsAre(L"a", L"b"));
}

// A statistics statement is sought in steps: the object's own stored text, then for an index the
// repository's text, and lastly a built-in statement that depends on the database type and the
// kind.
TEST_P(MetaComTablesTest, StatisticsStatementsStoredOrBuiltIn) {
  const int table = AddStageTable("facts", {{"st_schema", Text("o'brien")}});
  const int index = AddIndex(table, "facts_ix", {});
  // The surrounding blanks must be trimmed and $TABLE$ replaced by the table's name, giving
  // "COLLECT STATS ON facts".
  Seed().AddTableAttributes(table, "S", {{"ta_text_7", Text("  COLLECT STATS ON $TABLE$ ")}});
  // A row exists for the index but its text is blank, which must count as having no statement.
  // Taking the row at its word would yield an empty one.
  Seed().AddTableAttributes(index, "S", {{"ta_text_7", Text("   ")}});
  // The key 0 stands for the repository as a whole, and the statement for indexes sits in another
  // text column than an object's own.
  Seed().AddTableAttributes(0, "S", {{"ta_text_11", Text("COLLECT INDEX STATS $SCHEMA$")}});

  // EXPECT is used because the lambda returns the object, and an ASSERT macro can be used only in
  // a function that returns void.
  const auto lookup = [&](int key) {
    structKvlObject object;
    object.objectKey = key;
    EXPECT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found);
    return object;
  };
  const structKvlObject facts = lookup(table);
  std::wstring statement;
  ASSERT_TRUE(metaCom_->GetObjectStatistics(facts, 13, statement)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(statement, L"COLLECT STATS ON facts");
  // An index's blank own row leads to the repository's index statement; its schema is the table's.
  const structKvlObject index1 = lookup(index);
  ASSERT_TRUE(metaCom_->GetObjectStatistics(index1, 13, statement)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(statement, L"COLLECT INDEX STATS kvrepo");
  // No text was stored for kind 12, so the built-in sampling statement is used, with the trailing
  // blank it is built with.
  ASSERT_TRUE(metaCom_->GetObjectStatistics(index1, 12, statement));
  EXPECT_EQ(statement, L"COLLECT STATISTICS USING SAMPLE ON facts_ix ");
  // An index whose owner is not in the repository has no statement, and says why.
  structKvlObject orphan = index1;
  // The new key belongs to an index object without a header row, so the owner cannot be found. The
  // failure of LookupIndexOwner must pass through with its own message instead of a statement
  // without an owner.
  orphan.objectKey = Seed().AddObject("orphan_ix", ObjectType::Index);
  EXPECT_FALSE(metaCom_->GetObjectStatistics(orphan, 13, statement));
  EXPECT_EQ(metaCom_->LastError, L"The owner of index (key - " + std::to_wstring(orphan.objectKey) +
                                     L") could not be found.");

  // A stored statement for DB2 goes to its administrative procedure as a literal.
  const int db2Table = AddStageTable("db2_facts");
  // Kind 11 reads its statement from a different text column than kind 13. The whole text becomes
  // a quoted argument of ADMIN_CMD, so its apostrophe has to be doubled, and o'brien turns into
  // o''brien.
  Seed().AddTableAttributes(db2Table, "S", {{"ta_text_5", Text(" RUNSTATS ON TABLE o'brien.db2_facts ")}});
  structKvlObject db2 = lookup(db2Table);
  // The database type stored on the object picks the statement's dialect, so one seeded table can
  // stand in any database without a connection of that type.
  db2.storedDatabaseType = DatabaseType::Db2;
  ASSERT_TRUE(metaCom_->GetObjectStatistics(db2, 11, statement)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(statement, L"CALL SYSPROC.ADMIN_CMD('RUNSTATS ON TABLE o''brien.db2_facts')");

  // Built in for the other database types: for a table from its own names, for an index from its
  // name and its owner's (here a table in an Oracle schema). The repository's index statement
  // stands for kind 13.
  structKvlObject other;
  // Filled by hand, with the name and schema differing from the full statement name. This shows
  // which is used where: most statements take s.t as it is, while Oracle's dbms_stats call takes
  // the schema and t as separate literals and doubles the schema's apostrophe.
  other.name = L"t";
  other.schema = L"o'brien";
  other.statementName = L"s.t";
  // The owner's schema comes from its target, so the index statements below must follow the index
  // to its table and the table to its target to arrive at o'brien.owner.
  const int oracle = Seed().AddConnection({.name = "ora", .databaseType = DatabaseType::Oracle});
  const int oracleTarget = Seed().AddTarget({.name = "ora_target", .connectionKey = oracle, .schema = "o'brien"});
  const int owner = AddTable(ObjectType::StageTable, "owner", {}, oracleTarget);
  const structKvlObject ownerIndex = lookup(AddIndex(owner, "owner_ix", {}));
  // Sampling is refused where the database has none, for tables and indexes alike (but a Teradata
  // index): no statement, and the refusal as the last error.
  const auto refused = [](const std::wstring& database) {
    return L"Quick Statistics/Analyze (Sampling) not available for " + database + L" Tables";
  };
  struct Case {
    // A reference, so the objects named in the table of cases must outlive it. The loop makes a
    // copy before it changes the database type.
    const structKvlObject& object;
    std::int32_t databaseType;
    std::int32_t kind;
    std::wstring expected;
    // Left empty, it means that the call must succeed. An empty statement is not the same as a
    // refusal: Hive has no statement for kind 13, yet the call returns true and leaves no error.
    std::wstring refusal = {};
  } cases[] = {
      {other, DatabaseType::SqlServer, 12, L"UPDATE STATISTICS s.t WITH SAMPLE 3 PERCENT "},
      {other, DatabaseType::SqlServer, 11, L"UPDATE STATISTICS s.t WITH FULLSCAN "},
      {other, DatabaseType::Oracle, 11, L"ANALYZE TABLE s.t COMPUTE STATISTICS "},
      {other, DatabaseType::Oracle, 14,
       L"BEGIN dbms_stats.gather_table_stats(ownname=>'o''brien', tabname=>'t' ,estimate_percent=>'3' , cascade=>TRUE); END;"},
      {other, DatabaseType::Db2, 11,
       L"CALL SYSPROC.ADMIN_CMD('RUNSTATS ON TABLE s.t  WITH DISTRIBUTION AND DETAILED INDEXES ALL ')"},
      {other, DatabaseType::Db2, 12, L"CALL SYSPROC.ADMIN_CMD('RUNSTATS ON TABLE s.t ')"},
      {other, DatabaseType::Netezza, 13, L"GENERATE STATISTICS ON s.t "},
      {other, DatabaseType::Greenplum, 13, L"ANALYZE s.t "},
      {other, DatabaseType::Hive, 13, L""},
      {ownerIndex, DatabaseType::SqlServer, 11, L"UPDATE STATISTICS o'brien.owner owner_ix WITH FULLSCAN "},
      {ownerIndex, DatabaseType::SqlServer, 14, L"UPDATE STATISTICS o'brien.owner owner_ix WITH SAMPLE 3 PERCENT "},
      {ownerIndex, DatabaseType::Db2, 11, L"CALL SYSPROC.ADMIN_CMD('RUNSTATS ON TABLE o''brien.owner FOR INDEXES owner_ix')"},
      {ownerIndex, DatabaseType::Oracle, 11, L"ANALYZE INDEX owner_ix COMPUTE STATISTICS "},
      {ownerIndex, DatabaseType::Oracle, 12, L"ANALYZE INDEX owner_ix ESTIMATE STATISTICS SAMPLE 3 PERCENT "},
      {ownerIndex, DatabaseType::Oracle, 14,
       L"BEGIN dbms_stats.gather_index_stats(ownname=>'o''brien', indname=>'owner_ix' ,estimate_percent=>'3' ); END;"},
      {ownerIndex, DatabaseType::Netezza, 11, L"GENERATE STATISTICS ON owner_ix "},
      {facts, DatabaseType::Teradata, 14, L"", refused(L"Teradata")},
      {other, DatabaseType::Netezza, 12, L"", refused(L"Netezza")},
      {ownerIndex, DatabaseType::Netezza, 14, L"", refused(L"Netezza")},
      {other, DatabaseType::Greenplum, 14, L"", refused(L"Greenplum")},
      {ownerIndex, DatabaseType::ParAccel, 12, L"", refused(L"ParAccel")},
  };
  // Kinds 12 and 14 are the sampled ones in these cases, which is why the refusals occur for those
  // two; kinds 11 and 13 give the full statements.
  for (const Case& c : cases) {
    structKvlObject object = c.object;
    object.storedDatabaseType = c.databaseType;
    // The text left in the variable must be overwritten even when the call is refused, so that a
    // caller cannot run the statement of an earlier object.
    statement = L"left over";
    metaCom_->LastError.clear();
    EXPECT_EQ(metaCom_->GetObjectStatistics(object, c.kind, statement), c.refusal.empty())
        << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(statement, c.expected) << "database type " << c.databaseType << ", kind " << c.kind;
    EXPECT_EQ(metaCom_->LastError, c.refusal) << "database type " << c.databaseType << ", kind " << c.kind;
  }
}

// Checks for five kinds of object which table is stamped, in which date columns, and that a
// neighbouring row is left alone.
TEST_P(MetaComTablesTest, DatesAreStampedOnTheObjectsOwnTable) {
  const int table = AddStageTable("stamped");
  const int fact = AddTable(ObjectType::FactTable, "stamped_fact");
  const int index = AddIndex(table, "stamped_ix", {});
  const int cube = Seed().AddObject("stamped_cube", Repository::ObjectType::Cube);
  // The two kinds of cube are inserted by hand, an object row and a bare row in their own table,
  // as the stamping needs no more than the key.
  Seed().Insert("kv_cube_tab", {{"ct_obj_key", Number(cube)}});
  const int olapCube = Seed().AddObject("stamped_olap", Repository::ObjectType::OlapCube);
  Seed().Insert("kv_olap_cube", {{"oc_obj_key", Number(olapCube)}});
  // A second row of each table stays as it was.
  AddStageTable("other");
  AddTable(ObjectType::FactTable, "other_fact");
  AddIndex(table, "other_ix", {});
  Seed().Insert("kv_cube_tab", {{"ct_obj_key", Number(cube + 100)}});
  Seed().Insert("kv_olap_cube", {{"oc_obj_key", Number(olapCube + 100)}});

  // The kinds differ in what is stamped: tables get a created and a modified date, an index its
  // rebuilt date while ih_updated must stay empty, and the cubes a single date. The second index
  // has the same owner, so the stamp has to go by the index's own key.
  struct Case {
    int key;
    std::int32_t objectType;
    std::string keyColumn;
    std::string stamped;  // the rows stamped
  } cases[] = {
      {table, ObjectType::StageTable,
       "st_obj_key", "FROM kv_stage_tab WHERE st_dbcreated_dt IS NOT NULL AND st_dbmodified_dt IS NOT NULL"},
      {fact, ObjectType::FactTable,
       "ft_obj_key", "FROM kv_fact_tab WHERE ft_dbcreated_dt IS NOT NULL AND ft_dbmodified_dt IS NOT NULL"},
      {index, ObjectType::Index, "ih_index_key", "FROM kv_index_header WHERE ih_rebuilt IS NOT NULL AND ih_updated IS NULL"},
      {cube, Repository::ObjectType::Cube, "ct_obj_key", "FROM kv_cube_tab WHERE ct_updated IS NOT NULL"},
      {olapCube, Repository::ObjectType::OlapCube, "oc_obj_key", "FROM kv_olap_cube WHERE oc_modified_dt IS NOT NULL"},
  };
  for (const Case& c : cases) {
    structKvlObject object;
    object.objectKey = c.key;
    object.objectType = c.objectType;
    ASSERT_TRUE(metaCom_->TouchObjectDates(object)) << Platform::ToUtf8(metaCom_->LastError);
    // group_concat joins the keys of the stamped rows with commas, so equality with one key shows
    // that this row was stamped and no other. A second stamped row would give something like
    // "5,9".
    EXPECT_EQ(Value("SELECT group_concat(" + c.keyColumn + ") " + c.stamped), std::to_string(c.key)) << c.stamped;
  }
}

TEST_P(MetaComTablesTest, HiveTargetsAreFoundOnlyWithATarget) {
  const int hive = Seed().AddConnection({.name = "hive", .databaseType = DatabaseType::Hive});
  // The Hive connection exists already, but without a target it does not count.
  EXPECT_TRUE(metaCom_->IsThereAnyHiveTargetConnection().IsAbsent());
  Seed().AddTarget({.name = "lake", .connectionKey = hive});
  EXPECT_TRUE(metaCom_->IsThereAnyHiveTargetConnection().IsFound());
  // Finding no target is an ordinary answer, so nothing may have been written to the error log.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_wrk_error_log"), 0);
  // Targets that cannot be read are no answer either way.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_dbc_target");
  // The result has three states, and a failed read must not be reported as absent, or a caller
  // would carry on as if there were no Hive target.
  EXPECT_TRUE(metaCom_->IsThereAnyHiveTargetConnection().IsFailed());
}

TEST_P(MetaComTablesTest, JoinsGroupIntoRelationships) {
  // Writes one row for each pair of columns. A relationship over several columns has several rows,
  // which tj_part numbers and tj_max_part counts.
  const auto join = [&](int key, int parent, int child, int part, int maxPart, const std::string& column) {
    Seed().Insert("kv_table_joins", {{"tj_join_key", Number(key)}, {"tj_parent_obj_key", Number(parent)},
                                     {"tj_child_obj_key", Number(child)}, {"tj_parent_obj_type", Number(7)},
                                     {"tj_child_obj_type", Number(6)}, {"tj_part", Number(part)},
                                     {"tj_max_part", Number(maxPart)}, {"tj_priority", Number(1)},
                                     {"tj_parent_table", Text("p")}, {"tj_child_table", Text("c")},
                                     {"tj_parent_column", Text(column)}, {"tj_child_column", Text(column + "_c")}});
  };
  // Two parts of one relationship, with the keys 5 and 6. They are to come back as a single entry
  // under the first part's key, 5, with the columns k1 and k2 in the order of their parts.
  join(5, 100, 200, 1, 2, "k1");
  join(6, 100, 200, 2, 2, "k2");
  // Here 100 is the child, so both directions must be found. The join after it does not involve
  // 100 and must stay out.
  join(9, 300, 100, 1, 1, "z");
  join(12, 400, 500, 1, 1, "other");

  // Starts with an entry already in the vector; the size of 2 below shows that a read replaces the
  // contents instead of adding to them.
  std::vector<TableRelationship> relationships{TableRelationship{}};
  ASSERT_TRUE(metaCom_->GetTableJoins(100, relationships)) << Platform::ToUtf8(metaCom_->LastError);
  ASSERT_EQ(relationships.size(), 2u);
  EXPECT_EQ(relationships[0].relationshipKey, 5);
  EXPECT_TRUE(relationships[0].priority);
  EXPECT_EQ(relationships[0].childObjectKey, 200);
  ASSERT_EQ(relationships[0].columns.size(), 2u);
  EXPECT_EQ(relationships[0].columns[1].parentColumn, L"k2");
  EXPECT_EQ(relationships[0].columns[1].childColumn, L"k2_c");
  EXPECT_EQ(relationships[1].relationshipKey, 9);
  EXPECT_EQ(relationships[1].parentObjectKey, 300);

  // An object without joins is no error: the call succeeds and empties the vector that the
  // previous read had filled.
  ASSERT_TRUE(metaCom_->GetTableJoins(42, relationships));
  EXPECT_TRUE(relationships.empty());
}

// Each of the three columns brings several settings together, so that the join kinds, the
// expressions and the case texts can be checked against one another in a single read.
TEST_P(MetaComTablesTest, ColumnsWithTheirJoinsExpressionsAndCharacterSets) {
  const int table = AddStageTable("customers");
  // The join flag with MANUAL_JOIN; gives the join kind 2. The case flag is accepted in lower
  // case, and the blanks around the data type are trimmed.
  AddStageColumn(table, 1, "id", {{"sc_src_table", Text("crm")}, {"sc_src_column", Text("cust_id")},
                                  {"sc_join_flag", Text("Y")}, {"sc_attributes", Text("MANUAL_JOIN;")},
                                  {"sc_case_flag", Text("u")}, {"sc_data_type", Text(" INTEGER ")}});
  // This column has no join flag of its own, but shares the source table crm with id and so takes
  // over its join kind, while its rowJoinKind stays 0. Its transformation is nothing but a
  // comment, so the expression falls back to crm.name. The compress flag N makes the stored value
  // x disappear.
  AddStageColumn(table, 2, "name", {{"sc_src_table", Text("crm")}, {"sc_src_column", Text("name")},
                                    {"sc_transform_code", Text("-- only a comment")},
                                    {"sc_attributes", Text("CSET=0007 LATIN")}, {"sc_compress_flag", Text("N")},
                                    {"sc_compress_value", Text("x")}, {"sc_case_flag", Text("b")}});
  // A source held before the join makes the kind 3 instead of 2. The comment after the
  // transformation is cut off together with the blank before it, and the unknown case flag X
  // yields an empty text.
  AddStageColumn(table, 3, "region", {{"sc_src_table", Text("geo")}, {"sc_src_column", Text("code")},
                                      {"sc_join_flag", Text("Y")}, {"sc_pre_join_source", Text("pre")},
                                      {"sc_transform_code", Text("UPPER(code) -- tidy\n")},
                                      {"sc_case_flag", Text("X")}});
  structKvlObject object;
  object.objectKey = table;
  ASSERT_EQ(metaCom_->LookupObject(object, false, true), KvlObjectLookupResult::Found);
  auto list = MakeColumnDefinitionList();
  list->objectKey = table;
  list->objectType = ObjectType::StageTable;
  list->databaseType = DatabaseType::Teradata;
  ASSERT_TRUE(metaCom_->GetColumnInfo(object, *list)) << Platform::ToUtf8(metaCom_->LastError);
  ASSERT_EQ(list->columnCount, 3);
  EXPECT_TRUE(list->valid);
  // The entries are counted from 1, so the first column is at position 1 and entry 0 stays unused,
  // as the check on its empty name confirms.
  const ColumnDefinition& id = list->entries[1];
  EXPECT_EQ(id.dataType, L"INTEGER");
  EXPECT_EQ(id.caseSpecific, L"UPPERCASE CASESPECIFIC");
  EXPECT_EQ(id.joinKind, 2);
  const ColumnDefinition& name = list->entries[2];
  EXPECT_EQ(name.joinKind, 2) << "the same source table as a manual join";
  EXPECT_EQ(name.rowJoinKind, 0);
  EXPECT_EQ(name.sourceExpression, L"crm.name");
  EXPECT_EQ(name.characterSet, L"LATIN");
  EXPECT_FALSE(name.isCompressed);
  EXPECT_EQ(name.compressValue, L"");
  EXPECT_EQ(name.caseSpecific, L"UPPERCASE NOT CASESPECIFIC");
  const ColumnDefinition& region = list->entries[3];
  EXPECT_EQ(region.joinKind, 3);
  EXPECT_EQ(region.caseSpecific, L"");
  EXPECT_EQ(region.sourceExpression, L"UPPER(code)");
  EXPECT_TRUE(list->entries[0].name.empty());

  // The same list and object are used again with a type that has no column table here, so the
  // refusal is due to the type alone.
  list->objectType = 34;
  EXPECT_FALSE(metaCom_->GetColumnInfo(object, *list));
  EXPECT_EQ(metaCom_->LastError, L"Invalid Key or Object Type passed to GetColumn Info");
}

TEST_P(MetaComTablesTest, MoreColumnsThanTheListHoldsAreRefused) {
  const int table = AddStageTable("wide");
  // The recursive query makes 2049 rows in one statement, c1 to c2049, which is exactly one more
  // than the list holds.
  Repository::ExecuteSql(Db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2049) "
                               "INSERT INTO kv_stage_col (sc_obj_key, sc_col_name, sc_order) SELECT " +
                                   std::to_string(table) + ", 'c' || i, i FROM n");
  structKvlObject object;
  object.objectKey = table;
  auto list = MakeColumnDefinitionList();
  list->objectKey = table;
  list->objectType = ObjectType::StageTable;
  // The read is refused as a whole instead of returning the first 2048 columns, and valid stays
  // false so that a shortened list is not taken for the full one.
  EXPECT_FALSE(metaCom_->GetColumnInfo(object, *list));
  EXPECT_EQ(metaCom_->LastError, L"The object has more than 2048 columns; its column list cannot be read.");
  EXPECT_FALSE(list->valid);

  // Removing the last row leaves exactly 2048, the largest number that fits. As the entries count
  // from 1, the last column sits at position 2048.
  Repository::ExecuteSql(Db(), "DELETE FROM kv_stage_col WHERE sc_order = 2049");
  ASSERT_TRUE(metaCom_->GetColumnInfo(object, *list));
  EXPECT_EQ(list->columnCount, 2048);
  EXPECT_EQ(list->entries[2048].name, L"c2048");
}

// The tool is chosen by the kind of object, its connection's type and the version noted there, and
// then looked for as a file in the given directory.
TEST_P(MetaComTablesTest, TheCubeToolFollowsTheConnectionAndMustBeInstalled) {
  const std::filesystem::path programs = folder_ / "programs";
  std::filesystem::create_directories(programs);
  // Two tools are present as small files. KvlCube15 is left out on purpose, so that a tool
  // correctly chosen but not installed can be tested.
  for (const char* tool : {"KvlCube9", "KvlCube10"}) std::ofstream(programs / tool) << "#!/bin/sh\n";
  // The directory is passed with its closing slash.
  const std::wstring directory = Platform::FromUtf8(programs.string()) + L"/";

  // For a connection of type M without a version, a cube gets KvlCube9 and an OLAP object
  // KvlCube10. Type A leads to the obsolete KvlCube.
  const int analysis = Seed().AddConnection({.name = "msas", .type = "M"});
  const int legacy = Seed().AddConnection({.name = "olap2000", .type = "A"});
  // The number after the name gives the length of the value that follows: 4 for 2019. This version
  // leads to KvlCube15.
  const int olap2019 = Seed().AddConnection({.name = "msas19", .type = "M", .attributes = "MsasDbClientVersion~=4;2019"});
  const int olapPlain = Seed().AddConnection({.name = "msas_plain", .type = "M"});
  // A version in the connection's note is the note's text.
  const int olapNoted =
      Seed().AddConnection({.name = "msas_noted", .type = "M", .attributes = "Notes~=27;MsasDbClientVersion~=4;2019"});
  // Writes the object and its row in kv_cube_tab. The OLAP objects below have tables of their own
  // and are inserted separately.
  auto addCube = [&](const std::string& name, int type, int connection, const std::string& spec,
                     const std::string& attributes) {
    const int key = Seed().AddObject(name, type);
    Seed().Insert("kv_cube_tab", {{"ct_obj_key", Number(key)}, {"ct_connect_key", Number(connection)},
                                  {"ct_gen_spec", Text(spec)}, {"ct_attributes", Text(attributes)}});
    return key;
  };
  // The apostrophe in the name is deliberate: the virtual cube finds its base by this name, so the
  // search must cope with a quote. Its own connection is the legacy one, so getting KvlCube9
  // proves that the base cube's connection was used.
  const int sales = addCube("O'Sales", 15, analysis, "", "");
  const int old = addCube("old_cube", 15, legacy, "", "");
  // A virtual cube takes the tool of its base cube, named (quote and all) in its attributes.
  const int virtualCube = addCube("virtual_sales", 16, legacy, "VIRTUAL", "O'Sales,other");
  // Its connection key, 9999, has no row, whereas the next object lacks even a cube row. The two
  // must give different messages, as one asks the user to choose a connection and the other
  // reports what the repository does not hold.
  const int lonely = addCube("lonely", 15, 9999, "", "");
  const int rowless = Seed().AddObject("rowless", 15);
  const int olapCube = Seed().AddObject("olap_cube", 23);
  Seed().Insert("kv_olap_cube", {{"oc_obj_key", Number(olapCube)}, {"oc_connect_key", Number(olap2019)}});
  const int olapDim = Seed().AddObject("olap_dim", 24);
  Seed().Insert("kv_olap_dim", {{"od_obj_key", Number(olapDim)}, {"od_connect_key", Number(olapPlain)}});
  // The note's length, 27, covers the whole of "MsasDbClientVersion~=4;2019", so nothing is left
  // over as a version and the tool stays KvlCube10. A plain search for the attribute's name would
  // wrongly arrive at KvlCube15.
  const int notedDim = Seed().AddObject("noted_dim", 24);
  Seed().Insert("kv_olap_dim", {{"od_obj_key", Number(notedDim)}, {"od_connect_key", Number(olapNoted)}});
  const int table = Seed().AddObject("plain_table", ObjectType::StageTable);

  // The tool may be filled in although found is false: an obsolete or missing tool is still named,
  // and it stays empty when none could be determined. The x in the messages is the name passed by
  // the caller, not the one in the repository.
  struct Case {
    int key;
    bool found;
    std::wstring tool;
    std::wstring message;
  } cases[] = {
      {sales, true, L"KvlCube9", L""},
      {virtualCube, true, L"KvlCube9", L""},
      {old, false, L"KvlCube", L"The object x requires an obsolete Cube tool (KvlCube), which has been removed."},
      {olapCube, false, L"KvlCube15",
       L"The Cube tool KvlCube15 required by the object x is missing. Please repair your installation."},
      {olapDim, true, L"KvlCube10", L""},
      {notedDim, true, L"KvlCube10", L""},
      {lonely, false, L"",
       L"Unable to determine which Kelvarin Cube tool to run for the object x.\n\nCheck that a connection is chosen "
       L"for this object."},
      {rowless, false, L"",
       L"Unable to determine which Kelvarin Cube tool to run for the object x: the repository holds no cube of it, or "
       L"none of its base cube."},
      {table, false, L"",
       L"Unable to determine which Kelvarin Cube tool to run for the object x: it is neither a cube nor an OLAP "
       L"object."},
      {4711, false, L"",
       L"Unable to determine which Kelvarin Cube tool to run for the object x: the repository has no object of key "
       L"4711."},
  };
  for (const Case& c : cases) {
    std::wstring tool, message;
    EXPECT_EQ(metaCom_->GetCubeTool(directory, L"x", c.key, tool, message), c.found) << c.key;
    EXPECT_EQ(tool, c.tool) << c.key;
    EXPECT_EQ(message, c.message) << c.key;
  }

  // A connection that cannot be read is no answer: the cube is not taken for one without a connection.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_dbc_connect");
  std::wstring tool, message;
  // This cube was found in the loop above, so the failure now is due to the dropped table. The
  // message must say that the tool could not be read and carry the underlying error, which names
  // the table, instead of asking for a connection to be chosen.
  EXPECT_FALSE(metaCom_->GetCubeTool(directory, L"x", sales, tool, message));
  EXPECT_THAT(Platform::ToUtf8(message), ::testing::StartsWith("The Kelvarin Cube tool to run for the object x could "
                                                               "not be read: Attempt to find the Cube tool has failed!"));
  EXPECT_THAT(Platform::ToUtf8(message), ::testing::HasSubstr("kv_dbc_connect"));
}

// Runs the suite once for each repository listed, at present the tdlite one. The repository's name
// becomes part of the test name, so it may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComTablesTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
