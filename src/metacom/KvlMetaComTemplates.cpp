// The text of a template saved as its numbered lines, its header read, and the links of an
// object to its templates written.

#include <utility>

#include "metacom/RowReader.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"
#include "metacom/TemplateLineBatches.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using TemplateEngine::OperationType;

// The delete and the merge of the template links use this check, since an object that had no links
// before gives the delete nothing to remove.
constexpr OdbcErrorCheck kTemplateLinkCheck{false, true, true, true, true};  // no row counts as done

// The first character of a column read as text; `otherwise` when it is empty.
char16_t FirstCharacter(const std::wstring& text, char16_t otherwise) {
  return text.empty() ? otherwise : static_cast<char16_t>(text[0]);
}

}  // namespace

// Splits the text into batches of line inserts and sends them in order over one statement. The
// first failure ends the save, and the batches after it are not sent.
bool CKvlMetaCom::SaveProcedure(std::int32_t objectKey, std::wstring text) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::vector<TemplateLineBatch> batches = BuildTemplateLineBatches(
      objectKey, text, settings.repositoryType, settings.schemaPrefix, settings.statementTerminator);
  // Statements of one row each report their own row count, which the check adds up.
  const bool checkRows =
      settings.repositoryType == DatabaseType::SqlServer || settings.repositoryType == DatabaseType::Teradata;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  for (const TemplateLineBatch& batch : batches) {
    const OdbcErrorCheck check{false, true, true, false, true};
    // The check for sending differs from the one for counting in its first field alone, which is
    // set for the final batch.
    const OdbcErrorCheck sendCheck{batch.final, true, true, false, true};
    if (statement.Failed(statement.Execute(batch.text), batch.text, L"Attempt to insert template line has failed!\n",
                         sendCheck)) {
      return false;
    }
    // On the other repositories the check on Execute is the whole test, and no rows are counted.
    if (!checkRows) continue;
    // Every statement of the batch must have stored its row, the first one too: a line the
    // database dropped is never reported as saved.
    SQLLEN saved = 0;
    // A count that cannot be read says neither that the lines were stored nor that one was
    // dropped: the save fails with the driver's reason.
    const auto addRowCount = [&] {
      SQLLEN count = 0;
      if (statement.Failed(SQLRowCount(statement.Handle(), &count), batch.text,
                           L"Attempt to count the saved template lines has failed!\n", check)) {
        return false;
      }
      // ODBC reports -1 when a row count is not available. Such a count is left out, so that it
      // does not lower the sum of the others.
      if (count >= 0) saved += count;
      return true;
    };
    // After Execute the statement stands on its first result, so that count is read before the
    // first move. For a batch of three inserts this call takes one count and the loop the other
    // two.
    if (!addRowCount()) return false;
    SQLRETURN more;
    // The return code that ends the loop is kept, because the row check below passes it on.
    while ((more = SQLMoreResults(statement.Handle())) == SQL_SUCCESS) {
      if (!addRowCount()) return false;
    }
    if (saved != batch.lastLine - batch.firstLine + 1 &&
        statement.Failed(more, batch.text,
                         L"Attempt to insert template line has failed, not all rows saved. Please retry to save.\n",
                         check)) {
      return false;
    }
  }
  // The statement is cleared of bindings and of its open result before it leaves this method. The
  // results of these two calls do not change the outcome of the save.
  SQLFreeStmt(statement.Handle(), SQL_UNBIND);
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  return true;
}

