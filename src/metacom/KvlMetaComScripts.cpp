// The script readers: header (kv_scr_header) with its object's target, lines (kv_scr_line),
// and the file extension of a script's kind (kv_script_language for user-defined languages).

#include "metacom/RowReader.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Reads a script's header, its lines and its file extension from the repository. The header reader
// fills the caller's record from one joined query, and the line reader joins the rows into one
// text. The extension comes from the script's type letter; the letter X leads on to two further
// reads, first the language key from the header row, then the extension stored for that language.
// Each reader takes its own pooled statement, and failures are passed on through LastError, either
// with a false return or inside a failed lookup.
constexpr wchar_t kQueryHeaderMessage[] = L"Attempt to query script header record has failed!\n";

// The extension of a script kind letter; nothing for an unknown or user-defined letter.
const wchar_t* ExtensionOfKind(wchar_t letter) {
  // The match is case-sensitive, and a letter without a case gives an empty string, not an error.
  // X is handled by GetScriptFileKind before it gets here.
  switch (letter) {
    case L'B': return L"txt";
    case L'O': return L"xml";
    case L'P': return L"ps1";
    case L'U': return L"sh";
    case L'W': return L"bat";
    default: return L"";
  }
}

// A script's times are shown to the second, "YYYY-MM-DD HH:MM:SS", however precise the column.
std::wstring ToTheSecond(const std::wstring& timestamp) { return timestamp.substr(0, 19); }

}  // namespace

