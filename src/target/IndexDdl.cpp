/*
 * Builds the statements that create and drop an index, in the dialect of the table's database
 * type; it returns texts and runs nothing. ParseIndexOptions unpacks the header's options text,
 * IsPrimaryKeyForm chooses between a constraint and a plain index, and BuildCreateIndexDdl then
 * appends clause after clause in the order each dialect's grammar demands. What cannot be said in
 * the main statement goes into follow-up statements, which need the index to exist and so must run
 * after it. BuildDropIndexDdl is the counterpart and is told by its caller which of the two forms
 * to drop.
 */
#include "target/IndexDdl.h"

#include <cwctype>

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;
using Platform::Trim;

// Sets both how many characters are read as the length and how far LengthValue skips to reach the
// value.
constexpr std::size_t kLengthDigits = 4;

bool IsYes(const std::wstring& flag) { return !flag.empty() && std::towupper(flag.front()) == L'Y'; }

// A number written at the start of the text (blanks, a sign, digits); none without digits.
std::optional<std::int32_t> LeadingNumber(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == L' ') ++i;
  bool negative = false;
  // The increment consumes the sign in the same step as the comparison, for plus and minus alike.
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && digits < 10; ++i, ++digits) {
    value = value * 10 + (text[i] - L'0');
  }
  // No digits is kept apart from the number 0, because for "compressed=" a 0 has a meaning of its
  // own.
  if (digits == 0) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -value : value);
}

// key + four-digit length + one separator + that many characters; empty when absent or the
// length is not above 0.
std::wstring LengthValue(std::wstring_view text, std::wstring_view key) {
  // For "function_index=0011 UPPER(name);" the length is 11, the value starts five characters
  // after the key, and the result is UPPER(name). Because the length is given, a value may itself
  // contain ";".
  const std::size_t at = text.find(key);
  if (at == std::wstring_view::npos) return {};
  const std::size_t lengthAt = at + key.size();
  if (lengthAt >= text.size()) return {};
  const std::optional<std::int32_t> length = LeadingNumber(text.substr(lengthAt, kLengthDigits));
  if (!length || *length <= 0) return {};
  const std::size_t valueAt = lengthAt + kLengthDigits + 1;
  // substr throws for a start beyond the end of the text, hence this check. A length that is too
  // large needs none, as substr stops at the end.
  if (valueAt >= text.size()) return {};
  return std::wstring(text.substr(valueAt, static_cast<std::size_t>(*length)));
}

// key + text up to the next ";" (or the end).
std::optional<std::wstring> DelimitedValue(std::wstring_view text, std::wstring_view key) {
  // "datacompression=PAGE;" gives PAGE. A key that is present with nothing before the ";" gives an
  // empty text, whereas a missing key gives nullopt.
  const std::size_t at = text.find(key);
  if (at == std::wstring_view::npos) return std::nullopt;
  const std::size_t valueAt = at + key.size();
  const std::size_t end = text.find(L';', valueAt);
  return std::wstring(text.substr(valueAt, end == std::wstring_view::npos ? std::wstring_view::npos : end - valueAt));
}

