#include "read/help_reader.h"

#include <string>
#include <vector>

#include "ground/text.h"
#include "scan/arguments.h"
#include "scan/classify.h"

namespace helpc::read {

namespace {


std::string AreaLabel(std::size_t k) { return "area " + Num(k) + ": "; }

// The bounds of the tables, as the faults name them.
const std::string kSectionRange = "0.." + Num(kMaxSections - 1);
const std::string kAreaRange = "1.." + Num(kMaxAreas);
const std::string kBodySizeRange = "1.." + Num(kMaxBodySize);
const std::string kIdentifierRange = "0.." + Num(kNumberLimit);

// Only records faults. ReadStructure tests LastSection and AreaCount again to decide whether to go
// on; a MaxSectionLines of 0 is reported but does not stop the reading.
void CheckTrailerFields(HelpFileView& v) {
  const HelpTrailer& t = v.Trailer;
  const std::uint64_t at = v.TrailerOffset;
  if (t.LastSection < 0 || t.LastSection >= kMaxSections) {
    AddHelpFault(v, at + 4, "LastSection " + Num(int{t.LastSection}) + " is not in " + kSectionRange);
  }
  if (t.AreaCount < 1 || t.AreaCount > kMaxAreas) {
    AddHelpFault(v, at + 6, "AreaCount " + Num(int{t.AreaCount}) + " is not in " + kAreaRange);
  }
  if (t.MaxSectionLines < 1) AddHelpFault(v, at + 8, "MaxSectionLines is 0, not at least 1");
}

// Locates and decodes the two tables in front of the trailer.
void ReadTables(HelpFileView& v) {
  const HelpTrailer& t = v.Trailer;
  const std::uint64_t area_bytes = kAreaEntrySize * t.AreaCount;
  // Needs LastSection checked against its range beforehand: a negative one would turn into a huge
  // count here.
  const std::uint64_t section_count = static_cast<std::uint64_t>(t.LastSection) + 1;
  const std::uint64_t section_bytes = kSectionEntrySize * section_count;
  const std::uint64_t size = v.Size;
  // For a 79-byte file with one area and two sections: 49 + 4*1 + 8*2 + 10 = 79. A mismatch is
  // reported but does not end the reading, since the tables are found from the trailer and not
  // from AreaTablePosition.
  const std::uint64_t expected = std::uint64_t{t.AreaTablePosition} + area_bytes + section_bytes + kTrailerSize;
  if (expected != size) {
    AddHelpFault(v, v.TrailerOffset,
                 "file size " + Num(size) + " does not match AreaTablePosition " + Num(std::uint64_t{t.AreaTablePosition}) +
                     " + 4*AreaCount + 8*(LastSection+1) + 10 = " + Num(expected));
  }
  // Without this return the unsigned subtractions below would wrap and give offsets far past the
  // file.
  if (area_bytes + section_bytes > v.TrailerOffset) {
    AddHelpFault(v, 0,
                 "file of " + Num(size) + " bytes is too short for its area and section tables (" +
                     Num(area_bytes + section_bytes) + " bytes) and trailer");
    return;
  }
  // The tables stand right before the trailer: with the trailer at 69, two section entries begin
  // at 69 - 16 = 53 and one area entry at 53 - 4 = 49.
  const std::uint64_t section_table = v.TrailerOffset - section_bytes;
  const std::uint64_t area_table = section_table - area_bytes;
  std::vector<unsigned char> tables(static_cast<std::size_t>(area_bytes + section_bytes));
  if (!v.Source->ReadAt(area_table, tables)) return;
  v.SectionTableOffset = section_table;
  v.AreaTableOffset = area_table;
  v.TablesRead = true;
  v.Areas.reserve(t.AreaCount);
  for (std::uint64_t k = 0; k < t.AreaCount; ++k) {
    v.Areas.push_back({DecodeAreaEntry(tables.data() + kAreaEntrySize * k), area_table + kAreaEntrySize * k});
  }
  v.Sections.reserve(static_cast<std::size_t>(section_count));
  for (std::uint64_t n = 0; n < section_count; ++n) {
    // Counts from the start of the buffer, which is also the start of the area table. Entry 1
    // after one area is at 4 + 8 = 12, and so at 49 + 12 = 61 in the file.
    const std::uint64_t at = area_bytes + kSectionEntrySize * n;
    v.Sections.push_back({DecodeSectionEntry(tables.data() + at), area_table + at, false, 0});
  }
}

// Offsets chained from 0, each body 1 to 64000 bytes, the last one ending at
// AreaTablePosition. An entry is compared with the end of the entry before
// it; when that entry was the odd one out and this one follows on the sizes
// before it, the one wrong offset is not blamed on its neighbour too.
void CheckChain(HelpFileView& v) {
  std::uint64_t previous_end = 0;  // where the body before ends
  std::uint64_t sizes = 0;         // the sizes of the bodies before, summed
  bool previous_sound = true;
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    const HelpSectionView& s = v.Sections[n];
    const std::uint64_t offset = s.Entry.BodyOffset;
    const bool sound = offset == previous_end;
    // With sizes 31, 18, 10 and offsets 0, 40, 49, section 1 is reported because 40 is not 31.
    // Section 2 then misses the end 58, but 49 is the sum 31 + 18, so it passes without a fault.
    if (!sound && (previous_sound || offset != sizes)) {
      AddHelpFault(v, s.EntryOffset,
                   SectionLabel(n) + "BodyOffset " + Num(offset) +
                       (n == 0 ? std::string(" is not 0")
                               : " is not where the body of section " + Num(static_cast<std::uint64_t>(n - 1)) +
                                     " ends (" + Num(previous_end) + ")"));
    }
    if (s.Entry.BodySize < 1 || s.Entry.BodySize > kMaxBodySize) {
      AddHelpFault(v, s.EntryOffset + 4,
                   SectionLabel(n) + "BodySize " + Num(std::uint64_t{s.Entry.BodySize}) + " is not in " + kBodySizeRange);
    }
    if (s.Entry.Identifier < -1) {
      AddHelpFault(v, s.EntryOffset + 6,
                   SectionLabel(n) + "Identifier " + Num(int{s.Entry.Identifier}) + " is neither -1 nor in " + kIdentifierRange);
    }
    previous_sound = sound;
    // The end is taken from the stored offset even when that was wrong, so bodies that all moved
    // by the same amount are reported once, at the entry where the shift begins.
    previous_end = offset + s.Entry.BodySize;
    sizes += s.Entry.BodySize;
  }
  // Calling back() needs at least one section, which the check of LastSection before the tables
  // ensures.
  if (previous_end != v.Trailer.AreaTablePosition) {
    AddHelpFault(v, v.Sections.back().EntryOffset,
                 "the last section body ends at " + Num(previous_end) + ", not at AreaTablePosition " +
                     Num(std::uint64_t{v.Trailer.AreaTablePosition}));
  }
}

// Walks the strings of the body of section n, read into `body`, and checks
// them: BodyRead, BodyCut and StringCount set and `body` cut to the strings
// that hold, unless not even the heading line holds (false). `whole` says
// whether every string held.
bool CheckBody(HelpFileView& v, std::size_t n, std::vector<unsigned char>& body, bool& whole) {
  HelpSectionView& s = v.Sections[n];
  const std::uint64_t start = s.Entry.BodyOffset;
  const std::uint64_t end = start + body.size();
  std::uint32_t count = 0;
  std::uint64_t at = start;
  whole = true;
  while (at < end) {
    const std::uint64_t n_chars = body[static_cast<std::size_t>(at - start)];
    if (at + 1 + n_chars > end) {
      AddHelpFault(v, at,
                   SectionLabel(n) + "string of length " + Num(n_chars) + " runs past the end of the body at " + Num(end));
      whole = false;
      break;
    }
    ++count;
    at += 1 + n_chars;
  }
  if (count == 0) return false;  // not even the heading line holds
  body.resize(static_cast<std::size_t>(at - start));  // the strings that hold
  s.BodyRead = true;
  s.BodyCut = !whole;
  s.StringCount = count;

  const std::uint64_t head_length = body[0];
  const std::string_view heading(reinterpret_cast<const char*>(body.data() + 1), static_cast<std::size_t>(head_length));
  if (!IsHeadingLine(heading)) {
    AddHelpFault(v, start, SectionLabel(n) + "the first string is not a heading line (blanks, then \\section)");
  }
  bool first = true;
  ForEachString(body, start, [&](std::uint64_t offset, std::string_view text) {
    if (first) {
      first = false;
      return;
    }
    const LineKind kind = ClassifyLine(text);
    if (kind == LineKind::kDirective) {
      AddHelpFault(v, offset, SectionLabel(n) + "a directive line is stored as a body line");
    } else if (kind == LineKind::kComment) {
      AddHelpFault(v, offset, SectionLabel(n) + "a comment line is stored as a body line");
    }
  });
  if (v.Trailer.MaxSectionLines != 0 && count > v.Trailer.MaxSectionLines) {
    AddHelpFault(v, s.EntryOffset,
                 SectionLabel(n) + "its " + Num(std::uint64_t{count}) + " strings are more than MaxSectionLines " +
                     Num(std::uint64_t{v.Trailer.MaxSectionLines}));
  }
  return true;
}

// Whether the body of section n lies within the region of the bodies, with
// a size that a body may have; the fault named where it runs past it.
bool BodyInRegion(HelpFileView& v, std::size_t n) {
  const HelpSectionView& s = v.Sections[n];
  const std::uint64_t start = s.Entry.BodyOffset;
  const std::uint64_t size = s.Entry.BodySize;
  const std::uint64_t end = start + size;
  if (size == 0 || size > kMaxBodySize) return false;
  if (end > v.AreaTableOffset) {
    AddHelpFault(v, s.EntryOffset,
                 SectionLabel(n) + "body " + Num(start) + ".." + Num(end) + " runs past the end of the section bodies at " +
                     Num(v.AreaTableOffset));
    return false;
  }
  return true;
}

// Walks each body that lies within the region of the bodies. The walks
// together cover at most that region's size, so that entries pointing at
// one region over and over cost no more than a sound file would.
void ReadBodies(HelpFileView& v, const BodyVisit& visit) {
  std::vector<unsigned char> body;
  std::uint64_t budget = v.AreaTableOffset;
  std::uint32_t most_strings = 0;
  bool all_read = true;
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    HelpSectionView& s = v.Sections[n];
    const std::uint64_t size = s.Entry.BodySize;
    if (!BodyInRegion(v, n)) {
      all_read = false;
      continue;
    }
    if (size > budget) {
      all_read = false;  // the bodies overlap; the chain faults say where
      continue;
    }
    budget -= size;
    body.resize(static_cast<std::size_t>(size));
    if (!v.Source->ReadAt(s.Entry.BodyOffset, body)) {
      all_read = false;
      continue;
    }
    bool whole = true;
    const bool held = CheckBody(v, n, body, whole);
    if (!whole) all_read = false;
    if (!held) continue;
    if (s.StringCount > most_strings) most_strings = s.StringCount;
    if (visit) visit(v, n, body);
  }
  if (all_read && most_strings < v.Trailer.MaxSectionLines) {
    AddHelpFault(v, v.TrailerOffset + 8,
                 "MaxSectionLines is " + Num(std::uint64_t{v.Trailer.MaxSectionLines}) +
                     ", but the largest section holds " + Num(std::uint64_t{most_strings}) + " strings");
  }
}

