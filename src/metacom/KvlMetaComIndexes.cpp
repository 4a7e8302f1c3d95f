// The indexes a task drops or builds, the owner of an index, and the source tables of an export.

#include <ctime>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::EqualsNoCase;
using Platform::Format;

// IsDue adds this to the current time to ask about tomorrow's date.
constexpr std::time_t kSecondsPerDay = 86400;
constexpr std::int32_t kDailyFrequency = 1;
constexpr std::int32_t kSundayFrequency = 8;
constexpr std::int32_t kStartMonthFrequency = 9;
constexpr std::int32_t kEndMonthFrequency = 10;

// localtime_r writes into the caller's own struct, not the static buffer that localtime shares
// between threads. The date follows the process's time zone, so "today" in IsDue is the local day.
std::tm LocalDate(std::time_t when) {
  std::tm date{};
  localtime_r(&when, &date);
  return date;
}

// The frequency names of the weekdays: "Monday" is 2 ... "Saturday" 7, "Sunday" 8.
std::wstring WeekdayName(const std::tm& date) {
  // tm_wday counts Sunday as 0 and Monday as 1, so adding one gives 2 for Monday and 7 for
  // Saturday. Sunday would come out as 1, the code of the daily frequency, and so gets its 8
  // separately.
  return GetFrequencyName(date.tm_wday == 0 ? kSundayFrequency : date.tm_wday + 1);
}

// A pre-drop index is due whatever its frequency says. The month-end test needs no table of month
// lengths: on 30 April tomorrow's day is 1, so the index is due, while on 30 May tomorrow is the
// 31st and it is not.
bool IsDue(const std::wstring& frequency, bool preDrop, std::time_t now) {
  const std::tm today = LocalDate(now);
  const std::tm tomorrow = LocalDate(now + kSecondsPerDay);
  return preDrop || EqualsNoCase(frequency, GetFrequencyName(kDailyFrequency)) ||
         EqualsNoCase(frequency, WeekdayName(today)) ||
         (EqualsNoCase(frequency, GetFrequencyName(kStartMonthFrequency)) && today.tm_mday == 1) ||
         (EqualsNoCase(frequency, GetFrequencyName(kEndMonthFrequency)) && tomorrow.tm_mday == 1);
}

}  // namespace

// list.key is an index key when byIndexKey is set and an object key otherwise. The three filters
// act on the lookup by object only, so a named index is returned even when inactive, primary or
// not due. True with a count of 0 means that nothing qualified; after false the list may hold the
// rows read before the failure.
bool CKvlMetaCom::GetIndexHeaders(bool byIndexKey, IndexList& list, bool preDropOnly, bool dueOnly,
                                  bool excludePrimary) {
  // A list used before starts afresh, so that its entries and its count agree.
  list.count = 0;
  list.keys.clear();
  list.names.clear();
  list.preDropFlags.clear();
  // Read once, so that every row is judged against the same moment even if midnight passes during
  // the fetch.
  const std::time_t now = clock_->Now();
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = Format(L"SELECT ih_index_name, ih_index_key, ih_pre_drop_flag, ih_rebuild_freq FROM   "
                             L"%skv_index_header ",
                             settings.schemaPrefix);
  if (byIndexKey) {
    text += Format(L"WHERE  ih_index_key = %d ", list.key);
  } else {
    // The token part is joined on after Format, where its percent signs would be taken for
    // conversions. An index whose ih_active is NULL counts as 'N' and is left out.
    text += Format(L"WHERE  ih_obj_key = %d ", list.key) + L"AND    %KVCOALESCE%(ih_active,'N')      = 'Y' ";
    if (excludePrimary) text += L"AND    %KVCOALESCE%(ih_index_type,'N') <> 'P' ";
    if (preDropOnly) text += L"AND    %KVCOALESCE%(ih_pre_drop_flag,'N') = 'Y'";
    // 'Y' sorts after 'N', so the descending order puts the indexes marked as clustered at the
    // front of the list.
    text += L" ORDER BY %KVCOALESCE%(ih_clustered_ind,'N') DESC";
  }
  text = ApplySqlDialect(text) + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find all indexes has failed!\n", kReaderCheck)) {
    return false;
  }
  TextColumn name(64), preDrop(1), frequency(64);
  IntegerColumn key;
  // Columns are matched by position: this order must follow the SELECT list.
  RowReader reader(statement.Handle(), {&name, &key, &preDrop, &frequency});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read indexes has failed!\n", kReaderCheck)) return false;
    const std::wstring indexName = name.Value();
    // The test for a positive key also keeps the cast below from turning a negative key into a
    // huge unsigned one.
    if (indexName.empty() || key.Value() <= 0) continue;
    const bool preDropFlag = preDrop.Value() == L"Y";
    if (dueOnly && !byIndexKey && !IsDue(Platform::TrimRight(frequency.Value()), preDropFlag, now)) continue;
    // The three vectors and the count grow together, so position i describes the same index in
    // each.
    list.names.push_back(indexName);
    list.keys.push_back(static_cast<std::uint32_t>(key.Value()));
    list.preDropFlags.push_back(preDropFlag ? 1 : 0);
    ++list.count;
  }
  return true;
}

