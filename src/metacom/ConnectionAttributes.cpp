#include "metacom/ConnectionAttributes.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/PasswordUnscrambler.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kDataWarehouseKey = L"DataWarehouse";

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

// ---- The attribute list, read by its grammar ----

// An item of the attribute list: a flag, its text up to its ";" ("DataWarehouse;"), or a key up to
// and with its "~", its "=" and its value ("Notes~=2;ab", "LoadPortStart~=5000;").
struct AttributeListItem {
  std::size_t start;
  std::wstring_view key;    // a flag's whole text, a valued item's key with its "~"
  bool valued;              // "~=" follows the key
  std::size_t lengthStart;  // valued: where its number or length begins, after the "="
};

// The attribute list as its items stand, walked from its start: each item begins where the one
// before it ends, a flag or a number after its ";", a counted value after the last character its
// length counts (Platform::Utf16Prefix). A key is a key only where an item begins: never inside a
// counted value, nor at the end of a longer key ("XNotes~=" is a key of its own). The list may hold
// keys it does not know; one of them followed by "~=", a length and ";" may be a counted value or a
// number, which the grammar cannot tell, so the walk goes on from both of its ends, as the text's
// plain reading would find an item at either; but an end of such a reading that falls inside the
// key or the value of a known key's item, read by the other, is no end: a reading that honours the
// known key's count says that text is the known key's own. A known key's count that cannot be
// honoured (a length of 0 or none, one that ends inside a character or runs past the text's end,
// none of which the product writes) damages the list: after it no item is read, as where its value
// ends cannot be told.
class ConnectionAttributeList {
 public:
  explicit ConnectionAttributeList(std::wstring_view text);

  bool HasFlag(std::wstring_view key) const { return Find(key, false) != nullptr; }
  bool HasKey(std::wstring_view key) const { return Find(key, true) != nullptr; }
  // The values of the item of `key`, read as GetAttributeNumber and GetAttributeValue read them.
  std::int32_t Number(std::wstring_view key, std::int32_t defaultValue) const;
  std::wstring Value(std::wstring_view key, std::wstring_view defaultValue) const;

 private:
  // The first item of `key` the walk reached; null when none.
  const AttributeListItem* Find(std::wstring_view key, bool valued) const;

  std::wstring_view text_;
  std::vector<AttributeListItem> items_;  // in the order of their places
};

// ---- The keys of the attribute list ----

enum class ItemShape { Flag, Number, CountedValue };

// A key of the attribute list, the shape its value is written in, and how the parser stores it.
struct ConnectionAttributeKey {
  std::wstring_view key;
  ItemShape shape;
  void (*read)(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key);
};

template <std::wstring ConnectionAttributeValues::*field>
void ReadCountedText(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  connection.attributeValues.*field = list.Value(key, L"");
}

// "32" or "64"; anything else, and no value, is 32.
template <DsnArchitecture ConnectionAttributeValues::*field>
void ReadCountedArchitecture(structKvlConnection& connection, const ConnectionAttributeList& list,
                             std::wstring_view key) {
  connection.attributeValues.*field = DsnArchitectureFromText(list.Value(key, L"")).value_or(DsnArchitecture::Bits32);
}

template <std::int32_t ConnectionAttributeValues::*field>
void ReadNumberValue(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  connection.attributeValues.*field = list.Number(key, -1);
}

template <bool ConnectionAttributeValues::*field>
void ReadFlagValue(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  connection.attributeValues.*field = list.HasFlag(key);
}

void ReadCreateIndexes(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  connection.attributeValues.createIndexes = !list.HasFlag(key);
}

// The stored schema whenever the key is there, even with a length that gives no value.
void ReadDefaultSchema(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  connection.attributeValues.defaultSchema = list.HasKey(key) ? list.Value(key, L"") : DefaultSchema(connection);
}

// Only UNIX/Linux and Hadoop connections run scripts through a shell; other connections keep theirs.
void ReadScriptShell(structKvlConnection& connection, const ConnectionAttributeList& list, std::wstring_view key) {
  if (connection.connectionType == ConnectionType::UnixLinux || connection.connectionType == ConnectionType::Hadoop) {
    connection.attributeValues.scriptShell = list.Value(key, DefaultScriptShell(connection.name));
  }
}

