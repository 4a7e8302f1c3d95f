// The connection reader (kv_dbc_connect with its targets), the database of a connection and
// the default schema of a database type.

#include "metacom/RowReader.h"
#include "metacom/ConnectionAttributes.h"
#include "metacom/DataWarehouseCandidates.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/MetadataSettings.h"
#include "metacom/SqlDialect.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Reads one row of kv_dbc_connect into a structKvlConnection, works out its database type and
// effective logon, and adds the keys of its kv_dbc_target rows. ReadConnection does the work;
// GetConnectionInfo reduces its outcome to a bool, LookupConnectionInfo to found, absent or
// failed, and ReadNeededConnection to a sentence naming the connection. The reason for a failure
// travels beside these results in LastError, so it has to be taken before another query can
// replace it. GetDefaultSchema answers from constants or settings and asks the target itself only
// for two database types, over a connection leased from targetOperations_.
constexpr wchar_t kFindMessage[] = L"Attempt to find object target info has failed!\n";
constexpr wchar_t kConnectionNotFound[] = L"The specified connection could not be found.";
constexpr std::wstring_view kSshPathKey = L"SSHPATH~=";
constexpr std::int32_t kUseWallet = 2;

// Empties what an earlier read may have left, so that a reused structure cannot mix two
// connections. The key and the name stay, because ReadConnection still has to search by them.
void ResetConnection(structKvlConnection& c) {
  c.databaseType = 0;
  for (std::wstring* text : {&c.method, &c.hostId, &c.dblinkId, &c.databaseId, &c.odbcSource, &c.workDir,
                             &c.databaseHome, &c.preLoginAction, &c.loginPrompt, &c.passwordPrompt,
                             &c.postLoginAction, &c.commandPrompt, &c.server, &c.telnetAttributes,
                             &c.attributeValues.attributes, &c.connectStrings.connectString,
                             &c.credentials.extractUserId, &c.credentials.extractPassword, &c.credentials.adminUserId,
                             &c.credentials.adminPassword, &c.credentials.authentication}) {
    text->clear();
  }
  c.connectionType = 0;
  c.wizardSetKey = 0;
  // Gives a connection that is not found a type all the same; once a row is read, its own type
  // replaces this one.
  c.workingDatabaseType = GetMetadataSettings().repositoryType;
  // ReadTargetKeys only inserts, so without this the targets of a previously read connection would
  // stay in the set.
  c.targetKeys.clear();
}

// The head of the telnet attributes (up to the first ";") and the SSH path item.
void SplitTelnetAttributes(structKvlConnection& c) {
  // Cleared first because the early returns below leave both parts as they are here. For
  // "abc;SSHPATH~=/usr/bin/ssh;" the first ";" is at 3, so the head is "abc"; the key starts at 4
  // and is 9 long, so the path runs from 13 to the next ";" and is "/usr/bin/ssh".
  c.telnetAttributesHead.clear();
  c.sshPath.clear();
  const std::wstring& text = c.telnetAttributes;
  const std::size_t end = text.find(L';');
  if (end == std::wstring::npos) return;
  c.telnetAttributesHead = text.substr(0, end);
  const std::size_t key = text.find(kSshPathKey);
  if (key == std::wstring::npos) return;
  const std::size_t start = key + kSshPathKey.size();
  const std::size_t close = text.find(L';', start);
  // An SSH path without its closing ";" is left empty rather than taken to the end of the text.
  if (close != std::wstring::npos) c.sshPath = text.substr(start, close - start);
}

// What ReadNeededConnection says: "The ", the named connection, " could not be read: " and the
// reason.
std::wstring UnreadConnectionText(std::wstring_view role, const std::wstring& name, std::int32_t key,
                                  const std::wstring& reason) {
  return L"The " + NamedConnection(role, name, key) + L" could not be read: " + reason;
}

}  // namespace

// A missing row, a failed query and unreadable credentials all come back as false; a caller that
// must tell a missing connection from a failed read needs LookupConnectionInfo. The second
// parameter has no effect.
bool CKvlMetaCom::GetConnectionInfo(structKvlConnection& connection, bool /*quiet*/) {
  return ReadConnection(connection) == ConnectionReadOutcome::Read;
}

Platform::Lookup<Platform::Present> CKvlMetaCom::LookupConnectionInfo(structKvlConnection& connection) {
  using Answer = Platform::Lookup<Platform::Present>;
  switch (ReadConnection(connection)) {
    case ConnectionReadOutcome::Read: return Answer::Found({});
    case ConnectionReadOutcome::Missing: return Answer::Absent();
    case ConnectionReadOutcome::Failed:
    case ConnectionReadOutcome::CredentialsUnreadable: break;
  }
  // Unreadable credentials end here too: the row exists, so the connection must not be taken for
  // an absent one.
  return Answer::Failed(LastErrorWithDiagnostic());
}

// Searches by key when connectionKey is above 0, otherwise by name, and by the warehouse mark when
// neither is given. Only the outcome Read means a complete structure: after CredentialsUnreadable
// the columns of the row are set, but the attributes, connect strings and targets have not been
// worked out.
CKvlMetaCom::ConnectionReadOutcome CKvlMetaCom::ReadConnection(structKvlConnection& c) {
  const MetadataSettings& settings = GetMetadataSettings();
  // Both flags are fixed before the row loop writes connectionKey and name, since byWarehouseMark
  // is tested again for each row. Key 0 with the name "Sales" searches by name; key 12 with the
  // same name ignores the name.
  const bool byWarehouseMark = c.connectionKey <= 0 && c.name.empty();
  const bool byName = c.connectionKey <= 0 && !byWarehouseMark;
  ResetConnection(c);

  std::wstring condition;
  if (byWarehouseMark) {
    condition = L"WHERE " + std::wstring(kDataWarehouseCandidates) + L" ";
  } else if (byName) {
    // Both sides of the comparison are in upper case, so the search ignores case. The structure
    // itself is changed: after a miss the caller finds its name in upper case.
    c.name = Platform::ToUpper(c.name);
    condition = Format(L"WHERE UPPER(dc_name) = '%s' ", DoubleSingleQuotesInData(c.name));
  } else {
    condition = Format(L"WHERE dc_obj_key = %d ", c.connectionKey);
  }
  // The dialect is applied before the name goes in, so that a name is never read as a token.
  const std::wstring text =
      ApplySqlDialect(L"SELECT dc_obj_key, dc_name, dc_type, dc_method, dc_host_id, dc_dblink_id, dc_database_id, "
                      L"dc_odbc_source, dc_extract_userid, dc_extract_pwd, dc_admin_userid, dc_admin_pwd, dc_work_dir, "
                      L"dc_database_home, dc_pre_login_act, dc_login_prompt, dc_password_prompt, dc_post_login_act, "
                      L"dc_command_prompt, dc_telnet_attributes, dc_attributes, dc_connect_string, dc_server, "
                      L"dc_wizard_set_key, dc_db_type_ind, dc_authentication FROM " +
                      settings.schemaPrefix + L"kv_dbc_connect ") +
      condition + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return ConnectionReadOutcome::Failed;
  if (statement.Failed(statement.Execute(text), text, kFindMessage, kReasonedReaderCheck)) {
    return ConnectionReadOutcome::Failed;
  }

  IntegerColumn key, wizardSetKey, databaseType;
  TextColumn name(64), type(1), method(64), hostId(64), dblinkId(1024), databaseId(1024), odbcSource(64);
  TextColumn extractUser(1024), extractPassword(1024), adminUser(1024), adminPassword(1024);
  TextColumn workDir(256), databaseHome(256);
  TextColumn preLogin(64), loginPrompt(64), passwordPrompt(64), postLogin(64), commandPrompt(64);
  TextColumn telnet(4000), attributes(4000), connectString(4000), server(4000), authentication(4000);
  // The columns stand in the order of the SELECT list, from dc_obj_key to dc_authentication. A
  // column added to the query needs its partner at the same place here, or the values after it
  // land in the wrong fields.
  RowReader reader(statement.Handle(),
                   {&key, &name, &type, &method, &hostId, &dblinkId, &databaseId, &odbcSource, &extractUser,
                    &extractPassword, &adminUser, &adminPassword, &workDir, &databaseHome, &preLogin, &loginPrompt,
                    &passwordPrompt, &postLogin, &commandPrompt, &telnet, &attributes, &connectString, &server,
                    &wizardSetKey, &databaseType, &authentication});

  int rows = 0;
  DataWarehouseCandidates candidates;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read connection info has failed!\n", kReasonedReaderCheck)) {
      return ConnectionReadOutcome::Failed;
    }
    // The SQL condition only narrows the rows to candidates; Judge has the last word from name,
    // key and attributes. A rejected row is not counted, so a search in which none passes ends as
    // Missing.
    if (byWarehouseMark && !candidates.Judge(name.Value(), key.Value(), attributes.Value())) continue;
    ++rows;
    // The last row wins when a name or the warehouse mark is not unique.
    c.connectionKey = key.Value();
    c.name = name.Value();
    c.connectionType = GetConnectionTypeCode(type.Value());
    c.method = method.Value();
    // Whole, as the users and passwords below and the authentication's wallet values: a NUL in an
    // id, user, password or wallet value is refused where a logon or a run would carry it, instead
    // of cutting it there.
    c.hostId = hostId.Value();
    c.dblinkId = dblinkId.Value();
    c.databaseId = databaseId.Value();
    c.odbcSource = odbcSource.Value();
    c.credentials.extractUserId = extractUser.Value();
    c.credentials.extractPassword = extractPassword.Value();
    c.credentials.adminUserId = adminUser.Value();
    c.credentials.adminPassword = adminPassword.Value();
    c.workDir = workDir.Value();
    c.databaseHome = databaseHome.Value();
    c.preLoginAction = preLogin.Value();
    c.loginPrompt = loginPrompt.Value();
    c.passwordPrompt = passwordPrompt.Value();
    c.postLoginAction = postLogin.Value();
    c.commandPrompt = commandPrompt.Value();
    c.telnetAttributes = telnet.Value();
    c.attributeValues.attributes = attributes.Value();
    c.connectStrings.connectString = connectString.Value();
    c.server = server.Value();
    c.wizardSetKey = wizardSetKey.Value();
    c.databaseType = databaseType.Value();
    // Two copies of the stored type: the working type is adjusted below for the kind of
    // connection, while databaseType changes only for Analysis Server connections.
    c.workingDatabaseType = databaseType.Value();
    c.credentials.authentication = authentication.Value();
  }
  // Given back before ReadTargetKeys acquires its own statement, so that one read does not hold
  // two at once.
  statement.Release();
  if (rows == 0) {
    LastError = kConnectionNotFound;
    // The candidates have judged rows only in a search by the warehouse mark; what they have to
    // say follows the general message on a line of its own.
    if (const std::optional<std::wstring> unmarked = candidates.Unmarked()) LastError += L"\n" + *unmarked;
    return ConnectionReadOutcome::Missing;
  }

  // An Analysis Server connection counts as multidimensional unless its row says tabular, and then
  // both type fields are set. Unix/Linux, Windows and Hadoop connections change only the working
  // type.
  switch (c.connectionType) {
    case ConnectionType::AnalysisServer2005:
    case ConnectionType::AnalysisServer2000:
      if (c.workingDatabaseType != DatabaseType::Tabular) {
        c.databaseType = DatabaseType::Multidimensional;
        c.workingDatabaseType = DatabaseType::Multidimensional;
      }
      break;
    case ConnectionType::UnixLinux:
    case ConnectionType::Windows:
    case ConnectionType::Hadoop: c.workingDatabaseType = DatabaseType::Other; break;
    default: break;
  }
  // A working type of 0 falls back to the repository's own type; databaseType is left alone, so
  // the stored value can still be seen there.
  if (c.workingDatabaseType == 0) c.workingDatabaseType = settings.repositoryType;

  std::wstring credentialError;
  // Has to come before the effective logon is chosen, because that choice copies the plain and
  // wallet fields of the credentials, not the stored columns.
  if (!ParseCredentialAttributes(c.credentials, credentialError)) {
    // Logging on with a text that is still scrambled would only fail later and less clearly.
    LastError = Format(L"The credentials of connection %s could not be read: %s", c.name, credentialError);
    return ConnectionReadOutcome::CredentialsUnreadable;
  }
  ConnectionCredentials& credentials = c.credentials;
  // The wallet counts only for Teradata; elsewhere 2 is lowered to 1 and the extract user and
  // password take effect. The test uses the working type and so must follow the fallback above: a
  // connection stored with type 0 in a Teradata repository keeps its wallet, while one of type
  // Oracle ends with 1.
  if (credentials.defaultOdbcUser == kUseWallet && c.workingDatabaseType != DatabaseType::Teradata) {
    credentials.defaultOdbcUser = 1;
  }
  if (credentials.defaultOdbcUser == kUseWallet) {
    credentials.effectiveUser = credentials.plainWalletUser;
    credentials.effectivePassword = credentials.walletPassword;
  } else {
    credentials.effectiveUser = credentials.plainExtractUserId;
    credentials.effectivePassword = credentials.plainExtractPassword;
  }

  ParseConnectionAttributes(c);
  ParseConnectStrings(c.connectStrings);
  SplitTelnetAttributes(c);
  // A connection without targets is still Read, with an empty set; only a failed query for them
  // fails the whole read, although the other fields are filled by then.
  return ReadTargetKeys(c) ? ConnectionReadOutcome::Read : ConnectionReadOutcome::Failed;
}

// Returns nothing on success and the text to show on failure, so a caller that finds a value has
// found an error.
std::optional<std::wstring> CKvlMetaCom::ReadNeededConnection(structKvlConnection& connection,
                                                              std::wstring_view role) {
  // Taken before the read, which overwrites connectionKey from the row. The text then gives the
  // key the caller asked for, or 0 when it asked by name or by the warehouse mark.
  const std::int32_t key = connection.connectionKey;
  if (GetConnectionInfo(connection, true)) return std::nullopt;
  const std::wstring reason = LastErrorWithDiagnostic();
  // Saved because the query for the name below may replace both, and the caller should find the
  // first failure in them.
  const std::wstring error = LastError;
  const std::wstring statement = LastStatement;
  std::wstring name = connection.name;
  if (name.empty() && key > 0) {
    // A row that exists but cannot be read still has a name an operator knows it by.
    std::optional<std::wstring> stored;
    // The result of this query is not checked: if it fails as well, the name stays empty and the
    // text is built from the role and the key.
    ReadFirstText(Format(L"SELECT dc_name FROM %skv_dbc_connect WHERE dc_obj_key = %d ",
                         GetMetadataSettings().schemaPrefix, key) +
                      GetMetadataSettings().statementTerminator,
                  64, L"Attempt to find the name of a connection has failed!\n",
                  L"Attempt to read the name of a connection has failed!\n", stored);
    name = stored.value_or(L"");
  }
  LastError = error;
  LastStatement = statement;
  return UnreadConnectionText(role, name, key > 0 ? key : 0, reason);
}

// Builds the sentence ReadNeededConnection would give for a missing row, without querying, for a
// caller that already knows the target connection is not there.
std::wstring CKvlMetaCom::MissingTargetConnectionText(std::int32_t key) {
  return UnreadConnectionText(L"target connection", L"", key, kConnectionNotFound);
}

// Relies on connectionKey having been set from the row, so it also serves a connection that was
// found by name or by the warehouse mark.
bool CKvlMetaCom::ReadTargetKeys(structKvlConnection& c) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = L"SELECT dt_target_key FROM " + settings.schemaPrefix + L"kv_dbc_target " +
                            Format(L"WHERE dt_connect_key = %d ", c.connectionKey) + settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, kFindMessage, kReasonedReaderCheck)) return false;
  IntegerColumn targetKey;
  RowReader reader(statement.Handle(), {&targetKey});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read connection targets has failed!\n", kReasonedReaderCheck)) {
      return false;
    }
    // A row without a target key adds nothing, so no placeholder value can pass for a real target.
    if (!targetKey.IsNull()) c.targetKeys.insert(targetKey.Value());
  }
  return true;
}

// Absent means that the target was asked and told no database; a connection that cannot be read or
// reached, or missing target operations, gives Failed with the reason.
Platform::Lookup<std::wstring> CKvlMetaCom::GetTargetConnectionDatabase(std::int32_t connectionKey) {
  using Database = Platform::Lookup<std::wstring>;
  structKvlConnection connection;
  connection.connectionKey = connectionKey;
  if (std::optional<std::wstring> unread = ReadNeededConnection(connection, L"connection")) {
    return Database::Failed(*unread);
  }
  if (targetOperations_ == nullptr) {
    LastError = L"No target operations are linked to the metadata access object.";
    return Database::Failed(LastError);
  }
  const TargetAccess::ConnectionServerAndDatabase answer =
      targetOperations_->GetConnectionServerAndDatabase(connection);
  // A connection that was to tell its database and could not be reached has told nothing.
  if (!answer.connectFailure.empty()) {
    return Database::Failed(L"The connection \"" + connection.name + L"\" could not be reached: " +
                            answer.connectFailure);
  }
  return answer.Known() ? Database::Found(answer.database) : Database::Absent();
}

