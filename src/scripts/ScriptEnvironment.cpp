/*
 * Collects the variables a host script runs with, as an ordered list of names, values and secret
 * marks, from connections, objects, parameters and properties. Each value is judged before it is
 * appended, and the first thing found wrong is kept in refusal_, which later findings do not
 * replace. The methods do not throw on a refusal; MakeHostScriptWrapper asks for it first and
 * gives up before making a file. A name may be added more than once, and LastValue answers with
 * the latest entry, so the order in which the methods are called matters.
 */
#include "scripts/ScriptEnvironment.h"

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/MetadataSettings.h"
#include "metacom/PasswordUnscrambler.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using TargetAccess::ConnectionServerAndDatabase;

// The load kind of a TPT load run from a script.
constexpr std::int32_t kTptScriptLoadKind = 6;
// The longest program path the folder variable is made from.
constexpr std::size_t kModulePathLimit = 512;

// A copy whose database id is cleared on Teradata and Oracle, where the database comes from the
// logon rather than from the connection.
structKvlConnection WithoutDatabaseIdOnTeradataOrOracle(structKvlConnection copy) {
  // The parameter is a copy, so the caller's connection keeps its id and can still hand it to the
  // script as the DBID variable.
  if (copy.databaseType == DatabaseType::Teradata || copy.databaseType == DatabaseType::Oracle) {
    copy.databaseId.clear();
  }
  return copy;
}

// A schema gets its dot on the types whose names are schema-qualified.
std::wstring SchemaWithDot(const std::wstring& schema, std::int32_t databaseType) {
  // On SQL Server "dbo" becomes "dbo.", so that a script can put the schema directly before a
  // table name. On Teradata "sales" stays "sales", and an empty schema stays empty rather than
  // becoming a lone dot.
  if (!schema.empty() && (databaseType == DatabaseType::SqlServer || databaseType == DatabaseType::Oracle)) {
    return schema + L".";
  }
  return schema;
}

}  // namespace

// Asks the database behind the connection for its server, database, port and logon. The caller
// prepares the copy's database id beforehand, as that id is part of the question. A failure does
// not stop the caller: it is kept as the refusal, and whatever answer there is comes back.
ConnectionServerAndDatabase ScriptEnvironment::AskServerAndDatabase(const structKvlConnection& copy,
                                                                    TargetAccess::ITargetOperations* targetOperations,
                                                                    std::wstring_view role) {
  ConnectionServerAndDatabase answer;
  // Without target operations nothing is asked: the answer stays empty and no refusal is kept for
  // it.
  if (targetOperations != nullptr) answer = targetOperations->GetConnectionServerAndDatabase(copy);
  // The connect failure is looked at first, so it is the one told when both texts are set.
  if (!answer.connectFailure.empty()) KeepUntoldRefusal(copy, role, L"could not be reached. " + answer.connectFailure);
  if (!answer.askFailure.empty()) KeepUntoldRefusal(copy, role, L"could not tell them. " + answer.askFailure);
  // A Teradata wallet logon replaces user and password together, whatever the answer held, so that
  // the two come from the same source.
  if (copy.databaseType == DatabaseType::Teradata && !copy.credentials.plainWalletUser.empty()) {
    answer.user = copy.credentials.plainWalletUser;
    answer.password = copy.credentials.walletPassword;
  }
  return answer;
}

// Here `why` is the end of a sentence, not a sentence of its own: it follows "which tells its
// server and database, ", as in "could not be reached. " and the reason.
void ScriptEnvironment::KeepUntoldRefusal(const structKvlConnection& connection, std::wstring_view role,
                                          const std::wstring& why) {
  // An earlier refusal stands, so the message names the first cause and not one that may have
  // followed from it.
  if (refusal_) return;
  refusal_ = L"The script's environment could not be made: the " +
             NamedConnection(role, connection.name, connection.connectionKey > 0 ? connection.connectionKey : 0) +
             L", which tells its server and database, " + why;
}

// Searches from the back, so the newest entry of a repeated name answers. The name must match
// exactly, as it was added and not as the wrapper later spells it. An absent name and an empty
// value both give an empty text, which callers such as ScriptLines treat alike.
std::wstring ScriptEnvironment::LastValue(const std::wstring& name) const {
  for (auto it = variables_.rbegin(); it != variables_.rend(); ++it) {
    if (it->name == name) return it->value;
  }
  return {};
}

