// The readers of the metadata access object against real repositories: parameters, objects,
// load tables, targets, views, scripts, connections and table attributes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "metacom/ConnectionAttributes.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComMetadataAccess.h"
#include "metacom/LoadTableAttributes.h"
#include "metacom/ObjectTypes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/metacom/MetaComRepositoryTest.h"
#include "tests/metacom/TestScrambler.h"
#include "tests/support/WarehouseMarkCases.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using Repository::SqlValue;

// Seeds rows into a repository, reads them back through metaCom_ and compares the filled structs,
// the kind of result and LastError. A struct carries a request in (a key or a name set beforehand)
// and the row's values out, so a case must seed its rows and set its key before the call. Results
// tell found, absent and failed apart, and the cases hold each reader to the right one, because
// callers act differently on "no such row" and "could not ask". Where a read needs the target
// database, targets_ records the leases taken and given back. The suites run once per repository
// named in the instantiations at the end, which is why some expectations branch on the
// repository's kind.
class MetaComReadersTest : public MetaComRepositoryTest {};

// ---- Parameters ----

TEST_P(MetaComReadersTest, ParametersAreFoundByTrimmedUpperCasedNamesAndSubstituted) {
  // The apostrophe is in a stored name and later in the requested ones, so a reader that put the
  // name between quotes without doubling it would break its own statement.
  Seed().SetParameter("it's", "quoted");
  Seed().SetParameter("Region", "EU");
  Seed().SetParameter("REGION_LONG", "Europe");
  // A NULL value is a stored parameter all the same: it must read as found with an empty text, and
  // so differ from the name "absent", which has no row.
  Seed().Insert("dw_parameter", {{"dw_parameter_name", Text("nothing")}, {"dw_parameter_value", nullptr}});

  const Platform::Lookup<std::wstring> quoted = metaCom_->GetParameterValue(L"  IT'S ");
  ASSERT_TRUE(quoted.IsFound());
  EXPECT_EQ(quoted.Value(), L"quoted");
  EXPECT_TRUE(metaCom_->GetParameterValue(L"absent").IsAbsent());
  const Platform::Lookup<std::wstring> null = metaCom_->GetParameterValue(L"nothing");
  ASSERT_TRUE(null.IsFound());
  EXPECT_EQ(null.Value(), L"");

  // "a" is not stored: its closing "$" opens the next token. Lower-case "$p" is no token.
  const Platform::Lookup<std::wstring> substituted =
      metaCom_->SubstituteParameters(L"$Pa$Pregion$ [$Pnothing$] $pregion$ $Pit's$ $Pdangling");
  // Traced: "$Pa" stays as text because "a" is unknown, the "$" after it opens "$Pregion$", which
  // gives "EU", "$Pnothing$" gives nothing between the brackets, "$Pit's$" gives "quoted", and
  // "$Pdangling" has no closing "$" and stays.
  ASSERT_TRUE(substituted.IsFound());
  EXPECT_EQ(substituted.Value(), L"$PaEU [] $pregion$ quoted $Pdangling");

  // The names come back in their stored spelling although the pattern is lower-case. "REGION_LONG"
  // stands before "Region" because the order goes by character code: the second letter "E" sorts
  // before "e".
  const auto like = metaCom_->GetParametersLike(L"reg%");
  ASSERT_TRUE(like.IsFound());
  EXPECT_THAT(like.Value(), ElementsAre(Pair(L"REGION_LONG", L"Europe"), Pair(L"Region", L"EU")));

  // "EU" has 2 characters, so a limit of 1 refuses it and a limit of 2 lets it through: the limit
  // itself is still allowed. On refusal the text must keep its token, since it is changed in place
  // and a half-substituted text would be of no use to the caller.
  std::wstring text = L"$Pregion$";
  EXPECT_FALSE(metaCom_->SubstituteParametersWithin(text, 1));
  EXPECT_EQ(metaCom_->LastError, L"Parameter substitution would have exceeded 1 characters.");
  EXPECT_EQ(text, L"$Pregion$");
  EXPECT_TRUE(metaCom_->SubstituteParametersWithin(text, 2));
  EXPECT_EQ(text, L"EU");
}

// ---- Object lookup ----

TEST_P(MetaComReadersTest, AnObjectIsFoundByANameWithAnApostrophe) {
  const int script = Seed().AddScript({.name = "nightly"});
  const int loadKey = Seed().AddLoadTable({.name = "o'brien_load", .database = "stage_db", .scriptKey = script});
  // The doubled apostrophe is SQL's spelling of a single one, so the stored description is "Loads
  // it's data". The third documentation column is checked at index 2, as the array counts from 0.
  Repository::ExecuteSql(Db(), "UPDATE kv_load_tab SET lt_description = 'Loads it''s data', lt_doc_3 = 'third' "
                               "WHERE lt_obj_key = " + std::to_string(loadKey));

  structKvlObject object;
  // The request differs from the stored name in letter case. After a hit the struct must hold the
  // stored spelling, because later statements are built from the name and from the full name
  // derived from it.
  object.name = L"O'Brien_Load";
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found)
      << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_TRUE(object.found);
  EXPECT_EQ(object.objectKey, loadKey);
  EXPECT_EQ(object.name, L"o'brien_load");
  EXPECT_EQ(object.objectType, ObjectType::LoadTable);
  EXPECT_EQ(object.typeName, L"Load Table");
  EXPECT_EQ(object.shortName, L"o'brien_load");
  EXPECT_EQ(object.description, L"Loads it's data");
  EXPECT_EQ(object.documentation[2], L"third");
  EXPECT_EQ(object.scriptKey, script);
  EXPECT_EQ(object.tablespace, L"stage_db");
  if (IsTeradataRepository()) {
    // A Teradata object without a target lives in its tablespace.
    EXPECT_EQ(object.database, L"stage_db");
    EXPECT_EQ(object.fullName, L"stage_db.o'brien_load");
  } else {
    // On the other repositories the full name is qualified by the schema instead of the database,
    // so the tablespace "stage_db" is still reported in its own field but plays no part in the
    // name.
    EXPECT_EQ(object.schema, L"dbo");
    EXPECT_EQ(object.fullName, L"dbo.o'brien_load");
  }

  // A miss is NotFound, not Failed: the query ran and had no row. The name in the struct and in
  // the message is then the upper-cased one that was searched for, as there is no stored spelling
  // to replace it.
  structKvlObject missing;
  missing.name = L"nobody's";
  EXPECT_EQ(metaCom_->LookupObject(missing, false, false), KvlObjectLookupResult::NotFound);
  EXPECT_EQ(metaCom_->LastError, L"Referenced object (NOBODY'S) could not be found.");
  EXPECT_EQ(missing.name, L"NOBODY'S");
}

// The return value tells whether the object's header was read, while the flag `found` tells
// whether the lookup went through to its end. Code that needs the detail must look at the flag as
// well as at the result.
TEST_P(MetaComReadersTest, LookupsStopWhereTheObjectKindEnds) {
  const int script = Seed().AddScript({.name = "host_script"});
  structKvlObject object;
  object.objectKey = script;
  EXPECT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found);
  EXPECT_TRUE(object.found) << "a host script has no detail row";
  EXPECT_EQ(object.typeName, L"Host Script");

  // The third argument asks for the header alone. The result is Found and the name is filled, but
  // `found` stays false and the full name stays empty, because names are only built after the
  // detail that they depend on.
  const int loadKey = Seed().AddLoadTable({.name = "header_only"});
  structKvlObject header;
  header.objectKey = loadKey;
  EXPECT_EQ(metaCom_->LookupObject(header, false, true), KvlObjectLookupResult::Found);
  EXPECT_FALSE(header.found);
  EXPECT_EQ(header.name, L"header_only");
  EXPECT_TRUE(header.fullName.empty());

  // With neither key nor name there is nothing to search for, so this is a failed request and not
  // an object that was not found.
  structKvlObject nothing;
  EXPECT_EQ(metaCom_->LookupObject(nothing, false, false), KvlObjectLookupResult::Failed);
  EXPECT_EQ(metaCom_->LastError, L"No Object Key or Name Provided for GetObject");

  // An object whose family table has no row for it.
  structKvlObject orphan;
  orphan.objectKey = Seed().AddObject("orphan", ObjectType::LoadTable);
  // The header row exists and names a load table, but the load table's own row does not. That is
  // Failed rather than NotFound, since the repository contradicts itself, and a caller must not
  // take it for a free name.
  EXPECT_EQ(metaCom_->LookupObject(orphan, false, false), KvlObjectLookupResult::Failed);
  EXPECT_EQ(metaCom_->LastError, L"The specified object detail could not be found.");
}

