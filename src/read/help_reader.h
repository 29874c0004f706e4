// The reader of help files: from the bytes of a file, the trailer, the area
// table, the section table and the section bodies, every count and offset
// checked against the bytes that are there before it is used. Whatever does
// not hold is reported as a fault at its byte offset; the reader takes in
// what it can still read soundly, so that a damaged file can be listed too.
//
// The reader opens a file by its trailer and its tables and keeps only
// those: each body is read when it is checked and again when it is asked
// for, one at a time, so that what it keeps is proportional to the tables
// that the file really holds, whatever the size of its bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ground/records.h"
#include "read/byte_source.h"

namespace helpc::read {

// A number as decimal text, for messages and listings.
template <class Int>
std::string Num(Int v) {
  return std::to_string(v);
}

// Bytes 32 to 126 as themselves, all others as \xNN (hexadecimal, capital
// letters): how the listings show the strings of a file.
std::string Readable(std::string_view s);

// "section N: ", the start of a fault about section N.
inline std::string SectionLabel(std::size_t n) { return "section " + Num(n) + ": "; }

struct HelpFault {
  std::uint64_t Offset;  // byte offset in the file that the fault concerns
  std::string What;
};

struct HelpAreaView {
  AreaEntry Entry;
  std::uint64_t EntryOffset = 0;
};

struct HelpSectionView {
  SectionEntry Entry;
  std::uint64_t EntryOffset = 0;
  // The body lies within the region of the bodies and its strings were
  // walked, StringCount of them, without running past BodySize; only then
  // may ReadBody be used on it. Where a string's length runs past the
  // body's end (a fault), the strings before it are read all the same and
  // BodyCut is set: the string that runs past and whatever follows it are
  // lost, not the strings before it.
  bool BodyRead = false;
  bool BodyCut = false;
  std::uint32_t StringCount = 0;
};

struct HelpFileView {
  // Where the bytes are read from; it must outlive the view.
  const ByteSource* Source = nullptr;
  std::uint64_t Size = 0;

  // The last 10 bytes, decoded; present when the file has at least 10 bytes.
  bool HasTrailer = false;
  HelpTrailer Trailer;
  std::uint64_t TrailerOffset = 0;

  // The tables, read when the trailer's counts are in range and the file
  // holds them in front of the trailer. They are taken from the end of the
  // file, where they stand whatever AreaTablePosition claims.
  bool TablesRead = false;
  std::uint64_t AreaTableOffset = 0;
  std::uint64_t SectionTableOffset = 0;
  std::vector<HelpAreaView> Areas;        // areas 1 to AreaCount
  std::vector<HelpSectionView> Sections;  // sections 0 to LastSection

  std::vector<HelpFault> Faults;  // in the order they were found
  std::uint64_t FaultsNotListed = 0;

  // When the file holds no sound trailer (one whose counts are in range and
  // whose tables end the file) but reads from offset 0 to its end as
  // section bodies (each a heading line and the strings after it, at most
  // 64000 bytes), as a compile that failed in its second pass leaves it:
  // the number of those bodies. 0 otherwise.
  std::uint64_t BodiesOnly = 0;

  // When the tables were not read (a file cut short, or bodies only), the
  // sections are taken from the bodies at the start of the file: every
  // body that the next one follows, and the last when the bytes end with
  // it, is whole and is a section (without an identifier; no area lists
  // it). Their number; 0 when the sections are the tables'.
  std::uint64_t Recovered = 0;

  // The last section there is: LastSection where the tables were read, the
  // last recovered section otherwise; -1 for none.
  int LastSectionShown() const { return static_cast<int>(Sections.size()) - 1; }
};

// At most this many faults are kept; the rest are only counted, so that the
// memory for faults stays small whatever the file holds.
inline constexpr std::size_t kMaxListedFaults = 1000;

// Called with the view as far as it is read, each section's number and its
// body as the reader has read and walked it (BodyRead set), in section
// order, while the file is read.
using BodyVisit =
    std::function<void(const HelpFileView& view, std::size_t section, std::span<const unsigned char> body)>;

// Reads the trailer and tables of `source` and checks every body. A read
// of the source that fails leaves the part it concerns unread; the source's
// Problem() then says why.
HelpFileView ReadHelpFile(const ByteSource& source, const BodyVisit& visit = {});

// Reads the trailer and tables of `source` and checks them, but reads no
// body: each is read and checked by ReadAndCheckBody when it is first asked
// for (as ReadHelpFile checks it), so that opening costs the tables alone
// where the bytes come slowly (over a network). The faults of a body are
// known once it was read; those that only every body together shows (the
// largest string count against MaxSectionLines, bodies that overlap, a file
// of bodies without tables) are not looked for.
HelpFileView ReadHelpTables(const ByteSource& source);

// The body of section n into `body`, read and checked the first time it is
// asked for (BodyRead, BodyCut and StringCount then set, its faults added),
// as ReadBody gives it after that; false when not even its heading line
// holds, or it cannot be read. Asked for again after false, it checks it
// again (and adds its faults again).
bool ReadAndCheckBody(HelpFileView& view, std::size_t n, std::vector<unsigned char>& body);

// The sections of area `a` (counted from 0) that the file holds: its entry's
// First to Last with Last cut to the last section there is; none (First and
// Last -1) when the entry lists none (First -1), or none that is there, or
// runs backwards (a damaged file: its fault is listed).
struct AreaSections {
  int First = -1, Last = -1;
};
AreaSections SectionsOfArea(const HelpFileView& view, std::size_t a);

// Records a fault, or only counts it once kMaxListedFaults are kept.
void AddHelpFault(HelpFileView& view, std::uint64_t offset, std::string what);

// What reading a body again gave.
enum class BodyOutcome {
  kRead,     // the body, as sound as when the file was opened
  kNotRead,  // the body was not sound when the file was opened (a fault says why)
  kChanged,  // the file changed since it was opened: the body is not what was checked
  kFailed,   // the read failed (the source's Problem() says why)
};

// The body of a section into `body`, checked as it was when the file was
// opened: its strings run to its end, as many as then. Anything but kRead
// leaves `body` empty.
BodyOutcome ReadBody(const HelpFileView& view, const HelpSectionView& section, std::vector<unsigned char>& body);

// Walks the strings of a body: visit(offset, text) with the file offset of
// each string's length byte and its characters. A string whose length runs
// past the body's end is not visited: the walk stops there, and false says
// so.
template <class Visit>
bool ForEachString(std::span<const unsigned char> body, std::uint64_t body_offset, Visit&& visit) {
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t n = body[at];
    if (n > body.size() - at - 1) return false;
    const auto* chars = reinterpret_cast<const char*>(body.data() + at + 1);
    visit(body_offset + at, std::string_view(chars, n));
    at += 1 + n;
  }
  return true;
}

}  // namespace helpc::read
