// helpc_e2e: runs the built helpc on cases kept as data and compares what it
// prints, its exit status and the files it leaves behind.
//
//   helpc_e2e --helpc PATH [--hlptool PATH] [--keep] CASEFILE...
//
// With --hlptool, the help file of every run that ends with status 0 is
// decompiled and compiled again, and must come out the same (the round trip).
//
// Each case runs in a fresh empty temporary folder: the runner creates the
// files and folders the case lists, byte for byte, runs helpc there (fork and
// exec, no shell, standard input from /dev/null unless the case gives it,
// SIGPIPE at its default), captures standard output and standard error
// separately and checks them, the exit status and the files.
//
// Case file format (one or more cases per file)
// ---------------------------------------------
//   # a comment line (also allowed inside byte blocks)
//   === case NAME             starts a case; NAME is the rest of the line
//   args TOKEN...             the parameters (none after "args": no parameter)
//   file PATH                 a file to create; its bytes follow as byte lines
//   dir PATH                  a folder to create
//   hardlink NEW EXISTING     a second name for a file made before
//   symlink NEW TARGET        a symbolic link NEW pointing at TARGET
//   cwd PATH                  run helpc in this folder of the case's folder
//   stdin                     standard input is a pipe that gives the bytes of
//                             the byte lines that follow, then its end
//   fd N closed               descriptor N (0, 1 or 2) is closed when helpc starts
//   fd 1 unread               standard output is a pipe whose reading end is
//                             closed (a reader that went away)
//   fd 1 full                 standard output is /dev/full (no space left)
//   lock PATH                 the runner holds an exclusive lock of the file
//                             PATH (flock and a POSIX record lock) while
//                             helpc runs, as another run writing it would
//   stdout                    the expected standard output; byte lines follow
//   stderr empty | nonempty   what standard error must be; or "stderr" alone
//                             followed by byte lines for the exact bytes
//   status N                  the expected exit status
//   expect PATH absent | unchanged | empty | size N | bytes
//                             the state of PATH after the run; "bytes" is
//                             followed by byte lines
//
// Defaults: no stdout block means empty standard output, no stderr line means
// empty standard error, no status line means status 0. A file the case created
// and names in no expect line must be unchanged, and any file or folder found
// after the run that the case neither created nor names is a mismatch.
//
// Tokens (in args and paths) are separated by blanks and use the escapes
// below; a token that begins with '#' starts a comment.
//
// Byte lines:
//   |TEXT        the bytes of TEXT, then CR LF
//   :TEXT        the bytes of TEXT, no line end
//   x HH HH*N .. hex bytes; HH*N repeats a byte N times; '#' starts a comment
//   repeat N [FROM]  the byte lines up to the matching "end" line, N times;
//   end              $# counts the turns from FROM (default 0)
// Escapes in TEXT and tokens: $r CR, $n LF, $t tab, $z ^Z (1A), $0 NUL,
// $s a blank (for a trailing one), $e nothing, $xHH any byte, $$ a dollar,
// $*N followed by one character or escape: that unit N times,
// $# the count of the innermost repeat (FROM, FROM + 1, ...).
// Backslashes are plain bytes: |\area 1 is the line \area 1 with CR LF.
//
// With HELPC_REBASE=1 in the environment (the one switch that rewrites every
// golden file of the tests), each case's expectations are rewritten from the
// actual results, keeping the setup lines, the comments, the case order, and
// every expectation that already matched exactly as it was written.

#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- escapes --

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one unit of TEXT at i (a plain character or one escape) and appends
// its bytes to out. `counter` is the innermost repeat count, or -1.
void UnescapeUnit(const std::string& s, size_t& i, long counter, std::string& out) {
  char c = s[i++];
  if (c != '$') {
    out += c;
    return;
  }
  if (i >= s.size()) throw ParseError("'$' at the end of the text");
  char e = s[i++];
  switch (e) {
    case 'r': out += '\r'; return;
    case 'n': out += '\n'; return;
    case 't': out += '\t'; return;
    case 'z': out += '\x1a'; return;
    case '0': out += '\0'; return;
    case 's': out += ' '; return;
    case 'e': return;
    case '$': out += '$'; return;
    case 'x': {
      if (i + 2 > s.size() || HexValue(s[i]) < 0 || HexValue(s[i + 1]) < 0)
        throw ParseError("$x needs two hex digits");
      out += static_cast<char>(HexValue(s[i]) * 16 + HexValue(s[i + 1]));
      i += 2;
      return;
    }
    case '#': {
      if (counter < 0) throw ParseError("$# outside a repeat block");
      out += std::to_string(counter);
      return;
    }
    case '*': {
      size_t start = i;
      long n = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + (s[i] - '0');
        if (n > 10000000) throw ParseError("repeat count too large");
        ++i;
      }
      if (i == start) throw ParseError("$* needs a count");
      if (i >= s.size()) throw ParseError("$*N needs a unit to repeat");
      std::string unit;
      UnescapeUnit(s, i, counter, unit);
      for (long k = 0; k < n; ++k) out += unit;
      return;
    }
    default:
      throw ParseError(std::string("unknown escape $") + e);
  }
}

