// The faults of a help file as hlptool's commands print them.
#pragma once

#include <string>
#include <vector>

#include "helpc/help_reader.h"

namespace helpc::tool {

// One line each, naming `file` and the fault's byte offset.
std::string FaultLines(const std::string& file, const std::vector<HelpFault>& faults);

}  // namespace helpc::tool
