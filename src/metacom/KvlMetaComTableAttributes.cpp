// Readers of kv_table_attributes (attribute texts by kind, the shared secret, the uiConfig
// assignment) and of the connection-property documents in kv_object_attributes.

#include <memory>
#include <vector>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Room for one text column. A kind with five columns can therefore give a joined text of up to
// 20000 characters.
constexpr std::size_t kAttributeTextLength = 4000;
constexpr OdbcErrorCheck kAttributeCheck{true, true, true, true, true};
constexpr wchar_t kFindAttributesMessage[] = L"Attempt to find Table Attributes has failed!\n";

// Describes how GetTableAttributeText turns a kind into a query: what to select, which ta_type to
// match and how the caller's key is used.
struct AttributeKind {
  const wchar_t* columns;  // the select list, as stored procedures of the repository expect it
  // Must equal the number of columns in the select list, because that many are bound and joined.
  int columnCount;
  wchar_t type;            // ta_type
  // Given uses the key as passed, Negated searches for its negative, and Repository ignores it and
  // reads the row with key 0.
  enum class Key { Given, Negated, Repository } key;
};

constexpr wchar_t kFiveTexts[] = L"SELECT ta_text_1, ta_text_2, ta_text_3, ta_text_4, ta_text_5 ";

// Kinds 2 to 23; kind 22 is none.
std::optional<AttributeKind> FindAttributeKind(int kind) {
  using Key = AttributeKind::Key;
  // Several kinds read the same row and differ in the column. Kinds 5 to 8 select ta_text_5 to
  // ta_text_8 of the 'S' row, the columns GetObjectStatistics uses for its kinds 11 to 14.
  switch (kind) {
    case 2: return AttributeKind{L"SELECT ta_text_1 ", 1, L'P', Key::Given};
    case 3: return AttributeKind{L"SELECT ta_text_3 , ta_text_4", 2, L'P', Key::Given};
    case 4: return AttributeKind{L"SELECT ta_text_1 ", 1, L'S', Key::Given};
    case 5: return AttributeKind{L"SELECT ta_text_5 ", 1, L'S', Key::Given};
    case 6: return AttributeKind{L"SELECT ta_text_6 ", 1, L'S', Key::Given};
    case 7: return AttributeKind{L"SELECT ta_text_7 ", 1, L'S', Key::Given};
    case 8: return AttributeKind{L"SELECT ta_text_8 ", 1, L'S', Key::Given};
    case 9: return AttributeKind{L"SELECT ta_text_6 , ta_text_7", 2, L'P', Key::Given};
    case 10: return AttributeKind{L"SELECT ta_text_12 ", 1, L'S', Key::Given};
    case 11: return AttributeKind{kFiveTexts, 5, L'A', Key::Given};
    case 12: return AttributeKind{kFiveTexts, 5, L'D', Key::Given};
    case 13: return AttributeKind{L"SELECT ta_text_10 ", 1, L'A', Key::Given};
    // With object key 25 this looks for ta_obj_key = -25, so these rows stay apart from those
    // stored under the positive key.
    case 14: return AttributeKind{L"SELECT ta_text_1 ", 1, L'O', Key::Negated};
    case 15: return AttributeKind{L"SELECT ta_text_1 ", 1, L'B', Key::Given};
    case 16: return AttributeKind{kFiveTexts, 5, L'T', Key::Given};
    case 17: return AttributeKind{L"SELECT ta_text_10 ", 1, L'M', Key::Repository};
    case 18: return AttributeKind{L"SELECT ta_text_3 ", 1, L'M', Key::Repository};
    case 19: return AttributeKind{L"SELECT ta_text_2 , ta_text_3", 2, L'C', Key::Given};
    case 20: return AttributeKind{L"SELECT ta_text_5 , ta_text_6", 2, L'C', Key::Given};
    case 21: return AttributeKind{L"SELECT ta_text_1 ", 1, L'E', Key::Given};
    case 23: return AttributeKind{L"SELECT ta_ind_1 ", 1, L'U', Key::Given};
    default: return std::nullopt;
  }
}

}  // namespace

