// The statement that collects optimizer statistics for a table or an index: stored for the
// object, else for the repository, else built in for the database type.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// These kinds choose both the stored column and the built-in statement. Kind 13 has no constant
// here: it reaches the default case of StatisticsColumn and is written as a number in
// GetObjectStatistics.
constexpr std::int32_t kAnalyze = 11;
constexpr std::int32_t kQuickAnalyze = 12;
constexpr std::int32_t kQuickStatistics = 14;
// Used in the SQL Server statements. The Oracle statements spell out their 3 percent, so a change
// here does not reach them.
constexpr std::int32_t kSamplePercent = 3;

// The kv_table_attributes column of a kind: tables (and an object's own row) use ta_text_5 to
// ta_text_8, the repository's row for indexes ta_text_9 to ta_text_12.
std::wstring StatisticsColumn(std::int32_t kind, bool repositoryIndexRow) {
  // The index columns lie four places after the table ones: kQuickStatistics gives ta_text_8, or
  // ta_text_12 for the repository's index row.
  const int offset = repositoryIndexRow ? 4 : 0;
  switch (kind) {
    case kAnalyze: return Format(L"ta_text_%d", 5 + offset);
    case kQuickAnalyze: return Format(L"ta_text_%d", 6 + offset);
    case kQuickStatistics: return Format(L"ta_text_%d", 8 + offset);
    default: return Format(L"ta_text_%d", 7 + offset);
  }
}

// The statement of the object's statistics row (key 0: the repository's) in one column.
std::wstring StoredStatisticsSql(std::int32_t objectKey, const std::wstring& column) {
  const MetadataSettings& settings = GetMetadataSettings();
  return L"SELECT " + column + L" " +
         Format(L"FROM %skv_table_attributes WHERE ta_obj_key = %d AND ta_type = 'S' ", settings.schemaPrefix,
                objectKey) +
         settings.statementTerminator;
}

std::wstring SamplingRefused(const std::wstring& databaseName) {
  return Format(L"Quick Statistics/Analyze (Sampling) not available for %s Tables", databaseName);
}

}  // namespace

