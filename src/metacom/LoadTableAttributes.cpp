/*
 * Turns the option text of a load table into typed fields, and maps load type and connection
 * letters to a load kind. Parsing first puts the fields to defaults and then lets the items found
 * in the text override them, so an absent item generally means its default. The loader name is
 * chosen between the readers, because it depends on an option already read and on the target
 * database. The transfer options form a group with its own defaults and can be parsed on their
 * own.
 */
#include "metacom/LoadTableAttributes.h"

#include <tuple>
#include <utility>

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::int32_t kFileLoad = 3;

// Sets `field` when the item has a value; leaves it otherwise.
void ReadFixedWidth(std::wstring_view text, std::wstring_view key, std::size_t width, std::wstring& field) {
  if (auto value = GetFixedWidthValue(text, key, width)) field = std::move(*value);
}

// Empties `field` when the key is present, then sets it when the item has a value.
void ReadFixedWidthReplacing(std::wstring_view text, std::wstring_view key, std::size_t width, std::wstring& field) {
  // Unlike ReadFixedWidth, this tells a key without a value from an absent key: the first empties
  // the field, the second leaves its default.
  if (!HasAttributeText(text, key)) return;
  field.clear();
  ReadFixedWidth(text, key, width, field);
}

void SetWhenPresent(std::wstring_view text, std::wstring_view item, std::int32_t& field, std::int32_t value) {
  if (HasAttributeText(text, item)) field = value;
}

// Has to run before the readers, since most of them write a field only when its item is present;
// without it, values from an earlier parse would survive. truncateOption and adapterFileLocal are
// missing here because ReadInstancesAndExtras assigns them in every case.
void ResetOptionFields(structKvlLoadTable& t) {
  for (std::wstring* text :
       {&t.recordDelimiter, &t.loaderRoutine, &t.loaderName, &t.loaderOptions, &t.modifier, &t.loadOption,
        &t.loggingMode, &t.nativeOption, &t.escapeText, &t.nullText, &t.nullTextNs, &t.insertHint, &t.tptMode,
        &t.tptLoadAttributes, &t.tptOdbcAttributes, &t.characterSet, &t.secondCharacterSet, &t.minSessionsText,
        &t.maxSessionsText, &t.fileFormat, &t.memorySize, &t.ljName, &t.tbOptions, &t.tlOptions, &t.pdwLoadMode,
        &t.pdwUpsertKey, &t.sqoopGenericOptions, &t.sqoopToolOptions, &t.sqoopSplitBy, &t.sqoopTempDirectory}) {
    text->clear();
  }
  t.optionsDelimiter = L",";
  t.enclosingText = L"\"";
  t.enclosingType = 0;
  for (std::int32_t* flag : {&t.compressOnRename, &t.loadNewest, &t.logDetail, &t.fileLoop, &t.headTailValidate,
                             &t.failIncompleteLoad, &t.auditAction, &t.dwLoadFile, &t.unicodeMode, &t.distinct,
                             &t.pdwUseStage, &t.pdwMultiTransactionMode}) {
    *flag = 0;
  }
  // These two start switched on; the text can only switch them off, through NO_CHECK_EXISTS and
  // NOPARAMWRITE.
  t.checkExists = 1;
  t.parameterWrite = 1;
  t.readInstances = 1;
  t.writeInstances = 1;
  t.maxErrors = 0;
}