// On entry objectKey is the index's key; on success the whole record describes the owner instead.
// It stays untouched until the owner is known, but a failure inside GetObject leaves it with the
// owner's key.
bool CKvlMetaCom::LookupIndexOwner(structKvlObject& object) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text =
      ApplySqlDialect(Format(L"SELECT ih_obj_key FROM   %skv_index_header WHERE  ih_index_key = %d ",
                             settings.schemaPrefix, object.objectKey)) +
      settings.statementTerminator;
  std::int32_t owner = 0;
  {
    // The block ends this statement's life before GetObject acquires statements of its own.
    PooledStatement statement(*this);
    if (!statement.Acquire()) return false;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find index owner has failed!\n", kReaderCheck)) {
      return false;
    }
    IntegerColumn key;
    RowReader reader(statement.Handle(), {&key});
    const SQLRETURN fetched = reader.Fetch();
    if (fetched != SQL_NO_DATA &&
        !statement.Failed(fetched, text, L"Attempt to read index owner has failed!\n", kReaderCheck)) {
      owner = key.Value();
    }
  }
  if (owner == 0) {
    // A failed read has said why; an index without its header row must say it too.
    if (LastError.empty()) LastError = Format(L"The owner of index (key - %d) could not be found.", object.objectKey);
    return false;
  }
  const bool sourceMapping = object.objectType == ObjectType::SourceMapping;
  object.objectKey = owner;
  KvlObjectLookupParameters parameters;
  parameters.type = sourceMapping ? KvlObjectLookupParameters::Type::SourceMappingKey
                                  : KvlObjectLookupParameters::Type::ObjectKeyOrName;
  return GetObject(object, parameters) == KvlObjectLookupResult::Found;
}

bool CKvlMetaCom::GetExportSourceTable(std::int32_t exportKey, std::set<std::wstring>& tables, bool clear) {
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  // Cleared only once a statement is in hand, so a failed Acquire leaves the caller's set as it
  // was. Without clear, the names join those of earlier calls.
  if (clear) tables.clear();
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = L"SELECT ec_src_table FROM " + settings.schemaPrefix +
                            Format(L"kv_export_col WHERE ec_obj_key = %d ORDER BY ec_order", exportKey) +
                            settings.statementTerminator;
  TextColumn table(64);
  RowReader reader(statement.Handle(), {&table});
  // The caller says which read failed; the driver's reason follows, never one an earlier read left.
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find export columns has failed!\n",
                       kReasonedReaderCheck)) {
    return false;
  }
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read export columns has failed!\n", kReasonedReaderCheck)) {
      return false;
    }
    // The set keeps one entry a table: ten columns drawn from two tables give two names.
    if (!table.Value().empty()) tables.insert(table.Value());
  }
  return true;
}

}  // namespace Kelvarin
