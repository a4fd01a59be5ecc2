#pragma once
// Why the last print of a data window could not start, in the user's words: "" when it started
// or the user cancelled it.
#include <string>

namespace runtime {

std::string lastPrintFailure();

}  // namespace runtime
