/*
 * Reads, changes and deletes templates through SQL text put together here and run on a statement
 * slot borrowed from the access object's pool. Links are read as rows of twelve codes and twelve
 * keys, so that ordinary objects and source mappings go through one reader and one classification.
 * An opened template keeps its header record and its text in memory; the setters change them and
 * raise one of two flags, one for the header and one for the text. Save writes the part whose flag
 * is up and lowers both when all statements have succeeded. Delete finds the users first, unlinks
 * them when forced, then removes the rows.
 */
#include "services/KvlTemplateCom.h"

#include <array>
#include <functional>
#include <utility>

#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using TemplateEngine::OperationType;

constexpr int kLinkSlotCount = 12;
// Passed by the deletes of Delete in place of kWriterCheck: ODBC can answer a searched DELETE that
// matches no row with SQL_NO_DATA.
constexpr OdbcErrorCheck kNoRowIsDone{false, true, true, true, true};

// The order must stay all codes, then all keys, because LinkSlotColumns binds by position and not
// by name.
const wchar_t kLinkSlotColumns[] =
    L"ta_ind_1, ta_ind_2, ta_ind_3, ta_ind_4, ta_ind_5, ta_ind_6, ta_ind_7, ta_ind_8, ta_ind_9, ta_ind_10, ta_ind_11, "
    L"ta_ind_12"
    L", ta_val_1, ta_val_2, ta_val_3, ta_val_4, ta_val_5, ta_val_6, ta_val_7, ta_val_8, ta_val_9, ta_val_10, "
    L"ta_val_11, ta_val_12";

// The twelve (code, template key) pairs of a link row, read after the row's leading columns.
struct LinkSlotColumns {
  // The list needs kLinkSlotCount entries, since an element left out would not be given the size
  // 1.
  std::array<TextColumn, kLinkSlotCount> codes{TextColumn(1), TextColumn(1), TextColumn(1), TextColumn(1),
                                              TextColumn(1), TextColumn(1), TextColumn(1), TextColumn(1),
                                              TextColumn(1), TextColumn(1), TextColumn(1), TextColumn(1)};
  std::array<IntegerColumn, kLinkSlotCount> keys;

  // The twelve codes from column `first` on, then the twelve keys.
  void AddTo(RowReader& reader, SQLUSMALLINT first) {
    // With `first` 1 the codes are columns 1 to 12 and the keys 13 to 24; with `first` 3, as in
    // ListUsers, they are 3 to 14 and 15 to 26.
    for (int slot = 0; slot < kLinkSlotCount; ++slot) reader.Add(codes[slot], static_cast<SQLUSMALLINT>(first + slot));
    for (int slot = 0; slot < kLinkSlotCount; ++slot) {
      reader.Add(keys[slot], static_cast<SQLUSMALLINT>(first + kLinkSlotCount + slot));
    }
  }

  // Each slot that holds a code and a key, classified for the group; codes not valid for the
  // group are passed over.
  void ForEachLink(std::int32_t group, const std::function<void(OperationType, std::int32_t)>& visit) const {
    for (int slot = 0; slot < kLinkSlotCount; ++slot) {
      const std::wstring code = codes[slot].Value();
      // A slot counts only with both halves: a code without a key links nothing, and a key without
      // a code has no purpose. The slots need not be filled from the front, so the loop goes on
      // after a gap.
      if (code.empty() || keys[slot].IsNull()) continue;
      // Only the first character of the code is looked at, and the same character is judged
      // together with the object's group.
      const auto [classified, classifiedGroup] =
          ClassifyTemplateCode(static_cast<char16_t>(code[0]), static_cast<std::uint16_t>(group));
      const OperationType operation(classified, classifiedGroup);
      if (operation == OperationType::None) continue;
      visit(operation, keys[slot].Value());
    }
  }
};

// Runs a query of link rows on the held slot and calls `row` after each fetch; false after a
// failure, which has been reported.
bool ReadLinkRows(CKvlMetaCom::PooledStatement& statement, RowReader& reader, const std::wstring& text,
                  const std::function<void()>& row) {
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find template link record has failed!\n",
                       kReaderCheck)) {
    return false;
  }
  // A query without rows ends at the first fetch and is a success, with `row` not called. The
  // column objects are filled anew by the next fetch, so `row` must take what it needs before it
  // returns. Rows handled before a failed fetch are not taken back.
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read template link record has failed!\n", kReaderCheck)) {
      return false;
    }
    row();
  }
  return true;
}

