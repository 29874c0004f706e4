// The contents read by their tables alone, each heading and body taken when
// it is asked for: opening reads nothing in front of the tables, and once
// every heading and body is taken the faults and the pages are those of the
// file read whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ground/records.h"
#include "read/contents.h"
#include "read/page.h"

namespace helpc::read {
namespace {

using Bytes = std::vector<unsigned char>;

// A file of bodies made of `bodies` (each a list of strings), one area over
// all of them, MaxSectionLines as the largest body has them.
Bytes FileOf(const std::vector<std::vector<std::string>>& bodies, int area_last = -2) {
  Bytes b;
  std::vector<SectionEntry> entries;
  std::uint16_t most = 0;
  for (const auto& body : bodies) {
    const auto at = static_cast<std::uint32_t>(b.size());
    for (const std::string& s : body) {
      b.push_back(static_cast<unsigned char>(s.size()));
      b.insert(b.end(), s.begin(), s.end());
    }
    entries.push_back({at, static_cast<std::uint16_t>(b.size() - at), -1});
    most = std::max(most, static_cast<std::uint16_t>(body.size()));
  }
  const auto bodies_end = static_cast<std::uint32_t>(b.size());
  unsigned char r[kTrailerSize];
  const auto last = static_cast<std::int16_t>(bodies.size() - 1);
  EncodeAreaEntry(r, {0, area_last == -2 ? last : static_cast<std::int16_t>(area_last)});
  b.insert(b.end(), r, r + kAreaEntrySize);
  for (const SectionEntry& e : entries) {
    EncodeSectionEntry(r, e);
    b.insert(b.end(), r, r + kSectionEntrySize);
  }
  EncodeTrailer(r, {bodies_end, last, 1, most});
  b.insert(b.end(), r, r + kTrailerSize);
  return b;
}

// Bytes in memory that remember the lowest offset read.
class Watched final : public ByteSource {
 public:
  explicit Watched(const Bytes& b) : View(b) {}
  std::uint64_t Size() const override { return View.Size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    if (offset < Lowest) Lowest = offset;
    return View.ReadAt(offset, out);
  }
  mutable std::uint64_t Lowest = ~std::uint64_t{0};

 private:
  BorrowedBytes View;
};

std::vector<std::string> Listed(const std::vector<HelpFault>& faults) {
  std::vector<std::string> out;
  for (const HelpFault& f : faults) out.push_back(std::to_string(f.Offset) + ": " + f.What);
  return out;
}

std::string Shown(const Page& p) {
  std::string s = p.Title + "\n";
  for (const PageLine& line : p.Lines) s += Utf8Of(line, 0, line.size()) + "\n";
  for (const PageLink& l : p.Links) s += "link " + std::to_string(l.Target) + "\n";
  return s;
}

TEST(LazyContents, TakenPieceByPieceAsReadWhole) {
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"sound", FileOf({{"\\section Intro", "Hello \\<1 Next>"}, {"\\section Next", "Bye \\<0 Intro>"}})},
      {"a directive and a comment stored as body lines", FileOf({{"\\section A", "\\end", "\\* note"}, {"\\section B"}})},
      {"a link to no section, one without a number",
       FileOf({{"\\section A", "go \\<7 B> or \\<B>"}, {"\\section B", "x"}})},
      {"one name twice, a heading that is none", FileOf({{"\\section Same"}, {"\\section same"}, {"plain text"}})},
      {"an area that ends too soon", FileOf({{"\\section A"}, {"\\section B"}}, 0)},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    const HelpContents whole = ReadHelpContents(bytes);
    auto source = std::make_unique<Watched>(bytes);
    const Watched& watched = *source;
    HelpContents h = ReadHelpTables(std::move(source));
    ASSERT_EQ(h.Sections.size(), whole.Sections.size());
    EXPECT_GE(watched.Lowest, whole.File.AreaTableOffset) << "opening read a body";
    std::vector<std::pair<std::size_t, std::string_view>> headings;
    std::vector<std::string> texts;
    texts.reserve(h.Sections.size());
    for (std::size_t n = 0; n < h.Sections.size(); ++n) {
      const SectionEntry& e = h.File.Sections[n].Entry;
      texts.emplace_back(reinterpret_cast<const char*>(bytes.data() + e.BodyOffset + 1), bytes[e.BodyOffset]);
      headings.emplace_back(n, texts.back());
    }
    TakeHeadings(h, headings);
    for (std::size_t n = 0; n < h.Sections.size(); ++n) {
      EXPECT_EQ(h.NameOf(n) ? *h.NameOf(n) : "-", whole.NameOf(n) ? *whole.NameOf(n) : "-") << n;
    }
    EXPECT_EQ(Shown(ContentsPage(h)), Shown(ContentsPage(whole)));
    // The bodies backwards: the faults still come in the order of offsets.
    for (std::size_t n = h.Sections.size(); n-- > 0;) {
      EXPECT_EQ(TakeBody(h, n), whole.File.Sections[n].BodyRead) << n;
      EXPECT_EQ(Shown(SectionPage(h, n)), Shown(SectionPage(whole, n))) << n;
    }
    EXPECT_EQ(Listed(h.Faults), Listed(whole.Faults));
    EXPECT_TRUE(TakeBody(h, 0) == whole.File.Sections[0].BodyRead);  // once: no fault twice
    EXPECT_EQ(Listed(h.Faults), Listed(whole.Faults));
  }
}

TEST(LazyContents, BodyPastItsRegionOrStringPastItsBody) {
  Bytes bytes = FileOf({{"\\section A", "abc"}, {"\\section B", "de"}});
  bytes[11] = 9;  // "abc" claims 9 characters: runs past the body of A
  HelpContents h = ReadHelpTables(std::make_unique<BorrowedBytes>(bytes));
  const HelpContents whole = ReadHelpContents(bytes);
  EXPECT_TRUE(TakeBody(h, 0));  // its heading holds: the page shows it, cut
  EXPECT_TRUE(h.File.Sections[0].BodyCut);
  EXPECT_EQ(Shown(SectionPage(h, 0)), Shown(SectionPage(whole, 0)));
  EXPECT_TRUE(TakeBody(h, 1));
  EXPECT_EQ(Listed(h.Faults), Listed(whole.Faults));
  bytes[0] = 200;  // the heading itself runs past the body of A
  HelpContents g = ReadHelpTables(std::make_unique<BorrowedBytes>(bytes));
  EXPECT_FALSE(TakeBody(g, 0));
  EXPECT_EQ(g.File.Sections[0].BodyRead, ReadHelpContents(bytes).File.Sections[0].BodyRead);
  EXPECT_FALSE(TakeBody(h, 2));  // no such section
}

}  // namespace
}  // namespace helpc::read