// A source mapping is looked up in two steps: its own row first, then the parent object that the
// row names. The second step works on the parent's key, so the struct must be set back to the
// mapping's own type and key however that step ends.
TEST_P(MetaComReadersTest, ASourceMappingLookupEndsAsTheSourceMappingOnEveryPath) {
  // No object with key 4711 is seeded, so the mapping's own row is read and the step to the parent
  // misses. The message therefore names 4711, the key that was missed, and not the 7 that was
  // asked for.
  Seed().Insert("kv_source_mapping_tab", {{"smt_source_mapping_key", std::int64_t{7}},
                                          {"smt_parent_obj_key", std::int64_t{4711}},
                                          {"smt_table_name", std::string("map_orders")},
                                          {"smt_short_name", std::string("mo")},
                                          {"smt_description", std::string("d")},
                                          {"smt_build_key", std::int64_t{1}},
                                          {"smt_update_key", std::int64_t{2}}});
  structKvlObject mapping;
  mapping.objectType = ObjectType::SourceMapping;
  mapping.objectKey = 7;
  EXPECT_EQ(metaCom_->LookupObject(mapping, false, false), KvlObjectLookupResult::NotFound);
  EXPECT_EQ(metaCom_->LastError, L"Referenced object (key - 4711) could not be found.");
  // The miss happened while the parent was being looked up, yet the caller sees the mapping it
  // asked for, with the parent's key in its separate field.
  EXPECT_EQ(mapping.objectType, ObjectType::SourceMapping);
  EXPECT_EQ(mapping.objectKey, 7);
  EXPECT_EQ(mapping.name, L"map_orders");
  EXPECT_EQ(mapping.parentKey, 4711);

  // Here the first step already misses, and the message says "source mapping" and key 8, so that
  // the two misses can be told apart by their text.
  structKvlObject missing;
  missing.objectType = ObjectType::SourceMapping;
  missing.objectKey = 8;
  EXPECT_EQ(metaCom_->LookupObject(missing, false, false), KvlObjectLookupResult::NotFound);
  EXPECT_EQ(metaCom_->LastError, L"Referenced source mapping (key - 8) could not be found.");
}

// The lookup follows a chain of keys: the object's row names the target, and the target's row
// names the connection. The database type comes from the connection, while the database, owner and
// work database come from the target and its attribute list.
TEST_P(MetaComReadersTest, AnObjectOnATargetTakesItsDatabaseAndNames) {
  const int connection = Seed().AddConnection({.name = "Sales DB", .databaseType = 4, .odbcSource = "sales"});
  const int target = Seed().AddTarget({.name = "Sales", .connectionKey = connection, .database = "sales_db",
                                       .attributes = "TGTOWNER=owner;TGTTEMPDB=work_db;"});
  const int loadKey = Seed().AddLoadTable({.name = "load_orders", .targetKey = target});
  structKvlObject object;
  object.objectKey = loadKey;
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found)
      << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(object.targetKey, target);
  EXPECT_EQ(object.connectionKey, connection);
  EXPECT_EQ(object.databaseType, DatabaseType::Teradata);
  EXPECT_EQ(object.database, L"sales_db");
  EXPECT_EQ(object.targetOwner, L"owner");
  EXPECT_EQ(object.tempDatabase, L"work_db");
  EXPECT_EQ(object.statementTerminator, L";");
  // The target is a Teradata one, so the full name is qualified by the target's database on each
  // repository, whatever kind the repository itself is.
  EXPECT_EQ(object.fullName, L"sales_db.load_orders");
}

// A target's connection key of 0 or NULL names no connection: its objects live where the
// repository's settings say. A key whose row is gone fails the lookup with the key named; read as
// none, the object's work went to the repository's own data source.
TEST_P(MetaComReadersTest, AnObjectWhoseTargetNamesAGoneConnectionIsNotFound) {
  // Seeding a connection and then deleting it yields a key that was really given out and now has
  // no row, with no need to guess at an unused number.
  const int gone = Seed().AddConnection({.name = "Gone"});
  Repository::ExecuteSql(Db(), "DELETE FROM kv_dbc_connect WHERE dc_obj_key = " + std::to_string(gone));
  const std::wstring missing = L"The target connection (key " + std::to_wstring(gone) +
                               L") could not be read: The specified connection could not be found.";
  struct Case {
    std::string name;
    std::string connectionKey;  // dt_connect_key as SQL
    // The exact LastError of a lookup that must fail, or nothing where the lookup must succeed.
    std::optional<std::wstring> failure;
  } cases[] = {
      {"no_connection", "0", std::nullopt},
      {"null_connection", "NULL", std::nullopt},
      {"gone_connection", std::to_string(gone), missing},
      {"negative_connection", "-3",
       L"The target connection (key -3) could not be read: The specified connection could not be found."},
  };
  for (const Case& c : cases) {
    const int target = Seed().AddTarget({.name = c.name, .database = "dw"});
    // The key is written as SQL text after the target is seeded, so that one field of the case can
    // hold a number as well as NULL.
    Repository::ExecuteSql(Db(), "UPDATE kv_dbc_target SET dt_connect_key = " + c.connectionKey +
                                     " WHERE dt_target_key = " + std::to_string(target));
    const int table = Seed().AddLoadTable({.name = c.name, .targetKey = target});
    // A header-only lookup must fail as well: it already reports the connection key, so it cannot
    // pass over a connection that is gone just because it ends before the detail.
    for (const bool headerOnly : {false, true}) {
      structKvlObject object;
      object.objectKey = table;
      const KvlObjectLookupResult result = metaCom_->LookupObject(object, false, headerOnly);
      if (c.failure) {
        EXPECT_EQ(result, KvlObjectLookupResult::Failed) << c.name;
        EXPECT_EQ(metaCom_->LastError, *c.failure) << c.name;
      } else {
        EXPECT_EQ(result, KvlObjectLookupResult::Found) << c.name << ": " << Platform::ToUtf8(metaCom_->LastError);
        // Both 0 and NULL come out as key 0, so callers have a single value to test for "no
        // connection". The target's own database still applies.
        EXPECT_EQ(object.connectionKey, 0) << c.name;
        EXPECT_EQ(object.database, L"dw") << c.name;
      }
    }
  }
}

// A procedure on a SQL Server, Greenplum or parallel-data-warehouse target whose names are quoted
// names its schema (and on Greenplum its database) quoted with each inner double quote doubled, so
// that no quote in a name ends it early.
TEST_P(MetaComReadersTest, AProceduresQuotedNamesDoubleAnInnerDoubleQuote) {
  struct Case {
    int databaseType;
    // The schema sa"les becomes "sa""les" between its outer quotes, and on Greenplum the database
    // d"w goes before it as "d""w". The procedure's own name is appended as it is.
    std::wstring fullName;
  } cases[] = {
      {DatabaseType::SqlServer, L"\"sa\"\"les\".load_orders"},
      {DatabaseType::Greenplum, L"\"d\"\"w\".\"sa\"\"les\".load_orders"},
      {DatabaseType::Pdw, L"\"sa\"\"les\".load_orders"},
  };
  for (const Case& c : cases) {
    const int connection = Seed().AddConnection(
        {.name = "Target " + std::to_string(c.databaseType), .databaseType = c.databaseType, .odbcSource = "t"});
    const int target = Seed().AddTarget({.name = "Target " + std::to_string(c.databaseType),
                                         .connectionKey = connection,
                                         .database = "d\"w",
                                         .schema = "sa\"les",
                                         .attributes = "TGTENCAP=\"\";"});
    // The target's TGTENCAP item holds the opening and the closing quote. The database and the
    // schema each carry a quote of their own, so that both places where a name is quoted are
    // exercised.
    structKvlObject procedure;
    procedure.objectKey = Seed().AddObject("load_orders", ObjectType::Procedure, target);
    ASSERT_EQ(metaCom_->LookupObject(procedure, false, false), KvlObjectLookupResult::Found)
        << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(procedure.fullName, c.fullName) << c.databaseType;
    EXPECT_EQ(procedure.statementName, c.fullName) << c.databaseType;
    // The schema-qualified name leaves the database off even on Greenplum, where the full name and
    // the statement name have it. The three must not be used for one another.
    EXPECT_EQ(procedure.schemaQualifiedName, L"\"sa\"\"les\".load_orders") << c.databaseType;
  }
}