// Has three outcomes: Failed with LastError for an unknown kind or a database error, Absent when
// no row matches, and Found with the text of the first row. Callers such as
// GetHadoopConnectionAttributes rely on Absent not being an error.
Platform::Lookup<std::wstring> CKvlMetaCom::GetTableAttributeText(std::int32_t objectKey, int kind) {
  using Text = Platform::Lookup<std::wstring>;
  const std::optional<AttributeKind> attribute = FindAttributeKind(kind);
  // An unknown kind is turned away before a statement is taken from the pool.
  if (!attribute) {
    LastError = Format(L"Unknown Attribute request Type(%d)", kind);
    return Text::Failed(LastError);
  }
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring condition;
  if (attribute->key == AttributeKind::Key::Repository) {
    // Both repository kinds have type 'M', which is why it can be written out here; another type
    // with this key rule would need the condition changed.
    condition = L"WHERE ta_obj_key = 0 AND ta_type = 'M'";
  } else {
    const std::int32_t key = attribute->key == AttributeKind::Key::Negated ? -objectKey : objectKey;
    // Kind 15 with key 42 gives WHERE ta_obj_key = 42 AND ta_type = 'B'.
    condition = Format(L"WHERE ta_obj_key = %d", key) + Format(L" AND ta_type = '%s'", std::wstring(1, attribute->type));
  }
  // "FROM" is preceded by a blank after the lists that end with a column name.
  std::wstring columns = attribute->columns;
  // Kind 3, for example, ends in ta_text_4 and would otherwise run into the keyword as
  // ta_text_4FROM.
  if (columns.back() != L' ') columns += L' ';
  const std::wstring statementText =
      columns + L"FROM " + settings.schemaPrefix + L"kv_table_attributes " + condition + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return Text::Failed(LastError);
  // The pointers keep the bound columns in place while the vector grows.
  std::vector<std::unique_ptr<TextColumn>> values;
  RowReader reader(statement.Handle(), {});
  for (int i = 0; i < attribute->columnCount; ++i) {
    values.push_back(std::make_unique<TextColumn>(kAttributeTextLength));
    // Result columns are counted from 1, the vector from 0.
    reader.Add(*values.back(), static_cast<SQLUSMALLINT>(i + 1));
  }
  if (statement.Failed(statement.Execute(statementText), statementText, kFindAttributesMessage, kAttributeCheck)) {
    return Text::Failed(LastError);
  }
  const SQLRETURN fetched = reader.Fetch();
  // Tested ahead of the error check so that a missing row is reported as Absent.
  if (fetched == SQL_NO_DATA) return Text::Absent();
  if (statement.Failed(fetched, statementText, L"Attempt to read Table Attributes has failed!\n", kAttributeCheck)) {
    return Text::Failed(LastError);
  }
  std::wstring text;
  // The parts are joined in column order with nothing between them, so a long text can be spread
  // over several columns.
  for (const auto& value : values) text += value->Value();
  return Text::Found(std::move(text));
}

// Kind 18 reads ta_text_3 of the repository's 'M' row and ignores the key passed. A missing row
// and an empty text both give kEndOfMetaText, so callers see Failed or Found but not Absent.
Platform::Lookup<std::wstring> CKvlMetaCom::GetDefaultMetaText() {
  const Platform::Lookup<std::wstring> text = GetTableAttributeText(0, 18);
  if (text.IsFailed()) return text;
  const std::wstring stored = text.ValueOr(L"");
  return Platform::Lookup<std::wstring>::Found(stored.empty() ? std::wstring(kEndOfMetaText) : stored);
}

