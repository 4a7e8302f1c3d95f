#pragma once
// Tokens between two "$" in the names a load gives files (renamed data and trigger files, the
// targets of file actions): the load's sequence and the date and time of the run.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace Kelvarin {

// Replaces the first "$" token pair again and again, each time from the start of the text:
// "SEQUENCE" (any case) becomes the sequence; a token holding "MM", "DD", "HH", "MI" or "SS" (or
// "YYYY", or "YY" when `twoDigitYearIsDate`) becomes the local time `now` as year ("%04d" for
// "YYYY", else two digits for "YY"), month, day, hour, minute and second, each only when the
// token holds its letters and always in that order. Any other token ends the replacement and
// stays, with the rest. Nullopt when `sequence` gives none (the sequence could not be drawn).
std::optional<std::wstring> ReplaceLoadFileTokens(std::wstring text, const std::tm& now, bool twoDigitYearIsDate,
                                                  const std::function<std::optional<std::int32_t>()>& sequence);

}  // namespace Kelvarin