// For values that belong to no connection: the judge gets an empty connection text.
void ScriptEnvironment::Add(std::wstring name, std::wstring value, bool secret, bool overwrite) {
  AddOf({}, std::move(name), std::move(value), secret, overwrite);
}

void ScriptEnvironment::AddOf(std::wstring_view connection, std::wstring name, std::wstring value, bool secret,
                              bool overwrite) {
  // Judged before the push, because the push moves name and value away. The name may come from a
  // stored parameter or property, so its control characters are escaped for the message. A refused
  // value is still appended; it is the refusal that keeps the script from being written.
  JudgeValue(connection, L"value of the variable " + Platform::EscapeControlCharacters(name), value);
  variables_.push_back({std::move(name), std::move(value), secret, overwrite});
}

void ScriptEnvironment::JudgeValue(std::wstring_view connection, const std::wstring& what, std::wstring_view value) {
  if (!refusal_) refusal_ = CarriedValueRefusal(what, connection, value);
}

// Judges the logon values of one connection together. The methods here call it before they add
// those values, so its refusal comes ahead of any that AddOf would give for the same user,
// password or database id.
void ScriptEnvironment::Judge(const std::wstring& connection, std::wstring_view user, std::wstring_view password,
                              std::wstring_view databaseId) {
  if (!refusal_) refusal_ = EnvironmentValuesRefusal(connection, user, password, L"database id", databaseId);
}

void ScriptEnvironment::AddMetadataConnection(const std::wstring& connection, const std::wstring& server,
                                              const std::wstring& database, const std::wstring& metabase,
                                              const std::wstring& user, const std::wstring& password) {
  // The database stands in the place of the database id for this check.
  Judge(connection, user, password, database);
  AddOf(connection, L"KVL_SERVER", server);
  AddOf(connection, L"KVL_DATABASE", database);
  Add(L"KVL_METABASE", metabase);
  AddOf(connection, L"KVL_USER", user, true);
  AddOf(connection, L"KVL_PWD", password, true);
}

void ScriptEnvironment::AddMetadataRepository(const structKvlConnection& connection,
                                              TargetAccess::ITargetOperations* targetOperations) {
  // Asked without a data source, the connection tells nothing: the script would get an empty server
  // and database.
  if (connection.odbcSource.empty()) {
    // The method goes on after this; a later failure to reach the connection cannot replace this
    // reason.
    KeepUntoldRefusal(connection, L"data-warehouse connection", L"names no data source.");
  }
  const ConnectionServerAndDatabase answer = AskServerAndDatabase(WithoutDatabaseIdOnTeradataOrOracle(connection),
                                                                  targetOperations, L"data-warehouse connection");
  const MetadataSettings& settings = GetMetadataSettings();
  const ConnectionCredentials& credentials = connection.credentials;
  // The logon is chosen in three steps: a Teradata wallet user first, then the connection's admin
  // user, and the user of the metadata settings when neither is set. User and password change
  // together in each step. The logon in `answer` is not used here.
  std::wstring user = settings.userName;
  std::wstring password = settings.password;
  if (connection.databaseType == DatabaseType::Teradata && !credentials.plainWalletUser.empty()) {
    user = credentials.plainWalletUser;
    password = credentials.walletPassword;
  } else if (!credentials.plainAdminUserId.empty()) {
    user = credentials.plainAdminUserId;
    password = credentials.plainAdminPassword;
  }
  std::wstring schema = settings.schemaPrefix;
  // A configured prefix is taken as it is, with no dot added. Otherwise it is derived from the
  // type: SQL Server gives "dbo.", Teradata with the database "meta" gives "meta.", and Oracle
  // gives the user and a dot. Other types, or an empty answer, leave the schema empty.
  if (schema.empty()) {
    switch (connection.databaseType) {
      case DatabaseType::SqlServer: schema = L"dbo"; break;
      case DatabaseType::Teradata: schema = answer.database; break;
      case DatabaseType::Oracle: schema = user; break;
      default: break;
    }
    if (!schema.empty()) schema += L".";
  }
  const std::wstring named = NamedConnection(L"data-warehouse connection", connection.name);
  Judge(named, user, password, connection.databaseId);
  AddOf(named, L"KVL_META_DSN", connection.odbcSource);
  AddOf(named, L"KVL_META_SERVER", answer.server);
  // The connection's own id, also on Teradata and Oracle, where the question was asked without it.
  AddOf(named, L"KVL_META_DBID", connection.databaseId);
  AddOf(named, L"KVL_META_DB", answer.database);
  AddOf(named, L"KVL_META_SCHEMA", schema);
  AddOf(named, L"KVL_META_USER", user, true);
  AddOf(named, L"KVL_META_PWD", password, true);
  Add(L"KVL_META_DSN_ARCH", DsnArchitectureToText(connection.attributeValues.odbcDsnArchitecture));
}

