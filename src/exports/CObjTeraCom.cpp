/*
 * Builds the CREATE JOIN INDEX text from repository rows, step by step, in a single string.
 * CreateJoinIndex first reads the primary index columns, the kv_join_tab row and the object's
 * description. It then writes the SELECT, taken whole from the stored condition or assembled from
 * kv_join_col, and adds the PRIMARY INDEX clause, the postfix and the token expansion. A step that
 * fails leaves through Fail or FailStatement, which record the reason in the shared frame and
 * return the empty string. Init must run and owner must be set before the first build.
 */
#include "exports/CObjTeraCom.h"

#include "metacom/KvlMetaCom.h"
#include "metacom/SqlLiteral.h"
#include "platform/Lookup.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Serves two cases: no kv_join_tab row for the key, and a failed object lookup, where the reason
// is appended after a colon.
const std::wstring kJoinTableNotFound = L"The specified table (33) could not be found";

}  // namespace

CObjTeraCom::CObjTeraCom() = default;
CObjTeraCom::~CObjTeraCom() = default;

// The frame must not be null. It is kept as a pointer, and CreateJoinIndex reads connections and
// prefix through it, not from the copies made here. The owner is not set here.
void CObjTeraCom::Init(CMainFrameShared* mainFrame) {
  frame = mainFrame;
  environment = mainFrame->environment;
  connection = mainFrame->connection1;
  sqlServer = mainFrame->sqlServer;
  teradata = mainFrame->teradata;
  oracle = mainFrame->oracle;
  metaDatabasePrefix = mainFrame->metaDatabasePrefix;
}

// Returns the empty string that stands for failure, so a caller can record the reason and leave in
// one return.
std::wstring CObjTeraCom::Fail(const std::wstring& message) {
  frame->lastError = message;
  return L"";
}

// The statement is stored beside the message so that the failing query can be seen with its
// reason.
std::wstring CObjTeraCom::FailStatement(const std::wstring& statement, const std::wstring& message) {
  frame->LastStatement() = statement;
  return Fail(message);
}