// Stands directly before a table name, so a separator such as a dot has to be part of the prefix
// itself.
const std::wstring& TablePrefix() { return GetMetadataSettings().schemaPrefix; }
const std::wstring& Terminator() { return GetMetadataSettings().statementTerminator; }

}  // namespace

// The access object is kept by reference and must outlive the template, whose destructor may still
// write through it. Both change flags start down, so a template opened and left alone writes
// nothing.
CKvlTemplateCom::CKvlTemplateCom(CKvlMetaCom& metaCom, TemplateInfo info) : metaCom_(metaCom), info_(std::move(info)) {}

// A caller that must know whether the changes were written calls Save itself first; changes that
// Save refuses here are lost with the object.
CKvlTemplateCom::~CKvlTemplateCom() { Save(); }

CKvlTemplateCom::OpenedTemplate CKvlTemplateCom::FindTemplateForObject(CKvlMetaCom& metaCom, std::int32_t objectKey,
                                                                       std::int32_t objectType,
                                                                       OperationType operation) {
  // Tested before the read because ReadTemplateLinks answers false for a key below 1, which would
  // turn "no such link" into a failure.
  if (operation == OperationType::None || objectKey < 1) return OpenedTemplate::Absent();
  TemplateLinks links;
  if (!ReadTemplateLinks(metaCom, objectKey, objectType, links)) {
    return OpenedTemplate::Failed(metaCom.LastErrorWithDiagnostic());
  }
  const auto link = links.find(operation);
  // A link with key 0 or below names no template and counts as absent, without a read of the
  // header.
  if (link == links.end() || link->second <= 0) return OpenedTemplate::Absent();
  return OpenTemplate(metaCom, link->second);
}

CKvlTemplateCom::OpenedTemplate CKvlTemplateCom::OpenTemplate(CKvlMetaCom& metaCom, std::int32_t templateKey) {
  Platform::Lookup<TemplateInfo> info = metaCom.ReadTemplateInfo(templateKey);
  if (info.IsFailed()) return OpenedTemplate::FailedAs(info);
  if (info.IsAbsent()) return OpenedTemplate::Absent();
  return OpenedTemplate::Found(std::make_unique<CKvlTemplateCom>(metaCom, std::move(info).Value()));
}

bool CKvlTemplateCom::ReadTemplateLinks(CKvlMetaCom& metaCom, std::int32_t objectKey, std::int32_t objectType,
                                        TemplateLinks& links) {
  if (objectKey < 1) return false;
  const std::int32_t group = GetTemplateGroup(objectType);
  // An object type without a template group can have no links: success, with `links` as it came
  // and no statement run.
  if (group == 0) return true;
  std::wstring text;
  if (objectType == ObjectType::SourceMapping) {
    // Shapes the two template columns of a source mapping into the 24-column link row: codes '1'
    // and '2', ten NULLs, the two keys, ten NULLs. A key of 0 becomes NULL so that ForEachLink
    // skips it: with update key 57 and custom key 0, only the link of code '1' is visited.
    text = std::wstring(L"SELECT '") + L"1" + L"', '" + L"2" +
           L"', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, " +
           L"CASE WHEN sma_update_template_key = 0 THEN NULL ELSE sma_update_template_key END, " +
           L"CASE WHEN sma_custom_template_key = 0 THEN NULL ELSE sma_custom_template_key END, " +
           L"NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL" + L" FROM " + TablePrefix() +
           L"kv_source_mapping_att" + Format(L" WHERE sma_source_mapping_key = %ld", objectKey) + Terminator();
  } else {
    text = std::wstring(L"SELECT ") + kLinkSlotColumns + L" FROM " + TablePrefix() + L"kv_table_attributes" +
           Format(L" WHERE ta_type = 'L' AND ta_obj_key = %ld", objectKey) + Terminator();
  }
  CKvlMetaCom::PooledStatement statement(metaCom);
  if (!statement.Acquire()) return false;
  LinkSlotColumns slots;
  RowReader reader(statement.Handle(), {});
  slots.AddTo(reader, 1);
  return ReadLinkRows(statement, reader, text, [&] {
    // emplace keeps the first entry for an operation, so when two slots give the same operation
    // the lower slot wins.
    slots.ForEachLink(group, [&links](OperationType operation, std::int32_t key) { links.emplace(operation, key); });
  });
}

