// What a help file says beyond its byte structure: the name of each section,
// read from its heading line, and the links of its body lines. Both are
// found by the compiler's own scanners, run over the stored lines in pass 1
// (so nothing is edited) with their diagnostics discarded. The contents are
// read once; check, dump and every other view of a file are made from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "help_reader.h"
#include "scan/name.h"

namespace helpc::tool {

struct HeadingInfo {
  bool IsHeading = false;  // blanks, then \section
  std::string Name;        // normalised as the section directive does
  bool Malformed = false;  // a scanner reported an error on the heading
  int Identifier = -1;     // a \'n' still standing in the line, or -1
};

// Reads a stored heading line as the section directive reads it; the name
// scanner tells `events`, when given, what it meets in the name.
HeadingInfo ReadHeading(std::string_view text, NameEvents* events = nullptr);

enum class LinkKind {
  kSection,      // a number from 0 to LastSection, then a blank
  kDummy,        // 32767, then a blank: the reserved target DUMMY
  kCut,          // digits (maybe none) running to the end of a 255-character line
  kNoNumber,     // no digits and blank right after the bracket
  kLeadingZero,  // a number written with a leading zero
  kNoSection,    // a number that names no section
};

struct LinkInfo {
  int Position = 0;  // 1-based position in the line right after the bracket
  LinkKind Kind = LinkKind::kNoNumber;
  std::uint32_t Number = 0;  // the digits' value (saturated), for the kinds with digits
};

// The links of a stored body line that the compiler's body scan met in
// pass 2, in that order: the links of the line as a pass-1 scan finds them,
// and those that the scan found again inside a link's text after inserting
// its number, but not those that such a link's text swallowed.
std::vector<LinkInfo> FindLinks(std::string_view text, int last_section);

bool IsLinkFault(LinkKind kind);

// One string of a body that was read: its file offset (that of its length
// byte), its characters (a view into the file's bytes) and, for a body
// line, its links.
struct StoredString {
  std::uint64_t Offset = 0;
  std::string_view Text;
  std::vector<LinkInfo> Links;
};

struct SectionContents {
  // The name, when the body was read and begins with a heading line.
  std::optional<std::string> Name;
  // The strings, heading line first; empty when the body was not read.
  std::vector<StoredString> Strings;
};

struct HelpContents {
  HelpFileView File;
  std::vector<SectionContents> Sections;  // sections 0 to LastSection, as far as the tables were read
  // Every fault, reader's and contents' alike, sorted by offset; a last
  // entry counts those not listed.
  std::vector<HelpFault> Faults;

  // The name of section n, when the file holds one.
  const std::string* NameOf(std::uint64_t n) const {
    return n < Sections.size() && Sections[n].Name ? &*Sections[n].Name : nullptr;
  }
};

// Reads the contents of a help file's bytes, which must outlive them.
HelpContents ReadHelpContents(std::span<const unsigned char> bytes);

}  // namespace helpc::tool
