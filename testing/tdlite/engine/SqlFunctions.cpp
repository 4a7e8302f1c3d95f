/*
 * Gives SQLite the callbacks that rewritten requests call, plus the collation that compares text
 * regardless of case. A call reads its SQLite arguments, works on C++ text or time stamps and
 * hands back one result or an encoded error. That error travels through SQLite as a plain message,
 * and DecodeFunctionError later takes it apart again. The connection's FunctionState reaches the
 * callbacks as user data, so what a session stores there shows in the next call. UPPER and the
 * collation share one upper-casing routine, which keeps their ideas of equal text in step.
 */
#include "testing/tdlite/engine/SqlFunctions.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// DecodeFunctionError looks for this exact text, so the two functions must share it. Its closing
// bar separates the mark from the code.
constexpr std::string_view kErrorMark = "tdlite-error|";

// The user data is the pointer RegisterSqlFunctions passed in. The reference is not const because
// RANDOM advances the generator it holds.
FunctionState& State(sqlite3_context* context) { return *static_cast<FunctionState*>(sqlite3_user_data(context)); }

void ResultText(sqlite3_context* context, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before this returns, which is needed because
  // callers pass temporary strings.
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ResultError(sqlite3_context* context, const std::string& sqlState, int code, const std::string& text) {
  std::string message = EncodeFunctionError(sqlState, code, text);
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// Asks for the text before the byte count, since the conversion to text can change that count.
// NULL comes out as an empty string, so a callback that treats the two differently must test
// IsNull first.
std::string Text(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(value)))
              : std::string();
}

bool IsNull(sqlite3_value* value) { return sqlite3_value_type(value) == SQLITE_NULL; }

// A missing argument and a NULL one both give the fallback, which lets functions registered with
// any number of arguments leave out their precision.
int IntArgument(sqlite3_value** argv, int argc, int index, int fallback) {
  return index < argc && !IsNull(argv[index]) ? sqlite3_value_int(argv[index]) : fallback;
}

// A time stamp or date argument; reports the error itself and returns nullopt when invalid.
std::optional<Timestamp> StampArgument(sqlite3_context* context, sqlite3_value* value) {
  std::string text = Text(value);
  auto stamp = ParseTimestamp(text);
  if (!stamp) ResultError(context, "22007", ErrorCode::InvalidDate, "Invalid timestamp or date: '" + text + "'.");
  return stamp;
}

void Session(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int64(context, State(context).sessionNumber); }

void HighestAmp(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, State(context).ampCount - 1); }

void User(sqlite3_context* context, int, sqlite3_value**) { ResultText(context, State(context).userName); }

void Database(sqlite3_context* context, int, sqlite3_value**) { ResultText(context, State(context).defaultDatabase); }

// Formats the stored request time and not the clock, so repeated calls in a request agree. Without
// an argument the precision is 6.
void CurrentTimestamp(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ResultText(context, FormatTimestamp(State(context).requestTime, IntArgument(argv, argc, 0, 6)));
}

void CurrentDate(sqlite3_context* context, int, sqlite3_value**) { ResultText(context, FormatDate(State(context).requestTime)); }

void CurrentTime(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ResultText(context, FormatTime(State(context).requestTime, IntArgument(argv, argc, 0, 6)));
}

// RANDOM(low, high): an integer from low to high, both included.
void Random(sqlite3_context* context, int, sqlite3_value** argv) {
  long long low = sqlite3_value_int64(argv[0]), high = sqlite3_value_int64(argv[1]);
  // The check comes first because uniform_int_distribution requires low <= high. Equal bounds are
  // allowed and give that one value.
  if (high < low) {
    ResultError(context, "22012", 5801, "Invalid RANDOM range.");
    return;
  }
  std::uniform_int_distribution<long long> distribution(low, high);
  sqlite3_result_int64(context, distribution(State(context).random));
}

// CAST(x AS TIMESTAMP(n) [FORMAT 'f']): tdlite_timestamp(x, n [, f]).
void ToTimestamp(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  // The number of arguments picks the parser: a third one is a format the text must follow,
  // otherwise the general time stamp parser reads it.
  std::optional<Timestamp> stamp = argc > 2 ? ParseWithFormat(text, Text(argv[2])) : ParseTimestamp(text);
  if (!stamp) {
    return ResultError(context, "22007", ErrorCode::InvalidDate, "Invalid timestamp: '" + text + "'.");
  }
  ResultText(context, FormatTimestamp(*stamp, IntArgument(argv, argc, 1, 6)));
}