bool CKvlTemplateCom::LoadTemplateCode(CKvlMetaCom& metaCom, std::int32_t templateKey, std::wstring& code) {
  if (templateKey < 1) return false;
  // The ORDER BY is needed: without it the database may return the lines in any order and the text
  // would be scrambled.
  const std::wstring text = L"SELECT tl_line FROM " + TablePrefix() + L"kv_tem_line " +
                            Format(L"WHERE tl_obj_key = %d", templateKey) + L" ORDER BY tl_line_no ASC" +
                            Terminator();
  CKvlMetaCom::PooledStatement statement(metaCom);
  if (!statement.Acquire()) return false;
  TextColumn line(4000);
  RowReader reader(statement.Handle(), {&line});
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find the template code has failed!\n",
                       kReaderCheck)) {
    return false;
  }
  // Cleared only once the query has run, so a failure up to here leaves the caller's text as it
  // was. A template without lines gives success and an empty text.
  code.clear();
  for (SQLRETURN result; (result = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(result, text, L"Attempt to read template code has failed!\n", kReaderCheck)) return false;
    // Blanks at the end of a stored line are dropped before the line end is added: "BEGIN   "
    // becomes "BEGIN\n", and a blank line becomes "\n".
    code += Platform::TrimRight(line.Value()) + L"\n";
  }
  return true;
}

// A template has a script kind or a type letter, not both: this refuses while a letter is set, and
// SetType refuses while a script kind is set. The present value is accepted before the validity
// test, so setting None where there is None succeeds and marks no change.
bool CKvlTemplateCom::SetScriptType(const TemplateScriptType& scriptType) {
  if (info_.readOnly || info_.typeLetter != 0) return false;
  if (info_.scriptType == scriptType) return true;
  if (!scriptType.IsValid()) return false;
  info_.scriptType = scriptType;
  dirty_ = true;
  return true;
}

// The counterpart of SetScriptType. The present letter, 0 included, is accepted without the test
// for a known letter.
bool CKvlTemplateCom::SetType(char16_t typeLetter) {
  if (info_.readOnly || !(info_.scriptType == TemplateScriptType::None())) return false;
  if (info_.typeLetter == typeLetter) return true;
  if (!IsTemplateTypeLetter(typeLetter)) return false;
  info_.typeLetter = typeLetter;
  dirty_ = true;
  return true;
}

// An empty name is refused here because Save would refuse the template for it. The same name again
// succeeds without raising the flag, so it causes no write.
bool CKvlTemplateCom::SetName(const std::wstring& name) {
  if (info_.readOnly || name.empty()) return false;
  if (info_.name != name) {
    info_.name = name;
    dirty_ = true;
  }
  return true;
}

bool CKvlTemplateCom::SetDatabaseType(std::int32_t databaseType) {
  // The code is tested before the comparison, so an invalid code is refused even when it is the
  // present one.
  if (info_.readOnly || !IsValidDataTypeCode(databaseType)) return false;
  if (info_.databaseType != databaseType) {
    info_.databaseType = databaseType;
    dirty_ = true;
  }
  return true;
}

// Not guarded by the flag it changes, so SetReadOnly(false) opens a read-only template to the
// other setters and to Save.
void CKvlTemplateCom::SetReadOnly(bool readOnly) {
  if (info_.readOnly == readOnly) return;
  info_.readOnly = readOnly;
  dirty_ = true;
}

bool CKvlTemplateCom::SetAuthor(const std::wstring& author) {
  if (info_.readOnly || author.empty()) return false;
  if (info_.author != author) {
    info_.author = author;
    dirty_ = true;
  }
  return true;
}

