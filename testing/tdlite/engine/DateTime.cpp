/*
 * Converts dates, time stamps and day-time intervals between text, calendar fields and a count of
 * microseconds, and does the arithmetic on them. Parsing walks the text once with a Reader and
 * then tests the collected fields with IsValid, so an impossible date such as 2024-02-30 ends as
 * nullopt. Moves by days or smaller units go through ToMicroseconds and FromMicroseconds, while
 * months and years are counted on the calendar fields. FormatInterval lays out a difference in
 * microseconds; ExtractField picks one field out of such a text or of a time stamp. The functions
 * share constants but no changing state.
 */
#include "testing/tdlite/engine/DateTime.h"

#include <sys/time.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "testing/tdlite/engine/AsciiText.h"

namespace Kelvarin::Testing::TdLite {

namespace {

constexpr long long kMicrosPerSecond = 1000000LL;
constexpr long long kMicrosPerDay = 86400LL * kMicrosPerSecond;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked; IsValid tests it before it
// calls this.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// The chain of && stops at a month out of range, before DaysInMonth would read outside its table.
// Second 60 is refused, which is why Now clamps a leap second.
bool IsValid(const Timestamp& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.microsecond >= 0 && t.microsecond < 1000000;
}

// Days from 0001-01-01 (proleptic Gregorian calendar).
long long DaysFromCivil(int y, int m, int d) {
  // The year is counted from March, so that a leap day falls at its end and one formula gives the
  // days before each month. For 0001-01-01 the year becomes 0 and doy (153 * 10 + 2) / 5 = 306,
  // which the final shift by 306 brings to 0.
  y -= m <= 2;
  // Integer division cuts toward zero; taking 399 off a negative year first makes the era, a block
  // of 400 years or 146097 days, round down instead.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0000-03-01 based; shift so that 0001-01-01 is 0
}

// The inverse of DaysFromCivil, with the same March-based year and the same shift of 306; a change
// to one needs the matching change in the other.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 306;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // The corrections take out the leap days that doe contains, so that the division by 365 gives a
  // year of the era from 0 to 399.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get back the 1 that
  // DaysFromCivil took off.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Comes to 0, as DaysFromCivil already counts from this day. ToMicroseconds subtracts it and
// FromMicroseconds adds it, so both must use the same value.
const long long kEpochOffsetDays = DaysFromCivil(1, 1, 1);

// A position that only moves forward through a text, which must outlive the reader because just a
// view of it is kept. Take and Word leave the position alone when they fail; Digits may already
// have passed some digits, so its callers give up on failure.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `minDigits` to `maxDigits` digits.
  bool Digits(int minDigits, int maxDigits, int& value, int* count = nullptr) {
    int n = 0;
    value = 0;
    // Stops at maxDigits even when more digits follow, so that the format YYYYMMDD can split
    // 20240229 into 2024, 02 and 29.
    while (n < maxDigits && !AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      value = value * 10 + (text_[pos_++] - '0');
      ++n;
    }
    if (count) *count = n;
    return n >= minDigits;
  }
  bool Word(std::string_view word) {
    if (text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // Only the text's letter is raised, so the word itself must be given in upper case.
      if (std::toupper(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return false;
    }
    pos_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek()))) ++pos_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Digits beyond the sixth (the seven of some repository writers) are cut, never rounded.
bool ReadFraction(Reader& reader, int maxDigits, int& microsecond) {
  int digits = 0, value = 0;
  if (!reader.Digits(1, maxDigits, value, &digits)) return false;
  // Scales the digits to microseconds: "5" becomes 500000, and "1234567" loses its 7 and gives
  // 123456.
  for (int i = digits; i < 6; ++i) value *= 10;
  for (int i = digits; i > 6; --i) value /= 10;
  microsecond = value;
  return true;
}

const char* const kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                   "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

std::string FieldName(IntervalField field) {
  switch (field) {
    case IntervalField::Day: return "DAY";
    case IntervalField::Hour: return "HOUR";
    case IntervalField::Minute: return "MINUTE";
    case IntervalField::Second: return "SECOND";
  }
  return "SECOND";
}

}  // namespace

// Counts from 0001-01-01 00:00:00 as 0, so 0001-01-02 00:00:01 gives 86401000000. The fields are
// not checked here.
long long Timestamp::ToMicroseconds() const {
  long long days = DaysFromCivil(year, month, day) - kEpochOffsetDays;
  return days * kMicrosPerDay + ((hour * 60LL + minute) * 60LL + second) * kMicrosPerSecond + microsecond;
}

Timestamp Timestamp::FromMicroseconds(long long microseconds) {
  long long days = microseconds / kMicrosPerDay;
  long long rest = microseconds % kMicrosPerDay;
  // Division cuts toward zero, so a count before year 1 leaves a negative rest. -1 becomes the
  // last microsecond of 0000-12-31, whose year 0 AddInterval then refuses through IsValid.
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  Timestamp t;
  CivilFromDays(days + kEpochOffsetDays, t.year, t.month, t.day);
  long long seconds = rest / kMicrosPerSecond;
  t.microsecond = static_cast<int>(rest % kMicrosPerSecond);
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

Timestamp Timestamp::Now() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  Timestamp t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // The C library may report a leap second as 60, which IsValid would not accept.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.microsecond = static_cast<int>(now.tv_usec);
  return t;
}

std::optional<Timestamp> ParseTimestamp(std::string_view text) {
  Reader reader(text);
  Timestamp t;
  reader.SkipBlanks();
  // The year needs four digits, but month and day take one or two, so 2024-1-5 is read as well.
  if (!reader.Digits(4, 4, t.year) || !reader.Take('-') || !reader.Digits(1, 2, t.month) || !reader.Take('-') ||
      !reader.Digits(1, 2, t.day)) {
    return std::nullopt;
  }
  if (reader.Take(' ') || reader.Take('T')) {
    reader.SkipBlanks();
    if (!reader.Digits(1, 2, t.hour) || !reader.Take(':') || !reader.Digits(1, 2, t.minute)) return std::nullopt;
    if (reader.Take(':')) {
      if (!reader.Digits(1, 2, t.second)) return std::nullopt;
      // A '.' with no digit after it adds nothing. Up to nine digits are read and cut to six; a
      // tenth stays unread and fails the AtEnd test below.
      if (reader.Take('.') && !reader.AtEnd() && std::isdigit(static_cast<unsigned char>(reader.Peek()))) {
        if (!ReadFraction(reader, 9, t.microsecond)) return std::nullopt;
      }
    }
  }
  reader.SkipBlanks();
  if (!reader.AtEnd() || !IsValid(t)) return std::nullopt;
  return t;
}

std::optional<Timestamp> ParseWithFormat(std::string_view text, std::string_view format) {
  Reader reader(text);
  Timestamp t;
  // Elements are matched in the upper-cased copy, while other characters are compared with
  // `format` itself. One index serves both, so the copy must keep every position.
  std::string f = UpperAscii(format);
  std::size_t i = 0;
  auto starts = [&](std::string_view element) { return f.compare(i, element.size(), element) == 0; };
  while (i < f.size()) {
    bool ok = true;
    // Longer elements must be tested before their own beginnings: YYYY before YY, MMMM and MMM
    // before MM, DDD before DD. Otherwise YYYY would be read as two years of two digits.
    if (starts("YYYY")) {
      ok = reader.Digits(4, 4, t.year);
      i += 4;
    } else if (starts("Y4")) {
      ok = reader.Digits(4, 4, t.year);
      i += 2;
    } else if (starts("YY")) {
      ok = reader.Digits(2, 2, t.year);
      // Two digits fall into 1950 to 2049: 49 gives 2049 and 50 gives 1950.
      t.year += t.year < 50 ? 2000 : 1900;
      i += 2;
    } else if (starts("MMMM") || starts("MMM")) {
      bool full = starts("MMMM");
      ok = false;
      for (int m = 0; m < 12 && !ok; ++m) {
        std::string name = kMonthNames[m];
        // A name that does not match consumes nothing, so the next month is tried at the same
        // place. MMM compares the first three letters only.
        if (reader.Word(full ? name : name.substr(0, 3))) {
          t.month = m + 1;
          ok = true;
        }
      }
      i += full ? 4 : 3;
    } else if (starts("MM")) {
      ok = reader.Digits(2, 2, t.month);
      i += 2;
    } else if (starts("DDD")) {
      int dayOfYear = 0;
      ok = reader.Digits(3, 3, dayOfYear) && dayOfYear >= 1;
      t.month = 1;
      t.day = dayOfYear;  // normalised after the loop
      i += 3;
    } else if (starts("DD")) {
      ok = reader.Digits(2, 2, t.day);
      i += 2;
    } else if (starts("HH")) {
      ok = reader.Digits(2, 2, t.hour);
      i += 2;
    } else if (starts("MI")) {
      ok = reader.Digits(2, 2, t.minute);
      i += 2;
    } else if (starts("SS")) {
      ok = reader.Digits(2, 2, t.second);
      i += 2;
    } else if (starts("S(")) {
      std::size_t close = f.find(')', i);
      if (close == std::string::npos) return std::nullopt;
      std::string inside = f.substr(i + 2, close - i - 2);
      // S(F) stands for six digits. S(n) takes one to n digits, and a count below 1 reads nothing.
      int digits = inside == "F" ? 6 : std::atoi(inside.c_str());
      ok = digits < 1 || ReadFraction(reader, digits, t.microsecond);
      i = close + 1;
    } else if (f[i] == 'B') {
      ok = reader.Take(' ');
      ++i;
    } else {
      ok = reader.Take(format[i]);
      ++i;
    }
    if (!ok) return std::nullopt;
  }
  if (!reader.AtEnd()) return std::nullopt;
  // Waits until the loop is done because the year may follow the day in the format. Day 060 of
  // 2024 is 59 days after January 1, February 29; in 2023 it is March 1. Days up to 31 already are
  // dates in January.
  if (t.month == 1 && t.day > 31) {  // a day of the year
    int dayOfYear = t.day;
    t.day = 1;
    if (dayOfYear > (IsLeap(t.year) ? 366 : 365)) return std::nullopt;
    t = Timestamp::FromMicroseconds(t.ToMicroseconds() + (dayOfYear - 1) * kMicrosPerDay);
  }
  if (!IsValid(t)) return std::nullopt;
  return t;
}

std::string FormatTimestamp(const Timestamp& v, int fractionDigits) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                v.second);
  std::string result = text;
  if (fractionDigits > 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%06d", v.microsecond);
    result += '.';
    // Cuts the fraction instead of rounding it: 123456 with 3 digits gives "123", and more than 6
    // digits are not written.
    result += std::string(fraction, static_cast<std::size_t>(fractionDigits > 6 ? 6 : fractionDigits));
  }
  return result;
}

