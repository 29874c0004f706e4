// A stored heading line read as the section directive reads it, by the
// compiler's name scanner.
#pragma once

#include <string>
#include <string_view>

#include "scan/name.h"

namespace helpc::read {

struct HeadingInfo {
  bool IsHeading = false;  // blanks, then \section
  std::string Name;        // normalised as the section directive does
  bool Malformed = false;  // a scanner reported an error on the heading
  int Identifier = -1;     // a \'n' still standing in the line, or -1
};

// Reads a stored heading line as the section directive reads it; the name
// scanner tells `events`, when given, what it meets in the name.
HeadingInfo ReadHeading(std::string_view text, NameEvents* events = nullptr);

}  // namespace helpc::read