// Unlike a name or an author, a purpose may be empty, which clears it.
bool CKvlTemplateCom::SetPurpose(const std::wstring& purpose) {
  if (info_.readOnly) return false;
  if (info_.purpose != purpose) {
    info_.purpose = purpose;
    dirty_ = true;
  }
  return true;
}

// Neither compares nor looks at the read-only flag: the next Save rewrites the header even for the
// same key, though it still refuses while the template is read-only. Keys 0 and -1 are written as
// NULL.
void CKvlTemplateCom::SetUserKey(std::int32_t userKey) {
  info_.userKey = userKey;
  dirty_ = true;
}

// Marks a change as SetUserKey does; an empty status is written as NULL.
void CKvlTemplateCom::SetStatus(const std::wstring& status) {
  info_.status = status;
  dirty_ = true;
}

bool CKvlTemplateCom::SetCode(const std::wstring& code) {
  if (info_.readOnly) return false;
  if (code_ != code) {
    code_ = code;
    // The text has its own flag, so a new text does not rewrite the header, nor a new name the
    // lines.
    codeDirty_ = true;
  }
  return true;
}

const std::wstring& CKvlTemplateCom::GetCode(bool* loaded) {
  bool result = true;
  // Three conditions guard the read: text in memory is used as it is, codeLoaded_ keeps a template
  // stored without lines from being queried at each call, and codeDirty_ keeps a text just set to
  // empty from being replaced by the stored one. `loaded` is true when no read was needed.
  if (code_.empty() && !codeLoaded_ && !codeDirty_) {
    codeLoaded_ = LoadTemplateCode(metaCom_, info_.key, code_);
    result = codeLoaded_;
  }
  if (loaded != nullptr) *loaded = result;
  return code_;
}

bool CKvlTemplateCom::Assign(const TemplateInfo& info) {
  // Key, author, created time and read-only flag identify the record and are compared, not taken
  // over.
  if (info.readOnly != info_.readOnly || info.key != info_.key || !Platform::EqualsNoCase(info.author, info_.author) ||
      !Platform::EqualsNoCase(info.created, info_.created)) {
    return false;
  }
  // The setters run in this order and stop at the first refusal; fields taken before it stay
  // changed and pending.
  return SetName(info.name) && SetScriptType(info.scriptType) && SetDatabaseType(info.databaseType) &&
         SetPurpose(info.purpose);
}

