// The builders of a host script's environment: which variables, in which order, which are
// secret, and where their values come from.

#include "scripts/ScriptEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "metacom/MetadataSettings.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tests/metacom/MetaComRepositoryTest.h"
#include "tests/metacom/TestScrambler.h"
#include "tests/metacom/TestTargetOperations.h"

namespace Kelvarin {
namespace {

// name, value, secret
using Entry = std::tuple<std::wstring, std::wstring, bool>;
using Entries = std::vector<Entry>;

// Flattens the variables in the order they were added, duplicates included, so a comparison checks
// order as well as content. It also expects each to overwrite, so it does not suit a variable that
// is set only when unset.
Entries EntriesOf(const ScriptEnvironment& environment) {
  Entries entries;
  for (const auto& variable : environment.Variables()) {
    EXPECT_TRUE(variable.overwrite) << Platform::ToUtf8(variable.name);
    entries.emplace_back(variable.name, variable.value, variable.passViaEnvironment);
  }
  return entries;
}

// A connection the test target operations answer for: server and port from its attributes,
// the database from its (possibly adjusted) database id, the user and password it extracts with.
structKvlConnection Connection(std::int32_t databaseType, const std::wstring& databaseId) {
  // The data source name is made from the database id, so an expected "dsn_warehouse" shows which
  // connection a value came from. The 64-bit architecture set here appears as "64" in the DSN_ARCH
  // variables.
  structKvlConnection connection;
  connection.databaseType = databaseType;
  connection.databaseId = databaseId;
  connection.odbcSource = L"dsn_" + databaseId;
  connection.attributeValues.dbServer = L"server1";
  connection.attributeValues.dbPort = L"1025";
  connection.attributeValues.odbcDsnArchitecture = DsnArchitecture::Bits64;
  connection.credentials.plainExtractUserId = L"extract_user";
  connection.credentials.plainExtractPassword = L"extract pw";
  return connection;
}

// The test target operations, answering with the logon's database for a connection without one.
class AnsweringTargets : public Testing::TestTargetOperations {
 public:
  TargetAccess::ConnectionServerAndDatabase GetConnectionServerAndDatabase(
      const structKvlConnection& connection) override {
    // The base class answers first, and only an empty database is replaced. An expected "logon_db"
    // therefore proves that the builder cleared the database id before it asked; otherwise the
    // connection's own id would come back.
    TargetAccess::ConnectionServerAndDatabase answer = TestTargetOperations::GetConnectionServerAndDatabase(connection);
    if (answer.database.empty()) answer.database = L"logon_db";
    return answer;
  }
};

TEST(ScriptEnvironment, RepositoryVariablesChooseTheirUserAndSchema) {
  AnsweringTargets targets;
  // These settings are shared by the whole process: AddMetadataRepository reads its default user,
  // password and schema from them, not from an argument. The test sets them again further down to
  // check the schema prefix.
  InitialiseMetadataSettings(L"kvrepo", L"logon_user", L"logon pw", L"kvrepo", L"", L"dw", 4,
                             DsnArchitecture::Bits64);
  // For type 4 the wallet user wins over the admin user, and its password is the wallet string.
  // Type 2 takes no notice of the wallet user and uses the admin pair, and without either the
  // repository's logon is used. The schema comes from the database for type 4, is "dbo." for type
  // 2, the user for type 5 and empty for type 7.
  struct Case {
    std::int32_t databaseType;
    std::wstring walletUser, adminUser;
    std::wstring database, schema, user, password;
  } cases[] = {
      // Teradata: the database id is cleared for the logon, the schema is the database's.
      {4, L"", L"", L"logon_db", L"logon_db.", L"logon_user", L"logon pw"},
      {4, L"wallet_user", L"admin", L"logon_db", L"logon_db.", L"wallet_user", L"$tdwallet(w)"},
      {2, L"wallet_user", L"admin", L"warehouse", L"dbo.", L"admin", L"admin pw"},
      {5, L"", L"", L"logon_db", L"logon_user.", L"logon_user", L"logon pw"},
      {7, L"", L"", L"warehouse", L"", L"logon_user", L"logon pw"},
  };
  for (const auto& c : cases) {
    structKvlConnection connection = Connection(c.databaseType, L"warehouse");
    connection.credentials.plainWalletUser = c.walletUser;
    connection.credentials.walletPassword = L"$tdwallet(w)";
    connection.credentials.plainAdminUserId = c.adminUser;
    connection.credentials.plainAdminPassword = L"admin pw";
    ScriptEnvironment environment;
    environment.AddMetadataRepository(connection, &targets);
    // KVL_META_DBID stays "warehouse" even where KVL_META_DB is "logon_db": the id is cleared for
    // the question only, not for what the script is told. User and password are the two marked
    // secret.
    EXPECT_EQ(EntriesOf(environment), (Entries{{L"KVL_META_DSN", L"dsn_warehouse", false},
                                               {L"KVL_META_SERVER", L"server1", false},
                                               {L"KVL_META_DBID", L"warehouse", false},
                                               {L"KVL_META_DB", c.database, false},
                                               {L"KVL_META_SCHEMA", c.schema, false},
                                               {L"KVL_META_USER", c.user, true},
                                               {L"KVL_META_PWD", c.password, true},
                                               {L"KVL_META_DSN_ARCH", L"64", false}}))
        << c.databaseType;
  }
  // A repository prefix wins over every default.
  InitialiseMetadataSettings(L"kvrepo", L"u", L"p", L"kvrepo", L"kvrepo.", L"dw", 4, DsnArchitecture::Bits64);
  ScriptEnvironment environment;
  // Null target operations mean that no one can be asked, so the server stays empty. The prefix
  // "kvrepo." replaces the "dbo." that type 2 gets in the table above.
  environment.AddMetadataRepository(Connection(2, L"warehouse"), nullptr);
  EXPECT_EQ(environment.LastValue(L"KVL_META_SCHEMA"), L"kvrepo.");
  EXPECT_EQ(environment.LastValue(L"KVL_META_SERVER"), L"");
}

TEST(ScriptEnvironment, LoadExportAndSourceVariables) {
  AnsweringTargets targets;
  structKvlObject load;
  load.name = L"ORDERS";
  load.fullName = L"stage.ORDERS";
  load.schema = L"sales";
  load.database = L"stage";
  // Both temporary databases are set to show which one wins: KVL_TEMP_DB must be the second
  // tablespace, "stage_stored_tmp", and not "stage_tmp".
  load.tempDatabase = L"stage_tmp";
  load.secondTablespace = L"stage_stored_tmp";
  load.databaseType = 4;
  load.targetKey = 3;
  structKvlTarget target;
  // The target's database also differs from the object's own, "stage", as KVL_LOAD_DB has to take
  // the target's. KVL_LOAD_FULLNAME still says "stage.ORDERS", because it is copied from the
  // object.
  target.database = L"target_db";
  target.connection = Connection(4, L"unused");
  structKvlLoadTable tptScriptLoad;
  tptScriptLoad.loadKind = 6;
  tptScriptLoad.sourceSchema = L"src";

  ScriptEnvironment environment;
  environment.AddLoadObject(load, target, &tptScriptLoad, &targets);
  EXPECT_EQ(EntriesOf(environment), (Entries{{L"KVL_LOAD_FULLNAME", L"stage.ORDERS", false},
                                             {L"KVL_LOAD_TABLE", L"ORDERS", false},
                                             {L"KVL_LOAD_SCHEMA", L"sales", false},
                                             {L"KVL_LOAD_DB", L"target_db", false},
                                             {L"KVL_TEMP_DB", L"stage_stored_tmp", false},
                                             {L"KVL_TGT_DSN", L"dsn_unused", false},
                                             {L"KVL_TGT_SERVER", L"server1", false},
                                             {L"KVL_TGT_DBPORT", L"1025", false},
                                             {L"KVL_TGT_DBID", L"unused", false},
                                             {L"KVL_TGT_USER", L"extract_user", true},
                                             {L"KVL_TGT_PWD", L"extract pw", true},
                                             {L"KVL_TGT_DSN_ARCH", L"64", false}}));

  // A TPT script load takes the connection's TPT source and its architecture.
  structKvlConnection source = Connection(4, L"source_db");
  // Both values differ from the connection's ordinary ones, dsn_source_db and 64 bits, so the
  // expected "tpt_dsn" and "32" can come only from the TPT settings.
  source.attributeValues.tptOdbcSource = L"tpt_dsn";
  source.attributeValues.tptLoadScriptArchitecture = DsnArchitecture::Bits32;
  ScriptEnvironment sourceEnvironment;
  sourceEnvironment.AddSourceConnection(&tptScriptLoad, source, &targets);
  EXPECT_EQ(EntriesOf(sourceEnvironment), (Entries{{L"KVL_SRC_DSN", L"tpt_dsn", false},
                                                   {L"KVL_SRC_SERVER", L"server1", false},
                                                   {L"KVL_SRC_DBPORT", L"1025", false},
                                                   {L"KVL_SRC_DBID", L"source_db", false},
                                                   {L"KVL_SRC_DB", L"logon_db", false},
                                                   {L"KVL_SRC_SCHEMA", L"src", false},
                                                   {L"KVL_SRC_USERID", L"extract_user", true},
                                                   {L"KVL_SRC_USER", L"extract_user", true},
                                                   {L"KVL_SRC_PWD", L"extract pw", true},
                                                   {L"KVL_SRC_DSN_ARCH", L"32", false}}));
  ScriptEnvironment withoutLoadTable;
  // Without a load table the source schema is empty, the ordinary data source is used although the
  // connection has a TPT one, and KVL_SRC_USERID is not added at all.
  withoutLoadTable.AddSourceConnection(nullptr, source, &targets);
  EXPECT_EQ(withoutLoadTable.LastValue(L"KVL_SRC_SCHEMA"), L"");
  EXPECT_EQ(withoutLoadTable.LastValue(L"KVL_SRC_DSN"), L"dsn_source_db");
  for (const auto& variable : withoutLoadTable.Variables()) EXPECT_NE(variable.name, L"KVL_SRC_USERID");

  // A Teradata source with a wallet user logs on with the wallet pair; only a PDW source has a
  // simple name.
  structKvlObject exportObject;
  // The export object and its source are told apart by their values: the table, schema and
  // database come from the source object, the temporary database from the export object.
  exportObject.name = L"ORDERS_OUT";
  exportObject.tempDatabase = L"export_tmp";
  structKvlObject sourceObject = load;
  source.credentials.plainWalletUser = L"wallet_user";
  source.credentials.walletPassword = L"$tdwallet(w)";
  ScriptEnvironment exportEnvironment;
  exportEnvironment.AddExportObject(exportObject, sourceObject, source, &targets);
  EXPECT_EQ(exportEnvironment.LastValue(L"KVL_EXP_DB"), L"stage");
  EXPECT_EQ(exportEnvironment.LastValue(L"KVL_TEMP_DB"), L"export_tmp");
  EXPECT_EQ(exportEnvironment.LastValue(L"KVL_SRC_USER"), L"wallet_user");
  EXPECT_EQ(exportEnvironment.LastValue(L"KVL_SRC_PWD"), L"$tdwallet(w)");
  for (const auto& variable : exportEnvironment.Variables()) EXPECT_NE(variable.name, L"KVL_EXP_SIMPLENAME");
  // With type 11 KVL_EXP_SIMPLENAME appears with the bare "ORDERS" while KVL_EXP_TABLE keeps the
  // full name, and KVL_TEMP_DB comes out empty although the export object still names
  // "export_tmp".
  sourceObject.databaseType = 11;
  sourceObject.schema = L"dbo";
  ScriptEnvironment pdwEnvironment;
  pdwEnvironment.AddExportObject(exportObject, sourceObject, source, &targets);
  EXPECT_EQ(pdwEnvironment.LastValue(L"KVL_EXP_SIMPLENAME"), L"ORDERS");
  EXPECT_EQ(pdwEnvironment.LastValue(L"KVL_EXP_TABLE"), L"stage.ORDERS");
  EXPECT_EQ(pdwEnvironment.LastValue(L"KVL_EXP_SCHEMA"), L"dbo");
  EXPECT_EQ(pdwEnvironment.LastValue(L"KVL_TEMP_DB"), L"");
}

// The test target operations, reaching no connection.
class UnreachableTargets : public Testing::TestTargetOperations {
 public:
  TargetAccess::ConnectionServerAndDatabase GetConnectionServerAndDatabase(
      const structKvlConnection& connection) override {
    TargetAccess::ConnectionServerAndDatabase answer;
    // Only the failure is filled in, so server and database are empty. A builder that looked at
    // those alone would hand the script blank names in place of a refusal.
    answer.connectFailure = L"ODBC Tgt Connection failed. " + connection.odbcSource;
    return answer;
  }
};

// The test target operations, reaching a connection whose driver cannot tell its server.
class UntellingTargets : public Testing::TestTargetOperations {
 public:
  TargetAccess::ConnectionServerAndDatabase GetConnectionServerAndDatabase(const structKvlConnection&) override {
    TargetAccess::ConnectionServerAndDatabase answer;
    // A failure of its own, apart from connectFailure: the refusal then says that the connection
    // "could not tell them" and not that it "could not be reached".
    answer.askFailure = L"The driver's information of type 13 could not be read: HY000 no server";
    return answer;
  }
};

// A connection whose driver cannot tell the server or database leaves the environment unmade as
// one that cannot be reached does: its failure is not an empty name.
TEST(ScriptEnvironment, ADriverThatCannotTellTheServerLeavesTheEnvironmentUnmade) {
  UntellingTargets untelling;
  structKvlConnection connection = Connection(4, L"warehouse");
  connection.name = L"DW";
  connection.connectionKey = 5;
  ScriptEnvironment unmade;
  unmade.AddMetadataRepository(connection, &untelling);
  // The refusal joins the connection's role, its name, its key and the driver's text, unchanged,
  // so a reader can find the connection from the message alone.
  EXPECT_EQ(unmade.Refusal(), L"The script's environment could not be made: the data-warehouse connection \"DW\" "
                              L"(key 5), which tells its server and database, could not tell them. The driver's "
                              L"information of type 13 could not be read: HY000 no server");
}

// A connection that was to tell the server and database and could not be reached leaves the
// environment unmade, naming the first such connection by what its variables are of; reached,
// the environment is whole.
TEST(ScriptEnvironment, AConnectionThatCannotBeReachedLeavesTheEnvironmentUnmade) {
  UnreachableTargets unreachable;
  AnsweringTargets answering;
  structKvlConnection connection = Connection(4, L"warehouse");
  // The line break in the name must appear as the two characters \n in the refusal, which keeps
  // the message on one line.
  connection.name = L"DW\n1";
  connection.connectionKey = 5;
  structKvlObject object;
  structKvlTarget target;
  target.connection = connection;
  using Builder = std::function<void(ScriptEnvironment&, TargetAccess::ITargetOperations*)>;
  // Each entry pairs a builder with the role its refusal must name. The lambdas hold the
  // connection by reference, so they see its name as it is at the time of the call.
  const std::pair<Builder, std::wstring> builders[] = {
      {[&](ScriptEnvironment& e, auto* t) { e.AddMetadataRepository(connection, t); }, L"data-warehouse connection"},
      {[&](ScriptEnvironment& e, auto* t) { e.AddSourceConnection(nullptr, connection, t); }, L"source connection"},
      {[&](ScriptEnvironment& e, auto* t) { e.AddExportObject(object, object, connection, t); }, L"source connection"},
      {[&](ScriptEnvironment& e, auto* t) { e.AddLoadObject(object, target, nullptr, t); }, L"target connection"},
  };
  for (const auto& [add, role] : builders) {
    ScriptEnvironment unmade;
    add(unmade, &unreachable);
    EXPECT_EQ(unmade.Refusal(), L"The script's environment could not be made: the " + role +
                                   L" \"DW\\n1\" (key 5), which tells its server and database, could not be "
                                   L"reached. ODBC Tgt Connection failed. dsn_warehouse");
    // The first connection that could not be reached stays the one named.
    const std::optional<std::wstring> first = unmade.Refusal();
    connection.name = L"Other";
    add(unmade, &unreachable);
    // The name is put back before the next builder runs, because the expected text of each round
    // is made with it.
    connection.name = L"DW\n1";
    EXPECT_EQ(unmade.Refusal(), first);
    ScriptEnvironment whole;
    // One environment is built twice, first with an answer and then with no target operations at
    // all. Neither is a failure: a null pointer means that nothing is asked, so nothing can be
    // refused.
    add(whole, &answering);
    add(whole, nullptr);
    EXPECT_EQ(whole.Refusal(), std::nullopt);
  }
}

TEST(ScriptEnvironment, EmptyGroupsJobFoldersAndSourceConfiguration) {
  ScriptEnvironment environment;
  environment.AddEmptyLoad(L"admin", L"admin pw");
  environment.AddEmptyExport(L"admin", L"admin pw");
  std::size_t tempDatabases = 0;
  for (const auto& variable : environment.Variables()) {
    // The comparison adds 1 for a match and 0 otherwise. Two are expected because the load group
    // and the export group each add their own KVL_TEMP_DB, and the list keeps both.
    tempDatabases += variable.name == L"KVL_TEMP_DB";
    // Checked in both directions: a variable goes through the child's environment exactly when its
    // name ends in _USER or _PWD. A new secret with another ending would fail here.
    EXPECT_EQ(variable.passViaEnvironment, Platform::EndsWith(variable.name, L"_USER") ||
                                               Platform::EndsWith(variable.name, L"_PWD"))
        << Platform::ToUtf8(variable.name);
  }
  EXPECT_EQ(tempDatabases, 2u);
  EXPECT_EQ(environment.Variables().size(), 28u);
  EXPECT_EQ(environment.LastValue(L"KVL_SRC_DSN_ARCH"), L"32");

  ScriptEnvironment job;
  job.AddJob(7, 40, L"Nightly", 812, L"COPY FILES");
  job.AddDirectories(L"/work/dir");
  // The folder is cut out with its last slash, as the + 1 keeps it, so a script can append a file
  // name to KVL_BINDIR directly. KVL_WORKDIR is handed on as given, without one.
  const std::wstring program = Platform::FromUtf8(Platform::ModulePath().Value().string());
  EXPECT_EQ(EntriesOf(job), (Entries{{L"KVL_SEQUENCE", L"7", false},
                                     {L"KVL_JOB_KEY", L"40", false},
                                     {L"KVL_JOB_NAME", L"Nightly", false},
                                     {L"KVL_TASK_KEY", L"812", false},
                                     {L"KVL_TASK_NAME", L"COPY FILES", false},
                                     {L"KVL_BINDIR", program.substr(0, program.rfind(L'/') + 1), false},
                                     {L"KVL_WORKDIR", L"/work/dir", false}}));

  ScriptEnvironment config;
  // The last list names the secret properties. "key" is listed and marked secret, whereas "token",
  // which the list spells TOKEN, is not. "unused" has its flag off and gets no variable.
  config.AddSourceConfig(L"source connection \"Api\"",
                         {{L"host", L"h1", L"", true},
                          {L"token", L"t0ken", L"external", true},
                          {L"key", L"k3y", L"", true},
                          {L"unused", L"x", L"", false}},
                         {L"key", L"TOKEN"});
  EXPECT_EQ(EntriesOf(config), (Entries{{L"KVL_SRCCFG_host", L"h1", false},
                                        {L"KVL_SRCCFG_token", L"t0ken", false},
                                        {L"KVL_SRCCFG_key", L"k3y", true}}));
}

// Each builder given a connection judges the user, password and database id it hands the script:
// one that holds a NUL, which neither the wrapper file nor the environment carries whole, is the
// environment's refusal, with the connection named; the first refusal stays.
TEST(ScriptEnvironment, BuildersRefuseAConnectionsValueThatHoldsANul) {
  AnsweringTargets targets;
  InitialiseMetadataSettings(L"kvrepo", L"logon_user", L"logon pw", L"kvrepo", L"", L"dw", 4,
                             DsnArchitecture::Bits64);
  // Built from a count and a character, as a wide string made from the literal L"\0" would be
  // empty and the cases would then hold no NUL.
  const std::wstring nul(1, L'\0');
  const std::wstring cut = L" holds a control character (U+0000), which would cut the value short: nothing is "
                           L"written, run or connected.";
  // The value goes into both user fields, so a case does not depend on which of them its builder
  // reads. The type is 4, for which a wallet user is also taken into account.
  const auto named = [](std::wstring name, std::wstring value) {
    structKvlConnection connection = Connection(4, L"db");
    connection.name = std::move(name);
    connection.credentials.plainExtractUserId = connection.credentials.effectiveUser = value;
    return connection;
  };
  structKvlObject object;
  structKvlTarget target;
  struct Case {
    std::function<void(ScriptEnvironment&)> build;
    std::wstring refusal;
  };
  // Each case puts the NUL into one value of one connection. A user or database id is quoted in
  // the refusal with the NUL written as \x00, while a password is only mentioned and never shown.
  const Case cases[] = {
      {[&](ScriptEnvironment& e) {
         e.AddMetadataConnection(L"script's connection \"S\"", L"h", L"db", L"", L"u", L"p" + nul);
       },
       L"The password of the script's connection \"S\"" + cut},
      {[&](ScriptEnvironment& e) {
         structKvlConnection warehouse = named(L"DW", L"u");
         // The NUL stands in the middle so that the refusal has to show the text on both sides of
         // it: a message cut at the NUL would end after "run".
         warehouse.credentials.plainWalletUser = L"run" + nul + L"ner;";
         e.AddMetadataRepository(warehouse, &targets);
       },
       L"The user \"run\\x00ner;\" of the data-warehouse connection \"DW\"" + cut},
      {[&](ScriptEnvironment& e) {
         structKvlConnection source = named(L"Src", L"u");
         source.databaseId = L"db" + nul;
         e.AddExportObject(object, object, source, &targets);
       },
       L"The database id \"db\\x00\" of the source connection \"Src\"" + cut},
      {[&](ScriptEnvironment& e) { e.AddSourceConnection(nullptr, named(L"Src", L"u" + nul), &targets); },
       L"The user \"u\\x00\" of the source connection \"Src\"" + cut},
      {[&](ScriptEnvironment& e) {
         target.connection = named(L"Tgt", L"u");
         target.connection.credentials.plainExtractPassword = nul;
         e.AddLoadObject(object, target, nullptr, &targets);
       },
       L"The password of the target connection \"Tgt\"" + cut},
      {[&](ScriptEnvironment& e) { e.AddExportForLoad(named(L"Src\n2", nul + L"u")); },
       L"The user \"\\x00u\" of the source connection \"Src\\n2\"" + cut},
  };
  for (const Case& c : cases) {
    ScriptEnvironment environment;
    // A connection without a NUL goes in first and must leave no refusal, which shows that the one
    // checked next comes from the case and not from the setup.
    environment.AddExportForLoad(named(L"Clean", L"u"));
    EXPECT_EQ(environment.Refusal(), std::nullopt);
    c.build(environment);
    EXPECT_EQ(environment.Refusal(), c.refusal);
    // This later connection holds a NUL in its user as well, but the refusal must still name the
    // first one, so that the message points at where the trouble began.
    environment.AddSourceConnection(nullptr, named(L"Later", nul), &targets);
    EXPECT_EQ(environment.Refusal(), c.refusal);
  }
}

// Every other value the environment takes is judged as it is added: one that holds a NUL is the
// refusal, naming its variable, or the connection property whose stored value the wrapper's tokens
// carry, and the connection it is of, never the value; the first refusal stays.
TEST(ScriptEnvironment, AnyValueThatHoldsANulIsRefusedWithItsVariableNamed) {
  // Keeps a scrambling key set for the whole test, since the first case stores its value scrambled
  // and the builder has to unscramble it.
  const Testing::ScopedScrambleKey key;
  AnsweringTargets targets;
  const std::wstring nul(1, L'\0');
  const std::wstring cut = L" holds a control character (U+0000), which would cut the value short: nothing is "
                           L"written, run or connected.";
  const std::wstring api = L"source connection \"Api\"";
  struct Case {
    std::function<void(ScriptEnvironment&)> build;
    std::wstring refusal;
  };
  const Case cases[] = {
      {[&](ScriptEnvironment& e) {
         // The NUL is hidden by the scrambling, so it can be found only if the value is judged
         // after it was unscrambled. The "9" after it must not show in the message, nor any other
         // part of the value.
         e.AddSourceConfig(api, {{L"token", Testing::Scramble(L"T0ken" + nul + L"9"), L"kelvarin", true}}, {});
       },
       L"The value of the variable KVL_SRCCFG_token of the " + api + cut},
      {[&](ScriptEnvironment& e) { e.AddSourceConfig(api, {{L"key", L"k3y" + nul + L"9", L"", true}}, {L"key"}); },
       L"The value of the property \"key\" of the " + api + cut},
      // Not a variable, a property's value still reaches the wrapper through its token.
      {[&](ScriptEnvironment& e) { e.AddSourceConfig(api, {{L"re\ngion", L"eu" + nul, L"", false}}, {}); },
       L"The value of the property \"re\\ngion\" of the " + api + cut},
      {[&](ScriptEnvironment& e) {
         structKvlConnection source = Connection(2, L"db");
         source.name = L"Src";
         // User, password and database id are whole here, so the refusal has to come from the
         // check of the variable, and it adds the connection that the variable is of.
         source.odbcSource = L"dsn" + nul;
         e.AddSourceConnection(nullptr, source, &targets);
       },
       L"The value of the variable KVL_SRC_DSN of the source connection \"Src\"" + cut},
      {[&](ScriptEnvironment& e) { e.AddJob(7, 40, L"Night" + nul + L"ly", 812, L"COPY"); },
       L"The value of the variable KVL_JOB_NAME" + cut},
      {[&](ScriptEnvironment& e) { e.Add(L"KVL_REMOTEPWD1", L"Sekr1t" + nul, true); },
       L"The value of the variable KVL_REMOTEPWD1" + cut},
  };
  for (const Case& c : cases) {
    ScriptEnvironment environment;
    // A first group without a NUL must pass, and the NUL added after the case must not replace its
    // refusal: the first one found stays.
    environment.AddJob(7, 40, L"Nightly", 812, L"COPY");
    EXPECT_EQ(environment.Refusal(), std::nullopt);
    c.build(environment);
    EXPECT_EQ(environment.Refusal(), c.refusal);
    environment.Add(L"KVL_LATER", nul);
    EXPECT_EQ(environment.Refusal(), c.refusal);
  }
}

// A property stored scrambled that cannot be unscrambled (no scrambling key, or a length that ends
// inside a character) is the environment's refusal, naming the property, its connection and why,
// never an empty value handed to the script.
TEST(ScriptEnvironment, AScrambledPropertyThatCannotBeUnscrambledIsRefusedWithItsReason) {
  const std::wstring api = L"source connection \"Api\"";
  // A character that takes four bytes in UTF-8. The last case stores the length 2 for it, which
  // ends inside the character, while the control case shows that the same text unscrambles whole
  // with its right length.
  const std::wstring grin = L"\U0001F600";
  struct Case {
    std::wstring name;
    std::wstring key;  // empty: none
    std::wstring stored;
    // Nothing here means success: the loop then expects the plain value and no refusal. Otherwise
    // it is the part of the refusal that says why.
    std::optional<std::wstring> reason;  // nothing: the value is set
  } cases[] = {
      {L"control", std::wstring(Testing::kTestScrambleKey), Testing::Scramble(grin + L"t"), std::nullopt},
      {L"no key", L"", Testing::Scramble(L"t0ken"), L"KVL_SCRAMBLE_KEY, which holds the scrambling key, is not set"},
      {L"a length inside a character", std::wstring(Testing::kTestScrambleKey), Testing::Scramble(grin + L"t", L"", 2),
       L"the length it unscrambles to ends inside a character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case and undone at the end of each round, so the case without a key does
    // not inherit the one from the case before it.
    const Testing::ScopedScrambleKey key(c.key);
    ScriptEnvironment environment;
    environment.AddSourceConfig(api, {{L"to\nken", c.stored, L"kelvarin", true}}, {});
    if (!c.reason) {
      EXPECT_EQ(environment.Refusal(), std::nullopt);
      // The variable's name keeps the line break of the property as it is; only the refusal writes
      // it as \n.
      EXPECT_EQ(environment.LastValue(L"KVL_SRCCFG_to\nken"), grin + L"t");
      continue;
    }
    // An ASSERT, because the lines below read the text of the refusal, which must exist for that.
    ASSERT_TRUE(environment.Refusal().has_value());
    EXPECT_TRUE(environment.Refusal()->starts_with(
        L"The script's environment could not be made: the value of the property \"to\\nken\" of the " + api +
        L" cannot be unscrambled: "))
        << *environment.Refusal();
    EXPECT_NE(environment.Refusal()->find(*c.reason), std::wstring::npos) << *environment.Refusal();
  }
}

// Adds nothing to the repository fixture; it gives these tests a suite name of their own, which
// the instantiation at the end refers to.
class ScriptParametersTest : public Testing::MetaComRepositoryTest {};

// "_" and "%" of an object name match only themselves; names equal to the prefix apart from
// case and blanks are numbered in name order.
TEST_P(ScriptParametersTest, ParametersStartingWithTheObjectName) {
  Seed().SetParameter("LOAD_X", "plain");
  // Equal to the object's name apart from case and blanks, as "LOAD_X" is, so the two have no
  // suffix to be named by and become KVL_PARAM0 and KVL_PARAM1.
  Seed().SetParameter(" load_x ", "blank");
  Seed().SetParameter("LOAD_X1", "one");
  Seed().SetParameter("LOAD_XAB", "ab");
  // Would match if the "_" of LOAD_X stood for any single character, as it does in an SQL LIKE
  // pattern.
  Seed().SetParameter("LOADYX2", "not ours");
  Seed().SetParameter("LOAD_Y", "other");
  structKvlObject object;
  object.name = L"LOAD_X";
  ScriptEnvironment environment;
  environment.AddParameters(object, *metaCom_);
  // KVL_PARAM1 comes twice: once as the second numbered name and once from the suffix of LOAD_X1.
  // Both stay in the list, the numbered one first.
  EXPECT_EQ(EntriesOf(environment), (Entries{{L"KVL_PARAM0", L"blank", false},
                                             {L"KVL_PARAM1", L"plain", false},
                                             {L"KVL_PARAM1", L"one", false},
                                             {L"KVL_PARAMAB", L"ab", false}}));
  EXPECT_EQ(environment.Refusal(), std::nullopt);

  // A value is read whole: cut at its NUL, the script got the part before it.
  Seed().SetParameter("LOAD_XCUT", std::string("before\0after", 12));
  ScriptEnvironment refused;
  refused.AddParameters(object, *metaCom_);
  EXPECT_EQ(refused.Refusal(), L"The value of the variable KVL_PARAMCUT holds a control character (U+0000), which "
                               L"would cut the value short: nothing is written, run or connected.");
}

// Runs the suite against one repository, whose name becomes the last part of each test's name.
INSTANTIATE_TEST_SUITE_P(Repositories, ScriptParametersTest, ::testing::Values(Testing::TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin
