#include "metacom/ConnectionAttributes.h"

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/PasswordUnscrambler.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kDataWarehouseMark = L"DataWarehouse;";

constexpr std::int32_t kScrambled = 1;
constexpr std::size_t kModeWidth = 2;
constexpr std::size_t kCredentialLengthWidth = 3;
constexpr std::size_t kConnectStringLengthWidth = 4;

// A mode: the two characters after the key read as a decimal number; 0 when absent.
std::int32_t ReadMode(std::wstring_view text, std::wstring_view key) {
  std::size_t at = text.find(key);
  if (at == std::wstring_view::npos) return 0;
  return ReadAttributeNumber(text.substr(at + key.size(), kModeWidth));
}

// The lengths of this text read like its other numbers (blanks and a sign allowed).
void ReadCredential(std::wstring_view text, std::wstring_view key, std::wstring& field) {
  if (auto value = GetFixedWidthValue(text, key, kCredentialLengthWidth, ReadAttributeNumber)) field = std::move(*value);
}

DsnArchitecture ReadArchitecture(std::wstring_view text, std::wstring_view key) {
  return DsnArchitectureFromText(GetAttributeValue(text, key, L"")).value_or(DsnArchitecture::Bits32);
}

std::wstring DefaultSchema(const structKvlConnection& connection) {
  const MetadataSettings& settings = GetMetadataSettings();
  switch (connection.workingDatabaseType) {
    case DatabaseType::Oracle: return connection.credentials.effectiveUser;
    case DatabaseType::Db2:
    case DatabaseType::Teradata:
      return connection.odbcSource == settings.dsn ? settings.database : connection.credentials.effectiveUser;
    default: return {};
  }
}

std::wstring DefaultScriptShell(const std::wstring& connectionName) {
  const std::wstring name = Platform::ToUpper(connectionName);
  const std::int32_t repositoryType = GetMetadataSettings().repositoryType;
  if (repositoryType == DatabaseType::Db2 || repositoryType == DatabaseType::Oracle) {
    return name.find(L"LINUX") != std::wstring::npos ? L"/bin/sh" : L"/bin/ksh";
  }
  return name.find(L"UNIX") != std::wstring::npos ? L"/bin/ksh" : L"/bin/sh";
}

// The value after a four-digit length of `key`, trimmed; no value when the key is absent or
// the length is not above 0. `present` tells whether the key occurs at all.
std::optional<std::wstring> ReadConnectString(std::wstring_view text, std::wstring_view key, bool& present) {
  present = HasAttributeText(text, key);
  std::optional<std::wstring> value = GetFixedWidthValue(text, key, kConnectStringLengthWidth, ReadAttributeNumber);
  if (value) *value = Platform::Trim(*value);
  return value;
}

}  // namespace

bool HasDataWarehouseMark(std::wstring_view attributes) {
  if (attributes.starts_with(kDataWarehouseMark)) return true;
  return attributes.find(std::wstring(L";") + std::wstring(kDataWarehouseMark)) != std::wstring_view::npos;
}

std::wstring DataWarehouseMarkCondition(std::wstring_view column) {
  // The mark holds no LIKE wildcard, so it stands for itself.
  const std::wstring name(column), mark(kDataWarehouseMark);
  return L"(" + name + L" LIKE '" + mark + L"%' OR " + name + L" LIKE '%;" + mark + L"%')";
}

bool ParseCredentialAttributes(ConnectionCredentials& c, std::wstring& error) {
  c.defaultOdbcUser = 0;
  c.extractUserSecMode = c.extractPasswordSecMode = c.adminUserSecMode = c.adminPasswordSecMode = 0;
  c.walletUserSecMode = c.walletStringSecMode = c.jdbcUserSecMode = c.jdbcPasswordSecMode = 0;
  c.walletUser.clear();
  c.walletString.clear();
  c.jdbcUser.clear();
  c.jdbcPassword.clear();
  c.plainExtractUserId = c.extractUserId;
  c.plainExtractPassword = c.extractPassword;
  c.plainAdminUserId = c.adminUserId;
  c.plainAdminPassword = c.adminPassword;
  c.plainWalletUser.clear();
  c.plainWalletString.clear();
  c.walletPassword.clear();
  c.plainJdbcUser.clear();
  c.plainJdbcPassword.clear();
  error.clear();

  const std::wstring_view text = c.authentication;
  if (text.empty()) return true;

  c.defaultOdbcUser = ReadMode(text, L"DefODBCUser~=");
  ReadCredential(text, L"TDWalletUser~=", c.walletUser);
  ReadCredential(text, L"TDWalletStr~=", c.walletString);
  c.plainWalletUser = c.walletUser;
  c.plainWalletString = c.walletString;
  ReadCredential(text, L"JDBCUser~=", c.jdbcUser);
  ReadCredential(text, L"JDBCPwd~=", c.jdbcPassword);
  c.plainJdbcUser = c.jdbcUser;
  c.plainJdbcPassword = c.jdbcPassword;
  c.extractUserSecMode = ReadMode(text, L"ExtUserSecMode~=");
  c.extractPasswordSecMode = ReadMode(text, L"ExtPwdSecMode~=");
  c.adminUserSecMode = ReadMode(text, L"AdminUserSecMode~=");
  c.adminPasswordSecMode = ReadMode(text, L"AdminPwdSecMode~=");
  c.walletUserSecMode = ReadMode(text, L"TDWalletUserSecMode~=");
  c.walletStringSecMode = ReadMode(text, L"TDWalletStringSecMode~=");
  c.jdbcUserSecMode = ReadMode(text, L"JDBCUserSecMode~=");
  c.jdbcPasswordSecMode = ReadMode(text, L"JDBCPwdSecMode~=");

  struct Scrambled {
    const wchar_t* label;
    std::int32_t mode;
    const std::wstring& stored;
    std::wstring& plain;
  };
  const Scrambled values[] = {
      {L"extract user id", c.extractUserSecMode, c.extractUserId, c.plainExtractUserId},
      {L"extract password", c.extractPasswordSecMode, c.extractPassword, c.plainExtractPassword},
      {L"admin user id", c.adminUserSecMode, c.adminUserId, c.plainAdminUserId},
      {L"admin password", c.adminPasswordSecMode, c.adminPassword, c.plainAdminPassword},
      {L"wallet user", c.walletUserSecMode, c.walletUser, c.plainWalletUser},
      {L"wallet string", c.walletStringSecMode, c.walletString, c.plainWalletString},
      {L"JDBC user", c.jdbcUserSecMode, c.jdbcUser, c.plainJdbcUser},
      {L"JDBC password", c.jdbcPasswordSecMode, c.jdbcPassword, c.plainJdbcPassword},
  };
  bool readable = true;
  for (const Scrambled& value : values) {
    if (value.mode != kScrambled) continue;
    DecryptedText plain = DecryptPassword(value.stored);
    value.plain = std::move(plain.value);
    if (!plain.readable && readable) {
      error = Platform::Format(L"Unable to read the scrambled %s of the connection: %s", value.label, plain.error);
      readable = false;
    }
  }

  if (!c.plainWalletString.empty()) c.walletPassword = Platform::Format(L"$tdwallet(%s)", c.plainWalletString);
  return readable;
}