// CAST(x AS DATE [FORMAT 'f']): tdlite_date(x [, f]).
void ToDate(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  // Here the format is the second argument, since a date has no precision; in ToTimestamp it is
  // the third. A time of day in the input is dropped by FormatDate.
  std::optional<Timestamp> stamp = argc > 1 ? ParseWithFormat(text, Text(argv[1])) : ParseTimestamp(text);
  if (!stamp) return ResultError(context, "22007", ErrorCode::InvalidDate, "Invalid date supplied: '" + text + "'.");
  ResultText(context, FormatDate(*stamp));
}

// CAST(x AS TIME(n)): the time of a time stamp, or a time text as it is.
void ToTime(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  if (auto stamp = ParseTimestamp(text)) return ResultText(context, FormatTime(*stamp, IntArgument(argv, argc, 1, 6)));
  // A bare time is no time stamp, so a placeholder date is put in front and the same parser checks
  // it: '12:30:00' is tried as '0001-01-01 12:30:00'. FormatTime then leaves the date out.
  if (auto stamp = ParseTimestamp("0001-01-01 " + text)) {
    return ResultText(context, FormatTime(*stamp, IntArgument(argv, argc, 1, 6)));
  }
  ResultError(context, "22007", ErrorCode::InvalidDate, "Invalid time: '" + text + "'.");
}

// CAST(x AS CHAR(n)): cut or padded with blanks to n characters.
void ToChar(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  std::size_t length = static_cast<std::size_t>(sqlite3_value_int(argv[1]));
  // Count characters, not bytes, of UTF-8 text.
  std::size_t characters = 0, cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the cut falls before a
    // lead byte and never inside a character. For 'aéb' and length 2, the loop counts 'a' and 'é',
    // then stops at 'b' with cut = 3 bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == length) {
        cut = i;
        break;
      }
      ++characters;
    }
  }
  text.resize(cut);
  // The padding is counted in characters too: 'é' with length 3 gets two blanks and ends up four
  // bytes long.
  if (characters < length) text.append(length - characters, ' ');
  ResultText(context, text);
}

// CAST(x AS VARCHAR(n)): cut to n characters.
void ToVarchar(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  std::size_t length = static_cast<std::size_t>(sqlite3_value_int(argv[1]));
  std::size_t characters = 0;
  // Counts lead bytes as ToChar does, but text shorter than the limit stays as it is, without
  // padding. The break must follow the resize directly, because i is then the end of the text.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == length) {
        text.resize(i);
        break;
      }
      ++characters;
    }
  }
  ResultText(context, text);
}

// CAST(x AS INTEGER): numbers are cut toward zero; text must hold a number.
void ToInteger(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(context);
    // Integers are passed on without going through double, which could not hold every value above
    // 2^53 exactly.
    case SQLITE_INTEGER: return sqlite3_result_int64(context, sqlite3_value_int64(argv[0]));
    case SQLITE_FLOAT: return sqlite3_result_int64(context, static_cast<long long>(std::trunc(sqlite3_value_double(argv[0]))));
    default: break;
  }
  std::string text = Text(argv[0]);
  const char* begin = text.c_str();
  char* end = nullptr;
  double number = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  // Trailing blanks are skipped so that padded CHAR values convert: '12.9 ' gives 12 and '-12.9'
  // gives -12. Blank text needs its own test: strtod leaves end at begin, but the loop above then
  // moves it to the terminator, where the other two tests would accept it as 0.
  bool blank = text.find_first_not_of(' ') == std::string::npos;
  if (blank || end == begin || *end != '\0') {
    return ResultError(context, "22018", ErrorCode::BadCharacter, "The format or data contains a bad character.");
  }
  sqlite3_result_int64(context, static_cast<long long>(std::trunc(number)));
}

// (a - b) DAY(4) TO SECOND: tdlite_interval(a, b, 'DAY(4) TO SECOND(6)').
void Interval(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(context);
  auto a = StampArgument(context, argv[0]);
  // StampArgument has already set the error, so the function must return without setting another
  // result that would replace the message.
  if (!a) return;
  auto b = StampArgument(context, argv[1]);
  if (!b) return;
  auto qualifier = IntervalQualifier::FromText(Text(argv[2]));
  if (!qualifier) return ResultError(context, "42000", ErrorCode::SyntaxError, "Syntax error: invalid interval qualifier.");
  // The difference keeps its sign, so it is negative when a is earlier than b. An empty result
  // means the qualifier's fields cannot hold it, which is reported as an overflow.
  auto text = FormatInterval(a->ToMicroseconds() - b->ToMicroseconds(), *qualifier);
  if (!text) return ResultError(context, "22015", ErrorCode::IntervalFieldOverflow, "Interval field overflow.");
  ResultText(context, *text);
}

