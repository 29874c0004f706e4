// The contents read by tables: what is read from the source and when, and
// a file read from disk as its bytes in memory are.
#include "read/contents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <utility>
#include <vector>

#include "ground/records.h"
#include "read/page.h"
#include "read/page_search.h"
#include "read/test_files.h"
#include "temp_dir.h"

namespace helpc::read {
namespace {

using Bytes = std::vector<unsigned char>;

// The 79-byte file of the source \area 1, \section Intro, Hello \<Next>,
// \section Next\'7', Bye, \end.
Bytes WorkedExample() {
  Bytes b;
  for (const std::string_view s : {"\\section Intro", "Hello \\<1 Next>", "\\section Next", "Bye"}) {
    b.push_back(static_cast<unsigned char>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  unsigned char r[kTrailerSize];
  EncodeAreaEntry(r, {0, 1});
  b.insert(b.end(), r, r + kAreaEntrySize);
  EncodeSectionEntry(r, {0, 31, -1});
  b.insert(b.end(), r, r + kSectionEntrySize);
  EncodeSectionEntry(r, {31, 18, 7});
  b.insert(b.end(), r, r + kSectionEntrySize);
  EncodeTrailer(r, {49, 1, 1, 2});
  b.insert(b.end(), r, r + kTrailerSize);
  return b;
}

// Borrowed bytes that log every read, and fail the one at `fail_at`.
class LoggedBytes final : public ByteSource {
 public:
  explicit LoggedBytes(const Bytes& b, std::vector<std::pair<std::uint64_t, std::size_t>>& log,
                       std::uint64_t fail_at = UINT64_MAX)
      : Inner(b), Log(log), FailAt(fail_at) {}
  std::uint64_t Size() const override { return Inner.Size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    Log.emplace_back(offset, out.size());
    if (offset == FailAt) return Fail("injected failure");
    return Inner.ReadAt(offset, out);
  }

 private:
  BorrowedBytes Inner;
  std::vector<std::pair<std::uint64_t, std::size_t>>& Log;
  std::uint64_t FailAt;
};

using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;

TEST(Contents, OpenedByTrailerAndTablesAndEachBodyOnce) {
  const Bytes b = WorkedExample();
  Reads log;
  const HelpContents h = ReadHelpContents(std::make_unique<LoggedBytes>(b, log));
  // The trailer, both tables in one read, then each body once.
  EXPECT_EQ(log, (Reads{{69, 10}, {49, 20}, {0, 31}, {31, 18}}));
  ASSERT_EQ(h.Sections.size(), 2u);
  EXPECT_EQ(*h.NameOf(1), "NEXT");
  EXPECT_EQ(h.Sections[0].Heading, "\\section Intro");
  EXPECT_TRUE(h.Faults.empty());

  // A section's strings are read when asked for, and only its body.
  log.clear();
  const SectionBody body = ReadSectionBody(h, 0);
  EXPECT_EQ(log, (Reads{{0, 31}}));
  ASSERT_EQ(body.Strings.size(), 2u);
  EXPECT_EQ(body.Strings[1].Offset, 15u);
  EXPECT_EQ(body.Strings[1].Text, "Hello \\<1 Next>");
  ASSERT_EQ(body.Strings[1].Links.size(), 1u);
  EXPECT_EQ(body.Strings[1].Links[0].Kind, LinkKind::kSection);
  EXPECT_EQ(body.Strings[1].Links[0].Number, 1u);
  EXPECT_TRUE(ReadSectionBody(h, 2).Strings.empty());
}

TEST(Contents, AReadThatFailsLeavesItsPartUnreadAndSaysWhy) {
  const Bytes b = WorkedExample();
  Reads log;
  const HelpContents h = ReadHelpContents(std::make_unique<LoggedBytes>(b, log, 31));
  EXPECT_EQ(h.Source->Problem(), "injected failure");
  ASSERT_EQ(h.Sections.size(), 2u);
  EXPECT_TRUE(h.NameOf(0) != nullptr);
  EXPECT_EQ(h.NameOf(1), nullptr);
  // The failure is the reading's, not a fault of the file.
  EXPECT_TRUE(h.Faults.empty());
}

TEST(Contents, AFileReadFromDiskAsItsBytes) {
  test_support::TempDir dir;
  Bytes b = WorkedExample();
  b[15] = 0xFF;  // the length of the first body line: it runs past its body
  {
    std::ofstream out(dir / "f.hlp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string problem;
  const auto from_disk = OpenHelpContents((dir / "f.hlp").string(), problem);
  ASSERT_TRUE(from_disk.has_value()) << problem;
  const HelpContents in_memory = ReadHelpContents(b);
  ASSERT_FALSE(in_memory.Faults.empty());
  ASSERT_EQ(from_disk->Faults.size(), in_memory.Faults.size());
  for (std::size_t i = 0; i < in_memory.Faults.size(); ++i) {
    EXPECT_EQ(from_disk->Faults[i].Offset, in_memory.Faults[i].Offset);
    EXPECT_EQ(from_disk->Faults[i].What, in_memory.Faults[i].What);
  }

  EXPECT_FALSE(OpenHelpContents((dir / "none.hlp").string(), problem).has_value());
  EXPECT_EQ(problem, "No such file or directory");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(OpenHelpContents((dir / "folder").string(), problem).has_value());
  EXPECT_EQ(problem, "Is a directory");
}

// A file of three sections of many lines, with links.
Bytes Manual(char letter) {
  std::vector<std::vector<std::string>> sections;
  for (int n = 0; n < 3; ++n) {
    std::vector<std::string> strings = {"\\section Part " + std::to_string(n)};
    for (int line = 0; line < 40; ++line) {
      strings.push_back(std::string(30, letter) + " words \\<" + std::to_string((n + 1) % 3) + " next> more words");
    }
    sections.push_back(std::move(strings));
  }
  return test_support::FileOf(sections);
}

void WriteInPlace(const std::filesystem::path& path, const Bytes& b) {
  // In place: the file opened is emptied and written again, as a compiler
  // writes its help file.
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(Contents, AFileChangedUnderAnOpenHandleIsNeverReadPast) {
  const Bytes original = Manual('a');
  struct Change {
    const char* What;
    std::function<void(const std::filesystem::path&)> Make;
  };
  const std::vector<Change> changes = {
      {"rewritten shorter",
       [&](const auto& path) { WriteInPlace(path, Bytes(original.begin(), original.begin() + original.size() / 3)); }},
      {"rewritten longer",
       [&](const auto& path) {
         Bytes longer = original;
         longer.insert(longer.begin(), original.begin(), original.end());
         WriteInPlace(path, longer);
       }},
      {"every length byte 255, the size kept",
       [&](const auto& path) { WriteInPlace(path, Bytes(original.size(), 0xFF)); }},
      {"other letters, the layout and size kept",
       [&](const auto& path) {
         std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's tick
         WriteInPlace(path, Manual('b'));
       }},
      {"truncated", [&](const auto& path) { std::filesystem::resize_file(path, original.size() / 2); }},
      {"emptied", [&](const auto& path) { std::filesystem::resize_file(path, 0); }},
  };
  for (const Change& c : changes) {
    test_support::TempDir dir;
    const std::filesystem::path path = dir / "m.hlp";
    WriteInPlace(path, original);
    std::string problem;
    const auto h = OpenHelpContents(path.string(), problem);
    ASSERT_TRUE(h.has_value()) << problem;
    ASSERT_TRUE(h->Faults.empty()) << h->Faults.front().What;
    ASSERT_EQ(SectionPage(*h, 0).Lines.size(), 40u);  // one body read after open, while the file holds
    c.Make(path);
    for (std::size_t n = 0; n < h->Sections.size(); ++n) {
      const SectionBody body = ReadSectionBody(*h, n);
      EXPECT_EQ(body.Outcome, BodyOutcome::kChanged) << c.What << ", section " << n;
      EXPECT_TRUE(body.Strings.empty()) << c.What;
      const Page page = SectionPage(*h, n);
      EXPECT_EQ(page.Body, BodyOutcome::kChanged) << c.What;
      EXPECT_TRUE(page.Lines.empty()) << c.What;
    }
    SearchCursor cursor = StartSearch({0, 0, 0}, true, true);
    SearchHit hit;
    EXPECT_EQ(SearchPages(*h, SearchWords(U"words"), cursor, kNoSearchBound, hit), SearchOutcome::kChanged) << c.What;
    EXPECT_TRUE(h->Source->Changed()) << c.What;
    EXPECT_EQ(h->Source->Problem(), "the file changed since it was opened") << c.What;
  }
}

TEST(Contents, BytesChangedInMemoryAreNeverReadPast) {
  Bytes b = Manual('a');
  const HelpContents h = ReadHelpContents(std::span<const unsigned char>(b));
  ASSERT_TRUE(h.Faults.empty());
  const std::size_t body_1 = h.File.Sections[1].Entry.BodyOffset;
  b[body_1 + 1 + b[body_1]] = 0xFF;  // the first body line's length runs past the body
  EXPECT_EQ(ReadSectionBody(h, 1).Outcome, BodyOutcome::kChanged);
  EXPECT_EQ(SectionPage(h, 0).Body, BodyOutcome::kRead);
  EXPECT_TRUE(h.Source->Changed());
}

TEST(Contents, InputsThatAreNoHelpFileAreRefusedAtOnce) {
  test_support::TempDir dir;
  const std::string fifo = (dir / "nowriter.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = (dir / "huge.hlp").string();
  { std::ofstream out(huge, std::ios::binary); }
  std::filesystem::resize_file(huge, kMaxHelpFileSize + 1);  // sparse
  const std::string largest = (dir / "largest.hlp").string();
  { std::ofstream out(largest, std::ios::binary); }
  std::filesystem::resize_file(largest, kMaxHelpFileSize);
  const std::string too_large = "larger than a help file can be (256032042 bytes)";
  struct Case {
    std::string Name, Problem;
  };
  const std::vector<Case> cases = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},  // opened without waiting for a writer
      {huge, too_large},
      {(dir / "").string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(OpenHelpContents(c.Name, problem).has_value()) << c.Name;
    EXPECT_EQ(problem, c.Problem) << c.Name;
  }
  // The largest size a help file can have is read (and found damaged).
  std::string problem;
  EXPECT_TRUE(OpenHelpContents(largest, problem).has_value()) << problem;
}

TEST(Contents, DamageCostsWhatItMust) {
  // A length byte in a page's last line that runs past the body loses that
  // line, not the lines before it, the page's title or the other pages.
  Bytes b = Manual('a');
  const HelpContents sound = ReadHelpContents(std::span<const unsigned char>(b));
  Bytes cut = b;
  const HelpSectionView& s0 = sound.File.Sections[0];
  std::size_t last = s0.Entry.BodyOffset;
  for (std::uint32_t k = 0; k + 1 < s0.StringCount; ++k) last += 1 + cut[last];
  cut[last] = 0xFF;
  const HelpContents h = ReadHelpContents(std::span<const unsigned char>(cut));
  ASSERT_EQ(h.Faults.size(), 1u);
  EXPECT_EQ(h.Faults[0].What, "section 0: string of length 255 runs past the end of the body at " +
                                  std::to_string(s0.Entry.BodyOffset + s0.Entry.BodySize));
  const Page page = SectionPage(h, 0);
  EXPECT_EQ(page.Title, "Part 0");
  EXPECT_EQ(page.Body, BodyOutcome::kRead);
  EXPECT_EQ(page.Lines.size(), 39u);
  EXPECT_EQ(SectionPage(h, 0).Lines.size(), 39u);  // read again, still as at open
  EXPECT_EQ(SectionPage(h, 1).Lines.size(), 40u);
  EXPECT_FALSE(h.Source->Changed());

  // Areas: what the entry lists, cut to the sections there are.
  const std::size_t area_at = sound.File.AreaTableOffset;
  struct AreaCase {
    std::int16_t First, Last;
    int WantFirst, WantLast;
  };
  for (const AreaCase& c : std::vector<AreaCase>{
           {0, 2, 0, 2}, {0, 99, 0, 2}, {1, 2, 1, 2}, {5, 6, -1, -1}, {2, 1, -1, -1}, {-1, -1, -1, -1}, {-5, 1, -1, -1}}) {
    Bytes a = b;
    EncodeAreaEntry(a.data() + area_at, {c.First, c.Last});
    const HelpContents damaged = ReadHelpContents(std::span<const unsigned char>(a));
    const AreaSections got = SectionsOfArea(damaged.File, 0);
    EXPECT_EQ(std::make_pair(got.First, got.Last), std::make_pair(c.WantFirst, c.WantLast)) << c.First << ".." << c.Last;
    // The contents lists every section once, those of no area at the end.
    const Page contents = ContentsPage(damaged);
    EXPECT_EQ(contents.Links.size(), 3u) << c.First << ".." << c.Last;
  }
}

TEST(Contents, ATruncatedFileShowsEverySectionWhoseBodyIsWhole) {
  std::vector<std::vector<std::string>> sections;
  for (int n = 0; n < 10; ++n) {
    std::vector<std::string> strings = {"\\section Part " + std::to_string(n)};
    for (int line = 0; line < 20; ++line) strings.push_back("line " + std::to_string(line) + " \\<" + std::to_string(9 - n) + " back>");
    sections.push_back(std::move(strings));
  }
  const Bytes file = test_support::FileOf(sections);
  const HelpContents sound = ReadHelpContents(std::span<const unsigned char>(file));
  ASSERT_TRUE(sound.Faults.empty());
  const auto body_end = [&](std::size_t n) {
    return std::size_t{sound.File.Sections[n].Entry.BodyOffset} + sound.File.Sections[n].Entry.BodySize;
  };
  struct Cut {
    const char* What;
    std::size_t Size;
    std::size_t Whole;  // the sections shown
    bool LastPartial = false;
  };
  const std::vector<Cut> cuts = {
      {"to 64 %", file.size() * 64 / 100, 0},
      // Bytes that end where a string ends cannot be told from a body
      // that ends there: the heading alone is a section without lines.
      {"just after a heading", body_end(3) + 1 + sections[4][0].size(), 5, true},
      // Where the next string is cut, whether it was a heading cannot be
      // known, so neither whether the body before it ended.
      {"inside a heading", body_end(3) + 4, 3},
      {"at a body's end", body_end(6), 7},
      {"the tables cut off", body_end(9), 10},
      {"one byte", 1, 0},
  };
  for (Cut c : cuts) {
    if (c.Whole == 0 && c.Size > 1) {
      // Every body that the next one's heading follows whole.
      for (std::size_t n = 0; n + 1 < sections.size(); ++n) {
        if (body_end(n) + 1 + sections[n + 1][0].size() <= c.Size) c.Whole = n + 1;
      }
    }
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.Size));
    const HelpContents h = ReadHelpContents(std::span<const unsigned char>(cut));
    ASSERT_EQ(h.Sections.size(), c.Whole) << c.What;
    EXPECT_EQ(h.File.Recovered, c.Whole) << c.What;
    EXPECT_FALSE(h.Faults.empty()) << c.What;  // the trailer's
    for (std::size_t n = 0; n < c.Whole; ++n) {
      const Page page = SectionPage(h, n), whole = SectionPage(sound, n);
      EXPECT_EQ(page.Title, whole.Title) << c.What;
      if (c.LastPartial && n + 1 == c.Whole) {
        EXPECT_TRUE(page.Lines.empty()) << c.What;
        continue;
      }
      ASSERT_EQ(page.Lines.size(), whole.Lines.size()) << c.What;
      // Links to sections that are there lead there; the others lead nowhere.
      ASSERT_EQ(page.Links.size(), whole.Links.size()) << c.What;
      for (std::size_t k = 0; k < page.Links.size(); ++k) {
        const int target = whole.Links[k].Target;
        EXPECT_EQ(page.Links[k].Target, target < static_cast<int>(c.Whole) ? target : -1) << c.What;
      }
    }
    EXPECT_EQ(ContentsPage(h).Links.size(), c.Whole) << c.What;
  }
}

}  // namespace
}  // namespace helpc::read