// Relies on a year of four digits, which puts the date in the first 10 characters and, for
// FormatTime, the time at position 11.
std::string FormatDate(const Timestamp& v) { return FormatTimestamp(v, 0).substr(0, 10); }

std::string FormatTime(const Timestamp& v, int fractionDigits) { return FormatTimestamp(v, fractionDigits).substr(11); }

// A lone seconds field gets two groups, "SECOND(2)(6)"; FromText counts on this layout.
std::string IntervalQualifier::ToText() const {
  std::string text = FieldName(first) + "(" + std::to_string(precision) + ")";
  if (last != first) text += " TO " + FieldName(last);
  if (last == IntervalField::Second) text += "(" + std::to_string(fractionDigits) + ")";
  return text;
}

std::optional<IntervalField> IntervalFieldFromName(std::string_view name) {
  std::string upper = UpperAscii(name);
  if (upper == "DAY") return IntervalField::Day;
  if (upper == "HOUR") return IntervalField::Hour;
  if (upper == "MINUTE") return IntervalField::Minute;
  if (upper == "SECOND") return IntervalField::Second;
  return std::nullopt;
}

std::optional<IntervalQualifier> IntervalQualifier::FromText(std::string_view text) {
  // Only texts written by ToText reach this: "DAY(4) TO SECOND(6)", "HOUR(2)", "SECOND(2)(6)".
  IntervalQualifier q;
  std::string upper = UpperAscii(text);
  std::size_t open = upper.find('(');
  if (open == std::string::npos) return std::nullopt;
  auto first = IntervalFieldFromName(upper.substr(0, open));
  if (!first) return std::nullopt;
  q.first = *first;
  q.precision = std::atoi(upper.c_str() + open + 1);
  q.last = q.first;
  std::size_t to = upper.find(" TO ");
  if (to != std::string::npos) {
    std::size_t end = upper.find('(', to + 4);
    auto last = IntervalFieldFromName(upper.substr(to + 4, end == std::string::npos ? std::string::npos : end - to - 4));
    if (!last) return std::nullopt;
    q.last = *last;
  }
  // In "SECOND(2)(6)" the last group is not the first one and gives the fraction digits; a plain
  // "SECOND(2)" keeps the default of 6.
  if (q.last == IntervalField::Second) {
    std::size_t fraction = upper.rfind('(');
    if (fraction != open || to != std::string::npos) q.fractionDigits = std::atoi(upper.c_str() + fraction + 1);
  }
  return q;
}