// Answers in three ways that callers must keep apart: absent when there is no header, failed when
// the read or the header's content is wrong, and found with the filled record.
Platform::Lookup<TemplateInfo> CKvlMetaCom::ReadTemplateInfo(std::int32_t templateKey) {
  using Answer = Platform::Lookup<TemplateInfo>;
  // Keys below 1 are answered as absent without asking the database.
  if (templateKey < 1) return Answer::Absent();
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  // The left joins keep a header that has no attribute row or no script language. The condition on
  // ta_type belongs in the ON clause; in the WHERE clause it would drop every header without such
  // a row.
  const std::wstring text =
      std::wstring(L"SELECT th_name, th_type, th_author, th_purpose, th_created, th_updated, th_user_key, th_status, "
                   L"th_script_language_key") +
      L", ta_ind_1, ta_val_1" + L", sl_name" + L" FROM " + p + L"kv_tem_header" + L" LEFT JOIN " + p +
      L"kv_table_attributes ON ta_obj_key = th_obj_key AND ta_type = 'F'" + L" LEFT JOIN " + p +
      L"kv_script_language ON sl_key = th_script_language_key" + Format(L" WHERE th_obj_key = %d", templateKey) +
      settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return Answer::Failed(LastErrorWithDiagnostic());
  TextColumn name(64), type(1), author(4000), purpose(4000), created(64), updated(64);
  IntegerColumn userKey;
  TextColumn status(64);
  IntegerColumn languageKey;
  TextColumn access(1);
  IntegerColumn databaseType;
  TextColumn languageName(64);
  // The order is that of the SELECT: the nine header columns, then the access letter and database
  // type from the attributes, then the language name.
  RowReader reader(statement.Handle(), {&name, &type, &author, &purpose, &created, &updated, &userKey, &status,
                                        &languageKey, &access, &databaseType, &languageName});
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find the template has failed!\n", kReaderCheck)) {
    return Answer::Failed(LastErrorWithDiagnostic());
  }
  bool found = false;
  // The loop only notes that a row came. The column objects keep the values of the last row, which
  // are taken over after the loop.
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read template info has failed!\n", kReaderCheck)) {
      return Answer::Failed(LastErrorWithDiagnostic());
    }
    found = true;
  }
  if (!found) return Answer::Absent();

  TemplateInfo info;
  info.key = templateKey;
  info.name = name.Value();
  info.purpose = purpose.Value();
  info.author = author.Value();
  info.created = created.Value();
  info.updated = updated.Value();
  // -1 marks a header without a user, so that it is not mistaken for a stored key of 0.
  info.userKey = userKey.IsNull() ? -1 : userKey.Value();
  info.status = status.Value();
  // A missing or empty access letter counts as 'W'. Only 'R' makes the template read-only, so a
  // header without an attribute row can be written.
  info.readOnly = FirstCharacter(access.Value(), u'W') == u'R';
  // An empty type is passed on as '0'. Together with the language key and name it is turned into
  // either a script type or a type letter, and the tests below rely on that pair.
  TemplateCodeRecord code = NormaliseTemplateCode(FirstCharacter(type.Value(), u'0'), languageKey.OptionalValue(),
                                                  languageName.Value());
  info.scriptType = code.scriptType;
  info.typeLetter = code.typeLetter;
  // A header that is there but cannot be opened is no missing template: what it was to generate
  // would otherwise be replaced by what the caller builds without it.
  const std::wstring unopened = Format(L"The template %s (key %d) cannot be opened: ", info.name, templateKey);
  // A script template must also have a usable database type, which is tested before the record is
  // handed out. A NULL is tested, and reported, as -1.
  if (!(info.scriptType == TemplateScriptType::None())) {
    const std::int32_t stored = databaseType.IsNull() ? -1 : databaseType.Value();
    if (!IsValidDataTypeCode(stored)) {
      return Answer::Failed(unopened + Format(L"its database type %d is no database type.", stored));
    }
    info.databaseType = stored;
    return Answer::Found(std::move(info));
  }
  // Templates with a type letter are found without looking at the stored database type; -1 says
  // that they have none.
  if (info.typeLetter != 0) {
    info.databaseType = -1;
    return Answer::Found(std::move(info));
  }
  // With neither a script type nor a letter the header cannot be used. The message tells an empty
  // type from one that is not known.
  return Answer::Failed(unopened + (type.Value().empty() ? std::wstring(L"it has no type.")
                                                          : Format(L"its type \"%s\" is no template type.", type.Value())));
}

