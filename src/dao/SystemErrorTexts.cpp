/*
 * Returns the empty text for every status code and ignores the argument.
 */
#include "dao/SystemErrorTexts.h"

namespace Kelvarin {

std::string GetNtStatusMessage(std::uint32_t) { return {}; }

}  // namespace Kelvarin
