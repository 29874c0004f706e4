// Whole runs whose help file fails as a disk fails: full at a byte, or a
// write that fails outright, or an emptying that fails or takes long. What
// a run leaves and prints must be what one counted write per body and per
// table leaves and prints for a failure at that byte, whatever the writes
// that the help file's buffer makes: the bytes before the failing byte, a
// body's failure unchecked, a table's fatal, and every diagnostic that came
// before the failing body, none after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compile/help_file.h"
#include "driver/run.h"
#include "ground/records.h"
#include "file_bytes.h"
#include "temp_dir.h"

namespace helpc {
namespace {

using test_support::TempDir;

using test_support::ReadFile;
using test_support::WriteFile;

// The platform's operations, but the help file's writes take at most
// `Room` bytes in all (then a short write, then ENOSPC), and the write of
// number `FailingWrite` (from 1) fails with EIO having written nothing.
// The emptying can be made slow and can be made to fail.
class FailingDisk final : public FileSystem {
 public:
  std::uint64_t Room = UINT64_MAX;
  int FailingWrite = 0;
  bool EmptyingFails = false;
  std::chrono::milliseconds EmptyingTakes{0};

  int Writes = 0;
  std::uint64_t Written = 0;

  bool Write(int fd, const unsigned char* bytes, std::size_t count, std::size_t& written) override {
    written = 0;
    if (++Writes == FailingWrite) {
      errno = EIO;
      return false;
    }
    const std::uint64_t left = Room - Written;
    const std::size_t take = count < left ? count : static_cast<std::size_t>(left);
    const bool whole = FileSystem::Write(fd, bytes, take, written);
    Written += written;
    if (!whole) return false;
    if (take < count) {
      errno = ENOSPC;
      return false;
    }
    return true;
  }