// The non-empty areas cover sections 0 to LastSection in order, each a run
// from First to Last, without overlap or gap.
void CheckAreas(HelpFileView& v) {
  const std::int64_t last_section = v.Trailer.LastSection;
  std::int64_t next = 0;  // the section the next non-empty area must begin with
  for (std::size_t k = 0; k < v.Areas.size(); ++k) {
    const AreaEntry& a = v.Areas[k].Entry;
    const std::uint64_t at = v.Areas[k].EntryOffset;
    const std::size_t area = k + 1;
    if (a.First == -1) continue;
    const std::string range = "sections " + Num(int{a.First}) + " to " + Num(int{a.Last});
    if (a.First < 0 || a.First > last_section) {
      AddHelpFault(v, at, AreaLabel(area) + "First " + Num(int{a.First}) + " is neither -1 nor a section number 0.." +
                              Num(last_section));
      continue;
    }
    if (a.Last < a.First || a.Last > last_section) {
      AddHelpFault(v, at + 2, AreaLabel(area) + "Last " + Num(int{a.Last}) + " is not in First.." + Num(last_section) +
                                  " (First is " + Num(int{a.First}) + ")");
      continue;
    }
    // With areas 0 to 4 and 3 to 6 and a LastSection of 9, `next` is 5 when the second area begins
    // at 3: an overlap. It then becomes 7, and the check after the loop finds 7 to 9 without an
    // area.
    if (a.First < next) {
      AddHelpFault(v, at, AreaLabel(area) + range + " overlap or precede the sections of an earlier area, which end at section " +
                              Num(next - 1));
    } else if (a.First > next) {
      AddHelpFault(v, at, "sections " + Num(next) + " to " + Num(std::int64_t{a.First} - 1) + " belong to no area");
    }
    // Moves forward only: an area that lies inside earlier ones must not take back sections
    // already covered.
    if (a.Last + 1 > next) next = a.Last + 1;
  }
  if (next <= last_section) {
    AddHelpFault(v, v.AreaTableOffset, "sections " + Num(next) + " to " + Num(last_section) + " belong to no area");
  }
}