// Replaces the stored links of an object with the given ones. A source mapping has two fixed
// columns in a row of its own; other objects keep their links as numbered pairs in one attribute
// row of type 'L'.
bool CKvlMetaCom::WriteTemplateLinks(std::int32_t objectKey, std::int32_t objectType, const TemplateLinks& links) {
  if (objectKey <= 0) return false;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  PooledStatement statement(*this);

  if (objectType == ObjectType::SourceMapping) {
    // A source mapping keeps an update and a custom template and nothing else.
    const auto update = links.find(OperationType::UpdateProcedure);
    const auto custom = links.find(OperationType::CustomProcedure);
    // Counts the links that can be stored. With an update link and one other kind, `known` is 1
    // against a size of 2, and the call is refused before anything is written.
    const std::size_t known = (update != links.end() ? 1 : 0) + (custom != links.end() ? 1 : 0);
    if (known != links.size()) return false;
    // A link that is not given is written as NULL, so its earlier key is removed. Empty links
    // therefore clear both columns.
    const auto keyText = [&links](TemplateLinks::const_iterator link) {
      return link == links.end() ? std::wstring(L"NULL") : Format(L"%ld", link->second);
    };
    const std::wstring u = keyText(update);
    const std::wstring c = keyText(custom);
    // The source is the mapping joined to its attribute row, if it has one. With such a row the
    // keys match and are updated; without one the join leaves NULL, the ON condition fails and a
    // row is inserted. A mapping that does not exist gives an empty source, and nothing is
    // written.
    const std::wstring text =
        L"MERGE INTO " + p + L"kv_source_mapping_att tgt " + L"USING (SELECT * FROM " + p +
        L"kv_source_mapping_tab LEFT JOIN " + p +
        L"kv_source_mapping_att ON smt_source_mapping_key = sma_source_mapping_key " +
        Format(L"WHERE smt_source_mapping_key = %ld", objectKey) + L") src " +
        L"ON (tgt.sma_source_mapping_key = smt_source_mapping_key AND src.sma_source_mapping_key IS NOT NULL) " +
        L"WHEN MATCHED THEN UPDATE SET sma_update_template_key = " + u + L", sma_custom_template_key = " + c +
        L" WHEN NOT MATCHED THEN INSERT (sma_source_mapping_key, sma_update_template_key, sma_custom_template_key)" +
        L" VALUES (smt_source_mapping_key, " + u + L", " + c + L")" + settings.statementTerminator;
    return statement.Run(text, L"Attempt to update template link record has failed!\n", kTemplateLinkCheck);
  }

  // The old row is deleted before the new one is inserted, so links that are no longer given
  // disappear and the object does not end up with two rows of type 'L'.
  const std::wstring clear = L"DELETE FROM " + p + L"kv_table_attributes" +
                             Format(L" WHERE ta_type = 'L' AND ta_obj_key = %d", objectKey) +
                             settings.statementTerminator;
  if (!statement.Run(clear, L"Attempt to delete template link record has failed!\n", kTemplateLinkCheck)) {
    return false;
  }
  // With no links the delete was the whole job; an insert would leave a row without a single link.
  if (links.empty()) return true;
  // Column list and value list grow side by side, one pair for each link. For object 42 with codes
  // X and Y and templates 7 and 9 the columns end in ta_ind_1, ta_val_1, ta_ind_2, ta_val_2 and
  // the values are 42, 'L', 'X', 7, 'Y', 9.
  std::wstring columns = L"INSERT INTO " + p + L"kv_table_attributes (ta_obj_key, ta_type";
  std::wstring values = Format(L"%d, 'L'", objectKey);
  int slot = 0;
  for (const auto& [operation, templateKey] : links) {
    // Slots are numbered from 1 without gaps, in the order in which the links are iterated. A slot
    // number therefore says nothing about the operation; the code stored in it does.
    ++slot;
    columns += Format(L", ta_ind_%d, ta_val_%d", slot, slot);
    // The operation is stored as its one-character code. Doubling quotes keeps the literal whole
    // should that character be a quote.
    values += L", '" + DoubleSingleQuotesInData(std::wstring(1, static_cast<wchar_t>(operation.Code()))) + L"'" +
              Format(L", %d", templateKey);
  }
  const std::wstring insert = columns + L") VALUES (" + values + L")" + settings.statementTerminator;
  // Unlike the delete, the insert is run with kWriterCheck and not with the check that accepts no
  // row.
  return statement.Run(insert, L"Attempt to insert template attributes record has failed!\n", kWriterCheck);
}

}  // namespace Kelvarin