// x + INTERVAL 'n' UNIT: tdlite_add_interval(x, n, 'UNIT'); a date stays a date.
void AddIntervalFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(context);
  std::string text = Text(argv[0]);
  auto stamp = StampArgument(context, argv[0]);
  if (!stamp) return;
  std::string unit = Text(argv[2]);
  auto moved = AddInterval(*stamp, sqlite3_value_double(argv[1]), unit);
  if (!moved) return ResultError(context, "22008", ErrorCode::InvalidDate, "Invalid date.");
  // The form of the input decides the form of the output: without a colon it counts as a date.
  // Adding hours to a date therefore shows just the day reached, not the time.
  bool dateOnly = text.find(':') == std::string::npos;
  ResultText(context, dateOnly ? FormatDate(*moved) : FormatTimestamp(*moved, 6));
}

// EXTRACT(field FROM x): tdlite_extract('FIELD', x).
void Extract(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(context);
  std::string field = Text(argv[0]), text = Text(argv[1]);
  auto value = ExtractField(text, field);
  if (!value) {
    return ResultError(context, "22007", ErrorCode::InvalidDate, "Cannot extract " + field + " from '" + text + "'.");
  }
  sqlite3_result_int64(context, *value);
}

// Names compare as the job runner upper-cases them: each character as towupper does in the
// C.UTF-8 locale, whatever the locale of the process that loaded this data source. Without that
// locale, ASCII alone.
wint_t UpperAsTheRunner(wint_t character) {
  // Created at the first call and kept for the life of the process, so sessions share it. It is a
  // separate locale object, which leaves the process's own locale unchanged.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return character < 0x80 ? std::towupper(character) : character;
  return ::towupper_l(character, utf8);
}

// The characters of UTF-8 text; empty when the text is no valid UTF-8 (its bytes then count as
// they are).
std::wstring CharactersOf(std::string_view text) {
  // Converting back and comparing reveals invalid input, because a faulty byte sequence does not
  // come back unchanged. Empty text also returns empty, so callers cannot tell the two apart and
  // must handle both by bytes.
  std::wstring characters = Platform::FromUtf8(text);
  return Platform::ToUtf8(characters) == text ? characters : std::wstring();
}

// UPPER(x): every character upper-cased, not ASCII alone as SQLite's own does.
void Upper(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  const std::string text = Text(argv[0]);
  std::wstring characters = CharactersOf(text);
  if (characters.empty()) return ResultText(context, UpperAscii(text));
  // Characters are replaced one for one, so their number stays the same, though the UTF-8 length
  // may change.
  for (wchar_t& character : characters) character = static_cast<wchar_t>(UpperAsTheRunner(static_cast<wint_t>(character)));
  ResultText(context, Platform::ToUtf8(characters));
}

// A scalar subquery: tdlite_single_value(first value, row count); more than one row is an error.
void SingleValue(sqlite3_context* context, int, sqlite3_value** argv) {
  // SQLite itself would quietly use the first row of a scalar subquery, so the row count is passed
  // along to detect more. A count of 0 or 1 hands the first argument through with its type
  // unchanged.
  if (sqlite3_value_int64(argv[1]) > 1) {
    return ResultError(context, "21000", ErrorCode::SubqueryReturnedMoreThanOneValue,
                       "More than one value was returned by a subquery.");
  }
  sqlite3_result_value(context, argv[0]);
}

// The deterministic flag lets SQLite reuse a result for equal arguments, so it must stay false for
// a function whose answer can change between calls.
struct FunctionEntry {
  const char* name;
  int arguments;  // -1: any number
  void (*function)(sqlite3_context*, int, sqlite3_value**);
  bool deterministic;
};

// A fixed argument count makes SQLite reject a wrong call before the callback reads argv. The
// entry "upper" has the name and argument count of SQLite's built-in function and so replaces it
// on this connection.
const FunctionEntry kFunctions[] = {
    {"tdlite_session", 0, Session, false},
    {"tdlite_user", 0, User, false},
    {"tdlite_highest_amp", 0, HighestAmp, true},
    {"tdlite_database", 0, Database, false},
    {"tdlite_current_timestamp", -1, CurrentTimestamp, false},
    {"tdlite_current_date", 0, CurrentDate, false},
    {"tdlite_current_time", -1, CurrentTime, false},
    {"tdlite_random", 2, Random, false},
    {"tdlite_timestamp", -1, ToTimestamp, true},
    {"tdlite_date", -1, ToDate, true},
    {"tdlite_time", -1, ToTime, true},
    {"tdlite_char", 2, ToChar, true},
    {"tdlite_varchar", 2, ToVarchar, true},
    {"tdlite_integer", 1, ToInteger, true},
    {"tdlite_interval", 3, Interval, true},
    {"tdlite_add_interval", 3, AddIntervalFunction, true},
    {"tdlite_extract", 2, Extract, true},
    {"tdlite_single_value", 2, SingleValue, true},
    {"upper", 1, Upper, true},
};

}  // namespace