// Items that only a non-empty text can hold.
void ReadLoaderOptions(std::wstring_view a, structKvlLoadTable& t) {
  SetWhenPresent(a, L"LOAD_NEWEST;", t.loadNewest, 1);
  SetWhenPresent(a, L"LOG_DETAIL;", t.logDetail, 1);
  SetWhenPresent(a, L"FILE_LOOP;", t.fileLoop, 1);
  SetWhenPresent(a, L"HEAD_TAIL_VALIDATE;", t.headTailValidate, 1);
  SetWhenPresent(a, L"FAIL_INCOMPLETE_LOAD;", t.failIncompleteLoad, 1);
  SetWhenPresent(a, L"AUDIT_ACTION;", t.auditAction, 1);
  SetWhenPresent(a, L"COMPRESS_ON_RENAME;", t.compressOnRename, 1);
  ReadFixedWidth(a, L"REC_DELIM=", 4, t.recordDelimiter);
  // The default is a double quote, so the key without a value has to clear it: that is how a text
  // asks for no enclosing character.
  ReadFixedWidthReplacing(a, L"ENCLOSED=", 4, t.enclosingText);
  // The current value is passed as the fallback, which keeps the default when the item is absent.
  t.enclosingType = GetAttributeNumber(a, L"ENCTYPE", t.enclosingType);
  ReadFixedWidthReplacing(a, L"ESCAPE=", 2, t.escapeText);
  ReadFixedWidthReplacing(a, L"NULLAS=", 2, t.nullText);
  t.nullTextNs = GetAttributeValue(a, L"NULLASNS", t.nullTextNs);
  ReadFixedWidth(a, L"MODIFIER=", 4, t.modifier);
  ReadFixedWidth(a, L"OPTIONS=", 4, t.loaderOptions);
  // An absent key keeps the comma, while a key without a value gives an empty delimiter.
  if (HasAttributeText(a, L"OPTIONS_DELIM=")) {
    t.optionsDelimiter = GetFixedWidthValue(a, L"OPTIONS_DELIM=", 2).value_or(L"");
  }
  ReadFixedWidth(a, L"FILEFMT=", 3, t.fileFormat);
  ReadFixedWidth(a, L"ROUTINE=", 4, t.loaderRoutine);
  SetWhenPresent(a, L"DW_LOAD_FILE;", t.dwLoadFile, 1);
  SetWhenPresent(a, L"DISTINCT;", t.distinct, 1);
  // Three different items raise the same flag, so the field does not tell which encoding was
  // named.
  SetWhenPresent(a, L"UNICODE;", t.unicodeMode, 1);
  SetWhenPresent(a, L"UTF8;", t.unicodeMode, 1);
  SetWhenPresent(a, L"UTF8_NOBOM;", t.unicodeMode, 1);
  SetWhenPresent(a, L"NOPARAMWRITE;", t.parameterWrite, 0);
  // Set for every non-empty text, with or without the item. For an empty text this function is not
  // called and the mode stays empty.
  t.loggingMode = HasAttributeText(a, L"MINIMAL_LOGGING;") ? L"Minimal Logging" : L"Recoverable Load";
  ReadFixedWidth(a, L"LOAD_OPTION=", 4, t.loadOption);
  ReadFixedWidth(a, L"INSERT_HINT=", 4, t.insertHint);
  ReadFixedWidth(a, L"NATIVEOPTION=", 4, t.nativeOption);
  SetWhenPresent(a, L"NO_CHECK_EXISTS;", t.checkExists, 0);
}

// Needs loaderRoutine, so it must follow ReadLoaderOptions. For a target not listed here the
// loader name stays empty from the reset.
void ChooseFileLoader(structKvlLoadTable& t) {
  if (t.fileDelimiter.empty()) t.fileDelimiter = L"|";
  switch (t.targetDatabaseType) {
    case DatabaseType::Teradata: t.loaderName = t.loaderRoutine.empty() ? L"FastLoad" : t.loaderRoutine; break;
    case DatabaseType::SqlServer: t.loaderName = L"BULK INSERT"; break;
    case DatabaseType::Db2: t.loaderName = L"Load"; break;
    case DatabaseType::Oracle:
      // Oracle takes the routine only when the source connection is Hadoop; a routine given with
      // another source still ends in SQL*Loader.
      t.loaderName = !t.loaderRoutine.empty() &&
                             GetConnectionTypeCode(t.sourceConnectionTypeLetter) == ConnectionType::Hadoop
                         ? t.loaderRoutine
                         : L"SQL*Loader";
      break;
    case DatabaseType::Netezza:
    case DatabaseType::Greenplum:
    case DatabaseType::ParAccel: t.loaderName = L"Remote Load"; break;
    default: break;
  }
}

