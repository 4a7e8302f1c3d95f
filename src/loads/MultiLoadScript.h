#pragma once
// The MultiLoad control script of a file load: the log table, the options, the work and error
// tables, the layout of the data file's fields, the insert and the import of the file.

#include <string>

#include "loads/FastLoadScript.h"

namespace Kelvarin {

// The same inputs as a FastLoad script, names quoted the same way; each field is named as the
// insert names its column, whole, and the loaded file stands between single quotes with its
// quotes doubled, the script's found name. Lines end with a line feed.
LoaderScript BuildMultiLoadControlScript(const FastLoadScriptInput& input);

}  // namespace Kelvarin
