// What a help file says beyond its byte structure: the name of each section,
// read from its heading line, and the links of its body lines. Both are
// found by the compiler's own scanners, run over the stored lines in pass 1
// (so nothing is edited) with their diagnostics discarded. Opening a file
// reads its tables and every heading and checks every body; the strings of
// a body are read again when they are asked for, one section at a time.
// check, dump and every other view of a file are made from them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ground/text.h"
#include "read/byte_source.h"
#include "read/help_reader.h"

namespace helpc::read {

enum class LinkKind {
  kSection,      // a number from 0 to LastSection, then a blank
  kDummy,        // 32767, then a blank: the reserved target DUMMY
  kCut,          // digits (maybe none) running to the end of a 255-character line
  kNoNumber,     // no digits and blank right after the bracket
  kLeadingZero,  // a number written with a leading zero
  kNoSection,    // a number that names no section
};

struct FoundLink {
  int Position = 0;  // 1-based position in the line right after the bracket
  LinkKind Kind = LinkKind::kNoNumber;
  std::uint32_t Number = 0;  // the digits' value (saturated), for the kinds with digits
};

// The links of a stored body line that the compiler's body scan met in
// pass 2, in that order: the links of the line as a pass-1 scan finds them,
// and those that the scan found again inside a link's text after inserting
// its number, but not those that such a link's text swallowed.
std::vector<FoundLink> FindLinks(std::string_view text, int last_section);

// FindLinks the long way, for every line by the scans again from where
// pass 2 went on (FindLinks takes a shorter way where no link's text holds
// a backslash): for tests and the fuzzer, which hold the two to each other.
std::vector<FoundLink> RescanLinks(std::string_view text, int last_section);

// The position (1-based) of the first closing character `closing` or
// backslash in `line` from `start` on, or line.Length() + 1: where the name
// scanner stops in a link's text that holds no backslash, and where a
// backslash shows that the text holds one.
int LinkTextStop(const Text& line, int start, unsigned char closing);

// The kind and number of the link whose text begins at `start` (1-based,
// right after its bracket) in a stored line.
FoundLink ClassifyLink(std::string_view text, int start, int last_section);

bool IsLinkFault(LinkKind kind);

// One string of a body that was read: its file offset (that of its length
// byte), its characters (a view into the body's bytes) and, for a body
// line, its links.
struct StoredString {
  std::uint64_t Offset = 0;
  std::string_view Text;
  std::vector<FoundLink> Links;
};

struct SectionContents {
  // The name, when the body was read and begins with a heading line.
  std::optional<std::string> Name;
  // The heading line as stored, when the body was read.
  std::string Heading;
};

// The strings of one section's body, read when asked for.
struct SectionBody {
  SectionBody() = default;
  SectionBody(SectionBody&&) = default;
  SectionBody& operator=(SectionBody&&) = default;
  SectionBody(const SectionBody&) = delete;  // the strings view the bytes
  SectionBody& operator=(const SectionBody&) = delete;

  std::vector<unsigned char> Bytes;
  // The strings, heading line first; empty when the body was not read.
  std::vector<StoredString> Strings;
  BodyOutcome Outcome = BodyOutcome::kNotRead;
};

struct HelpContents {
  // Where the bytes are read from (borrowed bytes, or a file's).
  std::unique_ptr<ByteSource> Source;
  HelpFileView File;
  std::vector<SectionContents> Sections;  // sections 0 to LastSection, as far as the tables were read
  // Every fault, reader's and contents' alike, sorted by offset; a last
  // entry counts those not listed.
  std::vector<HelpFault> Faults;

  // The name of section n, when the file holds one.
  const std::string* NameOf(std::uint64_t n) const {
    if (n >= Sections.size()) return nullptr;
    const SectionContents& s = Sections[static_cast<std::size_t>(n)];
    return s.Name ? &*s.Name : nullptr;
  }
};

// Reads the contents of a help file's bytes, which are borrowed: they must
// outlive the contents.
HelpContents ReadHelpContents(std::span<const unsigned char> bytes);

// Reads the contents from a source of bytes, which they keep.
HelpContents ReadHelpContents(std::unique_ptr<ByteSource> source);

// The contents as far as the trailer and the tables give them, from a
// source that they keep, with no body read (help_reader.h's
// ReadHelpTables): the names come with TakeHeading, the bodies with
// TakeBody, each when it is asked for; its faults are then added to
// Faults, in the order of their offsets.
HelpContents ReadHelpTables(std::unique_ptr<ByteSource> source);
// The names of sections from their heading lines (the first string of each
// body: {n, heading}), where they have none yet.
void TakeHeadings(HelpContents& h, std::span<const std::pair<std::size_t, std::string_view>> headings);
// Reads and checks the body of section n, once; true when it is sound, so
// that ReadSectionBody and SectionPage show it.
bool TakeBody(HelpContents& h, std::size_t n);

// Opens the help file `name` and reads its contents; nothing, with
// `problem` set, when it cannot be opened or read.
std::optional<HelpContents> OpenHelpContents(const std::string& name, std::string& problem);
std::optional<HelpContents> OpenHelpContents(std::FILE* file, std::string& problem);  // a file the caller has open

// The strings of section n with their links; empty, with the Outcome that
// says why, when its body was not sound at open or cannot be read again as
// it was then (see the source's Problem()).
SectionBody ReadSectionBody(const HelpContents& h, std::size_t n);

}  // namespace helpc::read