// True when the trailer's counts are in range and the file ends with the
// tables they give.
bool TrailerSound(const HelpFileView& v) {
  if (!v.HasTrailer) return false;
  const HelpTrailer& t = v.Trailer;
  // Comes before the sum, which would mean nothing with a negative LastSection.
  if (t.LastSection < 0 || t.LastSection >= kMaxSections || t.AreaCount < 1 || t.AreaCount > kMaxAreas) return false;
  const std::uint64_t size = std::uint64_t{t.AreaTablePosition} + kAreaEntrySize * t.AreaCount +
                             kSectionEntrySize * (static_cast<std::uint64_t>(t.LastSection) + 1) + kTrailerSize;
  return size == v.Size;
}

// The number of section bodies that the bytes are from offset 0 to their
// end, or 0 when they are not such bodies. The bytes are read in blocks, a
// block always from the string that the walk has come to, so that a string
// never straddles two.
std::uint64_t CountBodies(const ByteSource& source) {
  constexpr std::uint64_t kBlock = 65536;
  const std::uint64_t size = source.Size();
  std::vector<unsigned char> block;
  std::uint64_t block_start = 0;
  std::uint64_t bodies = 0;
  std::uint64_t body_start = 0;
  for (std::uint64_t at = 0; at < size;) {
    // A string takes at most 1 + 255 bytes, so a new block is read when fewer than 256 are left
    // and the file goes on. At 65300 in a first block of 65536 bytes, 65556 is past the end, and
    // the next block begins at 65300. The empty block at the start is filled here too.
    if (at + 256 > block_start + block.size() && block_start + block.size() < size) {
      block_start = at;
      block.resize(static_cast<std::size_t>(size - at < kBlock ? size - at : kBlock));
      if (!source.ReadAt(at, block)) return 0;
    }
    const std::uint64_t n = block[static_cast<std::size_t>(at - block_start)];
    if (at + 1 + n > size) return 0;
    if (IsHeadingLine(std::string_view(reinterpret_cast<const char*>(block.data() + (at - block_start) + 1), static_cast<std::size_t>(n)))) {
      ++bodies;
      body_start = at;
    } else if (bodies == 0) {
      return 0;
    }
    at += 1 + n;
    if (at - body_start > kMaxBodySize) return 0;
  }
  return bodies;
}