  bool Truncate(int fd, std::uint64_t size) override {
    std::this_thread::sleep_for(EmptyingTakes);
    if (EmptyingFails) {
      errno = EIO;
      return false;
    }
    return FileSystem::Truncate(fd, size);
  }
};

struct Outcome {
  int Status = 0;
  std::string Out, Err;
  std::optional<std::string> Left;
};

Outcome Compile(const TempDir& dir, FailingDisk& disk) {
  Outcome o;
  StringSink out, err;
  o.Status = RunHelpc({dir / "s.txt", dir / "s.hlp"}, out, err, nullptr, disk);
  o.Out = out.Written;
  o.Err = err.Written;
  o.Left = ReadFile(dir / "s.hlp");
  return o;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A source of `sections` sections whose bodies take about `body` bytes
// each; the last section ends in a link to no section when `undefined`.
std::string Source(int sections, std::size_t body, bool undefined) {
  std::string s = Lines({"\\area 1"});
  for (int n = 0; n < sections; ++n) {
    s += Lines({"\\section S" + std::to_string(n)});
    for (std::size_t size = 0; size < body; size += 72) {
      s += Lines({"line " + std::to_string(size) + " of section " + std::to_string(n) + ", with a link to \\<S0>."});
    }
  }
  if (undefined) s += Lines({"a link to \\<nowhere>"});
  return s;
}

struct Expected {
  std::string File;        // the complete help file of a run with room
  std::uint64_t Bodies;    // where its tables start
  std::uint64_t BeforeLast;  // where the last body starts
  std::string Out;         // what a run with room prints
  int Status;
};

Expected RunWithRoom(const std::string& source) {
  TempDir dir;
  WriteFile(dir / "s.txt", source);
  FailingDisk disk;
  const Outcome o = Compile(dir, disk);
  EXPECT_EQ(o.Err, "");
  Expected e{o.Left.value_or(""), 0, 0, o.Out, o.Status};
  return e;
}

// What a failure at byte `at` of the help file must leave and print.
void ExpectFailureAt(const Outcome& o, const Expected& e, std::uint64_t at, const TempDir& dir, const char* reason) {
  ASSERT_LT(at, e.File.size());
  EXPECT_EQ(o.Left, e.File.substr(0, static_cast<std::size_t>(at)));
  if (at < e.Bodies) {
    // A body's write: unchecked; the diagnostics of the lines after that
    // body never came.
    EXPECT_EQ(o.Status, kExitUnchecked);
    EXPECT_EQ(o.Err, "helpc: cannot write " + (dir / "s.hlp").string() + ": " + reason + "\r\n");
    EXPECT_EQ(o.Out, at < e.BeforeLast ? "" : e.Out);
  } else {
    EXPECT_EQ(o.Status, kExitReported);
    EXPECT_EQ(o.Err, "");
    EXPECT_EQ(o.Out, "LORECAST Fatal error - Error writing output file\r\n");
  }
}

// The byte offsets worth a run: every one of a small file; of a large one
// the ends of its bodies, of its tables and of the help file's writes, and
// a byte either side of each.
std::vector<std::uint64_t> Offsets(const std::string& file, bool every) {
  std::vector<std::uint64_t> at;
  if (every) {
    for (std::uint64_t x = 0; x < file.size(); ++x) at.push_back(x);
    return at;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const HelpTrailer t = DecodeTrailer(bytes + file.size() - kTrailerSize);
  std::vector<std::uint64_t> ends = {0, t.AreaTablePosition, t.AreaTablePosition + kAreaEntrySize * t.AreaCount,
                                     file.size() - kTrailerSize};
  const std::size_t table = t.AreaTablePosition + kAreaEntrySize * t.AreaCount;
  for (int s = 0; s <= t.LastSection; ++s) {
    const SectionEntry e = DecodeSectionEntry(bytes + table + kSectionEntrySize * static_cast<std::size_t>(s));
    ends.push_back(e.BodyOffset + e.BodySize);
  }
  for (std::uint64_t w = kHelpWriteSize; w < file.size(); w += kHelpWriteSize) ends.push_back(w);
  for (const std::uint64_t e : ends) {
    for (const std::uint64_t x : {e - 1, e, e + 1}) {
      if (x < file.size()) at.push_back(x);
    }
  }
  return at;
}

struct Shape {
  const char* What;
  int Sections;
  std::size_t Body;
  bool Undefined;
  bool EveryByte;
};

const Shape kShapes[] = {
    {"two small sections", 2, 100, false, true},
    {"two small sections, an error in the second", 2, 100, true, true},
    {"bodies of several writes of the buffer", 12, 60000, false, false},
    {"bodies of several writes, an error in the last", 12, 60000, true, false},
};

Expected Prepare(const Shape& shape, const std::string& source) {
  Expected e = RunWithRoom(source);
  const auto* bytes = reinterpret_cast<const unsigned char*>(e.File.data());
  if (shape.Undefined) {
    // No tables: the bodies are the whole file; the tables of a run
    // without the error tell where the last body starts.
    const Expected clean = RunWithRoom(Source(shape.Sections, shape.Body, false));
    const auto* c = reinterpret_cast<const unsigned char*>(clean.File.data());
    const HelpTrailer t = DecodeTrailer(c + clean.File.size() - kTrailerSize);
    const std::size_t table = t.AreaTablePosition + kAreaEntrySize * t.AreaCount;
    e.BeforeLast = DecodeSectionEntry(c + table + kSectionEntrySize * static_cast<std::size_t>(t.LastSection)).BodyOffset;
    e.Bodies = e.File.size();
  } else {
    const HelpTrailer t = DecodeTrailer(bytes + e.File.size() - kTrailerSize);
    e.Bodies = t.AreaTablePosition;
    e.BeforeLast = e.Bodies;
  }
  return e;
}

TEST(HelpFileFaults, AFullDiskLeavesTheBytesBeforeItsByte) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.What);
    const std::string source = Source(shape.Sections, shape.Body, shape.Undefined);
    const Expected e = Prepare(shape, source);
    if (shape.Undefined) {
      EXPECT_NE(e.Out.find("undefined"), std::string::npos) << e.Out;
    }
    const std::vector<std::uint64_t> offsets = Offsets(shape.Undefined ? RunWithRoom(Source(shape.Sections, shape.Body, false)).File : e.File, shape.EveryByte);
    for (const std::uint64_t at : offsets) {
      if (at >= e.File.size()) continue;
      SCOPED_TRACE("full at byte " + std::to_string(at));
      TempDir dir;
      WriteFile(dir / "s.txt", source);
      FailingDisk disk;
      disk.Room = at;
      ExpectFailureAt(Compile(dir, disk), e, at, dir, "No space left on device");
    }
  }
}

TEST(HelpFileFaults, EveryWriteThatFailsLeavesTheBytesBeforeIt) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.What);
    const std::string source = Source(shape.Sections, shape.Body, shape.Undefined);
    const Expected e = Prepare(shape, source);
    TempDir clean;
    WriteFile(clean / "s.txt", source);
    FailingDisk counting;
    Compile(clean, counting);
    ASSERT_GE(counting.Writes, 1);
    for (int n = 1; n <= counting.Writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails");
      TempDir dir;
      WriteFile(dir / "s.txt", source);
      FailingDisk disk;
      disk.FailingWrite = n;
      const Outcome o = Compile(dir, disk);
      ExpectFailureAt(o, e, disk.Written, dir, "Input/output error");
    }
  }
}

