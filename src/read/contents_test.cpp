// The contents read by tables: what is read from the source and when, and
// a file read from disk as its bytes in memory are.
#include "read/contents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ground/records.h"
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

}  // namespace
}  // namespace helpc::read