// Checks everything that can be refused before it borrows a slot, so a refusal touches no row. The
// header goes first, then the text. Because the flags are lowered only at the end, a failure in
// the text leaves the header pending too, and the next Save runs its updates again with the same
// values.
bool CKvlTemplateCom::Save() {
  if (!dirty_ && !codeDirty_) return true;
  if (info_.readOnly) return false;
  if (info_.scriptType == TemplateScriptType::None() && info_.typeLetter == 0) return false;
  if (info_.name.empty()) return false;
  CKvlMetaCom::PooledStatement statement(metaCom_);
  if (!statement.Acquire()) return false;
  const std::wstring k = std::to_wstring(info_.key);
  const std::wstring& p = TablePrefix();

  if (dirty_) {
    // The name is held in two tables, here and as th_name in the header, and both must be written
    // to stay equal. Quotes are doubled for the literal: Day's end becomes 'Day''s end'.
    const std::wstring object = L"UPDATE " + p + L"kv_obj_object SET " + L"oo_name = '" +
                                DoubleSingleQuotesInData(info_.name) + L"' WHERE oo_obj_key = " + k + Terminator();
    if (!statement.Run(object, L"Attempt to update template main record has failed!\n", kWriterCheck)) return false;
    // One column holds either kind: the type letter when there is one, otherwise the code of the
    // script kind. The test at the top of Save ensures that one of them is set.
    const char16_t type = info_.typeLetter != 0 ? info_.typeLetter : info_.scriptType.Code();
    // Nobody holds the template when the key is 0 or -1 (a NULL read back): neither is a user.
    const bool noEditor = info_.userKey == 0 || info_.userKey == -1;
    const std::wstring header =
        L"UPDATE " + p + L"kv_tem_header SET " + L"th_purpose = '" + DoubleSingleQuotesInData(info_.purpose) +
        L"', th_author = '" + DoubleSingleQuotesInData(info_.author) + L"', th_name = '" +
        DoubleSingleQuotesInData(info_.name) + L"', th_updated = " + ApplySqlDialect(L"%KVNOW%") + L", th_type = '" +
        DoubleSingleQuotesInData(std::wstring(1, static_cast<wchar_t>(type))) + L"'" +
        (noEditor ? std::wstring(L", th_user_key = NULL") : Format(L", th_user_key = %d", info_.userKey)) +
        (info_.status.empty() ? std::wstring(L", th_status = NULL")
                              : Format(L", th_status = '%s'", DoubleSingleQuotesInData(info_.status))) +
        (info_.scriptType.HasNumber() ? Format(L", th_script_language_key = %ld", info_.scriptType.Number())
                                      : std::wstring(L", th_script_language_key = NULL")) +
        L" WHERE th_obj_key = " + k + Terminator();
    if (!statement.Run(header, L"Attempt to update template header record has failed!\n", kWriterCheck)) return false;
    // Only a template with a script kind has its database type written, as ta_val_1 of its
    // attributes row of type 'F'; link rows share the table under type 'L', hence the test of
    // ta_type.
    if (info_.typeLetter == 0) {
      const std::wstring attributes = L"UPDATE " + p + L"kv_table_attributes SET " + L"ta_ind_1 = '" +
                                      (info_.readOnly ? L"R" : L"W") + L"', ta_val_1 = " +
                                      Format(L"%d", info_.databaseType) +
                                      L" WHERE ta_type = 'F' AND ta_obj_key = " + k + Terminator();
      if (!statement.Run(attributes, L"Attempt to update template attributes record has failed!\n", kWriterCheck)) {
        return false;
      }
    }
  }
  if (codeDirty_) {
    // The lines are replaced as a whole, so the old ones must go before SaveProcedure stores the
    // new text. For an empty text the delete is all there is to do.
    const std::wstring lines = L"DELETE FROM " + p + L"kv_tem_line WHERE tl_obj_key = " + k + Terminator();
    if (!statement.Run(lines, L"Attempt to delete template line records has failed!\n", kWriterCheck)) return false;
    if (!code_.empty() && !metaCom_.SaveProcedure(info_.key, code_)) return false;
  }
  dirty_ = false;
  codeDirty_ = false;
  return true;
}

bool CKvlTemplateCom::ListUsers(UserSet& users) {
  if (!users.empty()) return false;
  const std::wstring key = Format(L"%ld", info_.key);
  std::wstring slotTests;
  // Stops at slot 11 so that each piece can end in OR; the test of ta_val_12 in the statement
  // closes the chain.
  for (int slot = 1; slot < kLinkSlotCount; ++slot) slotTests += Format(L"ta_val_%d = %ld OR ", slot, info_.key);
  std::wstring nullCodes;
  // Ten NULLs for codes 3 to 12, since a source mapping uses just two. The cast gives these
  // columns a character type to match the codes in the other half of the union. Both halves must
  // have 26 columns: object key, type, twelve codes and twelve keys.
  for (int slot = 3; slot <= kLinkSlotCount; ++slot) nullCodes += L", CAST(NULL AS CHAR(1))";
  const std::wstring& p = TablePrefix();
  const std::wstring text =
      std::wstring(L"SELECT ta_obj_key, oo_type_key, ") + kLinkSlotColumns + L" FROM " + p + L"kv_table_attributes" +
      L" JOIN " + p + L"kv_obj_object" + L" ON ta_obj_key = oo_obj_key" + L" WHERE ta_type = 'L' AND (" + slotTests +
      L"ta_val_12 = " + key + L")" + L" UNION ALL " + L"SELECT sma_source_mapping_key, " +
      Format(L"%d", ObjectType::SourceMapping) + L", '" + L"1" + L"', '" + L"2" + L"'" + nullCodes +
      L", sma_update_template_key, sma_custom_template_key, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      L"NULL" +
      L" FROM " + p + L"kv_source_mapping_att" + L" WHERE " + L"sma_update_template_key = " + key +
      L" OR sma_custom_template_key = " + key + Terminator();

  CKvlMetaCom::PooledStatement statement(metaCom_);
  if (!statement.Acquire()) return false;
  IntegerColumn objectKey, objectType;
  RowReader reader(statement.Handle(), {&objectKey, &objectType});
  LinkSlotColumns slots;
  slots.AddTo(reader, 3);
  return ReadLinkRows(statement, reader, text, [&] {
    if (objectKey.IsNull() || objectKey.Value() <= 0) return;
    const std::int32_t type = objectType.Value();
    slots.ForEachLink(GetTemplateGroup(type), [&](OperationType operation, std::int32_t templateKey) {
      // A row is found when one of its slots holds this template, but its other slots may link
      // others. For template 57, a row with keys 57 and 80 adds only the purpose of the first. An
      // object that links the template for two purposes gives two entries.
      if (templateKey == info_.key) users.insert({objectKey.Value(), type, operation});
    });
  });
}