using AttributeFields = ConnectionAttributeValues;

// In the order the parser reads them. The list's grammar reads this table too: a counted value's
// text holds no item, and a number ends no counted value.
constexpr ConnectionAttributeKey kConnectionAttributeKeys[] = {
    {kDataWarehouseKey, ItemShape::Flag, ReadFlagValue<&AttributeFields::isDataWarehouse>},
    {L"Notes~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::notes>},
    {L"DefLoad~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::defaultLoadType>},
    {L"DefLoadScriptCon~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::defaultLoadScriptConnection>},
    {L"DefUpdateScriptCon~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::defaultUpdateScriptConnection>},
    {L"DefPreLoadAct~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::defaultPreLoadAction>},
    {L"DisplayDataSQL~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::displayDataSql>},
    {L"RowCountSQL~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::rowCountSql>},
    {L"RowCountSQLBulk~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::rowCountSqlBulk>},
    {L"DropTableSQL~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::dropTableSql>},
    {L"DropViewSQL~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::dropViewSql>},
    {L"TruncateSQL~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::truncateSql>},
    {L"DBServer~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::dbServer>},
    {L"DBPort~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::dbPort>},
    {L"FuncSet~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::functionSet>},
    {L"LoadHosts~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::loadHosts>},
    {L"LoadPortStart~", ItemShape::Number, ReadNumberValue<&AttributeFields::loadPortStart>},
    {L"LoadPortEnd~", ItemShape::Number, ReadNumberValue<&AttributeFields::loadPortEnd>},
    {L"SSISStageDB~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::ssisStageDatabase>},
    {L"SSISUSECOLNAME=TRUE", ItemShape::Flag, ReadFlagValue<&AttributeFields::ssisUseColumnNames>},
    {L"OdbcDsnArch~", ItemShape::CountedValue, ReadCountedArchitecture<&AttributeFields::odbcDsnArchitecture>},
    {L"DefSch~", ItemShape::CountedValue, ReadDefaultSchema},
    {L"ScriptShell~", ItemShape::CountedValue, ReadScriptShell},
    {L"TPTHadoopHost~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::tptHadoopHost>},
    {L"TptODBCSource~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::tptOdbcSource>},
    {L"TptLoadScriptArch~", ItemShape::CountedValue,
     ReadCountedArchitecture<&AttributeFields::tptLoadScriptArchitecture>},
    {L"MsasDbClientVersion~", ItemShape::CountedValue, ReadCountedText<&AttributeFields::msasClientVersion>},
    {kDoNotCreateIndexesKey, ItemShape::Flag, ReadCreateIndexes},
    {kCreateProceduresInTableTargetKey, ItemShape::Flag, ReadFlagValue<&AttributeFields::createProceduresInTableTarget>},
};

// The shape of the known key `key`: a flag's text, or a valued item's key with its "~"; nothing for a
// key the list does not know.
std::optional<ItemShape> KnownKeyShape(std::wstring_view key, bool valued) {
  for (const ConnectionAttributeKey& entry : kConnectionAttributeKeys) {
    if ((entry.shape != ItemShape::Flag) == valued && entry.key == key) return entry.shape;
  }
  return std::nullopt;
}

ConnectionAttributeList::ConnectionAttributeList(std::wstring_view text) : text_(text) {
  constexpr auto npos = std::wstring_view::npos;
  // How the walk reached a place: by the grammar (the list's start, the end of a flag or of a
  // known key's item), or only by a reading of a key the list does not know.
  enum Reach : unsigned char { kUnreached, kByUnknownReading, kByGrammar };
  std::vector<Reach> reached(text.size() + 1, kUnreached);
  reached[0] = kByGrammar;
  const auto reach = [&](std::size_t at, Reach how) { reached[at] = std::max(reached[at], how); };
  // The end of the known keys' items (key and value) that begin before the place looked at: the
  // places are looked at in order, so every item that could hold the place is known by then.
  std::size_t knownUntil = 0;
  // Measured once, and the next ";" and "~=" at or after the place looked at kept as the places
  // grow, so that a long list, many values of keys it does not know included, is walked in a time
  // that grows with its length.
  const Platform::Utf16Offsets measured(text);
  std::size_t semicolon = text.find(L';');
  std::size_t tilde = text.find(L"~=");
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (reached[at] == kUnreached) continue;
    if (reached[at] == kByUnknownReading && at < knownUntil) continue;
    if (semicolon < at) semicolon = text.find(L';', at);
    if (tilde < at) tilde = text.find(L"~=", at);
    if (tilde == npos || tilde > semicolon) {
      // A flag; without its ";" the text ends in no item.
      if (semicolon == npos) continue;
      items_.push_back({at, text.substr(at, semicolon - at), false, 0});
      reach(semicolon + 1, kByGrammar);
      if (KnownKeyShape(items_.back().key, false)) knownUntil = std::max(knownUntil, semicolon + 1);
      continue;
    }
    const std::size_t lengthStart = tilde + 2;
    items_.push_back({at, text.substr(at, tilde + 1 - at), true, lengthStart});
    const std::size_t lengthEnd = semicolon;  // the first ";" after the "~="
    if (lengthEnd == npos) continue;          // nothing follows a number or length without its ";"
    const std::optional<ItemShape> shape = KnownKeyShape(items_.back().key, true);
    if (shape == ItemShape::Number) {
      reach(lengthEnd + 1, kByGrammar);
      knownUntil = std::max(knownUntil, lengthEnd + 1);
      continue;
    }
    const AttributeItem value = ReadCountedItem(text, at, lengthStart, &measured);
    const bool honoured = value.Found() && !value.cut;
    const std::size_t valueEnd = honoured ? static_cast<std::size_t>(value.valueStart + value.valueLength) : 0;
    if (shape) {
      // A count that cannot be honoured ends the walk of this reading: its item holds its key.
      knownUntil = std::max(knownUntil, honoured ? valueEnd : lengthEnd + 1);
      if (honoured) reach(valueEnd, kByGrammar);
      continue;
    }
    // A key the list does not know: a number, or a counted value.
    reach(lengthEnd + 1, kByUnknownReading);
    if (honoured) reach(valueEnd, kByUnknownReading);
  }
}

const AttributeListItem* ConnectionAttributeList::Find(std::wstring_view key, bool valued) const {
  for (const AttributeListItem& item : items_) {
    if (item.valued == valued && item.key == key) return &item;
  }
  return nullptr;
}

std::int32_t ConnectionAttributeList::Number(std::wstring_view key, std::int32_t defaultValue) const {
  const AttributeListItem* item = Find(key, true);
  if (item == nullptr) return defaultValue;
  return ReadNumberItem(text_, item->lengthStart, defaultValue);
}

std::wstring ConnectionAttributeList::Value(std::wstring_view key, std::wstring_view defaultValue) const {
  const AttributeListItem* item = Find(key, true);
  if (item == nullptr) return std::wstring(defaultValue);
  return CountedValueOf(text_, ReadCountedItem(text_, item->start, item->lengthStart), defaultValue);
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
  return ConnectionAttributeList(attributes).HasFlag(kDataWarehouseKey);
}

std::wstring GetConnectionAttributeValue(std::wstring_view attributes, std::wstring_view key,
                                         std::wstring_view defaultValue) {
  return ConnectionAttributeList(attributes).Value(key, defaultValue);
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
  // The readers fill the record the text is kept in: they read a copy.
  const std::wstring text = connection.attributeValues.attributes;
  const ConnectionAttributeList list(text);
  for (const ConnectionAttributeKey& entry : kConnectionAttributeKeys) entry.read(connection, list, entry.key);
  ConnectionAttributeValues& v = connection.attributeValues;
  if (v.loadPortEnd < v.loadPortStart) v.loadPortEnd = v.loadPortStart;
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
