#include "read/help_reader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ground/records.h"

namespace helpc::read {
namespace {

using Bytes = std::vector<unsigned char>;

// The view of the bytes, read from memory.
HelpFileView ReadHelpFile(const Bytes& b) {
  const BorrowedBytes source(b);
  HelpFileView v = read::ReadHelpFile(source);
  v.Source = nullptr;  // the source ends here
  return v;
}

// The strings of a section that was read, from the bytes of its file.
template <class Visit>
void ForEachString(const Bytes& b, const HelpSectionView& s, Visit&& visit) {
  ASSERT_TRUE(s.BodyRead);
  const std::span<const unsigned char> body(b.data() + s.Entry.BodyOffset, s.Entry.BodySize);
  read::ForEachString(body, s.Entry.BodyOffset, visit);
}

void AppendString(Bytes& b, std::string_view s) {
  b.push_back(static_cast<unsigned char>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

void AppendArea(Bytes& b, AreaEntry e) {
  unsigned char r[kAreaEntrySize];
  EncodeAreaEntry(r, e);
  b.insert(b.end(), r, r + kAreaEntrySize);
}

void AppendSection(Bytes& b, SectionEntry e) {
  unsigned char r[kSectionEntrySize];
  EncodeSectionEntry(r, e);
  b.insert(b.end(), r, r + kSectionEntrySize);
}

void AppendTrailer(Bytes& b, HelpTrailer t) {
  unsigned char r[kTrailerSize];
  EncodeTrailer(r, t);
  b.insert(b.end(), r, r + kTrailerSize);
}

// The 79-byte file of the source \area 1, \section Intro, Hello \<Next>,
// \section Next\'7', Bye, \end, assembled by hand.
Bytes WorkedExample() {
  Bytes b;
  AppendString(b, "\\section Intro");
  AppendString(b, "Hello \\<1 Next>");
  AppendString(b, "\\section Next");
  AppendString(b, "Bye");
  AppendArea(b, {0, 1});
  AppendSection(b, {0, 31, -1});
  AppendSection(b, {31, 18, 7});
  AppendTrailer(b, {49, 1, 1, 2});
  return b;
}

std::string FaultList(const HelpFileView& v) {
  std::string s;
  for (const HelpFault& f : v.Faults) s += std::to_string(f.Offset) + ": " + f.What + "\n";
  return s;
}

TEST(HelpReader, ReadsTheWorkedExample) {
  const Bytes b = WorkedExample();
  ASSERT_EQ(b.size(), 79u);
  const HelpFileView v = ReadHelpFile(b);
  EXPECT_EQ(FaultList(v), "");
  ASSERT_TRUE(v.TablesRead);
  EXPECT_EQ(v.TrailerOffset, 69u);
  EXPECT_EQ(v.AreaTableOffset, 49u);
  EXPECT_EQ(v.SectionTableOffset, 53u);
  ASSERT_EQ(v.Areas.size(), 1u);
  EXPECT_EQ(v.Areas[0].Entry.First, 0);
  EXPECT_EQ(v.Areas[0].Entry.Last, 1);
  ASSERT_EQ(v.Sections.size(), 2u);
  EXPECT_EQ(v.Sections[1].EntryOffset, 61u);
  EXPECT_EQ(v.Sections[1].Entry.Identifier, 7);
  std::vector<std::string> strings;
  std::vector<std::uint64_t> offsets;
  for (const HelpSectionView& s : v.Sections) {
    EXPECT_TRUE(s.BodyRead);
    EXPECT_EQ(s.StringCount, 2u);
    ForEachString(b, s, [&](std::uint64_t at, std::string_view text) {
      offsets.push_back(at);
      strings.emplace_back(text);
    });
  }
  EXPECT_EQ(strings, (std::vector<std::string>{"\\section Intro", "Hello \\<1 Next>", "\\section Next", "Bye"}));
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 15, 31, 45}));
}

TEST(HelpReader, BodySizeAboveSignedRangeAndEmptyStrings) {
  // One section of 40000 bytes: the heading, empty strings and long lines.
  Bytes b;
  AppendString(b, "  \\section Big");  // blanks before the backslash are kept
  std::size_t strings = 1;
  AppendString(b, "");
  ++strings;
  while (b.size() + 256 <= 40000) {
    AppendString(b, std::string(255, 'x'));
    ++strings;
  }
  while (b.size() < 40000) {
    AppendString(b, "");
    ++strings;
  }
  AppendArea(b, {0, 0});
  AppendSection(b, {0, 40000, -1});
  AppendTrailer(b, {40000, 0, 1, static_cast<std::uint16_t>(strings)});
  const HelpFileView v = ReadHelpFile(b);
  EXPECT_EQ(FaultList(v), "");
  ASSERT_EQ(v.Sections.size(), 1u);
  EXPECT_EQ(v.Sections[0].Entry.BodySize, 40000u);
  EXPECT_EQ(v.Sections[0].StringCount, strings);
}

// Faults are found at the offsets of the bytes that are wrong.
TEST(HelpReader, FaultsNameTheirOffsets) {
  struct Case {
    const char* Name;
    std::size_t At;  // byte to change
    unsigned char Value;
    std::uint64_t FaultOffset;
    const char* What;
  };
  const Case cases[] = {
      {"LastSection", 69 + 4, 0xA0, 73, "LastSection 4000 is not in 0..3999"},  // 0x0FA0
      {"AreaCount", 69 + 6, 9, 75, "AreaCount 9 is not in 1..8"},
      {"BodySize zero", 61 + 4, 0, 65, "section 1: BodySize 0 is not in 1..64000"},
      {"string overrun", 45, 4, 45, "section 1: string of length 4 runs past the end of the body at 49"},
      {"not a heading", 32, 'x', 31, "section 1: the first string is not a heading line (blanks, then \\section)"},
      {"directive stored", 16, '\\', 15, "section 0: a directive line is stored as a body line"},
      {"comment stored", 46, '\\', 45, "section 1: a comment line is stored as a body line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes b = WorkedExample();
    b[c.At] = c.Value;
    if (std::string_view(c.Name) == "LastSection") b[c.At + 1] = 0x0F;
    if (std::string_view(c.Name) == "comment stored") b[47] = '*';
    const HelpFileView v = ReadHelpFile(b);
    bool found = false;
    for (const HelpFault& f : v.Faults) found = found || (f.Offset == c.FaultOffset && f.What == c.What);
    EXPECT_TRUE(found) << FaultList(v);
  }
}

TEST(HelpReader, ShortFiles) {
  EXPECT_EQ(FaultList(ReadHelpFile(Bytes{})), "0: empty file: a help file ends in a 10-byte trailer\n");
  const Bytes nine(9, 0);
  EXPECT_EQ(FaultList(ReadHelpFile(nine)), "0: file of 9 bytes is too short for the 10-byte trailer\n");
  // A trailer that claims 4000 sections in a file of 10 bytes: no table is read.
  Bytes b;
  AppendTrailer(b, {0, 3999, 8, 1});
  const HelpFileView v = ReadHelpFile(b);
  EXPECT_FALSE(v.TablesRead);
  EXPECT_NE(FaultList(v).find("too short for its area and section tables"), std::string::npos) << FaultList(v);
}

// 4000 entries that all name the one body: each body is walked at most as
// often as the bodies' region allows, and the faults kept are bounded.
TEST(HelpReader, EntriesSharingOneBodyCostNoMoreThanTheFile) {
  Bytes b;
  AppendString(b, "\\section A");
  const std::uint32_t body = static_cast<std::uint32_t>(b.size());
  AppendArea(b, {0, 3999});
  for (int n = 0; n < kMaxSections; ++n) AppendSection(b, {0, static_cast<std::uint16_t>(body), -1});
  AppendTrailer(b, {body, 3999, 1, 1});
  const HelpFileView v = ReadHelpFile(b);
  EXPECT_EQ(v.Faults.size(), kMaxListedFaults);
  EXPECT_GT(v.FaultsNotListed, 0u);
  std::size_t walked = 0;
  for (const HelpSectionView& s : v.Sections) walked += s.BodyRead ? 1 : 0;
  EXPECT_EQ(walked, 1u);
}

}  // namespace
}  // namespace helpc::read
