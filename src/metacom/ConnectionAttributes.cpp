#include "metacom/ConnectionAttributes.h"

#include <algorithm>
#include <cstdint>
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
constexpr std::wstring_view kDataWarehouseMarkText = L"DataWarehouse;";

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

enum class ItemShape : unsigned char { Flag, Number, CountedValue };

// An item of the attribute list: a flag, its text up to its ";" ("DataWarehouse;"), or a key up to
// and with its "~", its "=" and its value ("Notes~=2;ab", "LoadPortStart~=5000;", "Notes~=0;").
// Kept small: a long list holds many.
struct AttributeListItem {
  std::size_t start;
  std::size_t end;                 // one past its last character, by its longest reading
  std::wstring_view key;           // a flag's whole text, a valued item's key with its "~"
  bool valued;                     // "~=" follows the key
  std::optional<ItemShape> shape;  // valued: nothing for a key the list does not know
  // Valued: where its number or length begins, after the "=".
  std::size_t LengthStart() const { return start + key.size() + 1; }
};

// A place where the list is damaged: the reading that met it reads no item after it.
struct AttributeListDamage {
  std::size_t place;
  std::wstring what;
};

// The attribute list as its items stand, walked from its start: each item begins where the one
// before it ends, a flag or a number after its ";", a counted value after the last character its
// length counts (Platform::Utf16Prefix), and a length that is not above 0 is the key's empty value,
// its item ending at that ";". A key is a key only where an item begins: never inside a counted
// value, nor at the end of a longer key ("XNotes~=" is a key of its own). The list may hold keys it
// does not know; one of them followed by "~=", a length and ";" may be a counted value or a number,
// which the grammar cannot tell, so the walk goes on from both of its ends, as the text's plain
// reading would find an item at either; but an end of such a reading that falls inside the key or
// the value of a known key's item, read by the other, is no end: a reading that honours the known
// key's count says that text is the known key's own. Two things the product never writes damage
// the list, as where the item ends cannot be told: a known key's length that ends inside a
// character, and text before a "~=" that holds a character no key holds (beyond ASCII, or a control
// character), which is no key. The reading that meets the damage reads no item after it. A known
// key's length that runs past the text's end tells where no value ends: its item holds the rest.
class ConnectionAttributeList {
 public:
  explicit ConnectionAttributeList(std::wstring_view text);

  bool HasFlag(std::wstring_view key) const { return Find(key, false) != nullptr; }
  bool HasKey(std::wstring_view key) const { return Find(key, true) != nullptr; }
  // The values of the item of `key`, read as GetAttributeNumber and GetAttributeValue read them.
  std::int32_t Number(std::wstring_view key, std::int32_t defaultValue) const;
  std::wstring Value(std::wstring_view key, std::wstring_view defaultValue) const;
  // Why the walk began no item at `place`, where one did not begin: the item that holds the place,
  // or the damage before it.
  std::wstring WhyNoItemBeginsAt(std::size_t place) const;
  // The characters the walk's searches for the next ";", "~=" and character no key holds looked at.
  std::size_t SearchedCharacters() const { return searched_; }

 private:
  // The first item of `key` the walk reached; null when none.
  const AttributeListItem* Find(std::wstring_view key, bool valued) const;
  // The first place at or after `from` where `what` begins (npos when none), and the first
  // character at or after `from` that no key holds (the text's size when none). Each counts the
  // characters it looked at.
  std::size_t SearchFrom(std::size_t from, std::wstring_view what);
  std::size_t SearchUnkeyedCharacterFrom(std::size_t from);
  // The counted reading of the length from `lengthStart` to its ";" at `lengthEnd` (where its value
  // lies, whichever item it belongs to), counting the characters it looks at.
  AttributeItem ReadLength(std::size_t lengthStart, std::size_t lengthEnd, const Platform::Utf16Offsets& measured);

  std::wstring_view text_;
  std::vector<AttributeListItem> items_;  // in the order of their places
  std::vector<AttributeListDamage> damages_;
  std::size_t searched_ = 0;
};

// ---- The keys of the attribute list ----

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

// A character no key of the list holds: keys are ASCII text, without control characters.
constexpr bool IsUnkeyedCharacter(wchar_t c) { return c < L' ' || c >= 0x7F; }

