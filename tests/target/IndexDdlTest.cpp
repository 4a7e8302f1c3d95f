// The index DDL of each database type, built from index rows as the repository holds them.
#include <gtest/gtest.h>

#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"
#include "target/IndexDdl.h"

namespace Kelvarin::TargetAccess {
namespace {

// The row of table 7 as each database type names it. Teradata gets a two-part name and no schema.
// SQL Server and PDW get a three-part statement name beside the shorter schema-qualified one, and
// the expected texts need both: SQL Server creates on dw.dbo.orders but drops dbo.orders.ix_ab. A
// wrong name in either field therefore shows in one of the two statements.
structKvlObject Table(std::int32_t databaseType) {
  structKvlObject table;
  table.name = L"orders";
  table.objectKey = 7;
  table.objectType = 7;
  table.databaseType = databaseType;
  table.statementTerminator = L";";
  switch (databaseType) {
    case DatabaseType::Teradata: table.statementName = L"dw.orders"; break;
    case DatabaseType::SqlServer:
    case DatabaseType::Pdw:
      table.schema = L"dbo";
      table.statementName = L"dw.dbo.orders";
      table.schemaQualifiedName = L"dbo.orders";
      break;
    // Oracle empties the terminator and then falls through to share the schema names of the
    // default branch. That is why the expected Oracle texts end without ";" while those of DB2,
    // Greenplum and the custom type keep it.
    case DatabaseType::Oracle:
      table.statementTerminator = L"";
      [[fallthrough]];
    default:
      table.schema = L"sales";
      table.statementName = L"sales.orders";
      table.schemaQualifiedName = L"sales.orders";
  }
  return table;
}

// The least an index row holds: a name, the key 7 that Table() gives its table, and the active
// flag. What a case does not set stays at the default of IndexHeader, and the expected texts
// depend on those defaults, so a changed default shows up here as changed DDL.
IndexHeader Header(std::wstring name) {
  IndexHeader header;
  header.name = std::move(name);
  header.tableKey = 7;
  header.active = L"Y";
  return header;
}

// Serves both as the result and as the expectation of a case. An empty statement stands for an
// index that gets no create DDL.
struct Built {
  std::wstring statement;
  std::vector<std::wstring> followUps;
  std::wstring drop;
};

// Builds the create and drop texts of one index the way a caller has to pair them: whether it is
// partitioned follows from the partition list, and the same flag goes to both sides. With a
// different flag an index could be created as a constraint and dropped as an index. The key uk_o
// with partition P1 is created by CREATE UNIQUE INDEX and dropped by DROP INDEX, while the
// unpartitioned pk_o is a constraint in both.
Built Build(const IndexHeader& header, std::int32_t databaseType, std::wstring columns, std::wstring included = L"",
            std::vector<std::wstring> partitions = {}) {
  const structKvlObject table = Table(databaseType);
  const bool partitioned = !partitions.empty();
  const auto ddl = BuildCreateIndexDdl(header, table, columns, included, partitioned, partitions);
  Built built;
  // Without DDL the statement stays empty, so that the case fails in its comparison and nothing
  // empty is dereferenced.
  if (ddl) {
    built.statement = ddl->statement;
    built.followUps = ddl->followUps;
  }
  built.drop = BuildDropIndexDdl(header, table, IsPrimaryKeyForm(header, databaseType, partitioned));
  return built;
}

// The headers are filled first, grouped by database type, and each is then paired in the table
// below with the exact text expected. The comparison is by character, so doubled blanks and a
// blank before the terminator belong to the expectation.
TEST(IndexDdlTest, EachDatabaseTypeWritesItsOwnStatements) {
  IndexHeader secondary = Header(L"ix_b");
  IndexHeader unique = Header(L"ux_c");
  // Lower case on purpose: the flag counts in either letter case, as the key type "a" does for SQL
  // Server further down.
  unique.unique = L"y";
  IndexHeader hash = Header(L"hx");
  hash.indexType = L"H";
  hash.hashPartition = L"(a)";
  hash.hashOrderBy = L"VALUES (a)";
  IndexHeader function = Header(L"fx");
  // The four digits give the length of the value after the colon: UPPER(name) has 11 characters.
  // The case passes no columns, and the expression takes their place between the parentheses.
  function.options = L"function_index=0011:UPPER(name)";

  IndexHeader sqlPrimary = Header(L"pk_orders");
  sqlPrimary.unique = L"Y";
  sqlPrimary.keyType = L"a";
  sqlPrimary.clustered = L"Y";
  // A primary key is written as a constraint, which takes no filter: the expected text leaves this
  // condition out.
  sqlPrimary.where = L"a > 0";
  IndexHeader sqlCovering = Header(L"ix_ab");
  sqlCovering.where = L"a > 0";
  // ONLINE=ON has 9 characters, so the value ends before the ";" and the compression is read as an
  // entry of its own. The expected WITH list has a fixed order: sort, build options, compression,
  // MAXDOP, FILLFACTOR.
  sqlCovering.options = L"sortintemp=TR;buildopts=0009:ONLINE=ON;datacompression=PAGE;";
  sqlCovering.parallel = 4;
  // For SQL Server the number goes into FILLFACTOR unchanged: 80 gives FILLFACTOR = 80, not 20.
  sqlCovering.pctFree = 80;
  sqlCovering.tablespace = L"fg1";
  IndexHeader sqlFiltered = Header(L"ix_f");
  // A condition that already begins with WHERE, leading blanks aside, is taken as it stands, which
  // explains the two blanks before WHERE in the expected text. One without the word, as in the
  // covering index, is put in parentheses after an added WHERE.
  sqlFiltered.where = L"  WHERE a > 0 ";
  IndexHeader columnstore = Header(L"cci");
  columnstore.options = L"columnstore=TR";
  columnstore.clustered = L"Y";
  columnstore.parallel = 2;
  IndexHeader columnstoreWithOptions = columnstore;
  // The length 13 takes in the blank after OFF. With parallel at 0 no MAXDOP is written, so the
  // build options stand alone in the WITH list.
  columnstoreWithOptions.options = L"columnstore=TR;buildopts=0013:ONLINE = OFF ;";
  columnstoreWithOptions.parallel = 0;

  IndexHeader oraclePacked = Header(L"ix_a");
  // Two percentages packed in one number: 10020 is read as 10 and 20, giving PCTFREE 10 and
  // PCTINCREASE 20, and the 5 of pctFree is passed over. The plain variant below holds just 20, so
  // there pctFree counts and PCTFREE is 5.
  oraclePacked.pctIncrease = 10020;
  oraclePacked.pctFree = 5;
  IndexHeader oraclePlain = oraclePacked;
  oraclePlain.pctIncrease = 20;
  IndexHeader oraclePrimary = Header(L"pk_o");
  oraclePrimary.unique = L"Y";
  oraclePrimary.keyType = L"A";
  // In the constraint form the parallel degree does not go into the ALTER TABLE: it comes, with
  // NOLOGGING, in a follow-up on the index. As a plain index the same settings stand in the CREATE
  // statement itself.
  oraclePrimary.parallel = 4;
  oraclePrimary.initialKb = 64;
  oraclePrimary.nextKb = 32;
  oraclePrimary.bufferPool = L"k";
  IndexHeader oracleLocal = Header(L"bx");
  oracleLocal.indexType = L"B";
  oracleLocal.partitionType = L"L";
  // Entries without a number to write: compressed=0 gives a bare COMPRESS, and the parallel degree
  // of 1 below gives PARALLEL without a figure, where 4 gives PARALLEL 4.
  oracleLocal.options = L"invisible=TRUE;compute_stats;compressed=0;";
  oracleLocal.parallel = 1;
  // The same key settings as the primary key; the partition passed with it in its case is what
  // turns the constraint into a unique index. Its partition type "G" writes the partition list
  // without LOCAL.
  IndexHeader oraclePartitionedKey = oraclePrimary;
  oraclePartitionedKey.name = L"uk_o";
  oraclePartitionedKey.partitionType = L"G";

  // Left without percentages, against the next header, which sets them to 0: for DB2 an unset
  // percentage writes no clause, while 0 is a value and writes PCTFREE 0.
  IndexHeader db2Nulls = Header(L"ix_a");
  IndexHeader db2Zeros = Header(L"ix_z");
  db2Zeros.pctFree = 0;
  db2Zeros.pctFree2 = 0;
  db2Zeros.minPctUsed = 0;
  db2Zeros.clustered = L"Y";
  db2Zeros.options = L"create_stats=0013:COLLECT STATS";
  IndexHeader db2Primary = Header(L"pk");
  db2Primary.unique = L"Y";
  db2Primary.keyType = L"A";
  db2Primary.pctFree = 10;

  IndexHeader greenplumBitmap = Header(L"bx");
  greenplumBitmap.indexType = L"B";
  // Greenplum does not cluster in the CREATE INDEX: the flag becomes a follow-up ALTER TABLE that
  // names the index.
  greenplumBitmap.clustered = L"Y";
  greenplumBitmap.pctFree = 70;
  greenplumBitmap.where = L"a > 0";
  greenplumBitmap.tablespace = L"ts1";
  IndexHeader greenplumPartial = Header(L"ix");
  greenplumPartial.where = L"where a > 0";

  // The built texts are computed while the array is filled, so every Build call has run before the
  // first comparison.
  struct Case {
    const char* name;
    Built built;
    Built expected;
  } cases[] = {
      {"Teradata secondary", Build(secondary, DatabaseType::Teradata, L"b"),
       {L"CREATE INDEX ix_b (b) ON dw.orders;", {}, L"DROP INDEX ix_b ON dw.orders ;"}},
      {"Teradata unique", Build(unique, DatabaseType::Teradata, L"c"),
       {L"CREATE UNIQUE INDEX ux_c (c) ON dw.orders;", {}, L"DROP INDEX ux_c ON dw.orders ;"}},
      {"Teradata hash", Build(hash, DatabaseType::Teradata, L"a,b"),
       {L"CREATE HASH INDEX dw.hx (a,b) ON dw.orders BY (a) ORDER BY VALUES (a);", {}, L"DROP HASH INDEX dw.hx ;"}},
      {"function index", Build(function, DatabaseType::Teradata, L""),
       {L"CREATE INDEX fx (UPPER(name)) ON dw.orders;", {}, L"DROP INDEX fx ON dw.orders ;"}},
      {"SQL Server primary key", Build(sqlPrimary, DatabaseType::SqlServer, L"id"),
       {L"ALTER TABLE dw.dbo.orders ADD CONSTRAINT pk_orders PRIMARY KEY CLUSTERED (id) WITH (SORT_IN_TEMPDB = OFF);",
        {},
        L"ALTER TABLE dw.dbo.orders DROP CONSTRAINT pk_orders ;"}},
      {"SQL Server covering index", Build(sqlCovering, DatabaseType::SqlServer, L"a,b", L"c"),
       {L"CREATE NONCLUSTERED INDEX ix_ab ON dw.dbo.orders (a,b) INCLUDE (c) WHERE (a > 0) WITH (SORT_IN_TEMPDB = ON, "
        L"ONLINE=ON, DATA_COMPRESSION=PAGE, MAXDOP = 4, FILLFACTOR = 80) ON fg1;",
        {},
        L"DROP INDEX dbo.orders.ix_ab ;"}},
      {"SQL Server filter written as a where", Build(sqlFiltered, DatabaseType::SqlServer, L"a"),
       {L"CREATE NONCLUSTERED INDEX ix_f ON dw.dbo.orders (a)  WHERE a > 0 WITH (SORT_IN_TEMPDB = OFF);", {},
        L"DROP INDEX dbo.orders.ix_f ;"}},
      {"SQL Server clustered columnstore", Build(columnstore, DatabaseType::SqlServer, L""),
       {L"CREATE CLUSTERED COLUMNSTORE INDEX cci ON dw.dbo.orders WITH ( MAXDOP = 2 );", {},
        L"DROP INDEX dbo.orders.cci ;"}},
      {"SQL Server columnstore options", Build(columnstoreWithOptions, DatabaseType::SqlServer, L"a"),
       {L"CREATE CLUSTERED COLUMNSTORE INDEX cci ON dw.dbo.orders (a) WITH ( ONLINE = OFF );", {},
        L"DROP INDEX dbo.orders.cci ;"}},
      {"PDW clustered columnstore", Build(columnstore, DatabaseType::Pdw, L"ignored"),
       {L"CREATE CLUSTERED COLUMNSTORE INDEX cci ON dw.dbo.orders;", {}, L"DROP INDEX cci ON dw.dbo.orders ;"}},
      {"Oracle packed percentages", Build(oraclePacked, DatabaseType::Oracle, L"a"),
       {L"CREATE INDEX sales.ix_a ON sales.orders (a) NOLOGGING PCTFREE 10  STORAGE (PCTINCREASE 20 )", {},
        L"DROP INDEX sales.ix_a "}},
      {"Oracle plain percentages", Build(oraclePlain, DatabaseType::Oracle, L"a"),
       {L"CREATE INDEX sales.ix_a ON sales.orders (a) NOLOGGING PCTFREE 5  STORAGE (PCTINCREASE 20 )", {},
        L"DROP INDEX sales.ix_a "}},
      {"Oracle primary key", Build(oraclePrimary, DatabaseType::Oracle, L"id"),
       {L"ALTER TABLE sales.orders ADD CONSTRAINT pk_o PRIMARY KEY (id) USING INDEX PCTFREE 0  STORAGE (INITIAL 64K "
        L"NEXT 32K PCTINCREASE 0 BUFFER_POOL KEEP )",
        {L"ALTER INDEX sales.pk_o NOLOGGING PARALLEL 4"},
        L"ALTER TABLE sales.orders DROP CONSTRAINT pk_o "}},
      {"Oracle local bitmap index", Build(oracleLocal, DatabaseType::Oracle, L"a", L"", {L"P1", L"P2"}),
       {L"CREATE BITMAP INDEX sales.bx ON sales.orders (a) NOLOGGING PARALLEL INVISIBLE COMPUTE STATISTICS COMPRESS "
        L"PCTFREE 0  STORAGE (PCTINCREASE 0 )LOCAL ( PARTITION P1 , PARTITION P2  )",
        {},
        L"DROP INDEX sales.bx "}},
      {"Oracle partitioned alternate key: an index, dropped as one",
       Build(oraclePartitionedKey, DatabaseType::Oracle, L"id", L"", {L"P1"}),
       {L"CREATE UNIQUE INDEX sales.uk_o ON sales.orders (id) NOLOGGING PARALLEL 4 PCTFREE 0  STORAGE (INITIAL 64K "
        L"NEXT 32K PCTINCREASE 0 BUFFER_POOL KEEP )( PARTITION P1  )",
        {},
        L"DROP INDEX sales.uk_o "}},
      {"DB2 without percentages", Build(db2Nulls, DatabaseType::Db2, L"a"),
       {L"CREATE INDEX sales.ix_a ON sales.orders (a);", {}, L"DROP INDEX sales.ix_a ;"}},
      {"DB2 percentages of 0", Build(db2Zeros, DatabaseType::Db2, L"a"),
       {L"CREATE INDEX sales.ix_z ON sales.orders (a) CLUSTER PCTFREE 0 LEVEL2 PCTFREE 0 MINPCTUSED 0 COLLECT STATS;",
        {},
        L"DROP INDEX sales.ix_z ;"}},
      {"DB2 primary key", Build(db2Primary, DatabaseType::Db2, L"id"),
       {L"ALTER TABLE sales.orders ADD CONSTRAINT pk PRIMARY KEY (id);", {},
        L"ALTER TABLE sales.orders DROP CONSTRAINT pk ;"}},
      {"Greenplum clustered bitmap", Build(greenplumBitmap, DatabaseType::Greenplum, L"a"),
       {L"CREATE INDEX bx ON sales.orders USING BITMAP (a) WITH ( FILLFACTOR = 70 ) TABLESPACE ts1;",
        {L"ALTER TABLE sales.orders CLUSTER ON bx"},
        L"DROP INDEX sales.bx ;"}},
      {"Greenplum partial btree", Build(greenplumPartial, DatabaseType::Greenplum, L"a"),
       {L"CREATE INDEX ix ON sales.orders USING BTREE (a) where a > 0;", {}, L"DROP INDEX sales.ix ;"}},
      {"custom database", Build(secondary, DatabaseType::Custom, L"b"),
       {L"CREATE INDEX ix_b ON sales.orders (b);", {}, L"DROP INDEX sales.ix_b ;"}},
  };
  // The name tells which case failed, and EXPECT lets the remaining cases run. Statements are
  // converted to UTF-8 so that a mismatch prints as readable text.
  for (const Case& c : cases) {
    EXPECT_EQ(Platform::ToUtf8(c.built.statement), Platform::ToUtf8(c.expected.statement)) << c.name;
    EXPECT_EQ(c.built.followUps, c.expected.followUps) << c.name;
    EXPECT_EQ(Platform::ToUtf8(c.built.drop), Platform::ToUtf8(c.expected.drop)) << c.name;
  }
}

// For SQL Server an empty column list gives no DDL at all, unless the index is clustered: then the
// statement is written without parentheses after the table name.
TEST(IndexDdlTest, AnIndexWithoutColumnsIsBuiltOnlyWhenClustered) {
  IndexHeader header = Header(L"ix");
  EXPECT_FALSE(BuildCreateIndexDdl(header, Table(DatabaseType::SqlServer), L"", L"", false, {}));
  header.clustered = L"Y";
  const auto ddl = BuildCreateIndexDdl(header, Table(DatabaseType::SqlServer), L"", L"", false, {});
  // Stops the test here when there is no DDL, as the next line dereferences it.
  ASSERT_TRUE(ddl);
  EXPECT_EQ(ddl->statement, L"CREATE CLUSTERED INDEX ix ON dw.dbo.orders WITH (SORT_IN_TEMPDB = OFF);");
}

// The option text is searched for its keys, not split at ";": in the first case function_index is
// found after "xx", and create_stats directly after "abcdef". Its lengths 3 and 2 cut the values
// to "abc" and "xy", and the character after the digits may be "|" as well as ":".
TEST(IndexDdlTest, OptionEntriesAreFoundByTheirKeys) {
  // Gives default options with just the named changes, so that a case lists only what its text
  // should set, and {} means that nothing was recognised.
  const auto with = [](auto change) {
    IndexOptions options;
    change(options);
    return options;
  };
  struct Case {
    const char* name;
    std::wstring text;
    IndexOptions expected;
  } cases[] = {
      {"lengths cut the values", L"xxfunction_index=0003:abcdefcreate_stats=0002|xyz", with([](IndexOptions& o) {
         o.functionIndex = L"abc";
         o.createStats = L"xy";
       })},
      {"a length of 0 or no digits ignores the text", L"function_index=0000:abc;create_stats=ab:c", {}},
      {"a value longer than the text ends with it", L"buildopts=0050:ONLINE=ON",
       with([](IndexOptions& o) { o.buildOptions = L"ONLINE=ON"; })},
      {"flags", L"invisible=TRUE;columnstore=TRUE;sortintemp=TRUE;compute_stats;", with([](IndexOptions& o) {
         o.invisible = o.columnstore = o.sortInTempDb = o.computeStatistics = true;
       })},
      {"flags are case-sensitive", L"INVISIBLE=TRUE;Columnstore=TR;invisible=true;", {}},
      {"compression alone", L"datacompression=ROW;",
       with([](IndexOptions& o) { o.buildOptions = L"DATA_COMPRESSION=ROW "; })},
      {"compression the options already set", L"buildopts=0021:data_compression=PAGE;datacompression=ROW;",
       with([](IndexOptions& o) { o.buildOptions = L"data_compression=PAGE"; })},
      {"compression levels", L"compressed=3;", with([](IndexOptions& o) { o.compression = 3; })},
      {"a negative compression", L"compressed=-1;", with([](IndexOptions& o) { o.compression = -1; })},
      {"a compression without a number", L"compressed=;", {}},
  };
  // Compared field by field, so a failure names the option, and an entry that wrongly touches a
  // second option is caught too. In the case with buildopts of length 21, data_compression=PAGE
  // fills the value exactly, and the later ROW is not added although the letter case differs.
  for (const Case& c : cases) {
    const IndexOptions options = ParseIndexOptions(c.text);
    EXPECT_EQ(options.functionIndex, c.expected.functionIndex) << c.name;
    EXPECT_EQ(options.createStats, c.expected.createStats) << c.name;
    EXPECT_EQ(options.buildOptions, c.expected.buildOptions) << c.name;
    EXPECT_EQ(options.invisible, c.expected.invisible) << c.name;
    EXPECT_EQ(options.columnstore, c.expected.columnstore) << c.name;
    EXPECT_EQ(options.sortInTempDb, c.expected.sortInTempDb) << c.name;
    EXPECT_EQ(options.computeStatistics, c.expected.computeStatistics) << c.name;
    EXPECT_EQ(options.compression, c.expected.compression) << c.name;
  }
}

}  // namespace
}  // namespace Kelvarin::TargetAccess