// The object is taken by value because its schema may be replaced before the substitutions. The
// result is emptied first, and it stays empty with a return of true when nothing is stored and the
// database type has no built-in statement.
bool CKvlMetaCom::GetObjectStatistics(structKvlObject object, std::int32_t kind, std::wstring& statement) {
  statement.clear();
  const bool index = object.objectType == ObjectType::Index;
  // The object's own row, then the repository's; a statement of blanks counts as none.
  std::wstring stored;
  // Reports false just for a failed read. A missing row leaves stored empty, which is what makes
  // the next source be tried.
  const auto readStored = [&](std::int32_t key, bool repositoryIndexRow) {
    std::optional<std::wstring> value;
    const bool read = ReadFirstText(StoredStatisticsSql(key, StatisticsColumn(kind, repositoryIndexRow)), 3999,
                                    L"Attempt to find object stats has failed!\n",
                                    L"Attempt to read object stats has failed!\n", value);
    stored = Platform::Trim(value.value_or(L""));
    return read;
  };
  // Key 0 belongs to the repository, so an object without a positive key skips this lookup. An
  // index's own row uses the same columns as a table's, hence false for the shift.
  if (object.objectKey > 0 && !readStored(object.objectKey, false)) return false;
  if (stored.empty() && !readStored(0, index)) return false;
  // LookupIndexOwner works on this copy, so the index's own name stays available in object while
  // table describes its owner.
  structKvlObject table = object;
  if (index && !LookupIndexOwner(table)) return false;

  if (!stored.empty()) {
    // The substitutions work on object, so the index first takes over the schema of its table.
    if (index) object.schema = table.schema;
    if (!StringSubstitutions(object, stored, 0)) return false;
    statement = std::move(stored);
  } else {
    // Kinds 11 and 13 read the whole table or index; 12 and 14 are the quick forms, which sample
    // or are refused below.
    const bool full = kind == kAnalyze || kind == 13;
    const std::wstring& s = object.statementName;
    switch (object.storedDatabaseType) {
      case DatabaseType::SqlServer:
        if (index) {
          statement = full ? Format(L"UPDATE STATISTICS %s %s WITH FULLSCAN ", table.statementName, object.name)
                           : Format(L"UPDATE STATISTICS %s %s WITH SAMPLE %d PERCENT ", table.statementName,
                                    object.name, kSamplePercent);
        } else {
          statement = full ? Format(L"UPDATE STATISTICS %s WITH FULLSCAN ", s)
                           : Format(L"UPDATE STATISTICS %s WITH SAMPLE %d PERCENT ", s, kSamplePercent);
        }
        break;
      case DatabaseType::Db2:
        // For an index the quick and the full kinds give the same RUNSTATS text; the distribution
        // clause is added for tables alone.
        if (index) {
          statement = Format(L"RUNSTATS ON TABLE %s ", table.statementName) + Format(L"FOR INDEXES %s", object.name);
        } else {
          statement = Format(L"RUNSTATS ON TABLE %s ", s);
          if (full) statement += L" WITH DISTRIBUTION AND DETAILED INDEXES ALL ";
        }
        break;
      case DatabaseType::Teradata:
        if (!full && !index) {
          LastError = SamplingRefused(L"Teradata");
          return false;
        }
        statement = Format(full ? L"COLLECT STATISTICS ON %s " : L"COLLECT STATISTICS USING SAMPLE ON %s ", s);
        break;
      case DatabaseType::Oracle:
        // Kinds 11 and 12 use ANALYZE, 13 and 14 the dbms_stats package. Kind 14 on table T of
        // schema S gives: BEGIN dbms_stats.gather_table_stats(ownname=>'S', tabname=>'T'
        // ,estimate_percent=>'3' , cascade=>TRUE); END;
        if (kind == kAnalyze || kind == kQuickAnalyze) {
          statement = Format(index ? L"ANALYZE INDEX %s " : L"ANALYZE TABLE %s ", s) +
                      (kind == kAnalyze ? L"COMPUTE STATISTICS " : L"ESTIMATE STATISTICS SAMPLE 3 PERCENT ");
        } else {
          // Names go into the block as literals.
          statement = index ? Format(L"BEGIN dbms_stats.gather_index_stats(ownname=>'%s', indname=>'%s' ",
                                     DoubleSingleQuotesInData(table.schema), DoubleSingleQuotesInData(object.name))
                            : Format(L"BEGIN dbms_stats.gather_table_stats(ownname=>'%s', tabname=>'%s' ",
                                     DoubleSingleQuotesInData(object.schema), DoubleSingleQuotesInData(object.name));
          if (kind == kQuickStatistics) statement += L",estimate_percent=>'3' ";
          // Cascade extends the gathering to the table's indexes; gather_index_stats has no such
          // parameter.
          if (!index) statement += L", cascade=>TRUE";
          statement += L"); END;";
        }
        break;
      case DatabaseType::Netezza:
        // The refusal comes before the text is built, so the caller gets false, a reason in
        // LastError and an empty statement.
        if (!full) {
          LastError = SamplingRefused(L"Netezza");
          return false;
        }
        statement = Format(L"GENERATE STATISTICS ON %s ", s);
        break;
      case DatabaseType::Greenplum:
      case DatabaseType::ParAccel:
        if (!full) {
          LastError = SamplingRefused(GetDatabaseTypeName(object.storedDatabaseType));
          return false;
        }
        statement = Format(L"ANALYZE %s ", s);
        break;
      default: break;
    }
  }
  // DB2 runs the statement through its administrative procedure, as a literal.
  if (!statement.empty() && object.storedDatabaseType == DatabaseType::Db2) {
    statement = Format(L"CALL SYSPROC.ADMIN_CMD('%s')", DoubleSingleQuotesInData(statement));
  }
  return true;
}

}  // namespace Kelvarin