void ParseConnectionAttributes(structKvlConnection& connection) {
  ConnectionAttributeValues& v = connection.attributeValues;
  const std::wstring_view text = v.attributes;

  v.isDataWarehouse = HasDataWarehouseMark(text);
  v.notes = GetAttributeValue(text, L"Notes~", L"");
  v.defaultLoadType = GetAttributeValue(text, L"DefLoad~", L"");
  v.defaultLoadScriptConnection = GetAttributeValue(text, L"DefLoadScriptCon~", L"");
  v.defaultUpdateScriptConnection = GetAttributeValue(text, L"DefUpdateScriptCon~", L"");
  v.defaultPreLoadAction = GetAttributeValue(text, L"DefPreLoadAct~", L"");
  v.displayDataSql = GetAttributeValue(text, L"DisplayDataSQL~", L"");
  v.rowCountSql = GetAttributeValue(text, L"RowCountSQL~", L"");
  v.rowCountSqlBulk = GetAttributeValue(text, L"RowCountSQLBulk~", L"");
  v.dropTableSql = GetAttributeValue(text, L"DropTableSQL~", L"");
  v.dropViewSql = GetAttributeValue(text, L"DropViewSQL~", L"");
  v.truncateSql = GetAttributeValue(text, L"TruncateSQL~", L"");
  v.dbServer = GetAttributeValue(text, L"DBServer~", L"");
  v.dbPort = GetAttributeValue(text, L"DBPort~", L"");
  v.functionSet = GetAttributeValue(text, L"FuncSet~", L"");
  v.loadHosts = GetAttributeValue(text, L"LoadHosts~", L"");
  v.loadPortStart = GetAttributeNumber(text, L"LoadPortStart~", -1);
  v.loadPortEnd = GetAttributeNumber(text, L"LoadPortEnd~", -1);
  v.ssisStageDatabase = GetAttributeValue(text, L"SSISStageDB~", L"");
  v.ssisUseColumnNames = HasAttributeFlag(text, L"SSISUSECOLNAME=TRUE");
  v.odbcDsnArchitecture = ReadArchitecture(text, L"OdbcDsnArch~");

  v.defaultSchema = HasAttributeKey(text, L"DefSch~") ? GetAttributeValue(text, L"DefSch~", L"")
                                                       : DefaultSchema(connection);
  if (v.loadPortEnd < v.loadPortStart) v.loadPortEnd = v.loadPortStart;
  if (connection.connectionType == ConnectionType::UnixLinux || connection.connectionType == ConnectionType::Hadoop) {
    v.scriptShell = GetAttributeValue(text, L"ScriptShell~", DefaultScriptShell(connection.name));
  }

  v.tptHadoopHost = GetAttributeValue(text, L"TPTHadoopHost~", L"");
  v.tptOdbcSource = GetAttributeValue(text, L"TptODBCSource~", L"");
  v.tptLoadScriptArchitecture = ReadArchitecture(text, L"TptLoadScriptArch~");
  v.msasClientVersion = GetAttributeValue(text, L"MsasDbClientVersion~", L"");
  v.createIndexes = !HasAttributeFlag(text, kDoNotCreateIndexesKey);
  v.createProceduresInTableTarget = HasAttributeFlag(text, kCreateProceduresInTableTargetKey);
}

void ParseConnectStrings(ConnectStrings& s) {
  s.namedConnectStrings.clear();
  s.ssasConnectString.clear();
  const std::wstring_view text = s.connectString;
  bool found = false;
  bool present = false;

  if (auto value = ReadConnectString(text, L"SSASCON=", present)) s.ssasConnectString = std::move(*value);
  found = found || present;
  if (auto value = ReadConnectString(text, L"SSISCON=", present)) s.namedConnectStrings["OLEDB"] = std::move(*value);
  found = found || present;

  // Numbered items "SSISCON1", "SSISCON2", ... hold name ":" connect string; the first missing
  // number ends the list.
  for (int number = 1;; ++number) {
    std::wstring value = GetAttributeValue(text, L"SSISCON" + std::to_wstring(number), L"");
    if (value.empty()) break;
    found = true;
    std::size_t colon = value.find(L':');
    if (colon == std::wstring::npos || colon == 0) continue;
    s.namedConnectStrings[Platform::ToUtf8(value.substr(0, colon))] = value.substr(colon + 1);
  }

  if (auto value = ReadConnectString(text, L"JDBCCON=", present)) s.jdbcConnectString = std::move(*value);
  found = found || present;

  if (auto value = ReadConnectString(text, L"JDBCDRV=", present)) s.jdbcDriver = std::move(*value);
  if (present) return;
  // A text without any of the keys is itself an OLE DB connect string.
  if (!found) s.namedConnectStrings["OLEDB"] = Platform::Trim(text);
}

}  // namespace Kelvarin