TEST_P(MetaComReadersTest, ATeradataObjectWithoutDatabaseTakesTheWarehouseUsersDefaultDatabase) {
  if (!IsTeradataRepository()) GTEST_SKIP() << "DBC.Users is Teradata's";
  // No target and no tablespace: the database comes from DBC.Users on a target lease, looked
  // up by the warehouse user o'neil with the quote doubled.
  const int loadKey = Seed().AddLoadTable({.name = "no_database"});
  structKvlObject object;
  object.objectKey = loadKey;
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found)
      << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(object.database, L"kvrepo") << "the default database of the session of o'neil";
  // The lease is taken for connection key 0, as the object has no target to name another, and it
  // is given back exactly once. A lease that was kept would hold its connection after the lookup
  // had ended.
  EXPECT_THAT(targets_.leasedConnectionKeys, ElementsAre(0));
  EXPECT_EQ(targets_.releases, 1);
  EXPECT_TRUE(targets_.reportedMessages.empty());

  // Without a lease the default database cannot be asked: the lookup fails, saying why, and never
  // takes the warehouse user's own database for it.
  targets_.UseDataSource(L"", L"", L"");
  // A fresh struct is used so that the database found by the first lookup cannot stand in for an
  // answer that the second one did not get.
  structKvlObject again;
  again.objectKey = loadKey;
  ASSERT_EQ(metaCom_->LookupObject(again, false, false), KvlObjectLookupResult::Failed);
  EXPECT_EQ(metaCom_->LastError,
            L"Attempt to find default database has failed!\nNo ODBC connection defined for the target database");
  // The count stays at 1: the second lookup never got a lease, so it has none to give back.
  EXPECT_EQ(targets_.releases, 1);
}

// ---- Load tables ----

class MetaComLoadTableTest : public MetaComReadersTest {
 protected:
  // Seeds a load table together with its source connection and returns the load table's key. The
  // password is stored scrambled, so a read succeeds only while a ScopedScrambleKey is alive; one
  // case leaves the key out on purpose. In the attributes the number before a value is its length:
  // "hadoop-01" has 9 characters.
  int SeedLoadTable() {
    const int source = Seed().AddConnection(
        {.name = "Source DB",
         .type = "O",
         .odbcSource = "src_dsn",
         .databaseId = "src_db",
         .hostId = "srchost",
         .extractUser = "loader",
         .extractPassword = Platform::ToUtf8(Scramble(L"pa'ss word")),
         .attributes = "TPTHadoopHost~=9;hadoop-01",
         .authentication = "ExtPwdSecMode~=01;"});
    // The options use the same grammar with a four-digit length: in "MINSESSION=0001;4;" the 0001
    // says that the value has one character and the 4 is the value. TGTCASE is written without a
    // length. The statement holds a bare line feed, which the reader is expected to change.
    return Seed().AddLoadTable({.name = "load_customers",
                                .loadType = "F",
                                .connectionKey = source,
                                .loadStatement = "SELECT a\nFROM t",
                                .loadOptions = "MINSESSION=0001;4;MAXSESSION=0001;8;TGTCASE=LOWER;",
                                .fileName = "customers.csv",
                                .fileDelimiter = "|",
                                .otherColumns = {{"lt_file_header_line", Text("Y")}, {"lt_transform_ind", Text("Y")}}});
  }
};

TEST_P(MetaComLoadTableTest, ALoadTableReadsWithItsConnectionUnscrambledOptionsAndLoadKind) {
  // Declared before the seeding and alive to the end of the test, so that the password is
  // scrambled and unscrambled under the same key.
  ScopedScrambleKey key;
  structKvlLoadTable loadTable;
  loadTable.loadTableKey = SeedLoadTable();
  // An input, not a result: the caller says what kind of database the load goes to before the row
  // is read.
  loadTable.targetDatabaseType = DatabaseType::Teradata;
  ASSERT_TRUE(metaCom_->GetLoadTableInfo(loadTable).IsFound()) << Platform::ToUtf8(metaCom_->LastError);

  EXPECT_EQ(loadTable.sourceConnectionName, L"Source DB");
  EXPECT_EQ(loadTable.sourceUserId, L"loader");
  EXPECT_EQ(loadTable.sourcePassword, L"pa'ss word");
  EXPECT_EQ(loadTable.sourceConnectionTypeLetter, L"O");
  EXPECT_EQ(loadTable.sourceConnectionType, ConnectionType::Odbc);
  EXPECT_EQ(loadTable.loadKind, GetLoadKind(L"F", L"O", false));
  // The comparison before this one ties the reader to GetLoadKind; this one pins the number
  // itself, so that a change inside GetLoadKind cannot pass unnoticed by changing both sides
  // alike.
  EXPECT_EQ(loadTable.loadKind, 10);
  EXPECT_EQ(loadTable.minSessions, 4);
  EXPECT_EQ(loadTable.maxSessions, 8);
  // Tells a maximum that was stored in the options from one that was merely assumed. The load
  // table seeded without options has 0 here.
  EXPECT_EQ(loadTable.maxSessionsGiven, 1);
  EXPECT_EQ(loadTable.transferOptions.targetCase, 2);
  // The stored line feed arrives as a carriage return and line feed, so the text can be longer
  // than what the column holds.
  EXPECT_EQ(loadTable.loadStatement, L"SELECT a\r\nFROM t");
  // The item in the connection's attributes takes precedence over the connection's host id
  // "srchost".
  EXPECT_EQ(loadTable.tptHadoopHost, L"hadoop-01");
  EXPECT_EQ(loadTable.fileName, L"customers.csv");
  EXPECT_EQ(loadTable.fileDelimiter, L"|");
  EXPECT_EQ(loadTable.hasHeaderLine, 1);
  EXPECT_EQ(loadTable.noTransform, 0);
  EXPECT_EQ(loadTable.scriptType.Code(), L"");
}

// Longer than its column, each text of a load table arrives whole: cut, a pre-load SQL deleted
// more than it named and a where clause selected more than it let through.
TEST_P(MetaComLoadTableTest, ALoadTablesTextsArriveWholeHoweverLong) {
  // The blanks push each text's last condition past 2100 characters. The part before them is valid
  // SQL by itself, so a cut would raise no error and would only show in which rows are touched.
  const std::string blanks(2100, ' ');
  const std::string preSql = "DELETE FROM dw.P_CTL WHERE b = 'EU'" + blanks + " AND a = 2";
  const std::string where = "WHERE a = 1" + blanks + " AND b = 'nomatch'";
  const std::string statement = "SELECT a FROM t" + std::string(100000, ' ') + "WHERE 1 = 0";
  structKvlLoadTable loadTable;
  loadTable.loadTableKey =
      Seed().AddLoadTable({.name = "long_texts", .loadType = "D", .whereClause = where, .loadStatement = statement,
                           .otherColumns = {{"lt_pre_action", Text("E")}, {"lt_pre_sql", Text(preSql)}}});
  ASSERT_TRUE(metaCom_->GetLoadTableInfo(loadTable).IsFound()) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(Platform::ToUtf8(loadTable.preSql), preSql);
  EXPECT_EQ(Platform::ToUtf8(loadTable.whereClause), where);
  // The statement has no line feed, so the change of line ends adds nothing and the length read
  // must equal the length stored.
  EXPECT_EQ(loadTable.loadStatement.size(), statement.size());
}

// No ScopedScrambleKey is alive in the first half, so the stored password cannot be unscrambled.
// The result must then be a failure with the password left empty: a scrambled text handed on would
// be sent to the source as if it were the password.
TEST_P(MetaComLoadTableTest, AScrambledPasswordThatCannotBeReadFailsTheReadAndIsNotHandedOn) {
  structKvlLoadTable loadTable;
  loadTable.loadTableKey = SeedLoadTable();
  const Platform::Lookup<Platform::Present> read = metaCom_->GetLoadTableInfo(loadTable);
  ASSERT_TRUE(read.IsFailed());
  EXPECT_THAT(read.Failure(), HasSubstr(L"The credentials of connection Source DB could not be read"));
  EXPECT_THAT(metaCom_->LastError, HasSubstr(L"extract password"));
  EXPECT_TRUE(loadTable.sourcePassword.empty());

  // A source connection whose row cannot be read fails the read the same way: its stored (scrambled)
  // values are never handed on as its credentials.
  ScopedScrambleKey key;
  // From here on the key is present, so the password is no longer what fails.
  structKvlLoadTable unread;
  unread.loadTableKey = SeedLoadTable();
  // The connection's own row stays intact, but its reader also collects the keys of the targets
  // that use it, so without this table the connection cannot be read as a whole.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_dbc_target");
  const Platform::Lookup<Platform::Present> failed = metaCom_->GetLoadTableInfo(unread);
  ASSERT_TRUE(failed.IsFailed());
  EXPECT_THAT(failed.Failure(), HasSubstr(L"kv_dbc_target"));
  // The user is checked along with the password: neither may be left in the struct by a read that
  // ended halfway.
  EXPECT_TRUE(unread.sourceUserId.empty());
  EXPECT_TRUE(unread.sourcePassword.empty());
}

