#include "compile/session.h"

#include <algorithm>

#include "compile/area.h"
#include "compile/dispatch.h"
#include "compile/state.h"
#include "compile/threaded_pass.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/file_system.h"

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

// What ends a pass, after its loop; `skipped`: lines pass 2 passed over.
void EndPass(Compiler& c, int pass, std::size_t skipped) {
  if (pass == 1) {
    if (c.LastSection < 0) {
      ReportError(c.Scan, DiagnosticId::kNoSections, 0);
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

// Hands each diagnostic on, noting what the line in hand raised.
class LineDiagnostics final : public DiagnosticSink {
 public:
  explicit LineDiagnostics(DiagnosticSink& to) : To(to) {}
  void Take(const Diagnostic& d) override {
    ++Count;
    OnlyOutsideArea = OnlyOutsideArea && d.Id == DiagnosticId::kSectionOutsideArea;
    To.Take(d);
  }
  void StartLine() {
    Count = 0;
    OnlyOutsideArea = true;
  }
  DiagnosticSink& To;
  std::size_t Count = 0;
  bool OnlyOutsideArea = true;
};

// The help file of a counted pass 2: its bodies are counted and go nowhere.
class NoHelpFile final : public FileSystem {
 public:
  bool Write(int, const unsigned char*, std::size_t count, std::size_t& written) override {
    written = count;
    return true;
  }
  bool Close(int) override { return true; }
};

}  // namespace

void StartPass(Compiler& c, int pass) {
  c.EndSeen = false;
  c.Scan.Pass = pass;
  c.CurrentSection = -1;
  c.Scan.LineNumber = 0;
}

void RunPass(Compiler& c, int pass, int threads) {
  StartPass(c, pass);
  if (pass == 2) StartBodies(c);
  if (threads < 2 || !RunPassThreaded(c, threads)) RunLoop(c);
  EndPass(c, pass, 0);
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

void CompileSession::RunPass1(CompileWatcher* watcher) {
  if (watcher == nullptr) {
    Unregistered.clear();
    RunPass(*C, 1, Threads);
    Pass1Lines = C->Scan.LineNumber;
    Pass1Errors = C->Scan.ErrorSeen;
  } else {
    RunWatched(1, *watcher);
  }
}

void CompileSession::RunPass2() {
  if (InMemory) ReattachSource(C->Source, Bytes);
  RunPass(*C, 2, Threads);
}

void CompileSession::RunPass2Counted(CompileWatcher& watcher) {
  if (InMemory) ReattachSource(C->Source, Bytes);
  NoHelpFile nowhere;
  AttachHelpFile(C->Help, nowhere, 0, "the help file", NativeName(), FileIdentity());
  struct Abandon {
    HelpFile& Help;
    ~Abandon() { AbandonHelpFile(Help); }
  } abandon{C->Help};
  RunWatched(2, watcher);
}

void CompileSession::UseThreads(int builders) { Threads = builders < 1 ? 1 : builders; }

// The loop line by line: each logical line read by ReadSourceLine, what
// handling it did found by what it changed.
void CompileSession::RunWatched(int pass, CompileWatcher& watcher) {
  Compiler& c = *C;
  LineDiagnostics line_diagnostics(*c.Scan.Out);
  struct Restore {
    Compiler& C;
    DiagnosticSink* Out;
    ~Restore() {
      C.Scan.Out = Out;
      C.Source.Layout = nullptr;
      C.Resolved = nullptr;
    }
  } restore{c, c.Scan.Out};
  c.Scan.Out = &line_diagnostics;
  c.Source.Layout = &Layout;
  c.Resolved = &Resolved;
  if (pass == 1) {
    Unregistered.clear();
    Pass1Lines = 0;
  }
  // Sizes say what the help file would hold only after a pass 1 without
  // errors.
  const bool sound = pass == 1 || !Pass1Errors;
  StartPass(c, pass);
  if (pass == 2) StartBodies(c);
  std::size_t skipped = 0;
  std::size_t unregistered = 0;  // the next of Unregistered
  while (!c.EndSeen) {
    if (!ReadSourceLine(c.Source, c.Scan)) break;
    const std::int64_t number = c.Scan.LineNumber;
    LineRead read;
    read.Pass = pass;
    read.Number = number;
    read.Line = c.Scan.CurrentLine.View();
    read.Layout = Layout;
    read.Kind = ClassifyLine(read.Line, &read.WordAt);
    if (read.Kind == LineKind::kDirective) read.Word = DirectiveAt(read.Line, read.WordAt);
    const bool heading = read.Word == Directive::kSection;
    if (pass == 2) {
      if (number > Pass1Lines) {
        // Pass 2 reads the very lines of pass 1; nothing is left to pair with.
        c.EndSeen = true;
        ++skipped;
        continue;
      }
      while (unregistered < Unregistered.size() && Unregistered[unregistered] < number) ++unregistered;
      if (heading && unregistered < Unregistered.size() && Unregistered[unregistered] == number) {
        // A heading pass 2 would not find again: the section before it
        // ends, and its lines go to none that is kept (the next heading
        // flushes them again, written nowhere).
        if (c.CurrentSection != -1) FlushSection(c);
        ++skipped;
        continue;
      }
    }
    watcher.Read(read);
    const int section = c.CurrentSection;
    const int last = c.LastSection;
    const int area = c.CurrentArea;
    const std::uint32_t used = c.SectionBufferUsed;
    const std::uint32_t lines = c.SectionLineCount;
    line_diagnostics.StartLine();
    Resolved.clear();
    ProcessLine(c);
    if (pass == 1) {
      Pass1Lines = number;
      const bool registered = c.LastSection > last;
      if (heading && !(registered && line_diagnostics.OnlyOutsideArea)) Unregistered.push_back(number);
      if (registered) {
        const int n = c.LastSection;
        watcher.Registered({n,
                            std::string_view(reinterpret_cast<const char*>(c.Names.Chars[n]), c.Names.Length[n]),
                            c.SectionTable[n].Identifier, c.CurrentArea, line_diagnostics.OnlyOutsideArea});
      }
      if (c.CurrentArea != area) watcher.Opened({c.CurrentArea});
    } else {
      if (sound && section != -1 && c.CurrentSection != section) {
        watcher.Closed({section, c.SectionTable[section].BodySize, lines});
      }
      if (c.CurrentSection >= 0 && (c.CurrentSection != section || c.SectionBufferUsed != used)) {
        watcher.Stored({c.CurrentSection, c.Scan.CurrentLine.View(), Resolved});
      }
    }
    watcher.Handled({pass, number, line_diagnostics.Count != 0, c.Scan.CurrentLine.View()});
  }
  const int section = c.CurrentSection;
  const std::uint32_t lines = c.SectionLineCount;
  EndPass(c, pass, skipped);
  if (pass == 2 && sound && section != -1) watcher.Closed({section, c.SectionTable[section].BodySize, lines});
  if (pass == 1) Pass1Errors = c.Scan.ErrorSeen;
  watcher.Ended({pass, c.LastSection, c.Scan.ErrorSeen});
}

}  // namespace helpc