void ScriptEnvironment::AddParameters(const structKvlObject& object, CKvlMetaCom& metadataAccess) {
  // The object record keeps no earlier name, so the prefix is the object's name.
  const std::wstring& prefix = object.name;
  // Names are compared in upper case on both sides, while the suffix is later cut from the name as
  // stored and keeps its case.
  const std::wstring upperPrefix = Platform::ToUpper(prefix);
  // The lookup is a LIKE, where "_" and "%" of a name would match any character: only the
  // parameters whose names really start with the prefix count.
  const Platform::Lookup<std::map<std::wstring, std::wstring>> parameters =
      metadataAccess.GetParametersLike(upperPrefix + L"%");
  // Without them the script would run as if the object had no parameters.
  if (parameters.IsFailed()) {
    if (!refusal_) refusal_ = L"The script's environment could not be made: " + parameters.Failure();
    return;
  }
  int running = 0;
  for (const auto& [storedName, value] : parameters.Value()) {
    const std::wstring name = Platform::Trim(storedName);
    if (!Platform::StartsWith(Platform::ToUpper(name), upperPrefix)) continue;
    // For the object "LOAD_X" the parameter "LOAD_X_Day" gives the suffix "_Day" and so
    // KVL_PARAM_Day. A parameter named just like the object has nothing left after the prefix and
    // takes a number instead: KVL_PARAM0, then KVL_PARAM1 for another that differs only in case or
    // outer blanks.
    const std::wstring suffix =
        name.size() > prefix.size() ? name.substr(prefix.size()) : Format(L"%d", running++);
    Add(L"KVL_PARAM" + suffix, value);
  }
}

void ScriptEnvironment::AddJob(std::int32_t sequence, std::int32_t jobKey, const std::wstring& jobName,
                               std::int32_t taskKey, const std::wstring& taskName) {
  Add(L"KVL_SEQUENCE", Format(L"%ld", sequence));
  Add(L"KVL_JOB_KEY", Format(L"%ld", jobKey));
  Add(L"KVL_JOB_NAME", jobName);
  Add(L"KVL_TASK_KEY", Format(L"%ld", taskKey));
  // ScriptLines reads this name back: it is the object whose properties and parameters fill the
  // tokens of the lines when no load table is set, or when an export name is.
  Add(L"KVL_TASK_NAME", taskName);
}

void ScriptEnvironment::AddDirectories(const std::wstring& workDirectory) {
  const Platform::Lookup<std::filesystem::path> module = Platform::ModulePath();
  // Without it the script would run without its KVL_BINDIR, as if there were none.
  if (module.IsFailed()) {
    if (!refusal_) refusal_ = L"The script's environment could not be made: " + module.Failure();
    return;
  }
  const std::wstring program = Platform::FromUtf8(module.Value().string());
  // A path of 511 characters still gives the variable; an empty one, or one of 512 or more, adds
  // no KVL_BINDIR and keeps no refusal.
  if (!program.empty() && program.size() < kModulePathLimit) {
    const std::size_t slash = program.rfind(L'/');
    // "/opt/kv/run" gives "/opt/kv/", with its closing slash. A path without a slash, or with its
    // only slash at the start, is passed whole.
    Add(L"KVL_BINDIR", slash == std::wstring::npos || slash == 0 ? program : program.substr(0, slash + 1));
  }
  Add(L"KVL_WORKDIR", workDirectory);
}