// The Hadoop host of a load's source is the item "TPTHadoopHost~" of its connection's attributes,
// read as the connection reader reads it: the same text in the connection's note is the note's,
// and the source's host id stands.
TEST_P(MetaComLoadTableTest, ASourcesHadoopHostIsAnItemOfItsConnectionsAttributesNeverANotesText) {
  // In the second list the note declares 26 characters, and "TPTHadoopHost~=9;hadoop-01" is
  // exactly 26 long, so a reader that steps over each value by its length never meets the item. A
  // plain search for the text would find it and take the wrong host.
  struct Case {
    std::string attributes;
    std::wstring host;
  } cases[] = {{"TPTHadoopHost~=9;hadoop-01", L"hadoop-01"}, {"Notes~=26;TPTHadoopHost~=9;hadoop-01", L"srchost"}};
  for (const Case& c : cases) {
    const int source = Seed().AddConnection(
        {.name = "Source " + c.attributes, .type = "O", .hostId = "srchost", .attributes = c.attributes});
    structKvlLoadTable loadTable;
    loadTable.loadTableKey =
        Seed().AddLoadTable({.name = "load " + c.attributes, .loadType = "F", .connectionKey = source});
    ASSERT_TRUE(metaCom_->GetLoadTableInfo(loadTable).IsFound()) << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(loadTable.tptHadoopHost, c.host) << c.attributes;
  }
}

// Without a source connection the type letter falls back to "D" and the user stays empty, and
// without load options the session minimum is 1. Both are defaults of the reader, as the seeded
// row names neither a source nor options.
TEST_P(MetaComLoadTableTest, ALoadTableWithoutSourceConnectionReadsAsADatabaseSource) {
  structKvlLoadTable loadTable;
  loadTable.loadTableKey = Seed().AddLoadTable({.name = "plain", .loadType = "D"});
  loadTable.targetDatabaseType = DatabaseType::Oracle;
  ASSERT_TRUE(metaCom_->GetLoadTableInfo(loadTable).IsFound()) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(loadTable.sourceConnectionTypeLetter, L"D");
  EXPECT_EQ(loadTable.sourceUserId, L"");
  EXPECT_EQ(loadTable.minSessions, 1);
  EXPECT_EQ(loadTable.maxSessionsGiven, 0);
  EXPECT_EQ(loadTable.transferOptions.targetCase, 1);

  structKvlLoadTable missing;
  // A missing row is Absent here, so a caller can tell it from a failed read, though LastError
  // carries a text in both cases.
  missing.loadTableKey = 4242;
  EXPECT_TRUE(metaCom_->GetLoadTableInfo(missing).IsAbsent());
  EXPECT_EQ(metaCom_->LastError, L"The specified Load table could not be found");
}

// ---- Targets and views ----