// Takes in the whole bodies at the start of a file without its tables, as
// sections, each checked and visited as ReadBodies does with the tables'.
void RecoverSections(HelpFileView& v, const BodyVisit& visit) {
  constexpr std::uint64_t kBlock = 65536;
  const ByteSource& source = *v.Source;
  const std::uint64_t size = source.Size();
  struct Found {
    std::uint64_t Offset, Size;
    std::uint32_t Strings;
  };
  std::vector<Found> bodies;
  std::vector<unsigned char> block;
  std::uint64_t block_start = 0;
  std::uint64_t at = 0;
  bool ended = false;  // the walk came to the end of the bytes at a string's end
  for (;;) {
    if (at == size) {
      ended = true;
      break;
    }
    if (at + 256 > block_start + block.size() && block_start + block.size() < size) {
      block_start = at;
      block.resize(static_cast<std::size_t>(size - at < kBlock ? size - at : kBlock));
      if (!source.ReadAt(at, block)) return;
    }
    const std::uint64_t n = block[static_cast<std::size_t>(at - block_start)];
    if (at + 1 + n > size) break;
    const std::string_view text(reinterpret_cast<const char*>(block.data() + (at - block_start) + 1), static_cast<std::size_t>(n));
    if (IsHeadingLine(text)) {
      bodies.push_back({at, 0, 0});
    } else if (bodies.empty()) {
      return;  // no body begins the bytes
    }
    Found& b = bodies.back();
    if (at + 1 + n - b.Offset > kMaxBodySize) {
      bodies.pop_back();
      break;
    }
    b.Size = at + 1 + n - b.Offset;
    ++b.Strings;
    at += 1 + n;
  }
  if (!ended && !bodies.empty()) bodies.pop_back();  // cut short: the last body may lack its end
  if (bodies.size() > static_cast<std::size_t>(kMaxSections)) bodies.resize(static_cast<std::size_t>(kMaxSections));
  v.Recovered = bodies.size();
  v.Sections.reserve(bodies.size());
  for (const Found& b : bodies) {
    HelpSectionView s;
    s.Entry = {static_cast<std::uint32_t>(b.Offset), static_cast<std::uint16_t>(b.Size), -1};
    s.EntryOffset = b.Offset;
    s.BodyRead = true;
    s.StringCount = b.Strings;
    v.Sections.push_back(s);
  }
  std::vector<unsigned char> body;
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    body.resize(v.Sections[n].Entry.BodySize);
    if (!source.ReadAt(v.Sections[n].Entry.BodyOffset, body)) {
      v.Sections.resize(n);
      v.Recovered = n;
      return;
    }
    if (visit) visit(v, n, body);
  }
}