// Selects by scriptKey or name and fills the same record, so those two inputs are overwritten with
// the stored key and name once a row is read.
bool CKvlMetaCom::GetScriptInfo(structKvlScript& script) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  // Keys, types, database and schema are reset before the first possible return, so a failed call
  // does not leave these values from an earlier script in a reused record. scriptKey and name
  // stay, because they choose the row.
  script.templateKey = script.connectionKey = script.targetKey = 0;
  script.databaseType = script.storedDatabaseType = settings.repositoryType;
  script.database.clear();
  script.schema.clear();
  script.extraText1.clear();
  script.extraText2.clear();
  script.statementTerminator = settings.statementTerminator;
  if (script.scriptKey < 1 && script.name.empty()) {
    LastError = L"No Script Key or Name Provided for call to Get Script Info";
    return false;
  }

  // The key wins when both are given: key 42 with name "load" selects on sh_obj_key = 42, while
  // key 0 with the same name selects on sh_name = 'load'. The name is compared as stored, without
  // trimming or a change of case.
  const std::wstring condition = script.scriptKey >= 1
                                     ? Format(L"WHERE sh_obj_key = %d ", script.scriptKey)
                                     : Format(L"WHERE sh_name = '%s' ", DoubleSingleQuotesInData(script.name));
  // The order of this list must match the column list given to the RowReader below, which is why
  // dc_db_type_ind is selected twice. The left joins keep a script that has no target, connection,
  // user or language row; the inner join means a script without its kv_obj_object row is not
  // found.
  const std::wstring text =
      L"SELECT sh_obj_key, sh_name, sh_lock_ind, sh_type, sh_template_key, sh_connect_key, dc_db_type_ind, "
      L"dc_db_type_ind, dt_target_key, dt_database, dt_schema, dt_tgt_attributes, sh_purpose, sh_author, sh_status,"
      L"sh_created, sh_updated, sh_compiled, CASE WHEN sh_user_key = 0 THEN NULL          WHEN ua_name IS NULL "
      L"THEN 'Unknown User'         ELSE ua_name END,CASE WHEN sh_updated is NULL THEN 'Generated' WHEN "
      L"sh_created<=sh_updated THEN 'Modified' ELSE 'Generated' END, sh_doc_3, sh_script_language_key, sl_name "
      L"FROM " +
      p + L"kv_scr_header JOIN " + p + L"kv_obj_object ON sh_obj_key = oo_obj_key LEFT JOIN " + p +
      L"kv_dbc_target ON dt_target_key = oo_target_key LEFT JOIN " + p +
      L"kv_dbc_connect ON dc_obj_key = dt_connect_key LEFT OUTER JOIN " + p +
      L"kv_user_adm  ON sh_user_key = ua_user_key LEFT OUTER JOIN " + p +
      L"kv_script_language  ON sh_script_language_key = sl_key " + condition + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find Procedure info has failed!\n",
                       kReasonedReaderCheck)) {
    return false;
  }
  IntegerColumn key, templateKey, connectionKey, firstDatabaseType, secondDatabaseType, targetKey, languageKey;
  TextColumn name(64), lockIndicator(1), code(1), database(1024), schema(1024), targetAttributes(4000),
      purpose(511), author(64), status(192), created(26), updated(26), compiled(26), userName(64),
      changeKind(63), documentation3(4000), languageName(63);
  // Columns are bound by position, 23 here for the 23 expressions selected. Adding or moving one
  // means changing both lists together.
  RowReader reader(statement.Handle(),
                   {&key, &name, &lockIndicator, &code, &templateKey, &connectionKey, &firstDatabaseType,
                    &secondDatabaseType, &targetKey, &database, &schema, &targetAttributes, &purpose, &author, &status,
                    &created, &updated, &compiled, &userName, &changeKind, &documentation3, &languageKey,
                    &languageName});
  // Tells "no such script" from a successful read. If a name matches several rows, each overwrites
  // the record and the last one fetched stays.
  int rows = 0;
  for (SQLRETURN fetched; (fetched = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(fetched, text, L"Attempt to read Script info has failed!\n", kReasonedReaderCheck)) {
      return false;
    }
    ++rows;
    // A database type of 0 counts as not set and falls back to the repository's own type.
    const auto typeOrRepository = [&settings](const IntegerColumn& column) {
      return column.Value() != 0 ? column.Value() : settings.repositoryType;
    };
    script.scriptKey = key.Value();
    script.name = name.Value();
    script.database = database.Value();
    script.schema = schema.Value();
    script.targetKey = targetKey.Value();
    script.connectionKey = connectionKey.Value();
    script.storedDatabaseType = typeOrRepository(firstDatabaseType);
    script.databaseType = typeOrRepository(secondDatabaseType);
    script.templateKey = templateKey.Value();
    script.lockIndicator = lockIndicator.Value();
    // The third argument follows the ODBC indicator convention, -1 for null, so that a script with
    // no language key can be told from one whose key is 0.
    script.scriptType =
        ScriptType::FromLanguage(code.Value(), languageKey.Value(), languageKey.IsNull() ? -1 : 0,
                                 languageName.Value());
    script.purpose = purpose.Value();
    script.author = author.Value();
    script.status = status.Value();
    // "2024-03-05 10:20:30.123456" is cut to "2024-03-05 10:20:30"; an empty or shorter value
    // passes through unchanged.
    script.created = ToTheSecond(created.Value());
    script.updated = ToTheSecond(updated.Value());
    script.compiled = ToTheSecond(compiled.Value());
    script.userName = userName.Value();
    script.changeKind = changeKind.Value();
    script.documentation3 = documentation3.Value();
  }
  // Gives the slot back before GetDefaultSchema is called, so that it is not held during that
  // call.
  statement.Release();
  if (rows == 0) {
    LastError = L"The specified script could not be found.";
    return false;
  }
  // Without a target there is no dt_schema to use, so the default for the script's database type
  // is looked up. This has to follow the loop, which sets storedDatabaseType. When no default is
  // found, the schema from the row stays.
  if (script.targetKey < 1) {
    const Platform::Lookup<std::wstring> schema = GetDefaultSchema(script.storedDatabaseType, -1);
    if (schema.IsFailed()) {
      LastError = schema.Failure();
      return false;
    }
    if (schema.IsFound()) script.schema = schema.Value();
  }
  return true;
}

Platform::Lookup<std::wstring> CKvlMetaCom::GetScriptLines(std::int32_t scriptKey) {
  using Lines = Platform::Lookup<std::wstring>;
  const MetadataSettings& settings = GetMetadataSettings();
  // The ORDER BY is what puts the script together in the right sequence; SQL promises no row order
  // without it.
  const std::wstring text = L"SELECT sl_line FROM " + settings.schemaPrefix + L"kv_scr_line " +
                            Format(L"WHERE sl_obj_key = %d ", scriptKey) + L"ORDER BY sl_line_no" +
                            settings.statementTerminator;
  // A script cut where its read failed is never taken for the whole.
  PooledStatement statement(*this);
  if (!statement.Acquire()) return Lines::Failed(LastError);
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find Script code has failed!\n",
                       kReasonedReaderCheck)) {
    return Lines::Failed(LastError);
  }
  std::wstring script;
  TextColumn line(4000);
  RowReader reader(statement.Handle(), {&line});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read Script has failed!\n", kReasonedReaderCheck)) {
      return Lines::Failed(LastError);
    }
    AppendScriptLine(script, line.Value());
  }
  // A script with no line rows is found with an empty text, so this result does not show whether
  // the script exists.
  return Lines::Found(std::move(script));
}