std::string Unescape(const std::string& s, long counter) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) UnescapeUnit(s, i, counter, out);
  return out;
}

// The escaped form of bytes, for messages and for rebased byte lines.
std::string Escape(const std::string& bytes, bool trailing_blank_visible) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\r': out += "$r"; continue;
      case '\n': out += "$n"; continue;
      case '\t': out += "$t"; continue;
      case 0x1a: out += "$z"; continue;
      case 0: out += "$0"; continue;
      case '$': out += "$$"; continue;
      default: break;
    }
    if (c == ' ' && trailing_blank_visible && i + 1 == bytes.size()) {
      out += "$s";
    } else if (c < 0x20 || c >= 0x7f) {
      static const char* digits = "0123456789abcdef";
      out += "$x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> SplitTokens(const std::string& s) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '#') break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    tokens.push_back(s.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// ------------------------------------------------------------- the cases --

// A block of expected or created bytes, with the file lines it came from.
struct Block {
  std::string Bytes;
  size_t FirstLine = 0;  // the directive line
  size_t LastLine = 0;   // the last line of the block, inclusive
};

enum class Setup { File, Dir, HardLink, SymLink };

struct SetupStep {
  Setup Kind;
  std::string Path;
  std::string Other;  // link target, or the bytes of a file
};

enum class FileState { Absent, Unchanged, Bytes, Size };

struct FileExpectation {
  std::string Path;
  FileState State = FileState::Unchanged;
  std::string Bytes;
  unsigned long long Size = 0;
  Block Where;
};

enum class ErrState { Empty, NonEmpty, Bytes };

struct Case {
  std::string Name;
  size_t FirstLine = 0;  // the "=== case" line
  size_t EndLine = 0;    // one past the case's last line
  std::vector<std::string> Args;
  bool HasArgs = false;
  std::vector<SetupStep> Steps;
  std::string Cwd;
  std::optional<std::string> In;   // the bytes of standard input, when a pipe
  std::map<int, std::string> Fds;  // descriptor -> "closed", "unread", "full"
  std::vector<std::string> Locks;  // files held locked during the run
  std::optional<Block> Out;
  ErrState ErrKind = ErrState::Empty;
  std::optional<Block> Err;  // the stderr item, whatever its kind
  int Status = 0;
  std::optional<Block> StatusItem;
  std::vector<FileExpectation> Expects;
};

class CaseReader {
 public:
  CaseReader(std::string file_name, std::vector<std::string> lines)
      : FileName(std::move(file_name)), Lines(std::move(lines)) {}

  std::vector<Case> ReadAll() {
    std::vector<Case> cases;
    while (Pos < Lines.size()) {
      const std::string& line = Lines[Pos];
      if (IsSkippable(line)) {
        ++Pos;
        continue;
      }
      if (line.rfind("=== case ", 0) == 0) {
        if (!cases.empty()) cases.back().EndLine = Pos;
        cases.emplace_back();
        cases.back().Name = line.substr(9);
        cases.back().FirstLine = Pos;
        ++Pos;
        continue;
      }
      if (cases.empty()) Fail("a directive before the first '=== case' line");
      ReadDirective(cases.back());
    }
    if (!cases.empty()) cases.back().EndLine = Lines.size();
    return cases;
  }

 private:
  static bool IsSkippable(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    return i == std::string::npos || line[i] == '#';
  }

  static bool IsByteLine(const std::string& line) {
    if (line.empty()) return false;
    if (line[0] == '|' || line[0] == ':') return true;
    if (line == "x" || line.rfind("x ", 0) == 0) return true;
    if (line.rfind("repeat ", 0) == 0 || line == "end") return true;
    return false;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ParseError(FileName + ":" + std::to_string(Pos + 1) + ": " + what);
  }

  // Reads the byte lines after the directive at Pos - 1; leaves Pos on the
  // first line that is no part of the block.
  Block ReadBlock() {
    Block b;
    b.FirstLine = Pos - 1;
    b.LastLine = Pos - 1;
    try {
      b.Bytes = ReadBlockLines(-1, false);
    } catch (const ParseError& e) {
      if (std::string(e.what()).find(FileName + ":") == 0) throw;
      Fail(e.what());
    }
    b.LastLine = LastByteLine;
    return b;
  }

  std::string ReadBlockLines(long counter, bool in_repeat) {
    std::string bytes;
    while (Pos < Lines.size()) {
      const std::string& line = Lines[Pos];
      if (IsSkippable(line)) {
        // A comment belongs to the block only when byte lines follow it.
        size_t look = Pos;
        while (look < Lines.size() && IsSkippable(Lines[look])) ++look;
        if (look < Lines.size() && IsByteLine(Lines[look])) {
          Pos = look;
          continue;
        }
        if (in_repeat) Fail("a repeat block without its 'end'");
        return bytes;
      }
      if (!IsByteLine(line)) {
        if (in_repeat) Fail("a repeat block without its 'end'");
        return bytes;
      }
      LastByteLine = Pos;
      if (line[0] == '|') {
        bytes += Unescape(line.substr(1), counter);
        bytes += "\r\n";
        ++Pos;
      } else if (line[0] == ':') {
        bytes += Unescape(line.substr(1), counter);
        ++Pos;
      } else if (line[0] == 'x') {
        for (const std::string& t : SplitTokens(line.substr(1))) {
          size_t star = t.find('*');
          std::string hex = t.substr(0, star);
          if (hex.size() != 2 || HexValue(hex[0]) < 0 || HexValue(hex[1]) < 0)
            Fail("bad hex byte '" + t + "'");
          long n = 1;
          if (star != std::string::npos) {
            std::string count = t.substr(star + 1);
            if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
              Fail("bad repeat count in '" + t + "'");
            n = std::stol(count);
          }
          bytes.append(static_cast<size_t>(n), static_cast<char>(HexValue(hex[0]) * 16 + HexValue(hex[1])));
        }
        ++Pos;
      } else if (line == "end") {
        if (!in_repeat) Fail("'end' without 'repeat'");
        ++Pos;
        return bytes;
      } else {  // repeat N [FROM]
        std::vector<std::string> t = SplitTokens(line.substr(7));
        auto number = [&](size_t i) {
          if (i >= t.size() || t[i].find_first_not_of("0123456789") != std::string::npos || t[i].size() > 9)
            Fail("bad repeat line: repeat COUNT [FROM]");
          return std::stol(t[i]);
        };
        long n = number(0);
        long from = t.size() > 1 ? number(1) : 0;
        if (t.size() > 2) Fail("bad repeat line: repeat COUNT [FROM]");
        ++Pos;
        size_t body = Pos;
        if (n == 0) {
          // Skip the body without producing anything.
          ReadBlockLines(0, true);
        }
        for (long k = 0; k < n; ++k) {
          Pos = body;
          bytes += ReadBlockLines(from + k, true);
        }
        LastByteLine = Pos - 1;
      }
    }
    if (in_repeat) Fail("a repeat block without its 'end'");
    return bytes;
  }

  std::string OneToken(const std::vector<std::string>& t, size_t i, const char* what) {
    if (i >= t.size()) Fail(std::string("missing ") + what);
    try {
      return Unescape(t[i], -1);
    } catch (const ParseError& e) {
      Fail(e.what());
    }
  }

  static bool SafePath(const std::string& p) {
    if (p.empty() || p[0] == '/') return false;
    for (const auto& part : fs::path(p)) {
      if (part == "..") return false;
    }
    return true;
  }

  std::string CasePath(const std::vector<std::string>& t, size_t i) {
    std::string p = OneToken(t, i, "path");
    if (!SafePath(p)) Fail("a path must stay inside the case's folder: " + p);
    return p;
  }

  void ReadDirective(Case& c) {
    const std::string line = Lines[Pos];
    std::vector<std::string> t = SplitTokens(line);
    const std::string& word = t[0];
    ++Pos;
    if (word == "args") {
      if (c.HasArgs) Fail("a second 'args' line");
      c.HasArgs = true;
      for (size_t i = 1; i < t.size(); ++i) c.Args.push_back(OneToken(t, i, "parameter"));
    } else if (word == "file") {
      SetupStep s{Setup::File, CasePath(t, 1), ""};
      s.Other = ReadBlock().Bytes;
      c.Steps.push_back(s);
    } else if (word == "dir") {
      c.Steps.push_back({Setup::Dir, CasePath(t, 1), ""});
    } else if (word == "hardlink") {
      c.Steps.push_back({Setup::HardLink, CasePath(t, 1), CasePath(t, 2)});
    } else if (word == "symlink") {
      c.Steps.push_back({Setup::SymLink, CasePath(t, 1), OneToken(t, 2, "link target")});
    } else if (word == "cwd") {
      c.Cwd = CasePath(t, 1);
    } else if (word == "stdin") {
      if (c.In) Fail("a second 'stdin' block");
      c.In = ReadBlock().Bytes;
    } else if (word == "fd") {
      if (t.size() != 3 || (t[1] != "0" && t[1] != "1" && t[1] != "2")) Fail("fd takes 0, 1 or 2 and a state");
      const int fd = t[1][0] - '0';
      if (t[2] != "closed" && !(fd == 1 && (t[2] == "unread" || t[2] == "full")))
        Fail("fd N takes 'closed', fd 1 also 'unread' or 'full'");
      if (c.Fds.count(fd)) Fail("a second fd line for " + t[1]);
      c.Fds[fd] = t[2];
    } else if (word == "lock") {
      c.Locks.push_back(CasePath(t, 1));
    } else if (word == "stdout") {
      if (c.Out) Fail("a second 'stdout' block");
      c.Out = ReadBlock();
    } else if (word == "stderr") {
      if (c.Err) Fail("a second 'stderr' line");
      if (t.size() == 1) {
        c.ErrKind = ErrState::Bytes;
        c.Err = ReadBlock();
      } else {
        if (t[1] == "empty") c.ErrKind = ErrState::Empty;
        else if (t[1] == "nonempty") c.ErrKind = ErrState::NonEmpty;
        else Fail("stderr takes 'empty', 'nonempty' or byte lines");
        c.Err = Block{"", Pos - 1, Pos - 1};
      }
    } else if (word == "status") {
      if (c.StatusItem) Fail("a second 'status' line");
      if (t.size() != 2 || t[1].find_first_not_of("0123456789") != std::string::npos) Fail("status takes a number");
      c.Status = std::stoi(t[1]);
      c.StatusItem = Block{"", Pos - 1, Pos - 1};
    } else if (word == "expect") {
      FileExpectation e;
      e.Path = CasePath(t, 1);
      if (t.size() < 3) Fail("expect needs a state");
      const std::string& state = t[2];
      if (state == "absent") e.State = FileState::Absent;
      else if (state == "unchanged") e.State = FileState::Unchanged;
      else if (state == "empty") e.State = FileState::Bytes;
      else if (state == "size") {
        e.State = FileState::Size;
        if (t.size() < 4 || t[3].find_first_not_of("0123456789") != std::string::npos) Fail("size takes a number");
        e.Size = std::stoull(t[3]);
      } else if (state == "bytes") {
        e.State = FileState::Bytes;
        e.Where = ReadBlock();
        e.Bytes = e.Where.Bytes;
      } else {
        Fail("unknown file state '" + state + "'");
      }
      if (state != "bytes") e.Where = Block{"", Pos - 1, Pos - 1};
      for (const auto& other : c.Expects)
        if (other.Path == e.Path) Fail("a second expect line for " + e.Path);
      c.Expects.push_back(e);
    } else {
      Fail("unknown directive '" + word + "'");
    }
  }

  std::string FileName;
  std::vector<std::string> Lines;
  size_t Pos = 0;
  size_t LastByteLine = 0;
};

// ------------------------------------------------------------- running --

struct Entry {
  enum Kind { File, Dir, Link } Type;
  std::string Bytes;
};

struct Result {
  std::string Out, Err;
  int Status = -1;  // the exit status, or -1 when it ended otherwise
  std::string How;  // how it ended when not by exit
  std::map<std::string, Entry> Tree;  // every entry of the case's folder
};

bool ReadFile(const fs::path& p, std::string& bytes) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::map<std::string, Entry> Survey(const fs::path& root) {
  std::map<std::string, Entry> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).generic_string();
    auto st = it->symlink_status();
    if (fs::is_symlink(st)) {
      tree[rel] = {Entry::Link, fs::read_symlink(it->path()).string()};
    } else if (fs::is_directory(st)) {
      tree[rel] = {Entry::Dir, ""};
    } else {
      Entry e{Entry::File, ""};
      ReadFile(it->path(), e.Bytes);
      tree[rel] = e;
    }
  }
  return tree;
}