// The trailer and the tables, and the bodies unless `bodies` is false.
HelpFileView ReadStructure(const ByteSource& source, const BodyVisit& visit, bool bodies) {
  HelpFileView v;
  v.Source = &source;
  v.Size = source.Size();
  const std::uint64_t size = v.Size;
  if (size == 0) {
    AddHelpFault(v, 0, "empty file: a help file ends in a 10-byte trailer");
    return v;
  }
  if (size < kTrailerSize) {
    AddHelpFault(v, 0, "file of " + Num(size) + " bytes is too short for the 10-byte trailer");
    return v;
  }
  unsigned char trailer[kTrailerSize];
  if (!source.ReadAt(size - kTrailerSize, trailer)) return v;
  v.TrailerOffset = size - kTrailerSize;
  v.Trailer = DecodeTrailer(trailer);
  v.HasTrailer = true;
  CheckTrailerFields(v);
  const HelpTrailer& t = v.Trailer;
  if (t.LastSection < 0 || t.LastSection >= kMaxSections || t.AreaCount < 1 || t.AreaCount > kMaxAreas) return v;
  ReadTables(v);
  if (!v.TablesRead) return v;
  CheckChain(v);
  if (bodies) ReadBodies(v, visit);
  CheckAreas(v);
  return v;
}

}  // namespace

std::string Readable(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 32 || b > 126) {
      AppendHexEscape(r, b);
    } else {
      r += ch;
    }
  }
  return r;
}

AreaSections SectionsOfArea(const HelpFileView& view, std::size_t a) {
  if (a >= view.Areas.size()) return {};
  const AreaEntry& e = view.Areas[a].Entry;
  const auto count = static_cast<int>(view.Sections.size());
  if (e.First < 0 || e.First >= count || e.Last < e.First) return {};
  return {e.First, e.Last < count ? int{e.Last} : count - 1};
}

// Bounds what a badly broken file can make the view hold: past kMaxListedFaults a fault is only
// counted. The first ones found are kept, and the total is Faults.size() plus FaultsNotListed.
void AddHelpFault(HelpFileView& view, std::uint64_t offset, std::string what) {
  if (view.Faults.size() < kMaxListedFaults) {
    view.Faults.push_back({offset, std::move(what)});
  } else {
    ++view.FaultsNotListed;
  }
}

HelpFileView ReadHelpFile(const ByteSource& source, const BodyVisit& visit) {
  HelpFileView v = ReadStructure(source, visit, true);
  if (!TrailerSound(v)) v.BodiesOnly = CountBodies(source);
  if (!v.TablesRead && v.Size != 0) RecoverSections(v, visit);
  return v;
}

HelpFileView ReadHelpTables(const ByteSource& source) { return ReadStructure(source, {}, false); }

bool ReadAndCheckBody(HelpFileView& view, std::size_t n, std::vector<unsigned char>& body) {
  if (n >= view.Sections.size() || view.Source == nullptr) return false;
  HelpSectionView& s = view.Sections[n];
  if (s.BodyRead) return ReadBody(view, s, body) == BodyOutcome::kRead;
  if (!BodyInRegion(view, n)) return false;
  body.resize(s.Entry.BodySize);
  if (!view.Source->ReadAt(s.Entry.BodyOffset, body)) return false;
  bool whole = true;
  return CheckBody(view, n, body, whole);
}

BodyOutcome ReadBody(const HelpFileView& view, const HelpSectionView& section, std::vector<unsigned char>& body) {
  body.clear();
  if (!section.BodyRead || view.Source == nullptr) return BodyOutcome::kNotRead;
  body.resize(section.Entry.BodySize);
  if (!view.Source->ReadAt(section.Entry.BodyOffset, body)) {
    body.clear();
    return view.Source->Changed() ? BodyOutcome::kChanged : BodyOutcome::kFailed;
  }
  std::uint32_t count = 0;
  const bool whole = ForEachString(body, section.Entry.BodyOffset, [&](std::uint64_t, std::string_view) { ++count; });
  if (whole == section.BodyCut || count != section.StringCount) {
    // It held together when it was read at open: the bytes are others now.
    body.clear();
    view.Source->MarkChanged();
    return BodyOutcome::kChanged;
  }
  if (section.BodyCut) {
    // The strings that hold, without the one that runs past the end.
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < count; ++k) at += 1 + body[at];
    body.resize(at);
  }
  return BodyOutcome::kRead;
}

}  // namespace helpc::read