bool CKvlTemplateCom::RemoveLinks(const UserSet& users) {
  // Gathers the users by object, because WriteTemplateLinks is given the whole set of an object's
  // links. Two purposes of object 12 make one entry here, so its links are read once, lose both
  // and are written once. A failure stops the loop without restoring the objects already written.
  std::set<std::pair<std::int32_t, std::int32_t>> objects;
  for (const TemplateUser& user : users) objects.insert({user.objectKey, user.objectType});
  for (const auto& [objectKey, objectType] : objects) {
    TemplateLinks links;
    if (!ReadTemplateLinks(metaCom_, objectKey, objectType, links)) return false;
    for (const TemplateUser& user : users) {
      if (user.objectKey != objectKey || user.objectType != objectType) continue;
      const auto link = links.find(user.operation);
      // The links were read again, so one that now names another template is kept.
      if (link != links.end() && link->second == info_.key) links.erase(link);
    }
    if (!metaCom_.WriteTemplateLinks(objectKey, objectType, links)) return false;
  }
  return true;
}

// Unlinks the users before any row is deleted, so that a failure while unlinking leaves the
// template itself in place.
int CKvlTemplateCom::Delete(bool force) {
  if (info_.readOnly) return 2;
  UserSet users;
  if (!ListUsers(users)) return 2;
  if (!users.empty()) {
    if (!force) return 1;
    if (!RemoveLinks(users)) return 2;
  }
  CKvlMetaCom::PooledStatement statement(metaCom_);
  if (!statement.Acquire()) return 2;
  const std::wstring k = std::to_wstring(info_.key);
  const std::wstring& p = TablePrefix();
  // The main record goes first, and a failure here stops before the dependent rows are touched and
  // leaves pending changes pending.
  if (!statement.Run(L"DELETE FROM " + p + L"kv_obj_object WHERE oo_obj_key = " + k + Terminator(),
                     L"Attempt to delete template main record has failed!\n", kNoRowIsDone)) {
    return 2;
  }
  const std::pair<std::wstring, const wchar_t*> deletes[] = {
      {L"DELETE FROM " + p + L"kv_tem_header WHERE th_obj_key = " + k + Terminator(),
       L"Attempt to delete template header record has failed!\n"},
      {L"DELETE FROM " + p + L"kv_table_attributes WHERE ta_obj_key = " + k + Terminator(),
       L"Attempt to delete template attributes record has failed!\n"},
      {L"DELETE FROM " + p + L"kv_tem_line WHERE tl_obj_key = " + k + Terminator(),
       L"Attempt to delete template line records has failed!\n"},
      {L"DELETE FROM " + p + L"kv_dbc_default_template WHERE ddt_template_key = " + k + Terminator(),
       L"Attempt to delete template connection default records has failed!\n"},
  };
  bool all = true;
  // Run stands left of the && so that each delete is tried even after one has failed; a failure
  // only turns the result into 2.
  for (const auto& [text, message] : deletes) all = statement.Run(text, message, kNoRowIsDone) && all;
  statement.Release();
  // Lowered so that the Save in the destructor does not write to a template that is gone, also
  // when one of the later deletes failed.
  dirty_ = false;
  codeDirty_ = false;
  return all ? 0 : 2;
}

}  // namespace Kelvarin