void ReadTransportOptions(std::wstring_view a, structKvlLoadTable& t) {
  ReadFixedWidth(a, L"REC_DELIM=", 4, t.recordDelimiter);
  ReadFixedWidth(a, L"TPTMODE=", 4, t.tptMode);
  ReadFixedWidth(a, L"TPTLOAATT=", 4, t.tptLoadAttributes);
  ReadFixedWidth(a, L"TPTODBCATT=", 4, t.tptOdbcAttributes);
  // One item fills both fields. The copy must come before the move, which gives the value away.
  if (auto charset = GetFixedWidthValue(a, L"CHARSET=", 4)) {
    t.characterSet = *charset;
    t.secondCharacterSet = std::move(*charset);
  }
  ReadFixedWidth(a, L"MINSESSION=", 4, t.minSessionsText);
  ReadFixedWidth(a, L"MAXSESSION=", 4, t.maxSessionsText);
  t.pdwLoadMode.clear();
  ReadFixedWidth(a, L"PDWLOADMODE=", 2, t.pdwLoadMode);
  ReadFixedWidth(a, L"PDWUPSERTKEY=", 4, t.pdwUpsertKey);
  SetWhenPresent(a, L"PDWUSESTAGE=TR", t.pdwUseStage, 1);
  SetWhenPresent(a, L"PDWUSEMULTITRANSMODE=TR", t.pdwMultiTransactionMode, 1);
}

void ReadInstancesAndExtras(std::wstring_view a, structKvlLoadTable& t) {
  // Each key is paired with a pointer to its field, so one loop serves both counts.
  for (auto [key, field] : {std::pair{std::wstring_view(L"INST_READ="), &t.readInstances},
                            std::pair{std::wstring_view(L"INST_WRITE="), &t.writeInstances}}) {
    std::size_t at = a.find(key);
    if (at == std::wstring_view::npos) continue;
    // At most four characters after the key are looked at, which limits a count to 9999.
    // "INST_READ=12;" gives 12, while "INST_READ=0;" keeps the default of 1.
    std::int32_t instances = ReadLeadingDigits(a.substr(at + key.size(), 4));
    if (instances > 0) *field = instances;
  }
  ReadFixedWidth(a, L"MEM_SIZE=", 2, t.memorySize);
  ReadFixedWidth(a, L"LJNAME=", 2, t.ljName);
  ReadFixedWidth(a, L"TBOPT=", 3, t.tbOptions);
  ReadFixedWidth(a, L"TLOPT=", 3, t.tlOptions);
  // Assigned even when the item is absent, which then empties it; the reset does not cover this
  // field.
  t.truncateOption = GetFixedWidthValue(a, L"TruncOption~=", 3).value_or(L"");
  t.adapterFileLocal = HasAttributeFlag(a, L"VYNFILELOCAL") ? 1 : 0;
  t.sqoopGenericOptions = GetAttributeValue(a, L"SQOOPGENERICOPT", t.sqoopGenericOptions);
  t.sqoopToolOptions = GetAttributeValue(a, L"SQOOPTOOLOPT", t.sqoopToolOptions);
  t.sqoopTempDirectory = GetAttributeValue(a, L"SQOOPTEMPDIR", t.sqoopTempDirectory);
  t.sqoopSplitBy = GetAttributeValue(a, L"SQOOPSPLITBY", t.sqoopSplitBy);
}

}  // namespace

// The first letter of the load type decides, and for F, N and S the connection letter refines it:
// N with H or U gives 12, with another letter 3, the kind ParseLoadTableAttributes treats as a
// file load. hasScript matters only for T, and an unlisted letter gives -1.
std::int32_t GetLoadKind(std::wstring_view loadType, std::wstring_view connectionTypeLetter, bool hasScript) {
  const wchar_t connection = Platform::FirstCharacter(connectionTypeLetter);
  switch (Platform::FirstCharacter(loadType)) {
    case L'A': return 14;
    case L'D': return 1;
    case L'E': return 0;
    case L'F': return connection == L'W' ? 7 : 10;
    case L'I': return 4;
    case L'N': return connection == L'H' || connection == L'U' ? 12 : 3;
    case L'O': return 2;
    case L'S':
      // Tested before W: these three letters share kind 15, W gives 8 and the rest 11.
      if (connection == L'O' || connection == L'D' || connection == L'Z') return 15;
      return connection == L'W' ? 8 : 11;
    case L'T': return hasScript ? 6 : 5;
    case L'X': return 9;
    default: return -1;
  }
}