void ScriptEnvironment::AddExportObject(const structKvlObject& exportObject, const structKvlObject& sourceObject,
                                        const structKvlConnection& sourceConnection,
                                        TargetAccess::ITargetOperations* targetOperations) {
  structKvlConnection copy = sourceConnection;
  // The question is asked for the database of the exported object, so KVL_EXP_DB tells where that
  // object lives, while KVL_SRC_DBID below keeps the id of the connection.
  copy.databaseId = sourceObject.database;
  const ConnectionServerAndDatabase answer = AskServerAndDatabase(copy, targetOperations, L"source connection");
  const std::wstring named = NamedConnection(L"source connection", sourceConnection.name);
  Judge(named, answer.user, answer.password, sourceConnection.databaseId);
  const std::int32_t sourceType = sourceObject.databaseType;
  Add(L"KVL_EXP_NAME", exportObject.name);
  Add(L"KVL_EXP_FULLNAME", sourceObject.fullName);
  // On PDW the table variable carries the full name, so the bare name gets a variable of its own.
  // On other types KVL_EXP_TABLE is already the bare name, and KVL_EXP_SIMPLENAME is not added.
  if (sourceType == DatabaseType::Pdw) Add(L"KVL_EXP_SIMPLENAME", sourceObject.name);
  Add(L"KVL_EXP_TABLE", sourceType == DatabaseType::Pdw ? sourceObject.fullName : sourceObject.name);
  Add(L"KVL_EXP_SCHEMA", SchemaWithDot(sourceObject.schema, sourceType));
  AddOf(named, L"KVL_EXP_DB", answer.database);
  // AddLoadObject and the methods for empty values add this name too, so the last of them to be
  // called decides what LastValue finds.
  Add(L"KVL_TEMP_DB", sourceType == DatabaseType::Teradata ? exportObject.tempDatabase : L"");
  AddOf(named, L"KVL_SRC_DSN", sourceConnection.odbcSource);
  AddOf(named, L"KVL_SRC_SERVER", answer.server);
  AddOf(named, L"KVL_SRC_DBPORT", answer.port);
  AddOf(named, L"KVL_SRC_DBID", sourceConnection.databaseId);
  AddOf(named, L"KVL_SRC_USER", answer.user, true);
  AddOf(named, L"KVL_SRC_PWD", answer.password, true);
  Add(L"KVL_SRC_DSN_ARCH", DsnArchitectureToText(sourceConnection.attributeValues.odbcDsnArchitecture));
}

void ScriptEnvironment::AddSourceConnection(const structKvlLoadTable* loadTable,
                                            const structKvlConnection& sourceConnection,
                                            TargetAccess::ITargetOperations* targetOperations) {
  const ConnectionServerAndDatabase answer = AskServerAndDatabase(
      WithoutDatabaseIdOnTeradataOrOracle(sourceConnection), targetOperations, L"source connection");
  // The load table may be null, which counts as no TPT load and later gives an empty source
  // schema.
  const bool tptScriptLoad = loadTable != nullptr && loadTable->loadKind == kTptScriptLoadKind;
  const ConnectionAttributeValues& attributes = sourceConnection.attributeValues;
  // A TPT script load uses the connection's separate TPT data source when there is one. The same
  // flag picks KVL_SRC_DSN and KVL_SRC_DSN_ARCH, since the architecture must describe the data
  // source that was passed.
  const bool tptSource = tptScriptLoad && !attributes.tptOdbcSource.empty();
  const std::wstring named = NamedConnection(L"source connection", sourceConnection.name);
  Judge(named, answer.user, answer.password, sourceConnection.databaseId);
  AddOf(named, L"KVL_SRC_DSN", tptSource ? attributes.tptOdbcSource : sourceConnection.odbcSource);
  AddOf(named, L"KVL_SRC_SERVER", answer.server);
  AddOf(named, L"KVL_SRC_DBPORT", answer.port);
  AddOf(named, L"KVL_SRC_DBID", sourceConnection.databaseId);
  AddOf(named, L"KVL_SRC_DB", answer.database);
  Add(L"KVL_SRC_SCHEMA", loadTable != nullptr ? loadTable->sourceSchema : L"");
  // The same user under a second name, added for every TPT script load, also for one that falls
  // back to the ordinary data source.
  if (tptScriptLoad) AddOf(named, L"KVL_SRC_USERID", answer.user, true);
  AddOf(named, L"KVL_SRC_USER", answer.user, true);
  AddOf(named, L"KVL_SRC_PWD", answer.password, true);
  Add(L"KVL_SRC_DSN_ARCH",
      DsnArchitectureToText(tptSource ? attributes.tptLoadScriptArchitecture : attributes.odbcDsnArchitecture));
}