std::wstring ItemAt(std::size_t start) { return Platform::Format(L"the item at character %d", start + 1); }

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
  // Measured once, and the next ";", "~=" and character no key holds at or after the place looked
  // at kept as the places grow, so that a long list, many values of keys it does not know
  // included, is walked in a time that grows with its length; the searches count what they look
  // at, so that this holds where no time is taken.
  const Platform::Utf16Offsets measured(text);
  std::size_t semicolon = SearchFrom(0, L";");
  std::size_t tilde = SearchFrom(0, L"~=");
  std::size_t unkeyed = SearchUnkeyedCharacterFrom(0);
  // The counted reading of the length after the "~=" last read: every place before that "~=" that
  // begins an item has the same length, however many readings reach places there.
  std::size_t lengthRead = npos;
  AttributeItem value;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (reached[at] == kUnreached) continue;
    if (reached[at] == kByUnknownReading && at < knownUntil) continue;
    if (semicolon < at) semicolon = SearchFrom(at, L";");
    if (tilde < at) tilde = SearchFrom(at, L"~=");
    if (tilde == npos || tilde > semicolon) {
      // A flag; without its ";" the text ends in no item.
      if (semicolon == npos) continue;
      items_.push_back({at, semicolon + 1, text.substr(at, semicolon - at), false, std::nullopt});
      reach(semicolon + 1, kByGrammar);
      if (KnownKeyShape(items_.back().key, false)) knownUntil = std::max(knownUntil, semicolon + 1);
      continue;
    }
    if (unkeyed < at) unkeyed = SearchUnkeyedCharacterFrom(at);
    if (unkeyed < tilde) {
      const wchar_t c = text[unkeyed];
      damages_.push_back({at, Platform::Format(L"the text before the \"~=\" at character %d is no key: it holds "
                                               L"U+%04X (%s) at character %d",
                                               tilde + 1, static_cast<std::uint32_t>(c),
                                               c < 0x80 ? L"a control character" : L"beyond ASCII", unkeyed + 1)});
      continue;
    }
    const std::size_t lengthStart = tilde + 2;
    const std::size_t lengthEnd = semicolon;  // the first ";" after the "~="
    const std::wstring_view key = text.substr(at, tilde + 1 - at);
    const std::optional<ItemShape> shape = KnownKeyShape(key, true);
    // Nothing follows a number or length without its ";": the item holds the rest.
    items_.push_back({at, text.size(), key, true, shape});
    if (lengthEnd == npos) continue;
    AttributeListItem& item = items_.back();
    if (shape == ItemShape::Number) {
      item.end = lengthEnd + 1;
      reach(lengthEnd + 1, kByGrammar);
      knownUntil = std::max(knownUntil, lengthEnd + 1);
      continue;
    }
    if (lengthRead != lengthStart) {
      value = ReadLength(lengthStart, lengthEnd, measured);
      lengthRead = lengthStart;
    }
    // Where the counted reading ends the item, when its length tells: one not above 0 is an empty
    // value.
    std::optional<std::size_t> valueEnd;
    if (value.length == CountedLength::NotAboveZero) valueEnd = lengthEnd + 1;
    if (value.length == CountedLength::Whole) valueEnd = static_cast<std::size_t>(value.valueStart + value.valueLength);
    item.end = value.length == CountedLength::PastTheEnd ? text.size() : valueEnd.value_or(lengthEnd + 1);
    if (shape) {
      // A length that tells no end ends the walk of this reading: its item holds its key.
      knownUntil = std::max(knownUntil, valueEnd.value_or(lengthEnd + 1));
      if (valueEnd) reach(*valueEnd, kByGrammar);
      if (value.length == CountedLength::InsideCharacter) {
        damages_.push_back({lengthEnd + 1, Platform::Format(L"the length of \"%s\" (%s) ends inside a character",
                                                            std::wstring(key), ItemAt(at))});
      }
      continue;
    }
    // A key the list does not know: a number, or a counted value (none, where its length ends
    // inside a character).
    reach(lengthEnd + 1, kByUnknownReading);
    if (valueEnd) reach(*valueEnd, kByUnknownReading);
  }
}

std::size_t ConnectionAttributeList::SearchFrom(std::size_t from, std::wstring_view what) {
  const std::size_t found = text_.find(what, from);
  searched_ += (found == std::wstring_view::npos ? text_.size() : found + what.size()) - from;
  return found;
}