void Setups(const fs::path& root, const Case& c) {
  for (const SetupStep& s : c.Steps) {
    fs::path p = root / s.Path;
    fs::create_directories(p.parent_path());
    switch (s.Kind) {
      case Setup::File: WriteFile(p, s.Other); break;
      case Setup::Dir: fs::create_directories(p); break;
      case Setup::HardLink: fs::create_hard_link(root / s.Other, p); break;
      case Setup::SymLink: fs::create_symlink(s.Other, p); break;
    }
  }
}

constexpr int kTimeoutSeconds = 60;

// Holds an exclusive lock of a file of the case while helpc runs: flock,
// which helpc asks for, and a POSIX record lock of the whole file, which is
// what a Windows lock made under wine meets.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& p) : Fd(open(p.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (Fd < 0 || flock(Fd, LOCK_EX | LOCK_NB) != 0 || fcntl(Fd, F_SETLK, &whole) != 0)
      throw std::runtime_error("cannot lock " + p.string());
  }
  ~HeldLock() {
    if (Fd >= 0) close(Fd);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int Fd;
};

// Runs the program argv_text[0] in `dir`, with standard input, descriptors
// and locks as the case sets them; fills everything of `r` but the tree.
void RunProgram(std::vector<std::string> argv_text, const fs::path& dir, const fs::path& root, const Case& c,
                Result& r) {
  const std::string program = argv_text[0];
  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1}, unread_pipe[2] = {-1, -1};
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  if (c.In && pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
  auto fd_state = [&](int fd) {
    auto it = c.Fds.find(fd);
    return it == c.Fds.end() ? std::string() : it->second;
  };
  // The reading end goes before helpc starts, so that its first write fails.
  if (fd_state(1) == "unread") {
    if (pipe(unread_pipe) != 0) throw std::runtime_error("pipe failed");
    close(unread_pipe[0]);
  }
  std::vector<std::unique_ptr<HeldLock>> locks;
  for (const std::string& p : c.Locks) locks.push_back(std::make_unique<HeldLock>(root / p));
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = c.In ? in_pipe[0] : open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(125);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (c.In) close(in_pipe[1]);
    if (fd_state(1) == "unread" && dup2(unread_pipe[1], 1) < 0) _exit(125);
    if (fd_state(1) == "full") {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    }
    for (int fd = 0; fd <= 2; ++fd)
      if (fd_state(fd) == "closed") close(fd);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (unread_pipe[1] >= 0) close(unread_pipe[1]);
  if (c.In) {
    close(in_pipe[0]);
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  size_t in_done = 0;  // bytes of standard input written so far

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {c.In ? in_pipe[1] : -1, POLLOUT, 0}};
  std::string* sinks[2] = {&r.Out, &r.Err};
  int open_count = 2;
  bool killed = false;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int n = poll(fds, 3, static_cast<int>(left.count()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      // Standard input is fed as helpc takes it; its end comes after the
      // last byte, or when helpc no longer reads.
      ssize_t put = c.In->size() > in_done ? write(fds[2].fd, c.In->data() + in_done, c.In->size() - in_done) : 0;
      if (put > 0) in_done += static_cast<size_t>(put);
      if (in_done == c.In->size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[65536];
      ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    r.How = "killed after " + std::to_string(kTimeoutSeconds) + " s";
  } else if (WIFEXITED(wstatus)) {
    r.Status = WEXITSTATUS(wstatus);
    if (r.Status >= 125 && r.Status <= 127) r.How = "could not start " + program + " (status " + std::to_string(r.Status) + ")";
  } else if (WIFSIGNALED(wstatus)) {
    r.How = "ended by signal " + std::to_string(WTERMSIG(wstatus));
  }
}

Result Run(const std::string& helpc, const fs::path& root, const Case& c) {
  Result r;
  std::vector<std::string> argv_text;
  argv_text.push_back(helpc);
  for (const auto& a : c.Args) argv_text.push_back(a);
  RunProgram(argv_text, c.Cwd.empty() ? root : root / c.Cwd, root, c, r);
  r.Tree = Survey(root);
  return r;
}


std::string ShowDifference(const std::string& want, const std::string& got, bool binary);

// The round trip of a help file that a run completed: hlptool decompiles it
// and helpc compiles the source to the same bytes again. Returns what went
// wrong, or nothing.
std::string RoundTrip(const std::string& hlptool, const std::string& helpc, const fs::path& root,
                      const std::string& help, const std::string& bytes) {
  const fs::path dir = root / ".round-trip";
  fs::create_directories(dir);
  std::string problem;
  Result d;
  // Names relative to the folder, so that they read the same to a tool run
  // under another system's conventions (wine).
  RunProgram({hlptool, "decompile", help, ".round-trip/back.txt"}, root, root, Case(), d);
  Result c;
  std::string again;
  if (!d.How.empty() || d.Status != 0 || !d.Err.empty()) {
    problem = "hlptool decompile: " + (d.How.empty() ? "status " + std::to_string(d.Status) : d.How) + "\n" + d.Err;
  } else {
    RunProgram({helpc, "back.txt", "back.hlp"}, dir, root, Case(), c);
    if (!c.How.empty() || c.Status != 0 || !c.Out.empty()) {
      problem = "helpc on the decompiled source: " + (c.How.empty() ? "status " + std::to_string(c.Status) : c.How) +
                "\n" + c.Out + c.Err;
    } else if (!ReadFile(dir / "back.hlp", again) || again != bytes) {
      problem = "the decompiled source compiles to other bytes:\n" + ShowDifference(bytes, again, true);
    }
  }
  if (!problem.empty()) {
    std::string source;
    ReadFile(dir / "back.txt", source);
    problem += "  decompiled source: |" + Escape(source.substr(0, 4000), true) + "|\n";
  }
  fs::remove_all(dir);
  return problem;
}

// --------------------------------------------------------------- compare --

// Shows where two byte strings part: the first differing offset and the lines
// (split after CR LF) or hex rows around it, in escaped form.
std::string ShowDifference(const std::string& want, const std::string& got, bool binary) {
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::ostringstream s;
  s << "    first difference at byte " << at << " (expected " << want.size() << " bytes, got " << got.size()
    << ")\n";
  if (binary) {
    size_t row = at / 16 * 16;
    size_t from = row >= 32 ? row - 32 : 0;
    auto dump = [&](const char* label, const std::string& b) {
      for (size_t o = from; o < b.size() && o < row + 48; o += 16) {
        char head[64];
        std::snprintf(head, sizeof head, "    %s %6zu:", label, o);
        s << head;
        for (size_t k = o; k < o + 16 && k < b.size(); ++k) {
          char hex[8];
          std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(b[k]));
          s << hex;
        }
        s << "   |" << Escape(b.substr(o, 16), false) << "|\n";
      }
    };
    dump("expected", want);
    dump("actual  ", got);
    return s.str();
  }
  auto lines = [](const std::string& b) {
    std::vector<std::pair<size_t, std::string>> v;
    size_t start = 0;
    while (start < b.size()) {
      size_t e = b.find("\r\n", start);
      size_t stop = e == std::string::npos ? b.size() : e + 2;
      v.push_back({start, b.substr(start, stop - start)});
      start = stop;
    }
    return v;
  };
  auto show = [&](const char* label, const std::string& b) {
    auto v = lines(b);
    size_t hit = 0;
    while (hit < v.size() && v[hit].first + v[hit].second.size() <= at) ++hit;
    size_t from = hit >= 3 ? hit - 3 : 0;
    s << "    " << label << ":\n";
    for (size_t k = from; k < v.size() && k < hit + 4; ++k)
      s << "    " << (k == hit ? "> " : "  ") << "|" << Escape(v[k].second, true) << "|\n";
    if (v.empty()) s << "      (nothing)\n";
  };
  show("expected", want);
  show("actual", got);
  return s.str();
}

struct Verdict {
  bool OutOk = true, ErrOk = true, StatusOk = true;
  std::map<std::string, bool> FileOk;  // by path, for the expectations
  std::vector<std::string> Messages;
};

Verdict Compare(const Case& c, const Result& r) {
  Verdict v;
  std::string want_out = c.Out ? c.Out->Bytes : "";
  if (r.Out != want_out) {
    v.OutOk = false;
    v.Messages.push_back("  stdout differs:\n" + ShowDifference(want_out, r.Out, false));
  }
  switch (c.ErrKind) {
    case ErrState::Empty: v.ErrOk = r.Err.empty(); break;
    case ErrState::NonEmpty: v.ErrOk = !r.Err.empty(); break;
    case ErrState::Bytes: v.ErrOk = r.Err == c.Err->Bytes; break;
  }
  if (!v.ErrOk) {
    std::string want = c.ErrKind == ErrState::Bytes ? c.Err->Bytes : "";
    if (c.ErrKind == ErrState::NonEmpty) v.Messages.push_back("  stderr is empty, expected some text\n");
    else v.Messages.push_back("  stderr differs:\n" + ShowDifference(want, r.Err, false));
  }
  if (!r.How.empty() || r.Status != c.Status) {
    v.StatusOk = false;
    v.Messages.push_back("  exit status: expected " + std::to_string(c.Status) + ", got " +
                         (r.How.empty() ? std::to_string(r.Status) : r.How) + "\n");
  }

  std::map<std::string, std::string> created;
  std::set<std::string> made;  // every path the setup made, with parents
  for (const SetupStep& s : c.Steps) {
    for (fs::path p = s.Path; !p.empty(); p = p.parent_path()) made.insert(p.generic_string());
    if (s.Kind == Setup::File) created[s.Path] = s.Other;
    if (s.Kind == Setup::HardLink) created[s.Path] = created[s.Other];
  }
  if (!c.Cwd.empty())
    for (fs::path p = c.Cwd; !p.empty(); p = p.parent_path()) made.insert(p.generic_string());

  std::set<std::string> named;
  auto check = [&](const std::string& path, FileState state, const std::string& bytes, unsigned long long size) {
    auto it = r.Tree.find(path);
    std::string problem;
    if (state == FileState::Absent) {
      if (it != r.Tree.end()) problem = "exists, expected absent";
    } else if (state == FileState::Unchanged) {
      auto was = created.find(path);
      const SetupStep* step = nullptr;
      for (const SetupStep& s : c.Steps)
        if (s.Path == path) step = &s;
      if (it == r.Tree.end()) problem = "is gone, expected unchanged";
      else if (was != created.end()) {
        if (it->second.Type != Entry::File) problem = "is no longer a plain file";
        else if (it->second.Bytes != was->second)
          problem = "changed:\n" + ShowDifference(was->second, it->second.Bytes, true);
      } else if (step && step->Kind == Setup::Dir) {
        if (it->second.Type != Entry::Dir) problem = "is no longer a folder";
      } else if (step && step->Kind == Setup::SymLink) {
        if (it->second.Type != Entry::Link || it->second.Bytes != step->Other) problem = "is no longer the same link";
      } else {
        problem = "was not made by the case, so it cannot be unchanged";
      }
    } else if (it == r.Tree.end()) {
      problem = "is absent";
    } else if (it->second.Type != Entry::File) {
      problem = "is not a plain file";
    } else if (state == FileState::Size) {
      if (it->second.Bytes.size() != size)
        problem = "has " + std::to_string(it->second.Bytes.size()) + " bytes, expected " + std::to_string(size);
    } else if (it->second.Bytes != bytes) {
      problem = "differs:\n" + ShowDifference(bytes, it->second.Bytes, true);
    }
    if (!problem.empty()) v.Messages.push_back("  file " + path + " " + problem + (problem.back() == '\n' ? "" : "\n"));
    return problem.empty();
  };
  for (const FileExpectation& e : c.Expects) {
    named.insert(e.Path);
    v.FileOk[e.Path] = check(e.Path, e.State, e.Bytes, e.Size);
  }
  for (const auto& [path, bytes] : created) {
    if (named.count(path)) continue;
    v.FileOk[path] = check(path, FileState::Unchanged, "", 0);
  }
  for (const auto& [path, entry] : r.Tree) {
    if (named.count(path) || made.count(path)) continue;
    v.FileOk[path] = false;
    v.Messages.push_back("  unexpected " + std::string(entry.Type == Entry::Dir ? "folder " : "file ") + path +
                         (entry.Type == Entry::File ? " (" + std::to_string(entry.Bytes.size()) + " bytes)" : "") +
                         "\n");
  }
  return v;
}

// ---------------------------------------------------------------- rebase --

bool LooksLikeText(const std::string& b) {
  for (unsigned char c : b)
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c >= 0x7f) return false;
  return true;
}