// Takes the fields from the largest to the smallest, each from what the one before left over.
// 93784500000 microseconds as DAY(2) TO SECOND(6) give "1 02:03:04.500000"; as HOUR(2) TO MINUTE
// they give "26:03", with the seconds dropped.
std::optional<std::string> FormatInterval(long long microseconds, const IntervalQualifier& q) {
  bool negative = microseconds < 0;
  unsigned long long rest = negative ? static_cast<unsigned long long>(-microseconds)
                                     : static_cast<unsigned long long>(microseconds);
  // Both tables are indexed by the order of IntervalField, Day to Second. The 0 in `range` is
  // never a divisor, since a day can only be the leading field.
  static const unsigned long long unit[] = {static_cast<unsigned long long>(kMicrosPerDay), 3600ULL * 1000000ULL,
                                            60ULL * 1000000ULL, 1000000ULL};
  static const unsigned long long range[] = {0, 24, 60, 60};
  int firstIndex = static_cast<int>(q.first), lastIndex = static_cast<int>(q.last);
  std::string text = negative ? "-" : "";
  for (int index = firstIndex; index <= lastIndex; ++index) {
    unsigned long long value = rest / unit[index];
    rest %= unit[index];
    if (index == firstIndex) {
      // The leading field is not reduced to its usual range, so its precision limits it: with
      // precision 2 the limit is 100, and 100 hours overflow.
      unsigned long long limit = 1;
      for (int d = 0; d < q.precision; ++d) limit *= 10;
      if (value >= limit) return std::nullopt;
      text += std::to_string(value);
    } else {
      char field[24];
      std::snprintf(field, sizeof field, "%02llu", value % range[index]);
      text += (index == 1 ? " " : ":");
      text += field;
    }
    if (index == 3 && q.fractionDigits > 0) {
      char fraction[24];
      std::snprintf(fraction, sizeof fraction, "%06llu", rest);
      text += '.';
      text += std::string(fraction, static_cast<std::size_t>(q.fractionDigits > 6 ? 6 : q.fractionDigits));
    }
  }
  return text;
}