bool IsOneOf(std::int32_t value, std::initializer_list<std::int32_t> values) {
  for (std::int32_t candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

// A filter predicate: "WHERE (p) ", or the text as written when it starts with "where".
std::wstring FilterClause(const std::wstring& where, const wchar_t* plainForm, const wchar_t* whereForm) {
  // The caller supplies both formats because the blanks around the clause differ by database. A
  // filter "status = 1" becomes "WHERE (status = 1) "; "where status = 1" keeps its own keyword
  // and gets no parentheses. A blank filter adds no clause.
  const std::wstring filter = Trim(where);
  if (filter.empty()) return {};
  if (Platform::EqualsNoCase(filter.substr(0, 5), L"where")) return Format(whereForm, filter);
  return Format(plainForm, filter);
}

}  // namespace

// The keys are searched case-sensitively and may stand in any order; an absent key leaves its
// option off or empty.
IndexOptions ParseIndexOptions(std::wstring_view text) {
  IndexOptions options;
  options.functionIndex = LengthValue(text, L"function_index=");
  options.invisible = text.find(L"invisible=TRUE;") != std::wstring_view::npos;
  options.createStats = LengthValue(text, L"create_stats=");
  // Only the beginning of the value is compared here and for sortintemp, while invisible must be
  // written out as "TRUE;".
  options.columnstore = text.find(L"columnstore=TR") != std::wstring_view::npos;
  options.sortInTempDb = text.find(L"sortintemp=TR") != std::wstring_view::npos;
  options.buildOptions = LengthValue(text, L"buildopts=");
  // Has to follow the reading of buildopts, which it inspects and extends. A data_compression
  // already written there wins, so the option is not given twice.
  if (const std::optional<std::wstring> compression = DelimitedValue(text, L"datacompression=");
      compression && Platform::FindNoCase(options.buildOptions, L"data_compression") == std::wstring::npos) {
    // Written as one more option of the list, so that the WITH clause stays valid.
    if (!Trim(options.buildOptions).empty()) options.buildOptions = Trim(options.buildOptions) + L", ";
    // Build options "ONLINE = ON" with "datacompression=PAGE;" become "ONLINE = ON,
    // DATA_COMPRESSION=PAGE ".
    options.buildOptions += Format(L"DATA_COMPRESSION=%s ", *compression);
  }
  options.computeStatistics = text.find(L"compute_stats;") != std::wstring_view::npos;
  if (const std::optional<std::wstring> compressed = DelimitedValue(text, L"compressed=")) {
    options.compression = LeadingNumber(*compressed);
  }
  return options;
}

bool IndexHeader::IsUnique() const { return IsYes(unique); }

bool IndexHeader::IsAlternateKey() const { return !keyType.empty() && std::towupper(keyType.front()) == L'A'; }

bool IndexHeader::IsClustered() const { return IsYes(clustered); }

// The fallback for a missing percentage has to fit the test made where it is written. Db2 clauses
// appear from 0 upwards, so -1 leaves them out while an explicit 0 is still written; the
// FILLFACTOR clauses appear only above 0.
std::int32_t PercentOr(const std::optional<std::int32_t>& value, std::int32_t databaseType) {
  if (value) return *value;
  return databaseType == DatabaseType::Db2 ? -1 : 0;
}

// Puts the index beside its table by swapping the last name: statement name "sales.orders", table
// "orders" and index "ix1" give "sales.ix1". When the statement name does not end with the table
// name, the index name is returned alone.
std::wstring QualifiedIndexName(const structKvlObject& table, const std::wstring& indexName) {
  if (table.name.empty() || !Platform::EndsWith(table.statementName, table.name)) return indexName;
  return table.statementName.substr(0, table.statementName.size() - table.name.size()) + indexName;
}

// A partitioned Oracle index stays a CREATE UNIQUE INDEX, because the partition list is written
// only for that form.
bool IsPrimaryKeyForm(const IndexHeader& header, std::int32_t databaseType, bool partitioned) {
  return header.IsUnique() && header.IsAlternateKey() && IsSqlServerDb2OrOracle(databaseType) &&
         !(databaseType == DatabaseType::Oracle && partitioned);
}

// False only for a clustered columnstore index on Pdw, which covers the whole table and takes no
// column list. BuildCreateIndexDdl then also skips its refusal of an empty list.
bool ReadsIndexColumns(const IndexHeader& header, std::int32_t databaseType) {
  return !(databaseType == DatabaseType::Pdw && header.IsClustered() && ParseIndexOptions(header.options).columnstore);
}

// Gives nullopt when there is nothing to index. The columns and partition names are inserted as
// given, so they must arrive in the form the statement needs.
std::optional<CreateIndexDdl> BuildCreateIndexDdl(const IndexHeader& header, const structKvlObject& table,
                                                  const std::wstring& columns, const std::wstring& includedColumns,
                                                  bool partitioned, const std::vector<std::wstring>& partitionNames) {
  const std::int32_t type = table.databaseType;
  const bool sqlServer = type == DatabaseType::SqlServer;
  const bool oracle = type == DatabaseType::Oracle;
  const bool teradata = type == DatabaseType::Teradata;
  const bool greenplum = type == DatabaseType::Greenplum;
  const bool db2 = type == DatabaseType::Db2;
  const bool pdw = type == DatabaseType::Pdw;
  const IndexOptions options = ParseIndexOptions(header.options);
  const bool clustered = header.IsClustered();
  const bool primaryKeyForm = IsPrimaryKeyForm(header, type, partitioned);
  const std::int32_t pctFree = PercentOr(header.pctFree, type);

  // These types get the index name without a prefix, as the ON clause already places the index.
  // Teradata hash indexes are the exception and are qualified.
  const bool bareName = IsOneOf(type, {DatabaseType::SqlServer, DatabaseType::Greenplum, DatabaseType::ParAccel,
                                       DatabaseType::Pdw, DatabaseType::Custom}) ||
                        (teradata && !header.IsHashIndex());
  const std::wstring qualifiedName = bareName ? header.name : QualifiedIndexName(table, header.name);
  // A constraint name takes no schema, whatever the database. The qualified name is still kept for
  // Oracle's ALTER INDEX follow-up.
  const std::wstring indexName = primaryKeyForm ? header.name : qualifiedName;

  std::wstring s;
  if (primaryKeyForm) {
    s = Format(L"ALTER TABLE %s ", table.statementName) + Format(L"ADD CONSTRAINT %s PRIMARY KEY ", indexName);
    if (sqlServer) s += clustered ? L"CLUSTERED " : L"NONCLUSTERED ";
  } else {
    s = L"CREATE ";
    if (header.IsUnique()) s += L"UNIQUE ";
    if (oracle && header.IsBitmapIndex()) {
      s += L"BITMAP ";
    } else if (teradata && header.IsHashIndex()) {
      s += L"HASH ";
    } else if (pdw || sqlServer) {
      // A nonclustered columnstore index is written as plain COLUMNSTORE, since nonclustered is
      // what the database assumes; a rowstore index has its kind spelled out.
      if (options.columnstore) {
        if (clustered) s += L"CLUSTERED ";
        s += L"COLUMNSTORE ";
      } else {
        s += clustered ? L"CLUSTERED " : L"NONCLUSTERED ";
      }
    }
    s += Format(L"INDEX %s ", indexName);
    // Teradata wants the table after the column list, so its ON clause is added further down.
    if (!teradata) s += Format(L"ON %s ", table.statementName);
    if (greenplum) s += header.IsBitmapIndex() ? L"USING BITMAP " : L"USING BTREE ";
  }

  if (ReadsIndexColumns(header, type)) {
    // The function expression stands in only when the caller passes no columns.
    std::wstring list = columns.empty() ? options.functionIndex : columns;
    if (!list.empty()) {
      s += L"(" + list + L") ";
    } else if (!clustered) {
      // A nonclustered index without columns has no meaning, so no statement is made. A clustered
      // one goes on without a list, as a clustered columnstore index needs.
      return std::nullopt;
    }
    if (sqlServer && !includedColumns.empty()) s += Format(L"INCLUDE (%s) ", includedColumns);
  }

  if (sqlServer) {
    // SQL Server has no filtered clustered indexes, so the predicate is dropped for them. The
    // clause has to stand before WITH.
    s += FilterClause(clustered ? L"" : header.where, L"WHERE (%s) ", L" %s ");
  } else if (oracle) {
    if (primaryKeyForm) {
      // Introduces the storage attributes that follow for the constraint's index. NOLOGGING and
      // PARALLEL are left to the ALTER INDEX follow-up.
      s += L"USING INDEX ";
    } else {
      s += L"NOLOGGING ";
      // 1 asks for parallel work without naming a degree, 2 and above name it, and 0 writes
      // nothing.
      if (header.parallel == 1) s += L"PARALLEL ";
      if (header.parallel >= 2) s += Format(L"PARALLEL %d ", header.parallel);
    }
  }

  const std::wstring buildOptions = Trim(options.buildOptions);
  if (greenplum) {
    if (pctFree > 0) s += Format(L"WITH ( FILLFACTOR = %d ) ", pctFree);
  } else if (sqlServer && options.columnstore) {
    // Whichever option comes first opens the parenthesis. Parallel 4 with "DROP_EXISTING = ON"
    // gives "WITH ( MAXDOP = 4 , DROP_EXISTING = ON ) "; with neither there is no WITH at all.
    const bool maxDop = header.parallel >= 1;
    if (maxDop) s += Format(L"WITH ( MAXDOP = %d ", header.parallel);
    if (!buildOptions.empty()) {
      s += (maxDop ? L", " : L"WITH ( ") + buildOptions + L" " + L") ";
    } else if (maxDop) {
      s += L") ";
    }
  } else if (sqlServer) {
    s += L"WITH (";
    // Written in both cases, so that each later option can simply start with a comma.
    s += options.sortInTempDb ? L"SORT_IN_TEMPDB = ON" : L"SORT_IN_TEMPDB = OFF";
    if (!buildOptions.empty()) s += Format(L", %s", buildOptions);
    if (header.parallel > 0) s += Format(L", MAXDOP = %d", header.parallel);
    if (pctFree > 0) s += Format(L", FILLFACTOR = %d", pctFree);
    s += L") ";
  }

  // The same field names the place after ON for SQL Server and the tablespace for Oracle,
  // Greenplum and ParAccel; for other types it is ignored.
  if (!header.tablespace.empty()) {
    if (sqlServer) {
      s += Format(L"ON %s ", header.tablespace);
    } else if (oracle || greenplum || type == DatabaseType::ParAccel) {
      s += Format(L"TABLESPACE %s ", header.tablespace);
    }
  }

  if (greenplum) {
    // Greenplum takes the predicate at the very end, after WITH and TABLESPACE, so it cannot share
    // the SQL Server step above.
    s += FilterClause(clustered ? L"" : header.where, L"WHERE (%s) ", L"%s ");
  } else if (teradata) {
    s += Format(L"ON %s ", table.statementName);
    if (header.IsHashIndex()) {
      if (!header.hashPartition.empty()) s += Format(L"BY %s ", header.hashPartition);
      if (!header.hashOrderBy.empty()) s += Format(L"ORDER BY %s ", header.hashOrderBy);
    }
  } else if (db2 && !primaryKeyForm) {
    if (clustered) s += L"CLUSTER ";
    // Zero is a valid setting here; only the -1 that PercentOr gives for a missing value
    // suppresses the clause.
    if (pctFree >= 0) s += Format(L"PCTFREE %d ", pctFree);
    const std::int32_t pctFree2 = PercentOr(header.pctFree2, type);
    const std::int32_t minPctUsed = PercentOr(header.minPctUsed, type);
    if (pctFree2 >= 0) s += Format(L"LEVEL2 PCTFREE %d ", pctFree2);
    if (minPctUsed >= 0) s += Format(L"MINPCTUSED %d ", minPctUsed);
    if (!options.createStats.empty()) s += options.createStats + L" ";
  } else if (oracle) {
    if (!header.options.empty()) {
      if (options.invisible) s += L"INVISIBLE ";
      if (options.computeStatistics) s += L"COMPUTE STATISTICS ";
      // "compressed=3;" gives COMPRESS 3, "compressed=0;" gives COMPRESS without a number, and a
      // missing key gives neither.
      if (options.compression && *options.compression > 0) s += Format(L"COMPRESS %d ", *options.compression);
      if (options.compression && *options.compression == 0) s += L"COMPRESS ";
    }
    // A value above 1000 carries two settings: 10050 means PCTFREE 10 and PCTINCREASE 50, and the
    // header's own pctFree is then not used.
    const bool packed = header.pctIncrease > 1000;
    s += Format(L"PCTFREE %d ", packed ? header.pctIncrease / 1000 : pctFree);
    s += L" STORAGE (";
    // The two sizes go together: when either is set both are written, and when both are 0 the
    // database's defaults apply. The extent counts below follow the same rule.
    if (header.initialKb + header.nextKb != 0) {
      s += Format(L"INITIAL %dK ", header.initialKb) + Format(L"NEXT %dK ", header.nextKb);
    }
    if (header.minExtents + header.maxExtents != 0) {
      s += Format(L"MINEXTENTS %d ", header.minExtents) + Format(L"MAXEXTENTS %d ", header.maxExtents);
    }
    s += Format(L"PCTINCREASE %d ", packed ? header.pctIncrease % 1000 : header.pctIncrease);
    // An empty pool becomes a NUL character, which matches none of the three letters, so no
    // BUFFER_POOL is written.
    const wchar_t pool = header.bufferPool.empty() ? L'\0' : static_cast<wchar_t>(std::towupper(header.bufferPool[0]));
    if (pool == L'K') s += L"BUFFER_POOL KEEP ";
    if (pool == L'R') s += L"BUFFER_POOL RECYCLE ";
    if (pool == L'D') s += L"BUFFER_POOL DEFAULT ";
    s += L")";
    if (partitioned) {
      if (!header.partitionType.empty() && header.partitionType.front() == L'L') s += L"LOCAL ";
      s += L"( ";
      for (std::size_t i = 0; i < partitionNames.size(); ++i) {
        if (i > 0) s += L", ";
        s += Format(L"PARTITION %s ", partitionNames[i]);
      }
      s += L" ) ";
    }
  }

  CreateIndexDdl ddl;
  // Trim removes the blank left by the last clause, so the terminator follows the text directly.
  ddl.statement = Trim(s) + table.statementTerminator;
  if (oracle && primaryKeyForm) {
    // The follow-ups carry no statement terminator, unlike the main statement.
    std::wstring alter = Format(L"ALTER INDEX %s NOLOGGING", qualifiedName);
    if (header.parallel == 1) alter += L" PARALLEL";
    if (header.parallel >= 2) alter += Format(L" PARALLEL %d", header.parallel);
    ddl.followUps.push_back(alter);
  }
  if (greenplum && clustered) {
    // Clustering is a property of the table here, set by naming an index that already exists.
    ddl.followUps.push_back(Format(L"ALTER TABLE %s CLUSTER ON %s", table.statementName, header.name));
  }
  return ddl;
}

// The caller's constraintForm has to match how the index was created: the index behind a primary
// key goes away with its constraint, not by DROP INDEX.
std::wstring BuildDropIndexDdl(const IndexHeader& header, const structKvlObject& table, bool constraintForm) {
  std::wstring s;
  const std::int32_t type = table.databaseType;
  if (constraintForm) {
    s = Format(L"ALTER TABLE %s ", table.statementName) + Format(L"DROP CONSTRAINT %s ", header.name);
  } else if (type == DatabaseType::SqlServer) {
    s = Format(L"DROP INDEX %s.%s ", table.schemaQualifiedName, header.name);
  } else if (type == DatabaseType::Teradata && header.IsHashIndex()) {
    s = Format(L"DROP HASH INDEX %s ", QualifiedIndexName(table, header.name));
  } else if (type == DatabaseType::Teradata || type == DatabaseType::Pdw) {
    s = Format(L"DROP INDEX %s ON %s ", header.name, table.statementName);
  } else if (type == DatabaseType::Custom) {
    s = Format(L"DROP INDEX %s.%s ", table.schema, header.name);
  } else {
    // Db2, Oracle, Greenplum and ParAccel end here. Greenplum's index was created under its bare
    // name in the table's schema; the prefix finds it there whatever the search path.
    s = Format(L"DROP INDEX %s ", QualifiedIndexName(table, header.name));
  }
  return s + table.statementTerminator;
}

}  // namespace Kelvarin::TargetAccess
