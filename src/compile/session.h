// The passes of a compile, as helpc, the language server's analysis and the
// one-line check run them: the set-up of a pass, its loop over the logical
// lines and what ends it. The source is read by the compiler's own line
// reader, from a file (the driver opens it) or from bytes in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "compile/state.h"
#include "ground/diagnostic.h"

namespace helpc {

// Watches a pass line by line. A pass with a hook reads every logical line
// by ReadSourceLine (none is skipped or taken in place) and calls Before
// after the line is read and before it is handled: false skips the line.
// After follows the line's handling, AtEnd the loop, before the pass's end.
class LineHook {
 public:
  virtual bool Before(Compiler& c) = 0;
  virtual void After(Compiler& c) = 0;
  virtual void AtEnd(Compiler& c) = 0;

 protected:
  ~LineHook() = default;
};

// Sets Pass, clears EndSeen, and starts LineNumber at 0 and CurrentSection
// at -1.
void StartPass(Compiler& c, int pass);

// One pass over the source attached to c.Source, from its first line:
// pass 1 ends with the "No sections" check or the closing of the last area;
// pass 2 obtains the section buffer first, checks that the source read
// again gave the text that pass 1 read (when no line was skipped) and
// flushes the last section. Pass 2 expects the source attached again
// (ReattachSource). Pass 2 without a hook builds its lines on `threads`
// threads when that is 2 or more (the help file and the diagnostics are the
// same for every count).
void RunPass(Compiler& c, int pass, LineHook* hook = nullptr, int threads = 1);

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
  // attached again here).
  void RunPass1(LineHook* hook = nullptr);
  void RunPass2(LineHook* hook = nullptr);
  // The threads on which pass 2 without a hook builds its lines (1, the
  // start value: all on the calling thread).
  void UseThreads(int builders);

 private:
  int Threads = 1;
  bool InMemory = false;
  std::string_view Bytes;
  std::unique_ptr<Compiler> C;
};

}  // namespace helpc
