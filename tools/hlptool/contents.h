// What a help file says beyond its byte structure: the name of each section,
// read from its heading line, and the link numbers in its body lines. Both
// are found by the compiler's own scanners, run over the stored lines in
// pass 1 (so nothing is edited) on a scratch compiler whose diagnostics are
// discarded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/help_reader.h"

namespace helpc::tool {

struct HeadingInfo {
  bool is_heading = false;  // blanks, then \section
  std::string name;         // normalised as the section directive does
  bool malformed = false;   // a scanner reported an error on the heading
  int identifier = -1;      // a \'n' still standing in the line, or -1
};

// Reads a stored heading line as the section directive reads it.
HeadingInfo ReadHeading(std::string_view text);

enum class LinkKind {
  kSection,      // a number from 0 to LastSection, then a blank
  kDummy,        // 32767, then a blank: the reserved target DUMMY
  kCut,          // digits (maybe none) running to the end of a 255-character line
  kNoNumber,     // no digits and blank right after the bracket
  kLeadingZero,  // a number written with a leading zero
  kNoSection,    // a number that names no section
};

struct LinkInfo {
  int position = 0;  // 1-based position in the line right after the bracket
  LinkKind kind = LinkKind::kNoNumber;
  std::uint32_t number = 0;  // the digits' value (saturated), for the kinds with digits
};

// The links of a stored body line that the compiler's body scan met in
// pass 2, in that order: the links of the line as a pass-1 scan finds them,
// and those that the scan found again inside a link's text after inserting
// its number, but not those that such a link's text swallowed.
std::vector<LinkInfo> FindLinks(std::string_view text, int last_section);

bool IsLinkFault(LinkKind kind);

struct HelpContents {
  HelpFileView file;
  // The name of each section whose body was read and begins with a
  // heading line.
  std::vector<std::optional<std::string>> names;
  // Every fault, reader's and contents' alike, sorted by offset.
  std::vector<HelpFault> faults;
};

HelpContents ReadHelpContents(std::span<const unsigned char> bytes);

}  // namespace helpc::tool
