#pragma once
// Dates, times and day-time intervals as this data source stores them: text in local time,
// 'YYYY-MM-DD HH:MI:SS' with an optional fraction of up to 6 digits; 'YYYY-MM-DD' for dates.

#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin::Testing::TdLite {

struct Timestamp {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int microsecond = 0;

  // Microseconds since 0001-01-01 00:00:00 (no time zone: the wall clock as written).
  long long ToMicroseconds() const;
  static Timestamp FromMicroseconds(long long microseconds);
  static Timestamp Now();  // local time
};

// Accepts 'YYYY-MM-DD', 'YYYY-MM-DD HH:MI[:SS[.fraction]]' (also with 'T' between date and time),
// with blanks around. nullopt when the text is not a valid date or time stamp.
std::optional<Timestamp> ParseTimestamp(std::string_view text);
// Reads text laid out as a Teradata FORMAT phrase says: YYYY, YY, MMMM, MMM, MM, DDD, DD, HH, MI,
// SS, S(n) or S(F) for the fraction, B for a blank, other characters as written.
std::optional<Timestamp> ParseWithFormat(std::string_view text, std::string_view format);

// 'YYYY-MM-DD HH:MI:SS' followed by '.' and `fractionDigits` digits when that is above 0.
std::string FormatTimestamp(const Timestamp& value, int fractionDigits);
std::string FormatDate(const Timestamp& value);
std::string FormatTime(const Timestamp& value, int fractionDigits);

enum class IntervalField { Day, Hour, Minute, Second };

// A day-time interval qualifier such as DAY(4) TO SECOND(6).
struct IntervalQualifier {
  IntervalField first = IntervalField::Day;
  int precision = 2;  // digits of the leading field
  IntervalField last = IntervalField::Second;
  int fractionDigits = 6;

  // "DAY(4) TO SECOND", as the text that the rewriter hands to the SQL function.
  std::string ToText() const;
  static std::optional<IntervalQualifier> FromText(std::string_view text);
};

std::optional<IntervalField> IntervalFieldFromName(std::string_view name);

// The difference laid out as Teradata shows an interval: leading field, then " HH", ":MI",
// ":SS.ffffff" as the qualifier says ("  1 02:05:00.000000" becomes "1 02:05:00.000000" here:
// no padding, a leading "-" for a negative interval). nullopt when the leading field needs more
// digits than the qualifier's precision (Teradata's interval field overflow).
std::optional<std::string> FormatInterval(long long microseconds, const IntervalQualifier& qualifier);

// One field of an interval written by FormatInterval, or of a time stamp or date text.
std::optional<long long> ExtractField(std::string_view text, std::string_view field);

// A time stamp or date moved by `amount` units of YEAR, MONTH, DAY, HOUR, MINUTE or SECOND.
// nullopt when a month move lands on a day that the month does not have (Teradata refuses it).
std::optional<Timestamp> AddInterval(const Timestamp& value, double amount, std::string_view unit);

}  // namespace Kelvarin::Testing::TdLite
