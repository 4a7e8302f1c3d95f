/*
 * Judges a column that the catalog did not list by preparing variants of the load's select, none
 * of which is executed. Confirm drives the work: ShapeOf settles which form of the select the
 * source takes, Tells whether a made-up column is refused under the same qualifier, and only then
 * is the real column tried. All three go through Prepares, which shares one statement handle. The
 * shape and the answer for each qualifier are kept for later columns, but a failed attempt is not,
 * so the next column asks again.
 */
#include "loads/PreparedColumnCheck.h"

#include <utility>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// A column's name that no table is taken to have: where the source prepares it, its prepare checks
// nothing of the columns.
constexpr wchar_t kNoSuchColumn[] = L"kvl_check_no_such_column";

// Why a prepare failed, as its driver says it.
std::wstring PrepareFailure(const OdbcDiagnostic& failure) {
  return failure.found ? failure.message : L"the prepare failed and its driver gave no diagnostic";
}

}  // namespace

PreparedColumnCheck::PreparedColumnCheck(KvOdbcHandle environment, KvOdbcHandle connection, LoadSelectShape shape,
                                         std::vector<std::wstring> list)
    : environment_(environment), connection_(connection), shape_(std::move(shape)), list_(std::move(list)) {}

PreparedColumnCheck::~PreparedColumnCheck() {
  // The handle stays null until the first prepare. Only the statement is dropped here; the
  // environment and connection belong to the caller, who must keep them open until this object is
  // gone.
  if (!statement_.IsNull()) SQLFreeStmt(statement_, SQL_DROP);
}

std::wstring PreparedColumnCheck::Select(Shape shape, std::size_t at, const std::wstring& item) const {
  // Neither the head nor `at` counts in this shape. With head "SELECT DISTINCT ", item "o.id" and
  // tail "\nFrom orders o", the text is "Select o.id\nFrom orders o".
  if (shape == Shape::OneItem) return L"Select " + item + shape_.tail;
  std::wstring text = shape_.head;
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (i > 0) text += shape_.separator;
    // With the list a, b, c, the separator ", " and `at` 1, an item "o.x" gives "a, o.x, c". An
    // `at` past the end replaces nothing.
    text += i == at ? item : list_[i];
  }
  return text + shape_.tail;
}

std::wstring PreparedColumnCheck::Baseline(Shape shape) const {
  // The list's size matches no index, so the whole list goes out unchanged and the empty item is
  // never used.
  return shape == Shape::OneItem ? Select(shape, 0, L"1") : Select(shape, list_.size(), L"");
}

Platform::Lookup<Platform::Present> PreparedColumnCheck::Prepares(const std::wstring& text,
                                                                  const std::optional<std::wstring>& control) {
  using Answer = Platform::Lookup<Platform::Present>;
  if (statement_.IsNull() && !Succeeded(SQLAllocStmt(connection_, &statement_))) {
    return Answer::Failed(ReadFirstDiagnostic(environment_, connection_, statement_).message);
  }
  // The converted text needs a name so that it outlives the call that reads its buffer. The length
  // passed is its own, as `text` can count fewer units where wchar_t is wider than 16 bits.
  const std::u16string wide = Platform::ToSqlWide(text);
  if (Succeeded(SQLPrepareW(statement_, AsSqlWChar(wide), static_cast<SQLINTEGER>(wide.size())))) {
    return Answer::Found({});
  }
  // Read before the control is prepared: the next call on the same statement replaces its
  // diagnostics.
  const OdbcDiagnostic failure = ReadFirstDiagnostic(environment_, connection_, statement_);
  switch (VerdictOf(failure)) {
    case DiagnosticVerdict::Refused: return Answer::Absent();
    case DiagnosticVerdict::Unanswered: return Answer::Failed(PrepareFailure(failure));
    case DiagnosticVerdict::Untold: break;
  }
  // A driver that says every failure alike (a general error) refused the text only where the source
  // still takes one it took before: one that cannot answer now (a lock, a file gone) refuses that too.
  if (!control) return Answer::Absent();
  // Passing no control ends the recursion after one level. There an untold failure counts as a
  // refusal, which here turns into a failed answer and not into a missing column.
  const Answer again = Prepares(*control, std::nullopt);
  if (again.IsFailed()) return again;
  if (again.IsFound()) return Answer::Absent();
  return Answer::Failed(L"the select without the column no longer prepares either: " + PrepareFailure(failure));
}