// The old help file is emptied while pass 1 reads; its failure is told
// first and alone, as when it came before pass 1, however long it takes
// and whatever pass 1 meets.
TEST(HelpFileFaults, TheEmptyingIsDoneBeforeAnythingShows) {
  struct Row {
    const char* What;
    std::string Source;
    std::string Old;  // the help file before the run
    bool Fails;
    std::string Out;  // standard output when the emptying succeeds
    int Status;
  };
  const std::string clean = Lines({"\\area 1", "\\section A", "one"});
  const std::string errors = Lines({"\\area 1", "\\section A", "\\(16,0)", "\\(17,0)"});
  const std::string fatal = Lines({"\\area 1", "\\section A", "\\(16,0)"}) + "a\\";
  const std::string large_old(17 << 20, 'o');  // emptied on a thread of its own
  const std::vector<Row> rows = {
      {"a clean source", clean, large_old, false, "", kExitClean},
      {"located errors in pass 1", errors, large_old, false,
       "LORECAST Error at line 3:  Foreground palette number > 15\r\n\\(16,0)\r\n    ^ \r\n"
       "LORECAST Error at line 4:  Foreground palette number > 15\r\n\\(17,0)\r\n    ^ \r\n",
       kExitReported},
      {"a fatal error in pass 1", fatal, large_old, false,
       "LORECAST Error at line 3:  Foreground palette number > 15\r\n\\(16,0)\r\n    ^ \r\n"
       "LORECAST Fatal error - Missing continuation line\r\n",
       kExitReported},
      {"an empty old file", clean, "", false, "", kExitClean},
  };
  for (const Row& r : rows) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(std::string(r.What) + (fails ? ", the emptying fails" : ""));
      TempDir dir;
      WriteFile(dir / "s.txt", r.Source);
      WriteFile(dir / "s.hlp", r.Old);
      FailingDisk disk;
      disk.EmptyingTakes = std::chrono::milliseconds(r.Old.empty() ? 0 : 30);
      disk.EmptyingFails = fails;
      const Outcome o = Compile(dir, disk);
      EXPECT_EQ(o.Err, "");
      if (fails) {
        EXPECT_EQ(o.Out, "LORECAST Fatal error - Cannot open " + (dir / "s.hlp").string() + "\r\n");
        EXPECT_EQ(o.Status, kExitReported);
        EXPECT_EQ(o.Left, r.Old);
      } else {
        EXPECT_EQ(o.Out, r.Out);
        EXPECT_EQ(o.Status, r.Status);
        EXPECT_EQ(o.Left, r.Status == kExitClean ? RunWithRoom(r.Source).File : "");
      }
    }
  }
}

}  // namespace
}  // namespace helpc