std::wstring CObjTeraCom::CreateJoinIndex(std::int32_t objectKey, const std::wstring& objectName,
                                          std::int32_t objectType) {
  // What the primary index is made of is read before anything is built: a read that failed is no
  // "no primary index", which would create the join index with another one.
  const Platform::Lookup<std::wstring> primaryIndexColumns = owner->GetPrimaryIndexColumns(objectKey, objectType);
  if (primaryIndexColumns.IsFailed()) return Fail(primaryIndexColumns.Failure());
  const std::wstring p = frame->metaDatabasePrefix;
  // The key is a number and goes into the queries without quotes; 42 becomes "42 ", its blank
  // keeping it apart from what follows.
  const std::wstring keyText = Format(L"%d ", objectKey);

  std::wstring postFix;
  std::wstring condition;
  {
    const std::wstring text =
        L"SELECT jt_post_fix, jt_where FROM " + p + L"kv_join_tab WHERE jt_obj_key = " + keyText + L";";
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t post = read.BindText(4000), where = read.BindText(4000);
    const RepositoryRead::Outcome outcome = read.Run(text);
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      return FailStatement(text, L"(create) Attempt to find table has failed!\n" + read.Diagnostic().message);
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      return FailStatement(text, L"Attempt to read load table has failed!\n" + read.Diagnostic().message);
    }
    if (read.RowCount() == 0) return Fail(kJoinTableNotFound);
    // Trimmed so that a value of blanks counts as empty; the later tests then leave out the
    // postfix or condition altogether.
    postFix = Platform::TrimRight(read.Text(post));
    condition = Platform::TrimRight(read.Text(where));
  }

  // The lookup needs just the key and fills in the rest, including statementName, which names the
  // index below; StringSubstitutions gets the same object at the end.
  structKvlObject object;
  object.objectKey = objectKey;
  if (frame->metaCom->LookupObject(object, true, false) != KvlObjectLookupResult::Found) {
    // Why the lookup failed (a target connection gone or unreadable) is the reason.
    return FailStatement(frame->metaCom->LastStatement,
                         kJoinTableNotFound + L": " + frame->metaCom->LastErrorWithDiagnostic());
  }
  // Both start absent and one of them is looked up, depending on whether primary index columns
  // were found.
  Platform::Lookup<std::wstring> primaryIndexName = Platform::Lookup<std::wstring>::Absent();
  Platform::Lookup<std::wstring> firstColumn = Platform::Lookup<std::wstring>::Absent();
  if (primaryIndexColumns.IsFound()) {
    primaryIndexName = owner->GetPrimaryIndexName(objectType, objectKey, objectName);
    if (primaryIndexName.IsFailed()) return Fail(primaryIndexName.Failure());
  } else {
    // The first join column, named as its alias is.
    firstColumn = owner->GetFirstColumnName(objectKey, objectType);
    if (firstColumn.IsFailed()) return Fail(firstColumn.Failure());
  }

  std::wstring sql = L"CREATE JOIN INDEX " + object.statementName + L" \nAS \n";
  // A condition that starts with "select", in any case and after leading blanks, is a complete
  // query: it is used with its own spelling and kv_join_col is not read.
  if (Platform::StartsWith(Platform::ToLower(Platform::TrimLeft(condition)), L"select")) {
    // Separated like every other clause: run together with the primary-index clause it would
    // not parse.
    sql += condition + L" \n";
  } else {
    sql += L"SELECT ";
    // The row callback below fills groupBy, ordered and columns; the clauses after the select list
    // are decided from them once all rows are read.
    std::wstring groupBy;
    bool ordered = false;
    std::size_t columns = 0;
    {
      // The selected columns must stay in the order of the Bind calls below, and jc_order sets the
      // order of the select list.
      const std::wstring text = L"Select jc_col_name, jc_src_table, jc_src_column, jc_transform_code,jc_sum_flag, "
                                L"jc_count_flag, jc_group_flag,jc_order_by  from " + p +
                                L"kv_join_col where jc_obj_key = " + keyText + L" order by jc_order;";
      OwnedStatement statement(frame->connection2);
      RepositoryRead read(frame->environment, frame->connection2, statement.Handle());
      const std::size_t name = read.BindText(64), table = read.BindText(64), column = read.BindText(64),
                        transform = read.BindText(4000), sum = read.BindText(1), count = read.BindText(1),
                        group = read.BindText(1), orderBy = read.BindInteger();
      const RepositoryRead::Outcome outcome = read.Run(text, [&] {
        if (columns++ > 0) sql += L"\n, ";
        // The source table and column stay as written: either may be a qualified name of its own.
        const std::wstring source = read.Text(table) + L"." + read.Text(column);
        const std::wstring alias = QuoteTeradataName(read.Text(name));
        // The first match wins: transform, then sum, then count, then the plain column. Column amt
        // of table sales, flagged as a sum, gives SUM(sales.amt) and its alias.
        if (!read.Text(transform).empty()) {
          sql += read.Text(transform) + L" " + alias;
        } else if (read.Text(sum) == L"Y") {
          sql += L"SUM(" + source + L") " + alias;
        } else if (read.Text(count) == L"Y") {
          sql += L"COUNT(" + source + L") " + alias;
        } else {
          sql += source;
          if (read.Text(column) != read.Text(name)) sql += L" " + alias;
          // Plain columns alone are grouped; a transformed, summed or counted column stays out
          // even when its group flag is Y.
          if (read.Text(group) == L"Y") groupBy += (groupBy.empty() ? L"" : L"\n, ") + source;
        }
        if (read.Integer(orderBy) >= 1) ordered = true;
      });
      if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
        return FailStatement(text, L"Attempt to find table columns has failed!\n" + read.Diagnostic().message);
      }
      if (outcome == RepositoryRead::Outcome::FetchFailed) {
        return Fail(L"Attempt to read table columns has failed!\n" + read.Diagnostic().message);
      }
    }
    // Without column rows the condition follows SELECT directly, so it has to bring the select
    // list itself, as in "a, b FROM t".
    if (columns == 0) {
      sql += L"\n" + condition + L" \n";
    } else {
      sql += L" \n";
      const std::wstring trimmed = Platform::Trim(condition);
      const std::wstring lowered = Platform::ToLower(trimmed);
      // The two reads below use this handle in turn; the first read object is gone before the
      // second is made.
      OwnedStatement statement(frame->connection2);
      if (!Platform::StartsWith(lowered, L"from")) {
        const std::wstring text =
            L"Select distinct jc_src_table  from " + p + L"kv_join_col where jc_obj_key = " + keyText + L";";
        RepositoryRead read(frame->environment, frame->connection2, statement.Handle());
        const std::size_t table = read.BindText(64);
        std::wstring from;
        const RepositoryRead::Outcome outcome = read.Run(text, [&] {
          // The table name is repeated as the correlation name, so that sources written as
          // table.column in the select list refer to it.
          from += (from.empty() ? L"FROM " : L", ") + (L"[TABLEOWNER].[" + read.Text(table) + L"] " + read.Text(table));
        });
        if (outcome != RepositoryRead::Outcome::Done) {
          return Fail((outcome == RepositoryRead::Outcome::ExecuteFailed ? L"Attempt to find src tables has failed!\n"
                                                                        : L"Attempt to read src tables has failed!\n") +
                      read.Diagnostic().message);
        }
        sql += from + L" \n";
      }
      if (!trimmed.empty()) sql += trimmed + L" \n";
      // A GROUP BY or ORDER BY already in the condition takes the place of the generated one.
      if (lowered.find(L"group by") == std::wstring::npos && !groupBy.empty()) sql += L"GROUP BY " + groupBy + L" \n";
      if (lowered.find(L"order by") == std::wstring::npos && ordered) {
        // Sorted by rank, not by select position: ranks 2 for a, 1 for b and 0 for c give ORDER BY
        // b, a.
        const std::wstring text = L"Select jc_col_name  from " + p + L"kv_join_col where jc_obj_key = " + keyText +
                                  L" and jc_order_by > 0 order by jc_order_by;";
        RepositoryRead read(frame->environment, frame->connection2, statement.Handle());
        const std::size_t name = read.BindText(64);
        std::wstring orderBy;
        const RepositoryRead::Outcome outcome = read.Run(text, [&] {
          orderBy += (orderBy.empty() ? L"ORDER BY " : L", ") + QuoteTeradataName(read.Text(name));
        });
        if (outcome != RepositoryRead::Outcome::Done) {
          return Fail((outcome == RepositoryRead::Outcome::ExecuteFailed
                           ? L"Attempt to find src tables, cols has failed!\n"
                           : L"Attempt to read src tables, cols has failed!\n") +
                      read.Diagnostic().message);
        }
        sql += orderBy + L" \n";
      }
    }
  }

  sql += L"PRIMARY INDEX ";
  std::wstring indexColumns;
  if (primaryIndexColumns.IsFound()) {
    sql += primaryIndexName.ValueOr(L"");
    // The owner's column list goes in as it comes; the fallback column is quoted here.
    indexColumns = primaryIndexColumns.Value();
  } else {
    indexColumns = firstColumn.ValueOr(L"");
    if (!indexColumns.empty()) indexColumns = QuoteTeradataName(indexColumns);
  }
  sql += L" (" + indexColumns + L")";
  if (!postFix.empty()) sql += L" \n" + postFix;
  sql += L"\n;";
  // Runs last, over the whole text, so tokens in the condition, the transforms and the postfix are
  // expanded too. On failure the partly built text is dropped.
  if (!frame->metaCom->StringSubstitutions(object, sql, 0)) return Fail(frame->metaCom->LastError);
  return sql;
}

}  // namespace Kelvarin