// Byte lines for bytes: text lines split after CR LF, or hex rows.
std::vector<std::string> ByteLines(const std::string& b, bool prefer_text) {
  std::vector<std::string> lines;
  if (prefer_text || LooksLikeText(b)) {
    size_t start = 0;
    while (start < b.size()) {
      size_t e = b.find("\r\n", start);
      if (e == std::string::npos) {
        lines.push_back(":" + Escape(b.substr(start), true));
        break;
      }
      lines.push_back("|" + Escape(b.substr(start, e - start), true));
      start = e + 2;
    }
    return lines;
  }
  for (size_t o = 0; o < b.size(); o += 16) {
    std::string row = "x";
    for (size_t k = o; k < o + 16 && k < b.size(); ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(b[k]));
      row += hex;
    }
    lines.push_back(row);
  }
  return lines;
}

std::string PathToken(const std::string& p) {
  std::string t = Escape(p, false);
  std::string out;
  for (char ch : t) out += ch == ' ' ? std::string("$s") : std::string(1, ch);
  if (!out.empty() && out[0] == '#') out = "$x23" + out.substr(1);
  return out;
}

// Rewrites the lines of one case from its actual result.
std::vector<std::string> RebaseCase(const std::vector<std::string>& lines, const Case& c, const Result& r,
                                    const Verdict& v) {
  // What each expectation item becomes: its old lines when it matched, new
  // lines otherwise; keyed by the item's first line.
  std::map<size_t, std::pair<size_t, std::vector<std::string>>> replace;
  std::vector<std::string> added;

  auto keep_or = [&](const Block& where, bool ok, std::vector<std::string> fresh) {
    if (ok) return;
    replace[where.FirstLine] = {where.LastLine, std::move(fresh)};
  };

  std::vector<std::string> out_lines;
  if (!r.Out.empty()) {
    out_lines.push_back("stdout");
    for (auto& l : ByteLines(r.Out, true)) out_lines.push_back(l);
  }
  if (c.Out) keep_or(*c.Out, v.OutOk, out_lines);
  else for (auto& l : out_lines) added.push_back(l);

  std::vector<std::string> err_lines;
  if (!r.Err.empty()) err_lines.push_back(c.ErrKind == ErrState::Bytes ? "stderr" : "stderr nonempty");
  if (!r.Err.empty() && c.ErrKind == ErrState::Bytes)
    for (auto& l : ByteLines(r.Err, true)) err_lines.push_back(l);
  if (c.Err) keep_or(*c.Err, v.ErrOk, err_lines);
  else for (auto& l : err_lines) added.push_back(l);

  std::vector<std::string> status_lines;
  if (r.Status != 0 || c.StatusItem) status_lines.push_back("status " + std::to_string(r.Status));
  if (c.StatusItem) keep_or(*c.StatusItem, v.StatusOk, status_lines);
  else for (auto& l : status_lines) added.push_back(l);

  std::map<std::string, std::string> created;
  for (const SetupStep& s : c.Steps)
    if (s.Kind == Setup::File) created[s.Path] = s.Other;
  auto fresh_expect = [&](const std::string& path, const FileExpectation* old) {
    std::vector<std::string> l;
    auto it = r.Tree.find(path);
    std::string head = "expect " + PathToken(path);
    auto was = created.find(path);
    if (it == r.Tree.end()) {
      l.push_back(head + " absent");
    } else if (it->second.Type != Entry::File || (was != created.end() && was->second == it->second.Bytes)) {
      l.push_back(head + " unchanged");
    } else if (old && old->State == FileState::Size) {
      l.push_back(head + " size " + std::to_string(it->second.Bytes.size()));
    } else if (it->second.Bytes.empty()) {
      l.push_back(head + " empty");
    } else {
      l.push_back(head + " bytes");
      for (auto& b : ByteLines(it->second.Bytes, false)) l.push_back(b);
    }
    return l;
  };
  std::set<std::string> named;
  for (const FileExpectation& e : c.Expects) {
    named.insert(e.Path);
    keep_or(e.Where, v.FileOk.at(e.Path), fresh_expect(e.Path, &e));
  }
  for (const auto& [path, ok] : v.FileOk) {
    if (ok || named.count(path)) continue;
    auto it = r.Tree.find(path);
    if (it != r.Tree.end() && it->second.Type == Entry::Dir) continue;
    for (auto& l : fresh_expect(path, nullptr)) added.push_back(l);
  }

  std::vector<std::string> result;
  size_t last_content = c.FirstLine;
  for (size_t i = c.FirstLine; i < c.EndLine; ++i) {
    size_t k = lines[i].find_first_not_of(" \t");
    if (k != std::string::npos && lines[i][k] != '#') last_content = i;
  }
  for (size_t i = c.FirstLine; i < c.EndLine; ++i) {
    auto it = replace.find(i);
    if (it != replace.end()) {
      for (auto& l : it->second.second) result.push_back(l);
      i = it->second.first;
    } else {
      result.push_back(lines[i]);
    }
    if (i == last_content)
      for (auto& l : added) result.push_back(l);
  }
  return result;
}

