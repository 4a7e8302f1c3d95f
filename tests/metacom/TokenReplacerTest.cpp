// The object tokens of DDL and script texts, with the repository answered by a table of objects.
#include <gtest/gtest.h>

#include <map>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataReferenceTokenReplacer.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"

namespace Kelvarin {
namespace {

// The key of an object whose storage settings cannot be read.
constexpr std::int32_t kUnreadStorage = 66;

// Objects by name; every lookup is counted.
class ObjectTable : public MetadataReferenceTokenReplacer::MetadataAccess {
 public:
  // One reserved name makes the question itself fail; any other object answers with the schema it
  // carries, which may be empty.
  Platform::Lookup<std::wstring> GetObjectSchema(const structKvlObject& object) override {
    if (object.name == L"unasked") return Platform::Lookup<std::wstring>::Failed(L"The schema could not be asked.");
    return Platform::Lookup<std::wstring>::Found(object.schema);
  }
  Platform::Lookup<Platform::Present> FindObject(structKvlObject& object, bool, bool, bool) override {
    // Recorded before the outcome is known, so names that are absent or fail to read appear in the
    // list as well.
    lookups.push_back(object.name);
    if (object.name == L"unreadable") return Platform::Lookup<Platform::Present>::Failed(L"The read failed.");
    const auto found = objects.find(object.name);
    if (found == objects.end()) return Platform::Lookup<Platform::Present>::Absent();
    // The caller's object is overwritten with the whole table entry, which is how properties such
    // as fullName reach the replacer.
    object = found->second;
    return Platform::Lookup<Platform::Present>::Found({});
  }
  Platform::Lookup<Platform::Present> GetTableStorage(TableStorageInfo& storage, std::int32_t) override {
    if (storage.objectKey == kUnreadStorage) {
      return Platform::Lookup<Platform::Present>::Failed(L"The storage could not be read.");
    }
    // Nothing but the index space is filled in, so a tablespace in an expected text has to come
    // from the object itself.
    storage.indexspace = L"IDXSPACE";
    return Platform::Lookup<Platform::Present>::Found({});
  }
  Platform::Lookup<std::wstring> GetTargetConnection(std::int32_t connectionKey) override {
    // Key 6 is a failed read, key 5 a known connection and every other key an absent one, which
    // gives the tests all three outcomes of a lookup.
    if (connectionKey == 6) return Platform::Lookup<std::wstring>::Failed(L"The connection could not be read.");
    if (connectionKey != 5) return Platform::Lookup<std::wstring>::Absent();
    return Platform::Lookup<std::wstring>::Found(L"CONNDB");
  }
  std::int32_t GetMaxDisplayData() override { return 100; }

  std::map<std::wstring, structKvlObject> objects;
  std::vector<std::wstring> lookups;
};

// Each name property gets its own recognisable value, so an expected text shows which one was
// used: for "v", DB.v is the full name, SCH.v the schema-qualified name and STMT.v the statement
// name.
structKvlObject Object(std::wstring name, std::int32_t type, std::int32_t databaseType) {
  structKvlObject o;
  o.name = std::move(name);
  o.objectType = type;
  o.databaseType = databaseType;
  o.database = L"DB";
  o.schema = L"SCH";
  o.tablespace = L"TS";
  o.targetOwner = L"OWNER";
  o.fullName = L"DB." + o.name;
  o.statementName = L"STMT." + o.name;
  o.schemaQualifiedName = L"SCH." + o.name;
  return o;
}

class TokenReplacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The repository name given here, kvrepo, is what [METABASE] turns into in the expected texts.
    InitialiseMetadataSettings(L"dsn", L"user", L"", L"kvrepo", L"kvrepo.", L"dw", DatabaseType::Teradata,
                               DsnArchitecture::Bits64);
    structKvlObject orders = Object(L"orders", ObjectType::FactTable, DatabaseType::SqlServer);
    orders.sequenceName = L"orders_seq";
    structKvlObject p = Object(L"p", ObjectType::Procedure, DatabaseType::SqlServer);
    // Without a schema, [SCHEMA.p] is expected to become dbo for a SQL Server procedure and to
    // stay a token for a table.
    p.schema.clear();
    structKvlObject loose = Object(L"loose", ObjectType::FactTable, DatabaseType::SqlServer);
    // With no database of its own, this object has to get one through connection 5, which answers
    // CONNDB.
    loose.database.clear();
    loose.connectionKey = 5;
    // Copied after the database was cleared, so [DATABASE.unread_connection] also has to go to the
    // connection, where key 6 fails.
    structKvlObject unread = loose;
    unread.name = L"unread_connection";
    unread.connectionKey = 6;
    access_.objects = {{L"orders", orders}, {L"p", p}, {L"loose", loose}, {L"unread_connection", unread}};
  }