std::optional<long long> ExtractField(std::string_view text, std::string_view field) {
  std::string name = UpperAscii(field);
  // Intervals fail here because a time stamp needs a four-digit year followed by '-', and then go
  // on below.
  if (auto stamp = ParseTimestamp(text)) {
    if (name == "YEAR") return stamp->year;
    if (name == "MONTH") return stamp->month;
    if (name == "DAY") return stamp->day;
    if (name == "HOUR") return stamp->hour;
    if (name == "MINUTE") return stamp->minute;
    if (name == "SECOND") return stamp->second;
    return std::nullopt;
  }
  // An interval: [-]lead[ HH][:MI][:SS[.f]]; a space marks a leading day field, a '.' a seconds field.
  std::string value(text);
  bool negative = !value.empty() && value[0] == '-';
  if (negative) value.erase(0, 1);
  std::vector<long long> parts;
  std::string current;
  bool hasDay = value.find(' ') != std::string::npos;
  bool hasFraction = value.find('.') != std::string::npos;
  for (char c : value) {
    if (c == ' ' || c == ':') {
      parts.push_back(std::atoll(current.c_str()));
      current.clear();
    } else if (c == '.') {
      // The fraction is dropped, so SECOND of "1 02:03:04.5" is 4.
      break;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      current += c;
    } else {
      return std::nullopt;
    }
  }
  parts.push_back(std::atoll(current.c_str()));
  // Which field the first part holds.
  int firstIndex;
  if (hasDay) {
    firstIndex = 0;
  } else {
    int count = static_cast<int>(parts.size());
    int lastIndex = hasFraction ? 3 : (count == 1 ? -1 : 2);
    if (lastIndex < 0) {  // a single field: whatever is asked for
      return negative ? -parts[0] : parts[0];
    }
    // Counts back from the last field: "05:30.250000" has two parts and a fraction, so 3 - 2 + 1 =
    // 2 and the first part holds minutes.
    firstIndex = lastIndex - count + 1;
  }
  auto wanted = IntervalFieldFromName(name);
  if (!wanted) return std::nullopt;
  // A field that the interval does not contain gives nullopt. The sign applies to whichever part
  // is asked for: HOUR of "-1 02" is -2.
  int index = static_cast<int>(*wanted) - firstIndex;
  if (index < 0 || index >= static_cast<int>(parts.size())) return std::nullopt;
  return negative ? -parts[static_cast<std::size_t>(index)] : parts[static_cast<std::size_t>(index)];
}