TEST_P(MetaComReadersTest, ATargetReadsWithItsAttributesAndConnection) {
  // The marked connection is seeded first and under another name, so that the target's own
  // connection and the warehouse's cannot be mistaken for one another in the checks.
  Seed().AddConnection({.name = "Warehouse", .databaseId = "dw", .attributes = "DataWarehouse;"});
  const int connection = Seed().AddConnection({.name = "Target DB", .odbcSource = "tgt", .databaseId = "tgt_db"});
  structKvlTarget target;
  target.targetKey = Seed().AddTarget(
      {.name = "Sales", .connectionKey = connection, .database = "sales_db", .attributes = "TGTOWNER=owner;"});
  ASSERT_TRUE(metaCom_->GetTargetInfo(target)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(target.name, L"Sales");
  EXPECT_EQ(target.database, L"sales_db");
  EXPECT_EQ(target.attributes.owner, L"owner");
  // The attributes hold no TGTTEMPDB item, so the work database falls back to the target's
  // database.
  EXPECT_EQ(target.attributes.tempDatabase, L"sales_db");
  EXPECT_EQ(target.connection.name, L"Target DB");
  // The connection is read in full, with the set of targets that use it; here that is the one
  // target being read.
  EXPECT_EQ(target.connection.targetKeys, std::set<std::int32_t>{target.targetKey});

  // A target key of 0 asks for the warehouse itself: no target row is read, and the connection is
  // the one marked "DataWarehouse;". With no target there is no database to fall back to, so the
  // work database stays empty.
  structKvlTarget warehouse;
  ASSERT_TRUE(metaCom_->GetTargetInfo(warehouse));
  EXPECT_EQ(warehouse.connection.name, L"Warehouse");
  EXPECT_TRUE(warehouse.attributes.tempDatabase.empty());

  structKvlTarget missing;
  missing.targetKey = 999;
  EXPECT_FALSE(metaCom_->GetTargetInfo(missing));
  EXPECT_EQ(metaCom_->LastError, L"The specified target could not be found.");
}

TEST_P(MetaComReadersTest, AUserDefinedViewIsReadAndClassified) {
  // The definition is what follows "~ENDGEN~;" in the stored text. Beginning with REPLACE VIEW, it
  // counts as a complete statement that replaces the view in place, so it must not be wrapped in a
  // CREATE. The lock mode is padded with blanks, which the reader trims.
  Seed().Insert("kv_view_tab", {{"vt_obj_key", std::int64_t{5}},
                                {"vt_type_ind", std::string("U")},
                                {"vt_gen_spec", std::string("~ENDGEN~;REPLACE VIEW v AS SELECT 1")},
                                {"vt_lock_mode", std::string("ACCESS   ")}});
  structKvlObject object;
  object.objectType = ObjectType::View;
  object.objectKey = 5;
  object.databaseType = DatabaseType::Db2;
  structKvlView view;
  ASSERT_TRUE(metaCom_->GetViewInfo(object, view, false)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(view.isUserDefined, 1);
  EXPECT_EQ(view.replaceInPlace, 1);
  EXPECT_EQ(view.isCompleteStatement, 1);
  EXPECT_EQ(view.definition, L"REPLACE VIEW v AS SELECT 1");
  EXPECT_EQ(view.lockMode, L"ACCESS");

  // The object's type is checked before the view is read, so key 5 does not help a stage table
  // even though a view row with that key exists.
  object.objectType = ObjectType::StageTable;
  EXPECT_FALSE(metaCom_->GetViewInfo(object, view, false));
  EXPECT_EQ(metaCom_->LastError, L"Invalid object type (7) passed to Get View Info");
}

// ---- Scripts ----

TEST_P(MetaComReadersTest, ScriptLinesComeBackJoinedAndScriptsAreFoundByName) {
  // Each stored line ends in the marker {KV_EOL}, whether or not it was stored with a line end:
  // the one at the end of "echo a" is dropped first, so no empty line appears. The carriage return
  // inside "x\ry" is not at the end and stays.
  const int script = Seed().AddScript({.name = "it's_script", .type = "U", .purpose = "Copies", .lines = {"echo a\r\n", "echo b", "x\ry"}});
  EXPECT_EQ(metaCom_->GetScriptLines(script).Value(), L"echo a{KV_EOL}echo b{KV_EOL}x\ry{KV_EOL}");
  // A key without lines gives an empty text. Whether the script exists at all has to be asked
  // elsewhere, for example with GetScriptFileKind, which answers Absent for the same key.
  EXPECT_EQ(metaCom_->GetScriptLines(script + 100).Value(), L"");

  structKvlScript info;
  // With the key left at 0 the script is searched for by name, and the reader fills in the key.
  // The other script case goes the opposite way and sets the key.
  info.name = L"it's_script";
  ASSERT_TRUE(metaCom_->GetScriptInfo(info)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(info.scriptKey, script);
  EXPECT_EQ(info.scriptType.Code(), L"U");
  EXPECT_EQ(info.purpose, L"Copies");
  EXPECT_EQ(info.created, L"2000-01-01 00:00:00");
  EXPECT_EQ(info.changeKind, L"Generated");
  EXPECT_EQ(info.userName, L"");
  EXPECT_EQ(info.statementTerminator, L";");
  EXPECT_EQ(info.schema, IsTeradataRepository() ? L"kvrepo" : L"dbo") << "the default schema of a script without target";

  const Platform::Lookup<std::wstring> extension = metaCom_->GetScriptFileKind(script);
  ASSERT_TRUE(extension.IsFound());
  EXPECT_EQ(extension.Value(), L"sh");
  EXPECT_TRUE(metaCom_->GetScriptFileKind(script + 100).IsAbsent());

  structKvlScript missing;
  missing.name = L"none";
  EXPECT_FALSE(metaCom_->GetScriptInfo(missing));
  EXPECT_EQ(metaCom_->LastError, L"The specified script could not be found.");
}

// A type "X" script takes its extension and its display name from the language row that it points
// to, where type "U" gives "sh" without one. The type code alone therefore does not settle the
// extension, and the language key has to travel with it.
TEST_P(MetaComReadersTest, AUserDefinedScriptLanguageGivesItsOwnExtension) {
  const int language = Seed().AddScriptLanguage({.name = "Python", .fileExtension = "py"});
  const int script = Seed().AddScript({.name = "report", .type = "X", .languageKey = language});
  const Platform::Lookup<std::wstring> extension = metaCom_->GetScriptFileKind(script);
  ASSERT_TRUE(extension.IsFound());
  EXPECT_EQ(extension.Value(), L"py");

  structKvlScript info;
  info.scriptKey = script;
  ASSERT_TRUE(metaCom_->GetScriptInfo(info));
  EXPECT_EQ(info.scriptType.Code(), L"X");
  EXPECT_EQ(info.scriptType.LanguageKey(), language);
  EXPECT_EQ(info.scriptType.DisplayName(), L"Python");
}

// ---- Connections ----

TEST_P(MetaComReadersTest, ConnectionsAreReadByKeyNameOrWarehouseMark) {
  const int warehouse = Seed().AddConnection({.name = "Warehouse", .databaseId = "dw", .attributes = "DataWarehouse;"});
  // The text before the first semicolon of the telnet attributes is kept as the head, and SSHPATH
  // is picked out from the rest. The name has an apostrophe and capitals so that the search by
  // name has to cope with both.
  const int files = Seed().AddConnection(
      {.name = "O'Hare Files",
       .type = "W",
       .databaseType = 0,
       .otherColumns = {{"dc_telnet_attributes", Text("head;SSHPATH~=/usr/bin/ssh;")}}});
  const int first = Seed().AddTarget({.name = "b", .connectionKey = files});
  const int second = Seed().AddTarget({.name = "a", .connectionKey = files});

  structKvlConnection byName;
  byName.name = L"o'hare files";
  ASSERT_TRUE(metaCom_->GetConnectionInfo(byName, false)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(byName.connectionKey, files);
  EXPECT_EQ(byName.name, L"O'Hare Files");
  EXPECT_EQ(byName.connectionType, ConnectionType::Windows);
  EXPECT_EQ(byName.workingDatabaseType, DatabaseType::Other);
  EXPECT_EQ(byName.telnetAttributesHead, L"head");
  EXPECT_EQ(byName.sshPath, L"/usr/bin/ssh");
  // Targets are collected into a set, so the order in which they were seeded or are named has no
  // influence on the comparison.
  EXPECT_EQ(byName.targetKeys, (std::set<std::int32_t>{first, second}));

  // Neither key nor name is set, which asks for the warehouse's connection. A caller that forgets
  // to set a key therefore gets the warehouse and not an error.
  structKvlConnection marked;
  ASSERT_TRUE(metaCom_->GetConnectionInfo(marked, false));
  EXPECT_EQ(marked.connectionKey, warehouse);
  EXPECT_TRUE(marked.attributeValues.isDataWarehouse);
  EXPECT_EQ(marked.workingDatabaseType, DatabaseType::Teradata);

  // A name is a value, never a dialect token.
  const int token = Seed().AddConnection({.name = "x%KVNOW%"});
  structKvlConnection byTokenName;
  byTokenName.name = L"x%KVNOW%";
  // Were the name spliced into the statement before the dialect tokens are replaced, "%KVNOW%"
  // would turn into an expression and the connection would not be found.
  ASSERT_TRUE(metaCom_->GetConnectionInfo(byTokenName, false)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(byTokenName.connectionKey, token);

  structKvlConnection missing;
  missing.connectionKey = 4711;
  EXPECT_FALSE(metaCom_->GetConnectionInfo(missing, false));
  EXPECT_EQ(metaCom_->LastError, L"The specified connection could not be found.");
}

// Key 0 and no name read the last connection read whose attributes hold the item "DataWarehouse;"
// by the list's grammar; none such is no connection, and the failure names each connection whose
// list holds the mark's text in any letter case, a line each, with why it is no mark.
TEST_P(MetaComReadersTest, TheWarehouseConnectionIsTheLastOneMarkedByAnItemOfItsAttributes) {
  for (const WarehouseMarkCase& c : WarehouseMarkCases()) {
    // The cases share one repository, so each starts from an empty table; a marked connection left
    // by an earlier case would be found in place of the expected failure.
    Repository::ExecuteSql(Db(), "DELETE FROM kv_dbc_connect");
    std::vector<int> keys;
    for (const auto& connection : c.connections) {
      // The size is taken before the new key is added, so the names count from 0 and match the
      // index used below for the names and the keys.
      keys.push_back(Seed().AddConnection(
          {.name = "Connection" + std::to_string(keys.size()), .attributes = connection.attributes}));
    }
    structKvlConnection warehouse;
    const bool read = metaCom_->GetConnectionInfo(warehouse, false);
    SCOPED_TRACE(c.connections.back().attributes);
    if (c.Warehouse() < 0) {
      EXPECT_FALSE(read);
      // The expected beginnings of the message's lines: first the plain failure, then one heading,
      // then a line for each connection that is named.
      std::vector<std::string> lines{"The specified connection could not be found."};
      for (std::size_t i = 0; i < c.connections.size(); ++i) {
        // A list that does not hold the text in any letter case has nothing to explain and is left
        // out, so with no such list at all the message is the first line alone.
        if (Platform::FindNoCase(Platform::FromUtf8(c.connections[i].attributes), L"DataWarehouse;") ==
            std::wstring::npos) {
          continue;
        }
        if (lines.size() == 1) {
          lines.push_back("No connection's attribute list holds the item \"DataWarehouse;\" that marks the data "
                          "warehouse's; where these hold its text, it is no item:");
        }
        lines.push_back("The connection \"Connection" + std::to_string(i) + "\" (key " + std::to_string(keys[i]) +
                        "): \"");
      }
      const std::string error = Platform::ToUtf8(metaCom_->LastError);
      std::vector<std::string> said;
      // Splits the message at its line feeds. At the last line the search finds nothing and the
      // end becomes the text's length, which puts the next start past it and ends the loop. A line
      // feed at the very end would add an empty line and so fail the count.
      for (std::size_t start = 0; start <= error.size();) {
        const std::size_t end = std::min(error.find('\n', start), error.size());
        said.push_back(error.substr(start, end - start));
        start = end + 1;
      }
      // The loop below uses one index for both lists, so the counts have to agree before it runs.
      ASSERT_EQ(said.size(), lines.size()) << error;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first two lines must match in full. Of the others only the beginning and the final
        // full stop are checked, since the reason between them differs with the list.
        EXPECT_TRUE(said[i].starts_with(lines[i]) && (i < 2 ? said[i] == lines[i] : said[i].ends_with("."))) << said[i];
      }
      continue;
    }
    ASSERT_TRUE(read) << Platform::ToUtf8(metaCom_->LastError);
    EXPECT_EQ(warehouse.connectionKey, keys[c.Warehouse()]);
    EXPECT_TRUE(warehouse.attributeValues.isDataWarehouse);
  }
}

// Of many connections whose lists hold the mark's text without the mark, the failure names the
// first ten read and says how many more.
TEST_P(MetaComReadersTest, WhereManyListsHoldTheMarksTextTheFailureNamesTenAndHowManyMore) {
  std::wstring named;
  for (int i = 1; i <= 12; ++i) {
    // All twelve are stored, but only the first ten go into the expected text, which leaves 12 -
    // 10 = 2 for the closing line. The position in the reason counts from 1, as each list begins
    // with the text.
    const int key = Seed().AddConnection({.name = "Lower" + std::to_string(i), .attributes = "datawarehouse;"});
    if (i > 10) continue;
    named += Platform::Format(L"\nThe connection \"Lower%d\" (key %d): \"datawarehouse;\" at character 1 is the mark "
                              L"in another letter case, which marks nothing.",
                              i, key);
  }
  structKvlConnection warehouse;
  EXPECT_FALSE(metaCom_->GetConnectionInfo(warehouse, false));
  EXPECT_EQ(metaCom_->LastError, L"The specified connection could not be found.\nNo connection's attribute list holds "
                                 L"the item \"DataWarehouse;\" that marks the data warehouse's; where these hold its "
                                 L"text, it is no item:" +
                                     named + L"\n... and 2 more connections whose lists hold its text.");
}

// The rows of kv_dbc_connect that `condition` chooses, read through the driver.
int ConnectionRowsChosen(CKvlMetaCom& metaCom, const std::wstring& condition) {
  // AcquireStatement fills in the slot, and it must be handed back with ReleaseStatement. When
  // nothing was acquired the function leaves at once, with no slot to return.
  int slot = -1;
  KvOdbcHandle environment, connection, statement;
  if (!metaCom.AcquireStatement(slot, environment, connection, statement)) return -1;
  const std::u16string text = Platform::ToSqlWide(L"SELECT dc_obj_key FROM main.kv_dbc_connect WHERE " + condition);
  // Stays -1 when the statement cannot be run, so a condition that is wrong as SQL is not mistaken
  // for one that chooses no rows.
  int rows = -1;
  if (SQL_SUCCEEDED(SQLExecDirectW(statement, AsSqlWChar(text), SQL_NTS))) {
    for (rows = 0; SQL_SUCCEEDED(SQLFetch(statement));) ++rows;
  }
  // The cursor is closed before the slot goes back, so that whoever gets the statement next does
  // not find it still open on these rows.
  SQLFreeStmt(statement, SQL_CLOSE);
  metaCom.ReleaseStatement(slot);
  return rows;
}

// On a repository whose LIKE compares by case, a pattern of the mark's text misses a list that
// holds it only in another letter case: the warehouse's candidates are chosen upper-cased, so that
// such a list is judged and named (chosen by the pattern, none was, and the lookup failed without
// saying why).
using MetaComByCaseReadersTest = MetaComRepositoryTest;

TEST_P(MetaComByCaseReadersTest, AListHoldingTheMarksTextInAnotherLetterCaseIsJudgedAndNamed) {
  // "Port=1;" takes 7 characters, so the text begins at character 8, the position that the message
  // below gives.
  const int lower = Seed().AddConnection({.name = "Lower", .attributes = "Port=1;datawarehouse;"});
  Seed().AddConnection({.name = "Plain", .attributes = "Port=1;"});
  // Shows that this repository really compares by case; without that, the next check would prove
  // nothing. The pattern misses the lower-case list, while the candidates' condition chooses it
  // and still leaves "Plain" out.
  EXPECT_EQ(ConnectionRowsChosen(*metaCom_, L"dc_attributes LIKE '%DataWarehouse;%'"), 0);
  EXPECT_EQ(ConnectionRowsChosen(*metaCom_, std::wstring(kDataWarehouseCandidates)), 1);
  structKvlConnection warehouse;
  EXPECT_FALSE(metaCom_->GetConnectionInfo(warehouse, false));
  EXPECT_EQ(metaCom_->LastError,
            Platform::Format(L"The specified connection could not be found.\nNo connection's attribute list holds the "
                             L"item \"DataWarehouse;\" that marks the data warehouse's; where these hold its text, it "
                             L"is no item:\nThe connection \"Lower\" (key %d): \"datawarehouse;\" at character 8 is "
                             L"the mark in another letter case, which marks nothing.",
                             lower));
  // Once a list holds the mark in its exact spelling the lookup succeeds, although the lower-case
  // one is still stored and is still a candidate.
  Seed().AddConnection({.name = "Marked", .databaseId = "dw", .attributes = "DataWarehouse;"});
  ASSERT_TRUE(metaCom_->GetConnectionInfo(warehouse, false)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(warehouse.databaseId, L"dw");
}

// Resolved on a SQL Server repository, the database of an object whose target names none is the
// repository's own (db_name()) where the target's connection is marked as the warehouse's, by the
// list's grammar, and its connection's database id where it is not; a target that names one keeps
// it, and an object without a target takes the repository's.
using MetaComSqlServerReadersTest = MetaComRepositoryTest;

TEST_P(MetaComSqlServerReadersTest, AResolvedDatabaseIsTheRepositorysOnTheTargetsOfTheWarehouseConnection) {
  CKvlMetaComMetadataAccess access(*metaCom_);
  int number = 0;
  // Builds a connection, a target and an object of its own for each call and returns the database
  // resolved for the object. The running number keeps the names distinct, so that no call can pick
  // up rows of an earlier one.
  const auto resolved = [&](const std::string& attributes, const std::string& targetDatabase) {
    const std::string name = "object" + std::to_string(++number);
    const int connection = Seed().AddConnection(
        {.name = name, .databaseType = DatabaseType::SqlServer, .databaseId = "own_db", .attributes = attributes});
    structKvlObject object;
    object.objectKey = Seed().AddObject(
        name, ObjectType::HostScript,
        Seed().AddTarget({.name = name, .connectionKey = connection, .database = targetDatabase}));
    const Platform::Lookup<Platform::Present> found = access.FindObject(object, true, true, true);
    EXPECT_TRUE(found.IsFound()) << Platform::ToUtf8(metaCom_->LastError);
    return object.database;
  };
  for (const WarehouseMarkCase& c : WarehouseMarkCases()) {
    for (const auto& connection : c.connections) {
      // Each connection is judged alone by its own `marked` flag, and not by which one of the case
      // would be the warehouse: a marked one gives the repository's database, "main", and the
      // others give their database id, "own_db".
      EXPECT_EQ(resolved(connection.attributes, ""), connection.marked ? L"main" : L"own_db") << connection.attributes;
    }
  }
  // The target's own database wins even over a marked connection.
  EXPECT_EQ(resolved("DataWarehouse;", "tgt_db"), L"tgt_db");
  structKvlObject untargeted;
  untargeted.objectKey = Seed().AddObject("untargeted", ObjectType::HostScript);
  ASSERT_TRUE(access.FindObject(untargeted, true, true, true).IsFound()) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(untargeted.database, L"main");
}

// A connection that a run cannot do without and cannot read is named (by its name when its row
// has one, and its key) before the read's reason.
TEST_P(MetaComReadersTest, AConnectionThatCannotBeReadIsNamedBeforeTheReasonOfTheRead) {
  structKvlConnection missing;
  missing.connectionKey = 4711;
  // The returned text puts the connection's role and key before the reason. LastError keeps the
  // bare reason, so a caller that adds its own introduction does not name the connection twice.
  EXPECT_EQ(metaCom_->ReadNeededConnection(missing, L"procedure's connection"),
            L"The procedure's connection (key 4711) could not be read: The specified connection could not be found.");
  EXPECT_EQ(metaCom_->LastError, L"The specified connection could not be found.");

  structKvlConnection readable;
  readable.connectionKey = Seed().AddConnection({.name = "Readable", .databaseId = "dw"});
  EXPECT_EQ(metaCom_->ReadNeededConnection(readable, L"procedure's connection"), std::nullopt);
  EXPECT_EQ(readable.databaseId, L"dw");

  // The SQLite driver reads a word as the number 0; a Teradata session refuses it.
  if (!IsTeradataRepository()) return;
  // The line feed in the name comes out as the two characters \n in the message, so that the name
  // cannot break the message's first line, whose end sets the driver's reason apart.
  const int wordType = Seed().AddConnection({.name = "Bteq\nHost"});
  Repository::ExecuteSql(Db(), "UPDATE kv_dbc_connect SET dc_db_type_ind = 'four' WHERE dc_obj_key = " +
                                   std::to_string(wordType));
  structKvlConnection unreadable;
  unreadable.connectionKey = wordType;
  const std::optional<std::wstring> failure = metaCom_->ReadNeededConnection(unreadable, L"source connection");
  ASSERT_TRUE(failure.has_value());
  // The connection is named although its read failed on the database type: the name is still
  // obtained from the row.
  EXPECT_THAT(Platform::ToUtf8(*failure),
              ::testing::StartsWith("The source connection \"Bteq\\nHost\" (key " + std::to_string(wordType) +
                                    ") could not be read: Attempt to read connection info has failed!\n"));
  EXPECT_THAT(Platform::ToUtf8(*failure), HasSubstr("'four'")) << "the driver's diagnostic";
  // The reason goes with the failure, for the callers that pass it on as it is.
  EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError),
              ::testing::StartsWith("Attempt to read connection info has failed!\n [tdlite]"));
}

// A NUL stays in a stored user or password, plain or scrambled, so that a logon can refuse it:
// cut there, the logon would carry the part before it.
TEST_P(MetaComReadersTest, UsersAndPasswordsArriveWholeWithTheirNul) {
  if (!IsTeradataRepository()) GTEST_SKIP() << "the SQLite driver ends a text at its NUL itself";
  ScopedScrambleKey key;
  // Built by count, because a literal "\0" converted to a string would end at once and be empty.
  const std::string nul(1, '\0');
  structKvlConnection connection;
  // The lengths given to the wide strings count the NUL: "pw", the NUL and "rest" make 7. The
  // admin pair has the NUL at the end of the user and at the start of the password, where a cut
  // would leave a plausible user and an empty password.
  connection.connectionKey = Seed().AddConnection(
      {.name = "Nul",
       .extractUser = "kv" + nul + "user",
       .extractPassword = Platform::ToUtf8(Scramble(std::wstring(L"pw\0rest", 7))),
       .adminUser = "admin" + nul,
       .adminPassword = nul + "secret",
       .authentication = "ExtPwdSecMode~=1;"});
  ASSERT_TRUE(metaCom_->GetConnectionInfo(connection, false)) << Platform::ToUtf8(metaCom_->LastError);
  const ConnectionCredentials& credentials = connection.credentials;
  EXPECT_EQ(credentials.effectiveUser, std::wstring(L"kv\0user", 7));
  EXPECT_EQ(credentials.effectivePassword, std::wstring(L"pw\0rest", 7));
  EXPECT_EQ(credentials.plainAdminUserId, std::wstring(L"admin\0", 6));
  EXPECT_EQ(credentials.plainAdminPassword, std::wstring(L"\0secret", 7));
}

// So do the wallet values of the authentication text, plain or scrambled, and the database and host
// ids: cut at a NUL, bteq logged on as the wallet user "run" and to the system "repo".
TEST_P(MetaComReadersTest, WalletValuesAndIdsArriveWholeWithTheirNul) {
  if (!IsTeradataRepository()) GTEST_SKIP() << "the SQLite driver ends a text at its NUL itself";
  ScopedScrambleKey key;
  const std::string nul(1, '\0');
  // The wallet string is scrambled before its length is taken, since the length in the attribute
  // text has to be that of the stored form.
  const std::string walletString = Platform::ToUtf8(Scramble(std::wstring(L"w\0rest", 6)));
  structKvlConnection connection;
  // The wallet user's length of 008 covers "run", the NUL, "ner" and the semicolon, which is why
  // the semicolon belongs to the expected user. For the wallet string, adding 1000 and dropping
  // the first digit pads the length to three digits: 24 would give "024". This holds for lengths
  // below 1000.
  connection.connectionKey = Seed().AddConnection(
      {.name = "NulWallet",
       .databaseId = "repo" + nul + ".os touch x",
       .hostId = "host" + nul + "x",
       .authentication = "DefODBCUser~=2;TDWalletUser~=008;run" + nul + "ner;TDWalletStr~=" +
                         std::to_string(1000 + walletString.size()).substr(1) + ";" + walletString +
                         "TDWalletStringSecMode~=1;"});
  ASSERT_TRUE(metaCom_->GetConnectionInfo(connection, false)) << Platform::ToUtf8(metaCom_->LastError);
  EXPECT_EQ(connection.databaseId, std::wstring(L"repo\0.os touch x", 16));
  EXPECT_EQ(connection.hostId, std::wstring(L"host\0x", 6));
  EXPECT_EQ(connection.credentials.effectiveUser, std::wstring(L"run\0ner;", 8));
  // The plain wallet string is wrapped in "$tdwallet(" and ")", 10 + 6 + 1 = 17 characters with
  // the NUL among them.
  EXPECT_EQ(connection.credentials.effectivePassword, std::wstring(L"$tdwallet(w\0rest)", 17));
}

TEST_P(MetaComReadersTest, LongTextsArriveWholeAndNullsAsEmptyTexts) {
  // 63 characters, then one that takes two UTF-16 units: the first read of 64 units ends inside it.
  const std::string name = std::string(63, 'a') + "\xF0\x9F\x98\x80" + std::string(200, 'b');
  const int key = Seed().AddConnection({.name = name, .type = ""});
  structKvlConnection connection;
  connection.connectionKey = key;
  ASSERT_TRUE(metaCom_->GetConnectionInfo(connection, false)) << Platform::ToUtf8(metaCom_->LastError);
  // The name takes 63 + 2 + 200 = 265 UTF-16 units and so needs more than one read. The pieces
  // have to be joined before they are converted, or the character that is split between two reads
  // would come out as two broken halves.
  EXPECT_EQ(connection.name, std::wstring(63, L'a') + L"\U0001F600" + std::wstring(200, L'b'));
  EXPECT_EQ(connection.connectionType, ConnectionType::None) << "a NULL type";
  EXPECT_EQ(connection.hostId, L"");
  EXPECT_EQ(connection.wizardSetKey, 0);
}

TEST_P(MetaComReadersTest, TheDatabaseOfAConnectionComesFromTheTargetOperations) {
  // The server item is what makes the connection one that can be asked: "tdsrv" has the 5
  // characters announced before it. The connection without the item has a database id too, and
  // still gets no answer.
  const int connection = Seed().AddConnection({.name = "Target DB",
                                               .odbcSource = "tgt",
                                               .databaseId = "tgt_db",
                                               .attributes = "DBServer~=5;tdsrv"});
  const Platform::Lookup<std::wstring> database = metaCom_->GetTargetConnectionDatabase(connection);
  ASSERT_TRUE(database.IsFound());
  EXPECT_EQ(database.Value(), L"tgt_db");
  // A connection without a server tells no database; one that is gone cannot be asked.
  EXPECT_TRUE(metaCom_->GetTargetConnectionDatabase(Seed().AddConnection({.name = "No server", .odbcSource = "x",
                                                                          .databaseId = "x_db"}))
                  .IsAbsent());
  const Platform::Lookup<std::wstring> gone = metaCom_->GetTargetConnectionDatabase(4242);
  ASSERT_TRUE(gone.IsFailed());
  EXPECT_EQ(gone.Failure(),
            L"The connection (key 4242) could not be read: The specified connection could not be found.");
}

TEST_P(MetaComReadersTest, DefaultSchemasFollowTheDatabaseType) {
  struct Case {
    std::int32_t databaseType;
    // False where the type has no default schema to tell, which is an absent answer and not a
    // failure.
    bool known;
    std::wstring schema;
  };
  for (const Case& c : {Case{DatabaseType::SqlServer, true, L"dbo"}, Case{DatabaseType::Db2, true, L"kvrepo"},
                        Case{DatabaseType::Teradata, true, L"kvrepo"}, Case{DatabaseType::Oracle, true, L"kv_user"},
                        Case{DatabaseType::Hive, true, L"default"}, Case{DatabaseType::Netezza, false, L""}}) {
    // The connection key of -1 belongs to no connection. These types are answered without asking
    // one, as the count of acquisitions after the loop confirms.
    const Platform::Lookup<std::wstring> schema = metaCom_->GetDefaultSchema(c.databaseType, -1);
    ASSERT_FALSE(schema.IsFailed()) << c.databaseType;
    EXPECT_EQ(schema.IsFound(), c.known) << c.databaseType;
    EXPECT_EQ(schema.ValueOr(L""), c.schema) << c.databaseType;
  }
  EXPECT_EQ(targets_.acquisitions, 0);
}

// Greenplum and PDW ask the connection itself: its answer is the schema, no row is none, and a
// query or a fetch that fails is no answer, never the schema left as it was; the lease is given
// back whatever the answer. An object without a schema on such a target fails its lookup then.
TEST_P(MetaComReadersTest, ADefaultSchemaAskedOfTheConnectionIsItsAnswerOrItsFailure) {
  if (!IsTeradataRepository()) GTEST_SKIP() << "the answers are scripted by the test data source";
  // The file has to be in place before the first question is asked. A block with "times 1" serves
  // one question, so the same text gets the next block's answer the second time. The last block
  // has no such limit and is left for the object lookup after the loop. The first row is padded
  // with blanks, and the schema expected from it is trimmed.
  std::ofstream(ScriptedAnswersFile(folder_.Path()))
      << "match contains current_schema\ntimes 1\nrow public  |\nend\n"
         "match contains SCHEMA_NAME()\ntimes 1\ncolumns schema_name\nend\n"
         "match contains current_schema\ntimes 1\nerror 42000 3706 Syntax error: current_schema unknown.\nend\n"
         "match contains SCHEMA_NAME()\ntimes 1\nrow dbo\nfetchfails 0 08S01 0 Link lost while reading.\nend\n"
         "match contains current_schema\nrow public\nfetchfails 0 08S01 0 Link lost while reading.\nend\n";
  struct Case {
    std::int32_t databaseType;
    const char* answer;     // "found", "absent" or "failed"
    std::wstring expected;  // the schema found or the reason of the failure
  } cases[] = {
      {DatabaseType::Greenplum, "found", L"public"},
      {DatabaseType::Pdw, "absent", L""},
      {DatabaseType::Greenplum, "failed",
       L"Attempt to find the default schema has failed!\n Syntax error: current_schema "
       L"unknown."},
      {DatabaseType::Pdw, "failed",
       L"Attempt to find the default schema has failed!\n [tdlite][Teradata Database] Link lost while reading."},
  };
  int releases = 0;
  for (const Case& c : cases) {
    const Platform::Lookup<std::wstring> schema = metaCom_->GetDefaultSchema(c.databaseType, 17);
    const std::string answer = schema.IsFound() ? "found" : schema.IsAbsent() ? "absent" : "failed";
    EXPECT_EQ(answer, c.answer) << c.databaseType;
    EXPECT_EQ(schema.IsFound() ? schema.Value() : schema.IsFailed() ? schema.Failure() : L"", c.expected)
        << c.databaseType;
    // Counts one release more after each question, so a lease kept after a failed query or fetch
    // shows at the very case that kept it.
    EXPECT_EQ(targets_.releases, ++releases) << c.databaseType;
  }
  EXPECT_THAT(targets_.leasedConnectionKeys, ElementsAre(17, 17, 17, 17));

  const int connection =
      Seed().AddConnection({.name = "Greenplum", .databaseType = DatabaseType::Greenplum, .odbcSource = "gp"});
  const int loadKey =
      Seed().AddLoadTable({.name = "gp_orders", .targetKey = Seed().AddTarget({.name = "gp", .connectionKey = connection})});
  structKvlObject object;
  object.objectKey = loadKey;
  // The target names no schema, so the lookup has to ask the connection and gets the row whose
  // fetch fails. Going on with an empty schema would build an object name that points somewhere
  // else.
  ASSERT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Failed);
  EXPECT_EQ(metaCom_->LastError,
            L"Attempt to find the default schema has failed!\n [tdlite][Teradata Database] Link lost while reading.");
  // The question goes to the connection of the object's target, not to the repository's own.
  EXPECT_EQ(targets_.leasedConnectionKeys.back(), connection);
}

// ---- Table attributes ----

TEST_P(MetaComReadersTest, AttributeTextsAreReadByKind) {
  // Kind 3 joins the third and fourth text of the "P" row: "abc" and "def" give "abcdef". For key
  // 26 the third is NULL and adds nothing, so the fourth is the whole answer.
  Seed().AddTableAttributes(25, "P", {{"ta_text_3", Text("abc")}, {"ta_text_4", Text("def")}});
  // Kind 14 is asked with key 25 but finds the row stored under -25, so the reader negates the key
  // for this kind.
  Seed().AddTableAttributes(-25, "O", {{"ta_text_1", Text("negative key")}});
  Seed().AddTableAttributes(26, "P", {{"ta_text_4", Text("only four")}});
  struct Case {
    std::int32_t key;
    int kind;
    std::wstring text;
    bool found;
  };
  for (const Case& c : {Case{25, 3, L"abcdef", true}, Case{25, 14, L"negative key", true},
                        Case{26, 3, L"only four", true}, Case{27, 3, L"", false}}) {
    const Platform::Lookup<std::wstring> text = metaCom_->GetTableAttributeText(c.key, c.kind);
    ASSERT_FALSE(text.IsFailed()) << c.kind;
    EXPECT_EQ(text.IsFound(), c.found) << c.kind;
    EXPECT_EQ(text.ValueOr(L""), c.text) << c.kind;
  }
  // Key 25 has rows, so it is the kind that is refused. An unknown kind is a failure rather than
  // an absent text, as the absence would be read as "nothing stored".
  const Platform::Lookup<std::wstring> unknown = metaCom_->GetTableAttributeText(25, 22);
  ASSERT_TRUE(unknown.IsFailed());
  EXPECT_EQ(unknown.Failure(), L"Unknown Attribute request Type(22)");
  EXPECT_EQ(metaCom_->LastError, L"Unknown Attribute request Type(22)");

  // With no "M" row under key 0 the answer is found, with the marker "<EOS>" as its default; a
  // stored text replaces it.
  EXPECT_EQ(metaCom_->GetDefaultMetaText().Value(), L"<EOS>");
  Seed().AddTableAttributes(0, "M", {{"ta_text_3", Text("meta text")}});
  EXPECT_EQ(metaCom_->GetDefaultMetaText().Value(), L"meta text");
  // A text that cannot be read is no answer: neither "<EOS>" nor an empty one.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_table_attributes");
  const Platform::Lookup<std::wstring> unread = metaCom_->GetDefaultMetaText();
  ASSERT_TRUE(unread.IsFailed());
  EXPECT_THAT(Platform::ToUtf8(unread.Failure()), ::testing::StartsWith("Attempt to find Table Attributes"));
}

TEST_P(MetaComReadersTest, TheLatestSharedSecretIsTheOneWithTheHighestIdentifier) {
  std::int32_t id = -1;
  std::wstring secret;
  EXPECT_FALSE(metaCom_->GetLatestSharedSecret(id, secret));
  EXPECT_EQ(metaCom_->LastError, L"No shared secret found");

  // The highest identifier is seeded in the middle, so neither the first nor the last row inserted
  // would pass for the right one.
  Seed().AddSharedSecret(5, "five");
  Seed().AddSharedSecret(9, "nine");
  Seed().AddSharedSecret(2, "two");
  EXPECT_TRUE(metaCom_->GetLatestSharedSecret(id, secret));
  EXPECT_EQ(id, 9);
  EXPECT_EQ(secret, L"nine");
  // The first call left an error text behind. A successful read has to clear it, or a caller that
  // looks at LastError would see the old failure.
  EXPECT_TRUE(metaCom_->LastError.empty());
}

TEST_P(MetaComReadersTest, UiConfigNamesAndConnectionPropertiesOfAnObject) {
  const auto connectionProperties = Seed().Insert(
      "kv_ui_config", {{"uc_name", Text("Vendor connection")}, {"uc_type", Text("ConnectionProperties")}});
  const auto loadTableProperties = Seed().Insert(
      "kv_ui_config", {{"uc_name", Text("Vendor load")}, {"uc_type", Text("LoadTableProperties")}});
  // The two values are keys of configuration rows: the first leads to the connection's name and
  // the second to the load table's. Object 31 has just the first, and the missing second must
  // leave an empty name without losing the first.
  Seed().AddTableAttributes(30, "N", {{"ta_val_1", Number(connectionProperties)}, {"ta_val_2", Number(loadTableProperties)}});
  Seed().AddTableAttributes(31, "N", {{"ta_val_1", Number(connectionProperties)}});
  Seed().Insert("kv_object_attributes", {{"oat_obj_key", Number(30)},
                                         {"oat_att_type", Text("ConnectionProperties")},
                                         {"oat_att_values_json", Text(R"({"host":"o'neil"})")}});

  const Platform::Lookup<CKvlMetaCom::UiConfigNames> both = metaCom_->GetUiConfigNames(30);
  ASSERT_TRUE(both.IsFound());
  EXPECT_EQ(both.Value().connectionProperties, L"Vendor connection");
  EXPECT_EQ(both.Value().loadTableProperties, L"Vendor load");
  const Platform::Lookup<CKvlMetaCom::UiConfigNames> onlyConnection = metaCom_->GetUiConfigNames(31);
  ASSERT_TRUE(onlyConnection.IsFound());
  EXPECT_EQ(onlyConnection.Value().connectionProperties, L"Vendor connection");
  EXPECT_EQ(onlyConnection.Value().loadTableProperties, L"");

  // Object 31 has no stored properties. The call still succeeds and does not touch the text, so a
  // caller that wants an empty text in that case has to pass one in.
  std::wstring json = L"untouched";
  EXPECT_TRUE(metaCom_->GetConnectionProperties(31, json));
  EXPECT_EQ(json, L"untouched");
  EXPECT_TRUE(metaCom_->GetConnectionProperties(30, json));
  EXPECT_EQ(json, LR"({"host":"o'neil"})");
}

// The repository's name becomes part of each test's name, so the names must differ from one
// another and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComReadersTest, ::testing::ValuesIn(RepositoryDataSources()),
                         [](const auto& info) { return info.param.name; });
// A database is resolved so on a SQL Server repository only.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComSqlServerReadersTest, ::testing::Values(SqliteRepository()),
                         [](const auto& info) { return info.param.name; });
// This suite needs a repository whose LIKE tells letter cases apart; on one that does not, its
// check that the plain pattern chooses no rows would fail.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComByCaseReadersTest, ::testing::Values(SqliteRepositoryComparingByCase()),
                         [](const auto& info) { return info.param.name; });
// A parameterised suite does not take over the instantiation of the class it derives from, so the
// load table suite needs its own or none of its tests would run.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComLoadTableTest, ::testing::ValuesIn(RepositoryDataSources()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