  // For replacements that must succeed: the replacer returns nullopt on success and changes the
  // text in place, so the by-value copy is what gets returned. Cases that expect a failure call
  // the replacer directly.
  std::wstring Replace(const structKvlObject& object, std::wstring text, int flag = 0) {
    EXPECT_EQ(MetadataReferenceTokenReplacer(access_).ReplaceObjectDdlTokens(object, text, flag), std::nullopt);
    return text;
  }

  ObjectTable access_;
};

TEST_F(TokenReplacerTest, ObjectTokensByDatabaseAndObjectType) {
  // The separators keep the tokens apart, so a token that does not apply to the object can be seen
  // standing unchanged in its place.
  const std::wstring text = L"$TABLE$|$INDEX$|$DATABASE$|$SCHEMA$|$OBJECT$|$OWNER$|$FILEGROUP$|$TABLESPACE$|"
                            L"$INDEXSPACE$|[METABASE]|$MAXDISPLAYDATA$";
  // A mapping has two names: $TABLE$ and $INDEX$ are expected to give the parent, orders, while
  // $OBJECT$ keeps the mapping's own DB.orders_from_crm.
  structKvlObject mapping = Object(L"orders_from_crm", ObjectType::SourceMapping, DatabaseType::Teradata);
  mapping.parentName = L"orders";
  // The database type decides which storage tokens apply. For SQL Server, $FILEGROUP$ becomes TS
  // and $TABLESPACE$ stays; for the DB2 table it is the other way round, and $INDEXSPACE$ becomes
  // IDXSPACE from the storage lookup. $OBJECT$ depends on both types: a custom view gives DB.v, a
  // custom dimension view SCH.v.
  struct Case {
    const char* name;
    structKvlObject object;
    // With 1, just $TABLE$ and $INDEX$ are replaced; even [METABASE] and $MAXDISPLAYDATA$ stay.
    int flag;
    std::wstring expected;
  } cases[] = {
      {"SQL Server view", Object(L"v", ObjectType::View, DatabaseType::SqlServer), 0,
       L"v|v|DB|SCH|SCH.v|OWNER|TS|$TABLESPACE$|$INDEXSPACE$|kvrepo|100"},
      {"Teradata view", Object(L"v", ObjectType::View, DatabaseType::Teradata), 0,
       L"v|v|DB|SCH|DB.v|OWNER|$FILEGROUP$|$TABLESPACE$|$INDEXSPACE$|kvrepo|100"},
      {"DB2 table", Object(L"t", ObjectType::FactTable, DatabaseType::Db2), 0,
       L"t|t|DB|SCH|DB.t|OWNER|$FILEGROUP$|TS|IDXSPACE|kvrepo|100"},
      {"custom view", Object(L"v", ObjectType::View, DatabaseType::Custom), 0,
       L"v|v|DB|SCH|DB.v|OWNER|$FILEGROUP$|TS|$INDEXSPACE$|kvrepo|100"},
      {"custom dimension view", Object(L"v", ObjectType::DimensionView, DatabaseType::Custom), 0,
       L"v|v|DB|SCH|SCH.v|OWNER|$FILEGROUP$|TS|$INDEXSPACE$|kvrepo|100"},
      {"source mapping names its table", mapping, 0,
       L"orders|orders|DB|SCH|DB.orders_from_crm|OWNER|$FILEGROUP$|$TABLESPACE$|$INDEXSPACE$|kvrepo|100"},
      {"flag: table and index only", Object(L"t", ObjectType::FactTable, DatabaseType::Oracle), 1,
       L"t|t|$DATABASE$|$SCHEMA$|$OBJECT$|$OWNER$|$FILEGROUP$|$TABLESPACE$|$INDEXSPACE$|[METABASE]|$MAXDISPLAYDATA$"},
  };
  for (const auto& c : cases) EXPECT_EQ(Replace(c.object, text, c.flag), c.expected) << c.name;
}