Platform::Lookup<std::optional<PreparedColumnCheck::Shape>> PreparedColumnCheck::ShapeOf() {
  using Found = Platform::Lookup<std::optional<Shape>>;
  // The outer optional says whether the question was settled, the inner one which shape was taken,
  // if either.
  if (!askedIn_) {
    // One item is asked where the From takes one; a From whose shape depends on the list (ORDER BY 2,
    // GROUP BY 1, 2, a UNION of as many columns) is asked with the list as it is sent.
    std::optional<Shape> found;
    for (const Shape shape : {Shape::OneItem, Shape::WholeList}) {
      // With no earlier select to compare with, a failure whose diagnostic does not tell moves on
      // to the next shape.
      const Platform::Lookup<Platform::Present> prepared = Prepares(Baseline(shape), std::nullopt);
      if (prepared.IsFailed()) return Found::FailedAs(prepared);
      if (prepared.IsFound()) {
        found = shape;
        break;
      }
    }
    askedIn_ = found;
  }
  return Found::Found(*askedIn_);
}

Platform::Lookup<bool> PreparedColumnCheck::Tells(Shape shape, std::size_t at, const std::wstring& qualifier) {
  using Told = Platform::Lookup<bool>;
  auto known = refusesNone_.find(qualifier);
  if (known == refusesNone_.end()) {
    // For the qualifier "o." the item asked is "o.kvl_check_no_such_column". True is stored when
    // it is refused, which is what gives a later successful prepare its meaning.
    const Platform::Lookup<Platform::Present> none =
        Prepares(Select(shape, at, qualifier + kNoSuchColumn), Baseline(shape));
    if (none.IsFailed()) return Told::FailedAs(none);
    known = refusesNone_.emplace(qualifier, none.IsAbsent()).first;
  }
  return Told::Found(known->second);
}

// Never answers Found: the result is Absent, which lets the column count as missing, or Failed
// with a text that names the column and the table asked.
Platform::Lookup<Platform::Present> PreparedColumnCheck::Confirm(std::size_t at, const std::wstring& read,
                                                                 const std::wstring& qualifier,
                                                                 const std::wstring& column,
                                                                 const std::wstring& asked) {
  using Answer = Platform::Lookup<Platform::Present>;
  const std::wstring holdsNone = L"The source's catalog holds no column " + Platform::EscapeControlCharacters(column) +
                                 L" in " + Platform::EscapeControlCharacters(asked);
  const std::wstring shownRead = Platform::EscapeControlCharacters(read);
  const auto unanswered = [&](const std::wstring& reason) {
    return Answer::Failed(holdsNone + L", and whether the source reads it (" + shownRead +
                          L") through the load's select could not be asked: " + reason);
  };
  const Platform::Lookup<std::optional<Shape>> shape = ShapeOf();
  if (shape.IsFailed()) return unanswered(shape.Failure());
  if (!shape.Value()) return Answer::Absent();
  const Platform::Lookup<bool> tells = Tells(*shape.Value(), at, qualifier);
  if (tells.IsFailed()) return unanswered(tells.Failure());
  if (!tells.Value()) return Answer::Absent();
  // The raw `read` goes into the select; the escaped copy serves the messages only.
  const Answer reads = Prepares(Select(*shape.Value(), at, read), Baseline(*shape.Value()));
  if (reads.IsFailed()) return unanswered(reads.Failure());
  if (reads.IsAbsent()) return reads;
  return Answer::Failed(holdsNone + L", but the source prepares the load's select reading it (" + shownRead +
                        L") through its From. Either the source reads a column that its catalog does not list (such "
                        L"as a row id): load it without the check (lt_non_mandatory_ind other than Y); or the check "
                        L"read another table than the select reads: name the column's table as the From names it "
                        L"(with its schema, or by its alias in a list or join of tables' names).");
}

}  // namespace Kelvarin
