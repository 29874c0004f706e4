/*
 * Keeps the faults in the order given; an empty list gives an empty string.
 */
#include "fault_lines.h"

namespace helpc::tool {

std::string FaultLines(const std::string& file, const std::vector<HelpFault>& faults) {
  std::string lines;
  for (const HelpFault& f : faults) lines += file + ": offset " + Num(f.Offset) + ": " + f.What + "\n";
  return lines;
}

}  // namespace helpc::tool
