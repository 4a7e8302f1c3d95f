// The object, connection and target records: defaults, copies and the qualified names.
#include <gtest/gtest.h>

#include "metacom/KvlConnection.h"
#include "metacom/KvlObject.h"
#include "metacom/MetadataSettings.h"

namespace Kelvarin {
namespace {

// Makes target attributes that differ from the defaults only in the quoting characters: two quotes
// mean an opening and a closing one, and an empty text means no quoting.
TargetAttributes Encapsulation(std::wstring encapsulation) {
  TargetAttributes target;
  target.encapsulation = std::move(encapsulation);
  return target;
}

// Three names are built from the same fields. For the SQL Server view with a schema they are
// "DW"."dbo".ORDERS, "dbo".ORDERS and the unquoted dbo.ORDERS. Quoting touches the database and
// schema but not the object name, and in the Teradata rows it needs a target key other than 0. An
// empty schema leaves a double dot for SQL Server (DW..ORDERS) but a single one for Hive, and
// trailing blanks of the database are dropped.
TEST(ObjectRecord, QualifiedNames) {
  struct Case {
    std::wstring name;
    std::int32_t stored, working, objectType, targetKey;
    std::wstring database, schema, encapsulation;
    std::wstring fullName, schemaQualifiedName, statementName;
  } cases[] = {
      {L"Teradata without target", 4, 4, 5, 0, L"SALES", L"", L"\"\"", L"SALES.ORDERS", L"SALES.ORDERS", L"SALES.ORDERS"},
      {L"Teradata without target ignores the schema", 4, 4, 5, 0, L"SALES  ", L"S", L"", L"SALES.ORDERS", L"SALES.ORDERS",
       L"SALES.ORDERS"},
      {L"Teradata with target, quoted", 4, 4, 5, 12, L"SALES", L"", L"\"\"", L"\"SALES\".ORDERS", L"ORDERS",
       L"\"SALES\".ORDERS"},
      {L"a quote inside a quoted name is doubled", 4, 4, 5, 12, L"SA\"LES", L"", L"\"\"", L"\"SA\"\"LES\".ORDERS",
       L"ORDERS", L"\"SA\"\"LES\".ORDERS"},
      {L"SQL Server table", 2, 2, 5, 3, L"DW", L"", L"", L"DW..ORDERS", L"ORDERS", L"DW..ORDERS"},
      {L"SQL Server view", 2, 2, 18, 3, L"DW", L"", L"", L"DW..ORDERS", L"ORDERS", L"ORDERS"},
      {L"SQL Server view with schema", 2, 2, 12, 3, L"DW", L"dbo", L"\"\"", L"\"DW\".\"dbo\".ORDERS",
       L"\"dbo\".ORDERS", L"dbo.ORDERS"},
      {L"Oracle", 5, 5, 5, 3, L"DW", L"S", L"", L"S.ORDERS", L"S.ORDERS", L"S.ORDERS"},
      {L"Hive", 8, 8, 5, 3, L"DW", L"", L"", L"DW.ORDERS", L"ORDERS", L"DW.ORDERS"},
      {L"no database", 2, 2, 5, 3, L"", L"", L"", L"ORDERS", L"ORDERS", L"ORDERS"},
  };
  for (const auto& c : cases) {
    structKvlObject object;
    object.storedDatabaseType = c.stored;
    object.databaseType = c.working;
    object.objectType = c.objectType;
    object.targetKey = c.targetKey;
    object.database = c.database;
    object.schema = c.schema;
    object.name = L"ORDERS";
    // Called last because it reads the fields set above; changing one of them later does not
    // update the three names.
    object.BuildQualifiedNames(Encapsulation(c.encapsulation));
    EXPECT_EQ(object.fullName, c.fullName) << c.name;
    EXPECT_EQ(object.schemaQualifiedName, c.schemaQualifiedName) << c.name;
    EXPECT_EQ(object.statementName, c.statementName) << c.name;
  }
}

TEST(ObjectRecord, ResettingTheRepositoryTypeRebuildsTheNamesUnquoted) {
  structKvlObject object;
  object.storedDatabaseType = 4;
  // The working type differs from the stored one, so the reset has something to undo. The name
  // still has a single dot, unlike the DW..ORDERS that stored and working type 2 give together.
  object.databaseType = 2;
  object.targetKey = 12;
  object.database = L"SALES";
  object.name = L"ORDERS";
  object.BuildQualifiedNames(Encapsulation(L"\"\""));
  ASSERT_EQ(object.fullName, L"\"SALES\".ORDERS");
  // The reset receives the object without any target attributes, so the rebuilt names have no
  // quotes although the object was set up with target key 12.
  ResetObjectRepositoryType(object);
  EXPECT_EQ(object.databaseType, 4);
  EXPECT_EQ(object.fullName, L"SALES.ORDERS");
  EXPECT_EQ(object.statementName, L"SALES.ORDERS");
}

TEST(ObjectRecord, ASourceMappingScopeTurnsTheParentIntoTheSourceMappingOnEveryWayOut) {
  InitialiseMetadataSettings(L"DSN", L"u", L"p", L"DB", L"DB.", L"u", 4, DsnArchitecture::Bits64);
  structKvlObject object;
  object.objectKey = 17;
  object.objectType = 7;
  object.name = L"STAGE_ORDERS";
  object.typeIndicator = L"W";
  object.database = L"DW";
  object.storedDatabaseType = 4;
  object.databaseType = 4;
  // The names are built while the object is still the parent, which lets the last expectation show
  // that the scope does not rebuild them.
  object.BuildQualifiedNames({});
  try {
    // The throw leaves the block while the scope is alive, so its destructor runs during
    // unwinding, before the handler. The expectations below therefore describe the object after a
    // failed lookup.
    SourceMappingScope scope(object, 501, L"SM_ORDERS", L"smo", L"mapping", 8, 9);
    throw std::runtime_error("lookup failed");
  } catch (const std::runtime_error&) {
  }
  // The parent's own values move to the parent fields before the new ones take their place: key 17
  // becomes parentKey and 501 the object key, and type and name follow the same way.
  EXPECT_EQ(object.objectKey, 501);
  EXPECT_EQ(object.parentKey, 17);
  EXPECT_EQ(object.objectType, 69);
  EXPECT_EQ(object.parentType, 7);
  EXPECT_EQ(object.typeName, L"Source Mapping");
  // The indicator now holds the whole kind name instead of a letter; the former "W" is kept only
  // in parentTypeIndicator.
  EXPECT_EQ(object.typeIndicator, L"Source Mapping");
  EXPECT_EQ(object.parentTypeIndicator, L"W");
  EXPECT_EQ(object.name, L"SM_ORDERS");
  EXPECT_EQ(object.parentName, L"STAGE_ORDERS");
  EXPECT_EQ(object.shortName, L"smo");
  EXPECT_EQ(object.description, L"mapping");
  EXPECT_EQ(object.buildKey, 8);
  EXPECT_EQ(object.updateKey, 9);
  EXPECT_EQ(object.fullName, L"DW.STAGE_ORDERS");  // still names the parent
}

TEST(ObjectRecord, ConstructionAndDeepCopy) {
  structKvlObject object;
  EXPECT_FALSE(object.found);
  // Here -1 stands for not set, while a new connection or target starts with 0, so a check for
  // unset values must suit the record.
  EXPECT_EQ(object.auxiliaryValue, -1);
  EXPECT_EQ(object.databaseType, -1);
  EXPECT_EQ(object.storedDatabaseType, -1);
  EXPECT_EQ(object.parentKey, -1);
  EXPECT_EQ(object.parentType, -1);
  // Index 15 is the sixteenth text. If copies shared their storage, the change made through the
  // copy would show up in the original.
  object.documentation[15] = L"doc 16";
  structKvlObject copy = object;
  copy.documentation[15] = L"changed";
  EXPECT_EQ(object.documentation[15], L"doc 16");
}

TEST(ConnectionRecord, ConstructionAndIndependentCopies) {
  structKvlConnection connection;
  // Index creation is the flag that starts switched on; the other three checked here have to be
  // enabled explicitly.
  EXPECT_TRUE(connection.attributeValues.createIndexes);
  EXPECT_FALSE(connection.attributeValues.isDataWarehouse);
  EXPECT_FALSE(connection.attributeValues.ssisUseColumnNames);
  EXPECT_FALSE(connection.attributeValues.createProceduresInTableTarget);
  EXPECT_TRUE(connection.targetKeys.empty());
  // A braced list in a range loop deduces a single element type, so these fields must all have the
  // same integer type for the test to compile.
  for (std::int32_t zero : {connection.connectionKey, connection.connectionType, connection.wizardSetKey,
                            connection.databaseType, connection.workingDatabaseType,
                            connection.attributeValues.loadPortStart, connection.attributeValues.loadPortEnd,
                            connection.credentials.defaultOdbcUser, connection.credentials.extractPasswordSecMode}) {
    EXPECT_EQ(zero, 0);
  }

  connection.targetKeys = {3, 7, 9};
  connection.connectStrings.namedConnectStrings = {{"OLEDB", L"a"}, {"other", L"b"}};
  structKvlConnection copy = connection;
  // The copy is changed in both the set and the map, so a shallow copy of either container would
  // be caught in the original.
  copy.targetKeys.erase(7);
  copy.connectStrings.namedConnectStrings["OLEDB"] = L"changed";
  EXPECT_EQ(connection.targetKeys, (std::set<std::int32_t>{3, 7, 9}));
  EXPECT_EQ(connection.connectStrings.namedConnectStrings.at("OLEDB"), L"a");

  // Assigning the record to itself through a second name must keep its contents; a set cleared
  // before being copied would end up empty.
  structKvlConnection& self = connection;
  connection = self;
  EXPECT_EQ(connection.targetKeys.size(), 3u);

  structKvlTarget target;
  EXPECT_EQ(target.targetKey, 0);
  EXPECT_EQ(target.connection.connectionKey, 0);
  EXPECT_EQ(target.attributes.colour, 0);
  // The target holds a whole connection, which keeps its own defaults, including the flag that
  // starts as true.
  EXPECT_TRUE(target.connection.attributeValues.createIndexes);
}

}  // namespace
}  // namespace Kelvarin