// Sets secretId and secret together and only on success; on false both keep their earlier values.
// Here a missing row is a failure with its own message in LastError, unlike in
// GetTableAttributeText.
bool CKvlMetaCom::GetLatestSharedSecret(std::int32_t& secretId, std::wstring& secret) {
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  // The newest secret is the one with the highest identifier; the order makes that the first row.
  const std::wstring text = L"SELECT ta_val_1 AS secret_id, ta_text_1 AS secret   FROM " +
                            GetMetadataSettings().schemaPrefix +
                            L"kv_table_attributes  WHERE ta_type = 'Z'    AND ta_obj_key = 0 ORDER BY ta_val_1 DESC";
  IntegerColumn id;
  TextColumn value(kAttributeTextLength);
  RowReader reader(statement.Handle(), {&id, &value});
  if (statement.Failed(statement.Execute(text), text, L"latest shared secret lookup failed", kReasonedReaderCheck)) {
    return false;
  }
  // One fetch is enough, because the descending order puts the highest ta_val_1 first.
  const SQLRETURN fetched = reader.Fetch();
  if (fetched == SQL_NO_DATA) {
    LastError = L"No shared secret found";
    return false;
  }
  if (statement.Failed(fetched, text, L"latest shared secret lookup failed", kReasonedReaderCheck)) return false;
  secretId = id.Value();
  secret = value.Value();
  // Removes the message of an earlier failure, so LastError is empty after success.
  LastError.clear();
  return true;
}

// The object's 'N' row holds up to two keys into kv_ui_config, in ta_val_1 and ta_val_2. Which
// name is which is decided by uc_type, so the order of the rows does not matter. An object without
// an assignment gives Found with nothing filled in.
Platform::Lookup<CKvlMetaCom::UiConfigNames> CKvlMetaCom::GetUiConfigNames(std::int32_t objectKey) {
  using Names = Platform::Lookup<UiConfigNames>;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  // The common end of both subqueries, which differ just in the value they select.
  const std::wstring assignment =
      Format(L"FROM %skv_table_attributes WHERE ta_type = 'N' AND ta_obj_key = %ld", p, objectKey);
  const std::wstring text = Format(L"SELECT uc_name, uc_type FROM %skv_ui_config WHERE uc_key = (%s) OR uc_key = (%s)",
                                   p, L"SELECT ta_val_1 " + assignment, L"SELECT ta_val_2 " + assignment) +
                            settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return Names::Failed(LastError);
  TextColumn name(66), type(66);
  RowReader reader(statement.Handle(), {&name, &type});
  if (statement.Failed(statement.Execute(text), text, kFindAttributesMessage, kAttributeCheck)) {
    return Names::Failed(LastError);
  }
  UiConfigNames names;
  // The condition compares uc_key with two values, so two rows are expected at most.
  for (int row = 0; row < 2; ++row) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) break;
    if (statement.Failed(fetched, text, L"Attempt to read Table Attributes for Source Mapping has failed!\n",
                         kAttributeCheck)) {
      return Names::Failed(LastError);
    }
    // A null in either column ends the reading, and names taken from an earlier row are kept.
    if (name.IsNull() || type.IsNull()) break;
    const std::wstring kind = type.Value();
    // Rows of another type are read but change nothing.
    if (kind == L"ConnectionProperties") names.connectionProperties = name.Value();
    if (kind == L"LoadTableProperties") names.loadTableProperties = name.Value();
  }
  return Names::Found(std::move(names));
}

// Reads the object's 'ConnectionProperties' document. True does not prove that there was one:
// without a row json keeps what the caller passed, so pass an empty string to tell the two apart.
bool CKvlMetaCom::GetConnectionProperties(std::int32_t objectKey, std::wstring& json) {
  const MetadataSettings& settings = GetMetadataSettings();
  // The room for the document depends on the database that holds the repository, not on the one
  // the connection leads to.
  const std::size_t capacity = settings.repositoryType == DatabaseType::Oracle ? 3999 : 31999;
  const std::wstring text = L"SELECT oat_att_values_json FROM " + settings.schemaPrefix + L"kv_object_attributes " +
                            Format(L"WHERE oat_att_type = 'ConnectionProperties' AND oat_obj_key = %d ", objectKey) +
                            settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find UI config fields has failed!\n",
                       kReasonedReaderCheck)) {
    return false;
  }
  TextColumn document(capacity);
  RowReader reader(statement.Handle(), {&document});
  const SQLRETURN fetched = reader.Fetch();
  // No stored document counts as success and leaves json untouched.
  if (fetched == SQL_NO_DATA) return true;
  if (statement.Failed(fetched, text, L"Attempt to read UI config fields has failed!\n", kReasonedReaderCheck)) {
    return false;
  }
  json = document.Value();
  return true;
}

}  // namespace Kelvarin
