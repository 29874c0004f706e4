// hlptool's exit statuses.
#pragma once

namespace helpc::tool {

inline constexpr int kToolSound = 0;   // the file is sound, or help or version shown
inline constexpr int kToolFaults = 1;  // faults found, or the file could not be read or written
inline constexpr int kToolUsage = 2;   // the command line is wrong, or an output's safety cannot be known

}  // namespace helpc::tool