void ScriptEnvironment::AddLoadObject(const structKvlObject& loadObject, const structKvlTarget& target,
                                      const structKvlLoadTable* loadTable,
                                      TargetAccess::ITargetOperations* targetOperations) {
  const std::int32_t objectType = loadObject.databaseType;
  // The object's type decides which database is asked about. Teradata takes the target's database
  // when the object has a target key above 0, else the object's own; Oracle asks with none;
  // Greenplum takes the target's unless it is empty. Any other type keeps the id of the
  // connection. Only the copy changes, so KVL_TGT_DBID still carries the stored id.
  structKvlConnection copy = target.connection;
  if (objectType == DatabaseType::Teradata) {
    copy.databaseId = loadObject.targetKey > 0 ? target.database : loadObject.database;
  } else if (objectType == DatabaseType::Oracle) {
    copy.databaseId.clear();
  } else if (objectType == DatabaseType::Greenplum && !target.database.empty()) {
    copy.databaseId = target.database;
  }
  const ConnectionServerAndDatabase answer = AskServerAndDatabase(copy, targetOperations, L"target connection");
  const std::wstring named = NamedConnection(L"target connection", target.connection.name);
  Judge(named, answer.user, answer.password, target.connection.databaseId);
  const bool tptScriptLoad = loadTable != nullptr && loadTable->loadKind == kTptScriptLoadKind;
  // Stays empty unless a case below fills it; KVL_TEMP_DB is added either way.
  std::wstring tempDatabase;
  if (objectType == DatabaseType::Teradata && tptScriptLoad) {
    // The target's own temporary database, else the one stored with the object (its second
    // tablespace).
    tempDatabase =
        target.attributes.tempDatabase.empty() ? loadObject.secondTablespace : target.attributes.tempDatabase;
  } else if (objectType == DatabaseType::Teradata) {
    tempDatabase = loadObject.tempDatabase;
  } else if (objectType == DatabaseType::Pdw && loadTable != nullptr &&
             loadTable->loadOptions.find(L"PDWUSESTAGE=TR") != std::wstring::npos) {
    // The option is searched as plain text in exact case, so "PDWUSESTAGE=TRUE" matches. The stage
    // database of the connection is preferred, and the database the target told is used when none
    // is set.
    tempDatabase = target.connection.attributeValues.ssisStageDatabase.empty()
                       ? answer.database
                       : target.connection.attributeValues.ssisStageDatabase;
  }
  Add(L"KVL_LOAD_FULLNAME", loadObject.fullName);
  // ScriptLines prefers this name over the task's for filling tokens, as long as KVL_EXP_NAME is
  // empty.
  Add(L"KVL_LOAD_TABLE", loadObject.name);
  Add(L"KVL_LOAD_SCHEMA", SchemaWithDot(loadObject.schema, objectType));
  AddOf(named, L"KVL_LOAD_DB", answer.database);
  Add(L"KVL_TEMP_DB", tempDatabase);
  AddOf(named, L"KVL_TGT_DSN", target.connection.odbcSource);
  AddOf(named, L"KVL_TGT_SERVER", answer.server);
  AddOf(named, L"KVL_TGT_DBPORT", answer.port);
  AddOf(named, L"KVL_TGT_DBID", target.connection.databaseId);
  AddOf(named, L"KVL_TGT_USER", answer.user, true);
  AddOf(named, L"KVL_TGT_PWD", answer.password, true);
  Add(L"KVL_TGT_DSN_ARCH", DsnArchitectureToText(target.connection.attributeValues.odbcDsnArchitecture));
}

void ScriptEnvironment::AddEmptyExport(const std::wstring& sourceUser, const std::wstring& sourcePassword) {
  // The names are added with empty values rather than left out, so a script finds them defined,
  // and LastValue no longer finds an export name added earlier.
  for (const wchar_t* name : {L"KVL_EXP_NAME", L"KVL_EXP_FULLNAME", L"KVL_EXP_SIMPLENAME", L"KVL_EXP_TABLE",
                              L"KVL_EXP_SCHEMA", L"KVL_EXP_DB", L"KVL_TEMP_DB", L"KVL_SRC_DSN", L"KVL_SRC_SERVER",
                              L"KVL_SRC_DBPORT", L"KVL_SRC_DBID", L"KVL_SRC_DB", L"KVL_SRC_SCHEMA"}) {
    Add(name, L"");
  }
  // Marked secret like a real logon; an empty one is written in the wrapper as a plain empty
  // value, since only a secret with text goes through the child's environment.
  Add(L"KVL_SRC_USER", sourceUser, true);
  Add(L"KVL_SRC_PWD", sourcePassword, true);
  Add(L"KVL_SRC_DSN_ARCH", L"32");
}