bool ParseLoadTableAttributes(structKvlLoadTable& t) {
  // A view into the record's own loadOptions: no step below may change that string while the view
  // is in use.
  const std::wstring_view a = t.loadOptions;
  ResetOptionFields(t);
  // Comes after the reset, which sets the limit to 0; other load kinds and targets keep that 0
  // even if the text has the item.
  if (t.loadKind == kFileLoad && t.targetDatabaseType == DatabaseType::SqlServer) {
    t.maxErrors = GetAttributeNumber(a, L"LD_MAXERRORS", 0);
  }
  if (!a.empty()) ReadLoaderOptions(a, t);
  if (t.loadKind == kFileLoad) ChooseFileLoader(t);
  // This and the following steps also run for an empty text, because they set some fields of their
  // own.
  ReadTransportOptions(a, t);
  ParseTransferOptions(a, t.transferOptions);
  ReadInstancesAndExtras(a, t);
  return true;
}

bool ParseTransferOptions(std::wstring_view a, TransferOptions& g) {
  g.sourceCase = 4;
  g.targetCase = 4;
  g.tableLock = 1;
  g.countRows = 1;
  g.batchSizeText.clear();
  g.commitSizeText = L"2147483647";
  g.columnEncapsulation.clear();
  g.destinationDefaultCodePage = g.destinationCodePageGiven = g.destinationCodePage = 0;
  g.sourceDefaultCodePage = g.sourceCodePageGiven = g.sourceCodePage = 0;
  g.mode.clear();
  g.upsertKey.clear();
  g.rollback = 0;
  g.useStage = 0;

  // With neither item in the text, fastLoad keeps the value it came in with.
  if (HasAttributeText(a, L"SSISFASTLOAD=FALSE;")) {
    g.fastLoad = 0;
  } else if (HasAttributeText(a, L"SSISFASTLOAD=TRUE;")) {
    g.fastLoad = 1;
  }
  // The table lock starts at 1, as does the row count below, so only the switching-off item is
  // looked for.
  SetWhenPresent(a, L"SSISTABLELOCK=FA", g.tableLock, 0);

  // An absent item leaves 4, the same as NONE; only EXPLICITNONE gives 3.
  if (HasAttributeText(a, L"TGTCASE=UPPER;")) g.targetCase = 1;
  else if (HasAttributeText(a, L"TGTCASE=LOWER;")) g.targetCase = 2;
  else if (HasAttributeText(a, L"TGTCASE=NONE;")) g.targetCase = 4;
  else if (HasAttributeText(a, L"TGTCASE=EXPLICITNONE;")) g.targetCase = 3;

  g.sourceCase = 3;
  if (HasAttributeText(a, L"SRCCASE=UPPER;")) g.sourceCase = 1;
  else if (HasAttributeText(a, L"SRCCASE=LOWER;")) g.sourceCase = 2;

  SetWhenPresent(a, L"SSISCOUNT=FALSE;", g.countRows, 0);
  // Without an item the batch size stays empty, while the commit size keeps its preset 2147483647,
  // the largest signed 32-bit number.
  ReadFixedWidth(a, L"SSISBATCH=", 4, g.batchSizeText);
  ReadFixedWidth(a, L"SSISCOMMIT=", 4, g.commitSizeText);
  ReadFixedWidth(a, L"COL_ENCAP=", 4, g.columnEncapsulation);
  SetWhenPresent(a, L"SSISDESTUSEDEFCODE=TR", g.destinationDefaultCodePage, 1);
  SetWhenPresent(a, L"SSISSRCUSEDEFCODE=TR", g.sourceDefaultCodePage, 1);

  for (auto [key, given, codePage] :
       {std::tuple{std::wstring_view(L"SSISDESTCODEPAGE="), &g.destinationCodePageGiven, &g.destinationCodePage},
        std::tuple{std::wstring_view(L"SSISSRCCODEPAGE="), &g.sourceCodePageGiven, &g.sourceCodePage}}) {
    // The flag records that the key was there, apart from the number: a key without a value gives
    // flag 1 and code page 0, an absent key leaves both at 0.
    if (!HasAttributeText(a, key)) continue;
    *given = 1;
    if (auto value = GetFixedWidthValue(a, key, 2)) *codePage = ReadAttributeNumber(*value);
  }

  // Mode and upsert key were emptied above, so an empty text here means that no value was given.
  ReadFixedWidth(a, L"SSISMODE=", 2, g.mode);
  ReadFixedWidth(a, L"SSISUPSERTKEY=", 4, g.upsertKey);
  SetWhenPresent(a, L"SSISROLLBACK=TR", g.rollback, 1);
  SetWhenPresent(a, L"SSISUSESTAGE=TR", g.useStage, 1);
  return true;
}

}  // namespace Kelvarin