// ------------------------------------------------------------------ main --

std::vector<std::string> ReadLines(const std::string& path) {
  std::string text;
  if (!ReadFile(path, text)) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t e = text.find('\n', start);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(start, e - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    start = e + 1;
  }
  return lines;
}

int Usage() {
  std::cerr << "usage: helpc_e2e --helpc PATH [--hlptool PATH] [--keep] CASEFILE...\n";
  return 2;
}

// The help file a clean run wrote: the one file that is new or changed.
std::vector<std::string> WrittenFiles(const Case& c, const Result& r) {
  std::map<std::string, std::string> created;
  for (const SetupStep& s : c.Steps)
    if (s.Kind == Setup::File) created[s.Path] = s.Other;
  std::vector<std::string> written;
  for (const auto& [path, entry] : r.Tree) {
    if (entry.Type != Entry::File) continue;
    auto was = created.find(path);
    if (was == created.end() || was->second != entry.Bytes) written.push_back(path);
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string helpc, hlptool;
  const char* rebase_env = std::getenv("HELPC_REBASE");
  const bool rebase = rebase_env != nullptr && std::string_view(rebase_env) == "1";
  bool keep = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--helpc" && i + 1 < argc) helpc = argv[++i];
    else if (a == "--hlptool" && i + 1 < argc) hlptool = fs::absolute(argv[++i]).string();
    else if (a == "--keep") keep = true;
    else if (!a.empty() && a[0] == '-') return Usage();
    else files.push_back(a);
  }
  if (helpc.empty() || files.empty()) return Usage();
  helpc = fs::absolute(helpc).string();
  if (access(helpc.c_str(), X_OK) != 0) {
    std::cerr << "helpc_e2e: " << helpc << " is not an executable\n";
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);

  int passed = 0, failed = 0, round_trips = 0;
  for (const std::string& file : files) {
    std::vector<std::string> lines;
    std::vector<Case> cases;
    try {
      lines = ReadLines(file);
      cases = CaseReader(file, lines).ReadAll();
    } catch (const std::exception& e) {
      std::cerr << "helpc_e2e: " << e.what() << "\n";
      return 2;
    }
    std::vector<std::string> rebased;
    size_t copied = 0;
    bool changed = false;
    for (const Case& c : cases) {
      if (!c.HasArgs) {
        std::cerr << "helpc_e2e: " << file << ":" << c.FirstLine + 1 << ": case '" << c.Name << "' has no args line\n";
        return 2;
      }
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/helpc_e2e.XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      if (!mkdtemp(name.data())) {
        std::cerr << "helpc_e2e: cannot make a temporary folder\n";
        return 2;
      }
      fs::path root = fs::canonical(name.data());
      Result r;
      try {
        Setups(root, c);
        r = Run(helpc, root, c);
      } catch (const std::exception& e) {
        std::cerr << "helpc_e2e: case '" << c.Name << "': " << e.what() << "\n";
        fs::remove_all(root);
        return 2;
      }
      Verdict v = Compare(c, r);
      if (!hlptool.empty() && r.How.empty() && r.Status == 0) {
        for (const std::string& path : WrittenFiles(c, r)) {
          const std::string problem = RoundTrip(hlptool, helpc, root, path, r.Tree[path].Bytes);
          ++round_trips;
          if (!problem.empty()) v.Messages.push_back("  round trip of " + path + ": " + problem);
        }
      }
      bool ok = v.Messages.empty();
      if (ok) {
        ++passed;
      } else {
        ++failed;
        std::cout << "FAIL " << file << ":" << c.FirstLine + 1 << ": " << c.Name << "\n";
        for (const auto& m : v.Messages) std::cout << m;
        if (keep) std::cout << "  kept in " << root.string() << "\n";
      }
      if (!keep || ok) fs::remove_all(root);
      if (rebase) {
        while (copied < c.FirstLine) rebased.push_back(lines[copied++]);
        if (ok) {
          while (copied < c.EndLine) rebased.push_back(lines[copied++]);
        } else {
          for (auto& l : RebaseCase(lines, c, r, v)) rebased.push_back(l);
          copied = c.EndLine;
          changed = true;
        }
      }
    }
    if (rebase && changed) {
      while (copied < lines.size()) rebased.push_back(lines[copied++]);
      std::string text;
      for (auto& l : rebased) text += l + "\n";
      WriteFile(file, text);
      std::cout << "rebased " << file << "\n";
    }
  }
  std::cout << "helpc_e2e: " << passed << " passed, " << failed << " failed";
  if (!hlptool.empty()) std::cout << "; " << round_trips << " help files decompiled and compiled again";
  std::cout << "\n";
  return failed == 0 ? 0 : 1;
}