// The connection key matters only for Greenplum and Pdw, whose session is asked for its current
// schema. Db2, Teradata and Oracle answer from the metadata settings, whatever connection is
// given. A type without a rule is Absent, not Failed.
Platform::Lookup<std::wstring> CKvlMetaCom::GetDefaultSchema(std::int32_t databaseType, std::int32_t connectionKey) {
  using Schema = Platform::Lookup<std::wstring>;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring message = L"Attempt to find the default schema has failed!\n";
  switch (databaseType) {
    case DatabaseType::SqlServer: return Schema::Found(L"dbo");
    case DatabaseType::Db2:
    case DatabaseType::Teradata: return Schema::Found(settings.database);
    case DatabaseType::Oracle: return Schema::Found(settings.userName);
    case DatabaseType::Hive: return Schema::Found(L"default");
    case DatabaseType::Greenplum: return QueryTargetText(connectionKey, L"SELECT current_schema ", message);
    case DatabaseType::Pdw: return QueryTargetText(connectionKey, L"SELECT SCHEMA_NAME() ", message);
    default: return Schema::Absent();
  }
}

// Runs a query for a single text on a leased target connection. Once the lease is acquired, every
// way out must release the slot exactly once: errors go through the lambda failed, the normal end
// through the release after the loop.
Platform::Lookup<std::wstring> CKvlMetaCom::QueryTargetText(std::int32_t connectionKey, const std::wstring& query,
                                                            const std::wstring& message) {
  using Text = Platform::Lookup<std::wstring>;
  // Only the target's answer may say it: one that could not be asked is no answer.
  if (targetOperations_ == nullptr) return Text::Failed(message + L"No target connection can be leased.");
  int slot = 0;
  KvOdbcHandle environment, connection, statement;
  // No slot is held when this fails, so this return releases nothing.
  if (!targetOperations_->AcquireTargetConnection(connectionKey, slot, environment, connection, statement)) {
    return Text::Failed(message + targetOperations_->LastFailure());
  }
  // The lease is given back below, once, so the report does not release it; it keeps the
  // driver's reason for the failure.
  const OdbcErrorCheck check{true, true, false, false, true};
  const auto failed = [&] {
    // Copied before the lease is given back, so that nothing the release does can change the
    // reason returned.
    const std::wstring reason = targetOperations_->LastFailure();
    targetOperations_->ReleaseTargetConnection(slot);
    return Text::Failed(reason);
  };
  const std::wstring text = query + GetMetadataSettings().statementTerminator;
  // Held in a variable because the driver call receives a pointer into it.
  const std::u16string wide = Platform::ToSqlWide(text);
  if (targetOperations_->ReportSqlError(slot, SQLExecDirectW(statement, AsSqlWChar(wide), SqlTextLength(wide)), text,
                                        message, check)) {
    return failed();
  }
  TextColumn answer(30);
  RowReader reader(statement, {&answer});
  std::optional<std::wstring> found;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (targetOperations_->ReportSqlError(slot, code, text, message, check)) return failed();
    // Each row replaces the one before, so the last row is the answer; without a row, found stays
    // empty and the result is Absent.
    found = answer.Value();
  }
  targetOperations_->ReleaseTargetConnection(slot);
  // Trailing blanks are dropped: "sales   " is returned as "sales".
  return found ? Text::Found(Platform::TrimRight(*found)) : Text::Absent();
}

}  // namespace Kelvarin
