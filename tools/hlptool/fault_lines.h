// The faults of a help file as hlptool's commands print them.
#pragma once

#include <string>
#include <vector>

#include "read/help_reader.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// One line each, naming `file` and the fault's byte offset.
std::string FaultLines(const std::string& file, const std::vector<HelpFault>& faults);

}  // namespace helpc::tool