std::optional<Timestamp> AddInterval(const Timestamp& value, double amount, std::string_view unit) {
  std::string name = UpperAscii(unit);
  if (name == "YEAR" || name == "MONTH") {
    // The amount is rounded to whole units before years become months, so 1.5 years move by 24
    // months.
    long long months = static_cast<long long>(std::llround(amount)) * (name == "YEAR" ? 12 : 1);
    // Months since year 0 carry over the year end without a special case. 2024-01-31 plus one
    // month gives 24289, which is 2024 and month 2; day 31 does not exist there, so the result is
    // nullopt.
    long long index = value.year * 12LL + (value.month - 1) + months;
    Timestamp moved = value;
    moved.year = static_cast<int>(index / 12);
    moved.month = static_cast<int>(index % 12) + 1;
    if (!IsValid(moved)) return std::nullopt;
    return moved;
  }
  long long unitMicros = name == "DAY" ? kMicrosPerDay
                         : name == "HOUR" ? 3600LL * kMicrosPerSecond
                         : name == "MINUTE" ? 60LL * kMicrosPerSecond
                         : name == "SECOND" ? kMicrosPerSecond
                                            : 0;
  if (unitMicros == 0) return std::nullopt;
  // Fractions of a unit count here: 0.5 DAY is 43200000000 microseconds. FromMicroseconds yields
  // real calendar days, so the test below is there for the year leaving 1 to 9999.
  Timestamp moved = Timestamp::FromMicroseconds(value.ToMicroseconds() + std::llround(amount * static_cast<double>(unitMicros)));
  if (!IsValid(moved)) return std::nullopt;
  return moved;
}

}  // namespace Kelvarin::Testing::TdLite