Platform::Lookup<std::wstring> CKvlMetaCom::GetScriptFileKind(std::int32_t scriptKey) {
  using Extension = Platform::Lookup<std::wstring>;
  // Keys start at 1, as in GetScriptInfo, so a smaller one is absent without a query.
  if (scriptKey < 1) return Extension::Absent();
  const MetadataSettings& settings = GetMetadataSettings();
  // With "select *" the letter is found by its position in the table, so this read depends on the
  // column order of kv_scr_header.
  const std::wstring text = L"select * from " + settings.schemaPrefix + L"kv_scr_header where sh_obj_key = " +
                            Format(L"%ld", scriptKey) + settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return Extension::Failed(LastError);
  if (statement.Failed(statement.Execute(text), text, kQueryHeaderMessage, kReasonedReaderCheck)) {
    return Extension::Failed(LastError);
  }

  // The fourth column of the header row is the script type letter.
  NarrowTextColumn letter(9);
  // The reader starts with no columns because a list would bind from the first one; Add names the
  // position instead.
  RowReader reader(statement.Handle(), {});
  reader.Add(letter, 4);
  // Set by any letter that is not null, even an empty or unknown one. Such a script gives a found
  // but empty extension, while no row at all, or nothing but null letters, gives absent. A row
  // with W gives "bat".
  bool found = false;
  std::wstring extension;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read Script type has failed!\n", kReasonedReaderCheck)) {
      return Extension::Failed(LastError);
    }
    if (letter.IsNull()) {
      extension.clear();
      continue;
    }
    found = true;
    const std::wstring kind = letter.Value();
    if (kind.empty()) continue;
    if (kind.front() == L'X') {
      // A user-defined language's extension that cannot be read is no answer either.
      std::int32_t languageKey = 0;
      // The order matters: the second call needs the key set by the first, and is skipped if the
      // first fails. Both take their own pooled statement while this method still holds one, so
      // this path needs two slots at a time.
      if (!GetScriptLanguageKey(scriptKey, languageKey) || !GetScriptLanguageExtension(languageKey, extension)) {
        return Extension::Failed(LastError);
      }
    } else {
      extension += ExtensionOfKind(kind.front());
    }
  }
  return found ? Extension::Found(std::move(extension)) : Extension::Absent();
}

// True means that no read failed, not that a key was found. With no row, languageKey keeps the
// caller's value, so the caller must set it beforehand.
bool CKvlMetaCom::GetScriptLanguageKey(std::int32_t scriptKey, std::int32_t& languageKey) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = L"select * from " + settings.schemaPrefix + L"kv_scr_header where sh_obj_key =" +
                            Format(L"%ld", scriptKey) + settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  const SQLRETURN executed = statement.Execute(text);
  if (statement.Failed(executed, text, kQueryHeaderMessage, kReasonedReaderCheck)) return false;
  // Failed answers whether the handler counted the code as a failure, so the run is tested again
  // for success before rows are fetched. A code that is neither leaves languageKey alone and still
  // returns true.
  if (Succeeded(executed)) {
    // The 25th column of the header row is the script language key.
    IntegerColumn key;
    RowReader reader(statement.Handle(), {});
    reader.Add(key, 25);
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, text, L"Attempt to read Script header table has failed!\n", kReasonedReaderCheck)) {
        return false;
      }
      languageKey = key.Value();
    }
  }
  return true;
}

// Keeps the same contract as GetScriptLanguageKey: an unknown language returns true and leaves the
// extension as the caller passed it.
bool CKvlMetaCom::GetScriptLanguageExtension(std::int32_t languageKey, std::wstring& extension) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = L"select * from " + settings.schemaPrefix + L"kv_script_language where sl_key = " +
                            Format(L"%ld", languageKey) + settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  const SQLRETURN executed = statement.Execute(text);
  if (statement.Failed(executed, text, L"Attempt to query the kv_script_language has failed!\n",
                       kReasonedReaderCheck)) {
    return false;
  }
  if (Succeeded(executed)) {
    // The fourth column of the language row is its file extension.
    NarrowTextColumn fileExtension(9);
    RowReader reader(statement.Handle(), {});
    reader.Add(fileExtension, 4);
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, text, L"Attempt to read Script header table has failed!\n", kReasonedReaderCheck)) {
        return false;
      }
      // Replaces what the caller had gathered, and with several rows the last one stays.
      extension = fileExtension.Value();
    }
  }
  return true;
}

}  // namespace Kelvarin