std::size_t ConnectionAttributeList::SearchUnkeyedCharacterFrom(std::size_t from) {
  const auto found = std::find_if(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.end(), IsUnkeyedCharacter);
  const auto at = static_cast<std::size_t>(found - text_.begin());
  searched_ += std::min(at + 1, text_.size()) - from;
  return at;
}

AttributeItem ConnectionAttributeList::ReadLength(std::size_t lengthStart, std::size_t lengthEnd,
                                                  const Platform::Utf16Offsets& measured) {
  searched_ += lengthEnd + 1 - lengthStart;
  return ReadCountedItem(text_, lengthStart, lengthStart, &measured);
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
  return ReadNumberItem(text_, item->LengthStart(), defaultValue);
}

std::wstring ConnectionAttributeList::Value(std::wstring_view key, std::wstring_view defaultValue) const {
  const AttributeListItem* item = Find(key, true);
  if (item == nullptr) return std::wstring(defaultValue);
  return CountedValueOf(text_, ReadCountedItem(text_, item->start, item->LengthStart()), defaultValue);
}

std::wstring ConnectionAttributeList::WhyNoItemBeginsAt(std::size_t place) const {
  // The items are in the order of their places: the last one that holds the place is the innermost.
  const AttributeListItem* holder = nullptr;
  for (const AttributeListItem& item : items_) {
    if (item.start < place && place < item.end) holder = &item;
  }
  if (holder != nullptr && !holder->valued) return L"ends a longer word, " + ItemAt(holder->start);
  if (holder != nullptr) {
    const wchar_t* part = L"value";
    // Its value begins after the ";" that ends its number or length (which, without one, holds the rest).
    if (place <= text_.find(L';', holder->LengthStart())) {
      part = !holder->shape ? L"number or length" : holder->shape == ItemShape::Number ? L"number" : L"length";
    }
    return Platform::Format(L"stands inside the %s of \"%s\" (%s)", part, std::wstring(holder->key),
                            ItemAt(holder->start));
  }
  // Every place the walk reached begins an item or lies in a known key's item, so that a place no
  // item holds lies after a damage of the reading that would have reached it.
  const AttributeListDamage* before = nullptr;
  for (const AttributeListDamage& damage : damages_) {
    if (damage.place <= place && (before == nullptr || damage.place >= before->place)) before = &damage;
  }
  if (before == nullptr) return L"is no item";
  return Platform::Format(L"follows damage at character %d: %s", before->place + 1, before->what);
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

std::size_t AttributeListSearchedCharacters(std::wstring_view attributes) {
  return ConnectionAttributeList(attributes).SearchedCharacters();
}

DataWarehouseMark ReadDataWarehouseMark(std::wstring_view attributes) {
  const ConnectionAttributeList list(attributes);
  if (list.HasFlag(kDataWarehouseKey)) return {true, std::nullopt};
  if (!HoldsDataWarehouseMarkText(attributes)) return {false, std::nullopt};
  constexpr std::wstring_view mark = kDataWarehouseMarkText;
  constexpr std::size_t kExplainedPlaces = 3;
  std::wstring why;
  std::size_t places = 0;
  for (std::size_t at = attributes.find(mark); at != std::wstring_view::npos; at = attributes.find(mark, at + 1)) {
    if (++places > kExplainedPlaces) continue;
    if (!why.empty()) why += L"; ";
    why += Platform::Format(L"\"%s\" at character %d %s", std::wstring(mark), at + 1, list.WhyNoItemBeginsAt(at));
  }
  if (places == kExplainedPlaces + 1) why += L"; and 1 more place";
  if (places > kExplainedPlaces + 1) why += Platform::Format(L"; and %d more places", places - kExplainedPlaces);
  if (places > 0) return {false, why};
  const std::size_t other = Platform::FindNoCase(attributes, mark);
  return {false, Platform::Format(L"\"%s\" at character %d is the mark in another letter case, which marks nothing",
                                  std::wstring(attributes.substr(other, mark.size())), other + 1)};
}

bool HoldsDataWarehouseMarkText(std::wstring_view attributes) {
  return Platform::FindNoCase(attributes, kDataWarehouseMarkText) != std::wstring_view::npos;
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