// The counterpart of AddEmptyExport for the load side. With KVL_LOAD_TABLE empty, the tokens of
// the script are filled for the task's name instead.
void ScriptEnvironment::AddEmptyLoad(const std::wstring& targetUser, const std::wstring& targetPassword) {
  for (const wchar_t* name : {L"KVL_LOAD_FULLNAME", L"KVL_LOAD_TABLE", L"KVL_LOAD_SCHEMA", L"KVL_LOAD_DB",
                              L"KVL_TEMP_DB", L"KVL_TGT_DSN", L"KVL_TGT_SERVER", L"KVL_TGT_DBPORT", L"KVL_TGT_DBID"}) {
    Add(name, L"");
  }
  Add(L"KVL_TGT_USER", targetUser, true);
  Add(L"KVL_TGT_PWD", targetPassword, true);
  Add(L"KVL_TGT_DSN_ARCH", L"32");
}

// Describes the source of a load from the stored connection alone. The database is not asked, so
// server, port and database stay empty, no connect failure can arise, and the logon is the
// effective one of the credentials.
void ScriptEnvironment::AddExportForLoad(const structKvlConnection& sourceConnection) {
  const std::wstring named = NamedConnection(L"source connection", sourceConnection.name);
  Judge(named, sourceConnection.credentials.effectiveUser, sourceConnection.credentials.effectivePassword,
        sourceConnection.databaseId);
  for (const wchar_t* name : {L"KVL_EXP_NAME", L"KVL_EXP_FULLNAME", L"KVL_EXP_SIMPLENAME", L"KVL_EXP_TABLE",
                              L"KVL_EXP_SCHEMA", L"KVL_EXP_DB", L"KVL_TEMP_DB"}) {
    Add(name, L"");
  }
  AddOf(named, L"KVL_SRC_DSN", sourceConnection.odbcSource);
  Add(L"KVL_SRC_SERVER", L"");
  Add(L"KVL_SRC_DBPORT", L"");
  AddOf(named, L"KVL_SRC_DBID", sourceConnection.databaseId);
  Add(L"KVL_SRC_DB", L"");
  Add(L"KVL_SRC_SCHEMA", L"");
  AddOf(named, L"KVL_SRC_USER", sourceConnection.credentials.effectiveUser, true);
  AddOf(named, L"KVL_SRC_PWD", sourceConnection.credentials.effectivePassword, true);
  Add(L"KVL_SRC_DSN_ARCH", DsnArchitectureToText(sourceConnection.attributeValues.odbcDsnArchitecture));
}

void ScriptEnvironment::AddSourceConfig(std::wstring_view connection, const std::vector<UiConfigProperty>& properties,
                                        const std::set<std::wstring>& maskedNames) {
  for (const UiConfigProperty& property : properties) {
    // The wrapper's "$KVL_SRCCFG_<name>$" tokens carry the stored value of every property, a
    // variable or not.
    JudgeValue(connection, L"value of the property \"" + Platform::EscapeControlCharacters(property.name) + L"\"",
               property.value);
    // Left out as a variable, yet judged above, because a token can still bring its value into a
    // line.
    if (!property.setEnvVarForScripts) continue;
    const std::wstring name = L"KVL_SRCCFG_" + property.name;
    // The value document's check takes the encryption's name in any case: "Kelvarin" is scrambled too.
    if (Platform::EqualsNoCase(property.encryption, L"kelvarin")) {
      // The stored text was judged above in its scrambled form; AddOf judges the plain text as
      // well, which may hold something the scrambled one did not.
      DecryptedText plain = DecryptPassword(property.value);
      if (!plain.readable && !refusal_) {
        refusal_ = L"The script's environment could not be made: the value of the property \"" +
                   Platform::EscapeControlCharacters(property.name) + L"\" of the " + std::wstring(connection) +
                   L" cannot be unscrambled: " + plain.error;
      }
      // Secret whatever maskedNames says, so the unscrambled text reaches the child through its
      // environment and is not written in the wrapper.
      AddOf(connection, name, std::move(plain.value), true);
    } else {
      // A property stored unscrambled is secret only when its name stands in maskedNames, in
      // exactly that spelling.
      AddOf(connection, name, property.value, maskedNames.count(property.name) != 0);
    }
  }
}

}  // namespace Kelvarin
