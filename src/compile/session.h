// The passes of a compile, as helpc and the language server's analysis run
// them: the set-up of a pass, its loop over the logical lines and what ends
// it. The source is read by the compiler's own line reader, from a file
// (the driver opens it) or from bytes in memory. A watcher is told what
// happens as values, and nothing of the compiler's state.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ground/diagnostic.h"
#include "ground/records.h"
#include "scan/classify.h"
#include "scan/line_reader.h"

namespace helpc {

struct Compiler;

// A logical line read, before it is handled. The views hold while the
// call lasts.
struct LineRead {
  int Pass = 1;
  std::int64_t Number = 0;  // its logical line number, as diagnostics name it
  LineKind Kind = LineKind::kBody;
  Directive Word = Directive::kNone;  // the directive of a directive line
  int WordAt = 0;                     // where its word begins
  std::string_view Line;              // as read, at most 255 characters
  std::span<const PhysicalLine> Layout;  // the physical lines it was joined from
};

// The line's handling is done: every diagnostic it raised has been handed
// to the sink.
struct LineHandled {
  int Pass = 1;
  std::int64_t Number = 0;
  bool Errors = false;    // it raised a diagnostic
  std::string_view Line;  // as its handling left it: in pass 2 a body line with its link numbers
};

// Pass 1: a heading registered section `Number`. Clean: it raised nothing
// but "Section outside any area", so pass 2 meets it again as that section.
struct SectionRegistered {
  int Number = 0;
  std::string_view Name;  // normalised
  int Identifier = -1;
  int Area = 0;  // 0: no area open
  bool Clean = true;
};

// Pass 1: a \area line opened area `Number`.
struct AreaOpened {
  int Number = 0;
};

// Pass 2: a heading or body line stored in section `Section`, as the
// section buffer holds it; a body line's links, where their numbers stand
// and the sections they resolved to.
struct LineStored {
  int Section = 0;
  std::string_view Bytes;
  std::span<const ResolvedLink> Links;
};

// Pass 2 after a pass 1 without errors: section `Number` is complete.
struct SectionClosed {
  int Number = 0;
  std::uint32_t Size = 0;   // bytes of its body
  std::uint32_t Lines = 0;  // strings of its body, heading included
};

// The pass ran to its end (a fatal error or an unchecked failure ends it
// with the exception instead).
struct PassEnded {
  int Pass = 1;
  int LastSection = -1;  // the last section registered; -1: none
  bool Errors = false;   // a located error was raised in the run so far
};

// What a compile tells its watcher, in the order it happens: a line read,
// what its handling did (a section registered, an area opened, a section
// closed, the line stored), the line handled; the pass ended.
class CompileWatcher {
 public:
  virtual void Read(const LineRead&) {}
  virtual void Registered(const SectionRegistered&) {}
  virtual void Opened(const AreaOpened&) {}
  virtual void Closed(const SectionClosed&) {}
  virtual void Stored(const LineStored&) {}
  virtual void Handled(const LineHandled&) {}
  virtual void Ended(const PassEnded&) {}

 protected:
  ~CompileWatcher() = default;
};

// Sets Pass, clears EndSeen, and starts LineNumber at 0 and CurrentSection
// at -1.
void StartPass(Compiler& c, int pass);

// One pass over the source attached to c.Source, from its first line:
// pass 1 ends with the "No sections" check or the closing of the last area;
// pass 2 obtains the section buffer first, checks that the source read
// again gave the text that pass 1 read and flushes the last section. Pass 2
// expects the source attached again (ReattachSource) and builds its lines
// on `threads` threads when that is 2 or more (the help file and the
// diagnostics are the same for every count).
void RunPass(Compiler& c, int pass, int threads = 1);

// A compile, its diagnostics handed to `sink`: the compiler state reset
// (ResetTables, ErrorSeen clear), and the passes run on demand. The source
// is a file that the caller attaches to State().Source, and attaches again
// before pass 2 (the driver opens it through the file system), or bytes in
// memory that the session reads itself (they must outlive it). Fatal errors
// are thrown (FatalError), as in every compile.
class CompileSession {
 public:
  explicit CompileSession(DiagnosticSink& sink);
  CompileSession(std::string_view bytes, std::string name, DiagnosticSink& sink);
  ~CompileSession();
  CompileSession(const CompileSession&) = delete;
  CompileSession& operator=(const CompileSession&) = delete;

  Compiler& State() { return *C; }
  // Pass 1, or pass 2 over the source read again (bytes in memory are
  // attached again here). A watched pass reads every logical line by
  // ReadSourceLine and tells `watcher` what happens.
  void RunPass1(CompileWatcher* watcher = nullptr);
  void RunPass2();
  // Pass 2 under `watcher`, its bodies counted and written nowhere; it may
  // follow a pass 1 with errors (a watched one, which noted the headings it
  // registered), for what pass 2 says of the lines without them. Then a heading that pass 1 did not register cleanly is passed
  // over (the section before it is flushed, and the lines up to the next
  // heading go to no section that is kept), and pass 2 reads no line past
  // the last one pass 1 read.
  void RunPass2Counted(CompileWatcher& watcher);
  // The threads on which pass 2 builds its lines (1, the start value: all
  // on the calling thread).
  void UseThreads(int builders);
  // The physical lines of the logical line a watched pass read last, or
  // was reading when a fatal error ended it.
  std::span<const PhysicalLine> LastLayout() const { return Layout; }

 private:
  void RunWatched(int pass, CompileWatcher& watcher);

  int Threads = 1;
  bool InMemory = false;
  std::string_view Bytes;
  std::unique_ptr<Compiler> C;
  // What a watched pass 1 leaves for pass 2.
  std::vector<PhysicalLine> Layout;
  std::vector<std::int64_t> Unregistered;  // headings not registered cleanly, by line number
  std::int64_t Pass1Lines = 0;
  bool Pass1Errors = false;
  std::vector<ResolvedLink> Resolved;
};

}  // namespace helpc