TEST_F(TokenReplacerTest, ReferenceTokensAreLookedUpOncePerName) {
  const structKvlObject table = Object(L"t", ObjectType::FactTable, DatabaseType::SqlServer);
  const structKvlObject procedure = Object(L"proc", ObjectType::Procedure, DatabaseType::SqlServer);
  const structKvlObject teradata = Object(L"t", ObjectType::FactTable, DatabaseType::Teradata);
  // The first object is the one whose text is being processed, and its type steers the result:
  // [PROCEDUREOWNER].[orders] gives STMT.orders for the table but DB.SCH.orders for the SQL Server
  // procedure, although both refer to the same orders.
  struct Case {
    const char* name;
    const structKvlObject& object;
    std::wstring text;
    std::wstring expected;
    // The names asked for, in order. In the Teradata case the pair [TABLEOWNER].[x] asks for x and
    // finds nothing; then each bracket counts as a name of its own, so TABLEOWNER, x and orders
    // follow. That is why x is listed twice there.
    std::vector<std::wstring> lookups;
  } cases[] = {
      {"the same reference twice", table, L"[TABLEOWNER].[orders] x [TABLEOWNER].[orders]", L"DB.orders x DB.orders",
       {L"orders"}},
      {"an unknown name stays and the scan goes on", table, L"[TABLEOWNER].[nobody] [FUNCTIONOWNER].[orders]",
       L"[TABLEOWNER].[nobody] DB.orders", {L"nobody", L"orders"}},
      {"plain brackets on Teradata", teradata, L"[TABLEOWNER].[x] [orders]", L"[TABLEOWNER].[x] DB.orders",
       {L"x", L"TABLEOWNER", L"x", L"orders"}},
      {"procedure owner elsewhere: the statement name", table, L"[PROCEDUREOWNER].[orders]", L"STMT.orders",
       {L"orders"}},
      {"procedure owner of a SQL Server procedure", procedure, L"[PROCEDUREOWNER].[orders]", L"DB.SCH.orders",
       {L"orders"}},
      {"schema of a SQL Server procedure defaults to dbo", procedure, L"[SCHEMA.p]", L"dbo", {L"p"}},
      {"an empty schema elsewhere stays a token", table, L"[SCHEMA.p]", L"[SCHEMA.p]", {L"p"}},
      {"sequence", table, L"[SEQUENCE.orders]", L"orders_seq", {L"orders"}},
      {"database from the connection when the object has none", table, L"[DATABASE.loose] [DATABASE.orders]",
       L"CONNDB DB", {L"loose", L"orders"}},
  };
  for (const auto& c : cases) {
    // The cases share one table, so names left from the previous case would spoil the comparison
    // of lookups.
    access_.lookups.clear();
    EXPECT_EQ(Replace(c.object, c.text), c.expected) << c.name;
    // Compares order and number too: a second lookup of orders in the first case would fail here
    // even though the text came out right.
    EXPECT_EQ(access_.lookups, c.lookups) << c.name;
  }
}

// A lookup that fails is no answer: the replacement fails, the text as it was, while an object the
// repository does not have leaves its token.
TEST_F(TokenReplacerTest, ATokenWhoseLookupFailsFailsTheReplacement) {
  const structKvlObject table = Object(L"t", ObjectType::FactTable, DatabaseType::SqlServer);
  structKvlObject unreadStorage = Object(L"t", ObjectType::FactTable, DatabaseType::Db2);
  // This key makes GetTableStorage fail, which the DB2 type brings into play for $INDEXSPACE$.
  unreadStorage.objectKey = kUnreadStorage;
  struct Case {
    const char* name;
    structKvlObject object;
    std::wstring text;
    // The whole message, naming the token as it stands in the text and ending with the reason that
    // the lookup gave.
    std::wstring reason;
  } cases[] = {
      {"the object", table, L"$TABLE$ [TABLEOWNER].[orders] [TABLEOWNER].[unreadable]",
       L"The object of the token [TABLEOWNER].[unreadable] could not be looked up: The read failed."},
      {"the object's connection", table, L"$TABLE$ [DATABASE.unread_connection]",
       L"The token [DATABASE.unread_connection] could not be replaced: The connection could not be read."},
      {"the object's schema", Object(L"unasked", ObjectType::FactTable, DatabaseType::Greenplum), L"$TABLE$ $SCHEMA$",
       L"The token $SCHEMA$ could not be replaced: The schema could not be asked."},
      {"the object's storage", unreadStorage, L"$TABLE$ $INDEXSPACE$",
       L"The token $INDEXSPACE$ could not be replaced: The storage could not be read."},
  };
  for (const Case& c : cases) {
    std::wstring text = c.text;
    EXPECT_EQ(MetadataReferenceTokenReplacer(access_).ReplaceObjectDdlTokens(c.object, text, 0), c.reason) << c.name;
    // Every text starts with $TABLE$, which can be replaced without trouble. Finding it still
    // there shows that a failure leaves no partly replaced text behind, even where
    // [TABLEOWNER].[orders] was resolvable before the failing token.
    EXPECT_EQ(text, c.text) << c.name;
  }
  // The counterpart to the failures above: an absent object is an answer, so the call succeeds and
  // both tokens stay.
  EXPECT_EQ(Replace(table, L"[TABLEOWNER].[nobody] [DATABASE.nobody]"), L"[TABLEOWNER].[nobody] [DATABASE.nobody]");
  // What a text does not name is not asked.
  EXPECT_EQ(Replace(Object(L"unasked", ObjectType::FactTable, DatabaseType::Greenplum), L"$TABLE$ $DATABASE$"),
            L"unasked DB");
  // The same object whose storage cannot be read succeeds here, since TS comes from the object and
  // no index space is asked for.
  EXPECT_EQ(Replace(unreadStorage, L"$TABLE$ $TABLESPACE$"), L"t TS");
}

}  // namespace
}  // namespace Kelvarin
