/*
 * Holds the settings of one load as plain data without methods, so nothing here enforces a rule
 * between fields. The caller sets two inputs, the reader fills the columns, and the option text
 * among them is then parsed into further fields, so the steps have to run in that order. Several
 * settings appear both as text and as a number, and some carry a flag telling whether a value was
 * given. Default member values do the resetting, so a newly made record needs no separate
 * clearing.
 */
#pragma once
// Everything one load of a load table needs: the load table's own columns, its source
// connection, script and procedure, file and trigger settings, and the loader options parsed
// from its option text.

#include <cstdint>
#include <string>

#include "metacom/ScriptType.h"

namespace Kelvarin {

// Options of transfer packages; the values here are the reset values.
struct TransferOptions {
  std::int32_t tableLock = 0;
  // Starts at 1 while the flags around it start at 0, so resetting these options means assigning a
  // fresh TransferOptions; filling them with zeros would change this default and the two case
  // codes.
  std::int32_t countRows = 1;
  std::wstring batchSizeText;
  std::wstring commitSizeText;
  std::wstring mode;
  std::wstring upsertKey;
  std::int32_t rollback = 0;
  std::int32_t useStage = 0;
  // The number beside commitSizeText. Nothing links the two members, so code that changes one has
  // to keep the other in step.
  std::int32_t commitSize = 0;
  std::int32_t batchSize = 0;
  // Kept apart from batchSize because 0 is that member's reset value and cannot show by itself
  // whether a size was given.
  std::int32_t batchSizeGiven = 0;
  std::wstring columnEncapsulation;
  // The reset value 4 lies outside codes 1 to 3, so an untouched setting stays distinct from an
  // explicit 3 for none.
  std::int32_t sourceCase = 4;  // 1 upper, 2 lower, 3 none
  std::int32_t targetCase = 4;  // 1 upper, 2 lower, 3 none, 4 not given
  std::int32_t fastLoad = 0;
  std::int32_t destinationDefaultCodePage = 0;
  std::int32_t destinationCodePageGiven = 0;
  std::int32_t destinationCodePage = 0;
  std::int32_t sourceDefaultCodePage = 0;
  std::int32_t sourceCodePageGiven = 0;
  std::int32_t sourceCodePage = 0;
};

// The caller sets loadTableKey and targetDatabaseType; the load-table reader fills the columns,
// and ParseLoadTableAttributes the option fields from loadOptions.
struct structKvlLoadTable {
  // This key and targetDatabaseType are inputs: a record replaced by a fresh one loses them, and
  // they must be set again before the next read.
  std::int32_t loadTableKey = 0;
  std::int32_t targetDatabaseType = 0;
  std::int32_t loadKind = 0;
  std::wstring loadType;
  std::wstring sourceSchema;
  std::wstring sourceTable;
  std::wstring sourceColumns;
  std::wstring whereClause;
  std::wstring viewName;
  std::wstring viewWhere;
  std::wstring loadStatement;
  std::wstring sourceConnectionName;
  std::wstring sourceDblinkId;
  std::wstring scriptName;
  std::wstring preAction;
  std::wstring preSql;
  std::wstring sourceUserId;
  std::wstring sourcePassword;
  std::wstring fromTable;
  std::wstring viewTable;
  std::wstring viewColumns;
  std::int32_t sourceConnectionKey = 0;
  std::int32_t scriptKey = 0;
  ScriptType scriptType;
  std::int32_t scriptConnectionKey = 0;
  std::wstring sourceConnectionTypeLetter;
  std::int32_t sourceConnectionType = 0;
  std::int32_t procedureKey = 0;
  std::wstring procedureName;
  std::wstring transformIndicator;
  std::wstring nonMandatoryIndicator;
  std::wstring missingColumnAction;
  std::wstring sourceDatabaseId;
  std::wstring sourceHostId;
  // The raw text that ParseLoadTableAttributes reads, so it must be filled before the option
  // fields can be relied on.
  std::wstring loadOptions;
  std::wstring sourceConnectionAttributes;
  std::int32_t fileWait = 0;
  std::wstring waitAction;
  std::wstring fileName;
  std::wstring filePath;
  std::wstring fileNameRename;
  std::wstring filePathRename;
  std::wstring triggerName;
  std::wstring triggerPath;
  std::wstring triggerNameRename;
  std::wstring triggerPathRename;
  std::wstring triggerDelimiter;
  std::wstring triggerPrefix;
  std::wstring fileDelimiter;
  std::wstring fileHeaderLine;
  std::wstring fileParsed;
  std::wstring truncateOption;
  std::wstring recordDelimiter;
  std::wstring loaderRoutine;
  std::wstring loaderName;
  std::wstring loaderOptions;
  std::wstring optionsDelimiter;
  std::wstring modifier;
  std::wstring loadOption;
  std::wstring loggingMode;
  std::wstring nativeOption;
  std::wstring enclosingText;
  std::int32_t enclosingType = 0;
  std::wstring nullText;
  std::wstring nullTextNs;
  std::wstring escapeText;
  std::int32_t compressOnRename = 0;
  std::int32_t loadNewest = 0;
  std::int32_t logDetail = 0;
  std::int32_t fileLoop = 0;
  std::int32_t headTailValidate = 0;
  std::int32_t failIncompleteLoad = 0;
  std::int32_t auditAction = 0;
  std::int32_t dwLoadFile = 0;
  std::wstring insertHint;
  std::int32_t unicodeMode = 0;
  std::int32_t parameterWrite = 0;
  std::int32_t distinct = 0;
  std::wstring tptMode;
  std::wstring tptLoadAttributes;
  std::wstring tptOdbcAttributes;
  std::wstring characterSet;
  std::wstring secondCharacterSet;
  std::wstring minSessionsText;
  std::wstring maxSessionsText;
  std::wstring fileFormat;
  std::int32_t adapterFileLocal = 0;
  std::int32_t checkExists = 0;
  std::int32_t waitForFile = 0;
  std::int32_t hasHeaderLine = 0;
  std::int32_t noTransform = 0;
  std::int32_t nonMandatory = 0;
  std::int32_t hasSplitBy = 0;
  std::int32_t minSessions = 0;
  std::int32_t maxSessions = 0;
  // Tells a maxSessions of 0 that was given from one that is only the default.
  std::int32_t maxSessionsGiven = 0;
  std::wstring tptHadoopHost;
  std::int32_t readInstances = 0;
  std::int32_t writeInstances = 0;
  std::wstring memorySize;
  std::wstring ljName;
  std::wstring tbOptions;
  std::wstring tlOptions;
  std::int32_t maxErrors = 0;
  // Brings its own defaults, so a new load record starts with countRows 1 and both case codes 4.
  TransferOptions transferOptions;
  std::wstring pdwLoadMode;
  std::wstring pdwUpsertKey;
  std::int32_t pdwUseStage = 0;
  std::int32_t pdwMultiTransactionMode = 0;
  std::wstring sqoopGenericOptions;
  std::wstring sqoopToolOptions;
  std::wstring sqoopSplitBy;
  std::wstring sqoopTempDirectory;
};

}  // namespace Kelvarin