// SQLite keeps the bare state pointer and gets no destructor for it, so the state must stay at the
// same address for as long as the connection can run these functions.
void RegisterSqlFunctions(sqlite3* db, FunctionState* state) {
  for (const FunctionEntry& entry : kFunctions) {
    int flags = SQLITE_UTF8 | (entry.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, entry.name, entry.arguments, flags, state, entry.function, nullptr, nullptr, nullptr);
  }
}

namespace {

// What a character of NOT CASESPECIFIC text compares by: its upper case, as the runner makes
// it; ASCII letters by their lower case, which orders "_" before them as SQLite's NOCASE does.
char32_t ComparedCharacter(wint_t character) {
  const wint_t upper = character < 0x80 ? character : UpperAsTheRunner(character);
  // The range test looks at the upper-cased result, so a character outside ASCII with an ASCII
  // capital folds as well: 'ı' becomes 'I' and compares as 'i'.
  return upper >= 'A' && upper <= 'Z' ? upper + ('a' - 'A') : upper;
}

// The characters of a text as they compare; bytes of text that is no valid UTF-8 as they are.
std::u32string ComparedText(std::string_view text) {
  std::u32string compared;
  const std::wstring characters = CharactersOf(text);
  if (characters.empty()) {
    for (const char byte : text) compared.push_back(ComparedCharacter(static_cast<unsigned char>(byte)));
  } else {
    for (const wchar_t character : characters) compared.push_back(ComparedCharacter(static_cast<wint_t>(character)));
  }
  return compared;
}

// Both paths below compare by ComparedCharacter, so a pair's order does not depend on which one
// runs. SQLite's indexes on NOCASE columns are stored in this order; if it changes, existing ones
// no longer match and need a REINDEX.
int CompareNotCaseSpecific(void*, int leftLength, const void* left, int rightLength, const void* right) {
  auto withoutTrailingBlanks = [](const void* text, int length) {
    std::string_view view(static_cast<const char*>(text), static_cast<std::size_t>(length));
    const std::size_t end = view.find_last_not_of(' ');
    // Text of blanks alone becomes empty and so equals ''.
    return end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
  };
  const std::string_view a = withoutTrailingBlanks(left, leftLength);
  const std::string_view b = withoutTrailingBlanks(right, rightLength);
  auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // ASCII text, by far the most of it, compares without being decoded.
  if (std::all_of(a.begin(), a.end(), isAscii) && std::all_of(b.begin(), b.end(), isAscii)) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const char32_t x = ComparedCharacter(static_cast<unsigned char>(a[i]));
      const char32_t y = ComparedCharacter(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y ? -1 : 1;
    }
    // With a common beginning the shorter text sorts first: 'ab' comes before 'abc', while 'ab'
    // and 'AB  ' are equal.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  const int order = ComparedText(a).compare(ComparedText(b));
  return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

}  // namespace

// Registering under the built-in name overrides NOCASE for this connection alone, so each
// connection that uses such columns needs this call.
void RegisterTextComparison(sqlite3* db) {
  sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, CompareNotCaseSpecific, nullptr);
}

// An invalid RANDOM range becomes "tdlite-error|5801|22012|Invalid RANDOM range.". The text comes
// last so that it may contain bars itself; the SQLSTATE must not.
std::string EncodeFunctionError(const std::string& sqlState, int code, const std::string& text) {
  return std::string(kErrorMark) + std::to_string(code) + "|" + sqlState + "|" + text;
}

bool DecodeFunctionError(std::string_view message, std::string& sqlState, int& code, std::string& text) {
  // The mark may stand anywhere in the message, so words in front of it do no harm. When this
  // returns false, the output arguments are left untouched.
  std::size_t mark = message.find(kErrorMark);
  if (mark == std::string_view::npos) return false;
  std::string_view rest = message.substr(mark + kErrorMark.size());
  std::size_t first = rest.find('|');
  // A missing first bar carries over into second, so the one test below covers both.
  std::size_t second = first == std::string_view::npos ? first : rest.find('|', first + 1);
  if (second == std::string_view::npos) return false;
  code = std::atoi(std::string(rest.substr(0, first)).c_str());
  sqlState = std::string(rest.substr(first + 1, second - first - 1));
  text = std::string(rest.substr(second + 1));
  return true;
}

}  // namespace Kelvarin::Testing::TdLite
