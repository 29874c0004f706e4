// Whole runs of the driver against what the end-to-end runner cannot set
// up: file operations that fail one at a time, as the system would fail
// them (a FileSystem that fails the n-th call of one operation), and a
// source that gives other bytes when it is read again (a FIFO fed by a
// forked writer, a file renamed over between the passes).
#include "driver/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ground/records.h"
#include "file_bytes.h"
#include "temp_dir.h"

namespace helpc {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Runs the rest of a scope in another working folder.
class InFolder {
 public:
  explicit InFolder(const std::string& path) : Back(fs::current_path()) { fs::current_path(path); }
  ~InFolder() { fs::current_path(Back); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path Back;
};

using test_support::ReadFile;
using test_support::WriteFile;

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A source of two sections; its complete help file and the section bodies
// at the start of it.
const std::string kSource = Lines({"\\area 1", "\\section A", "one", "\\section B", "two"});

struct Compiled {
  std::string File;
  std::string Bodies;
};

Compiled CompileCleanly(const std::string& source) {
  TempDir dir;
  WriteFile(dir / "s.txt", source);
  StringSink out, err;
  EXPECT_EQ(RunHelpc({dir / "s.txt", dir / "s.hlp"}, out, err), kExitClean) << out.Written << err.Written;
  Compiled c;
  c.File = ReadFile(dir / "s.hlp").value_or("");
  EXPECT_GE(c.File.size(), kTrailerSize);
  const HelpTrailer t = DecodeTrailer(reinterpret_cast<const unsigned char*>(c.File.data()) + c.File.size() - kTrailerSize);
  c.Bodies = c.File.substr(0, t.AreaTablePosition);
  return c;
}

// ------------------------------------------------------ failing operations

enum class Op { kIdentify, kLock, kTruncate, kDuplicate, kClose };

struct Fault {
  Op Operation;
  int Nth;  // the call of that operation that fails, from 1
  int Error;
};

// The platform's file operations, but for the calls that `faults` name:
// those fail with their errno, as the system would fail them.
class FaultyFiles final : public FileSystem {
 public:
  explicit FaultyFiles(std::vector<Fault> faults) : Faults(std::move(faults)) {}

  // Called before each opening for reading, with its count from 1.
  std::function<void(int)> BeforeOpenForReading;

  std::FILE* OpenForReading(const NativeName& name) override {
    if (BeforeOpenForReading && !OpeningAgain) BeforeOpenForReading(++Opens);
    return FileSystem::OpenForReading(name);
  }
  // The second opening counts once, whichever way it opens.
  std::FILE* OpenAgainForReading(const NativeName& name, int wait_ms) override {
    if (BeforeOpenForReading) BeforeOpenForReading(++Opens);
    OpeningAgain = true;
    std::FILE* f = FileSystem::OpenAgainForReading(name, wait_ms);
    OpeningAgain = false;
    return f;
  }
  bool OpeningAgain = false;
  bool Identify(int fd, FileIdentity& identity) override {
    return !Fails(Op::kIdentify) && FileSystem::Identify(fd, identity);
  }
  LockResult Lock(int fd) override { return Fails(Op::kLock) ? LockResult::kFailed : FileSystem::Lock(fd); }
  bool Truncate(int fd, std::uint64_t size) override {
    return !Fails(Op::kTruncate) && FileSystem::Truncate(fd, size);
  }
  int Duplicate(int fd) override { return Fails(Op::kDuplicate) ? -1 : FileSystem::Duplicate(fd); }
  bool Close(int fd) override {
    if (!Fails(Op::kClose)) return FileSystem::Close(fd);
    const int error = errno;
    FileSystem::Close(fd);  // the descriptor is gone all the same, as after a failed close(2)
    errno = error;
    return false;
  }

 private:
  bool Fails(Op op) {
    const int n = ++Calls[static_cast<int>(op)];
    for (const Fault& f : Faults) {
      if (f.Operation == op && f.Nth == n) {
        errno = f.Error;
        return true;
      }
    }
    return false;
  }

