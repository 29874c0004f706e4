#include "compile/session.h"

#include "compile/area.h"
#include "compile/dispatch.h"
#include "compile/threaded_pass.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "scan/line_reader.h"

namespace helpc {

namespace {

// Each line is handled where it lies in the block read, when it can be.
// The lines that hold no backslash are body lines with nothing to check or
// resolve: once a section is registered, pass 1 only counts them (no report
// after them shows them), and pass 2 appends each run of them to the
// section buffer at once.
void RunLoop(Compiler& c) {
  LineView line;
  while (!c.EndSeen) {
    if (c.Scan.Pass == 1) {
      if (c.LastSection >= 0) SkipPlainLines(c.Source, c.Scan);
    } else {
      AppendPlainLines(c);
    }
    if (!ReadSourceLineInPlace(c.Source, c.Scan, line)) break;
    ProcessLineInPlace(c, line);
  }
}

// The loop line by line, under the hook; the number of lines it skipped.
std::size_t RunHookedLoop(Compiler& c, LineHook& hook) {
  std::size_t skipped = 0;
  while (!c.EndSeen) {
    if (!ReadSourceLine(c.Source, c.Scan)) break;
    if (!hook.Before(c)) {
      ++skipped;
      continue;
    }
    ProcessLine(c);
    hook.After(c);
  }
  hook.AtEnd(c);
  return skipped;
}

}  // namespace

void StartPass(Compiler& c, int pass) {
  c.EndSeen = false;
  c.Scan.Pass = pass;
  c.CurrentSection = -1;
  c.Scan.LineNumber = 0;
}

void RunPass(Compiler& c, int pass, LineHook* hook, int threads) {
  StartPass(c, pass);
  if (pass == 2) StartBodies(c);
  std::size_t skipped = 0;
  if (hook != nullptr) {
    skipped = RunHookedLoop(c, *hook);
  } else if (threads < 2 || !RunPassThreaded(c, threads)) {
    RunLoop(c);
  }
  if (pass == 1) {
    if (c.LastSection < 0) {
      ReportError(c.Scan, "No sections", 0);
    } else {
      CloseLastArea(c);
    }
    return;
  }
  // The text read again was compared block by block as it came in; the
  // second pass must also have read all of it and met every section.
  EndReread(c.Source);
  if (skipped == 0 && c.CurrentSection != c.LastSection) SourceChanged(c.Source);
  if (c.CurrentSection != -1) FlushSection(c);
}

CompileSession::CompileSession(DiagnosticSink& sink) : C(std::make_unique_for_overwrite<Compiler>()) {
  C->Scan.Out = &sink;
  ResetTables(*C);
  C->Scan.ErrorSeen = false;
}

CompileSession::CompileSession(std::string_view bytes, std::string name, DiagnosticSink& sink)
    : CompileSession(sink) {
  InMemory = true;
  Bytes = bytes;
  AttachSource(C->Source, Bytes, std::move(name));
}

CompileSession::~CompileSession() = default;

void CompileSession::RunPass1(LineHook* hook) { RunPass(*C, 1, hook, Threads); }

void CompileSession::RunPass2(LineHook* hook) {
  if (InMemory) ReattachSource(C->Source, Bytes);
  RunPass(*C, 2, hook, Threads);
}

void CompileSession::UseThreads(int builders) { Threads = builders < 1 ? 1 : builders; }

}  // namespace helpc