  std::vector<Fault> Faults;
  int Calls[5] = {};
  int Opens = 0;
};

enum class Left { kOldFile, kBodies, kNoFile };

struct FaultRow {
  const char* What;
  std::vector<Fault> Faults;
  std::string Errors;  // standard error after "helpc: "
  Left LeftOnDisk;
  bool OldFile = true;        // a help file stands there before the run
  bool HelpIsSource = false;  // the help file is the source, under another name
};

// The calls of a run, in order: Identify 1 the source, 2 the help file;
// Lock 1 the help file; Truncate 1 empties it, 2 cuts it back after a
// failed close; Duplicate 1 and Close 1, 2 at the close of the complete
// file (the help file, then the second descriptor).
TEST(RunHelpc, FileOperationsThatFail) {
  const Compiled clean = CompileCleanly(kSource);
  const std::vector<FaultRow> rows = {
      // The close of the complete help file: no complete file is left.
      {"the close fails", {{Op::kClose, 1, EIO}}, "cannot close s.hlp: Input/output error", Left::kBodies},
      {"the close fails and the file cannot be cut back",
       {{Op::kClose, 1, EIO}, {Op::kTruncate, 2, EIO}},
       "cannot close s.hlp: Input/output error",
       Left::kNoFile},
      {"the close of the second descriptor fails", {{Op::kClose, 2, EIO}}, "cannot close s.hlp: Input/output error",
       Left::kNoFile},
      {"no second descriptor for the close", {{Op::kDuplicate, 1, EMFILE}}, "cannot close s.hlp: Too many open files",
       Left::kBodies},
      // Identities that cannot be learnt stop the run before anything is
      // emptied.
      {"the source's identity", {{Op::kIdentify, 1, EIO}}, "cannot identify s.txt: Input/output error",
       Left::kOldFile},
      {"the help file's identity", {{Op::kIdentify, 2, EIO}}, "cannot identify s.hlp: Input/output error",
       Left::kOldFile},
      {"the identity of a help file the run created", {{Op::kIdentify, 2, EIO}},
       "cannot identify s.hlp: Input/output error", Left::kNoFile, false},
      {"the identity of a help file that is the source", {{Op::kIdentify, 2, EIO}},
       "cannot identify ./s.txt: Input/output error", Left::kOldFile, true, true},
      {"the lock cannot be asked for", {{Op::kLock, 1, ENOLCK}}, "cannot lock s.hlp: No locks available",
       Left::kOldFile},
  };
  for (const FaultRow& r : rows) {
    SCOPED_TRACE(r.What);
    TempDir dir;
    InFolder in(dir / "");
    WriteFile("s.txt", kSource);
    const std::string help = r.HelpIsSource ? "./s.txt" : "s.hlp";
    const std::string old = r.HelpIsSource ? kSource : "old help file";
    if (r.OldFile && !r.HelpIsSource) WriteFile(help, old);
    FaultyFiles files(r.Faults);
    StringSink out, err;
    EXPECT_EQ(RunHelpc({"s.txt", help}, out, err, nullptr, files), kExitUnchecked);
    EXPECT_EQ(out.Written, "");
    EXPECT_EQ(err.Written, "helpc: " + r.Errors + "\r\n");
    EXPECT_EQ(ReadFile("s.txt"), kSource);
    switch (r.LeftOnDisk) {
      case Left::kOldFile: EXPECT_EQ(ReadFile(help), old); break;
      case Left::kBodies: EXPECT_EQ(ReadFile(help), clean.Bodies); break;
      case Left::kNoFile: EXPECT_EQ(ReadFile(help), std::nullopt); break;
    }
  }
}

// -------------------------------------------- a source that changes between the passes

enum class How {
  kFifo,    // a FIFO whose writer writes the first text, then the second
  kRename,  // a file, and the second text renamed over it before pass 2
};

struct ChangeRow {
  const char* What;
  How Change;
  std::string First, Second;
};

// Runs helpc on a source that gives `First` to pass 1 and `Second` to pass
// 2. The writer of a FIFO waits until pass 2 opens it again, so that pass 1
// reads the first text alone.
int RunOnChangingSource(const TempDir& dir, const ChangeRow& r, StringSink& out, StringSink& err) {
  const std::string source = dir / "s.txt";
  FaultyFiles files({});
  pid_t writer = -1;
  int go[2] = {-1, -1};
  if (r.Change == How::kRename) {
    WriteFile(source, r.First);
    WriteFile(dir / "other.txt", r.Second);
    files.BeforeOpenForReading = [&](int n) {
      if (n == 2) fs::rename(dir / "other.txt", source);
    };
  } else {
    EXPECT_EQ(mkfifo(source.c_str(), 0600), 0);
    EXPECT_EQ(pipe(go), 0);
    writer = fork();
    if (writer == 0) {
      signal(SIGPIPE, SIG_IGN);
      close(go[1]);
      for (const std::string* text : {&r.First, &r.Second}) {
        if (text == &r.Second) {
          char byte;
          if (read(go[0], &byte, 1) != 1) _exit(0);
        }
        const int fd = open(source.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        for (std::size_t at = 0; at < text->size();) {
          const ssize_t n = write(fd, text->data() + at, text->size() - at);
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
        close(fd);
      }
      _exit(0);
    }
    close(go[0]);
    files.BeforeOpenForReading = [&](int n) {
      if (n == 2 && write(go[1], "x", 1) != 1) ADD_FAILURE() << "cannot start the second write";
    };
  }
  const int status = RunHelpc({source, dir / "s.hlp"}, out, err, nullptr, files);
  if (writer > 0) {
    close(go[1]);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  return status;
}

TEST(RunHelpc, SourceThatChangesBetweenThePasses) {
  // Texts larger than a block of the reader: a change in a later block is
  // found there too.
  std::string large = Lines({"\\area 1"});
  for (int n = 0; large.size() < 3 * 65536; ++n) {
    large += Lines({"\\section S" + std::to_string(n)});
    for (int k = 0; k < 40; ++k) large += Lines({"a body line of the section, and more of them"});
  }
  std::string large_changed = large;
  large_changed[2 * 65536 + 5] = 'X';

  const std::vector<ChangeRow> rows = {
      {"longer", How::kFifo, kSource, kSource + "three\r\n"},
      {"shorter", How::kFifo, kSource, kSource.substr(0, kSource.size() - 5)},
      {"one byte other", How::kFifo, kSource, Lines({"\\area 1", "\\section A", "one", "\\section C", "two"})},
      {"empty", How::kFifo, kSource, ""},
      {"another section", How::kRename, kSource, kSource + "\\section C\r\n"},
      {"changed in its third block", How::kRename, large, large_changed},
      {"the same, from a FIFO", How::kFifo, kSource, kSource},
      {"the same, larger than a block, from a FIFO", How::kFifo, large, large},
  };
  for (const ChangeRow& r : rows) {
    SCOPED_TRACE(r.What);
    const bool same = r.First == r.Second;
    TempDir dir;
    StringSink out, err;
    const int status = RunOnChangingSource(dir, r, out, err);
    const std::string left = ReadFile(dir / "s.hlp").value_or("none");
    EXPECT_EQ(out.Written, "");
    if (same) {
      EXPECT_EQ(status, kExitClean);
      EXPECT_EQ(err.Written, "");
      EXPECT_EQ(left, CompileCleanly(r.First).File);
    } else {
      EXPECT_EQ(status, kExitUnchecked);
      EXPECT_EQ(err.Written, "helpc: " + (dir / "s.txt").string() + " changed between the two passes\r\n");
      // Only bodies of the text that both passes read alike, no tables.
      const std::string bodies = CompileCleanly(r.First).Bodies;
      EXPECT_LT(left.size(), bodies.size());
      EXPECT_EQ(left, bodies.substr(0, left.size()));
    }
  }
}

}  // namespace
}  // namespace helpc
