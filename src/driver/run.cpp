#include "driver/run.h"

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "compile/area.h"
#include "compile/dispatch.h"
#include "compile/help_file.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "driver/files.h"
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

void StartPass(Compiler& c, int pass) {
  c.EndSeen = false;
  c.Scan.Pass = pass;
  c.CurrentSection = -1;
  c.Scan.LineNumber = 0;
}

// The help file between its opening and the moment it is handed to the
// writer: a run that stops before then closes it, and removes it when the
// run itself created it.
struct OpeningHelpFile {
  FileSystem& Files;
  const NativeName& Name;
  int Descriptor = -1;
  bool Created = false;

  ~OpeningHelpFile() {
    if (Descriptor < 0) return;
    const int error = errno;
    Files.Close(Descriptor);
    if (Created) Files.Remove(Name);
    errno = error;
  }
};

void OpenFiles(Compiler& c, const std::vector<NativeName>& params, FileSystem& files, HelpFileFirst& out) {
  ScanState& s = c.Scan;
  if (params.empty() || params.size() > 2) Fatal(s, "Invalid number of command line parameters");

  c.SourcePath = NameText(params[0]);
  if (!HasDot(c.SourcePath)) c.SourcePath = WithSuffix(c.SourcePath, ".txt");
  c.SourceFileName = Text(ShownName(c.SourcePath));
  std::FILE* source = files.OpenForReading(c.SourcePath);
  if (source == nullptr) Fatal(s, Concat("Cannot open ", ShownName(params[0])));
  AttachSource(c.Source, source, c.SourceFileName.Str());

  NativeName help_path = WithSuffix(BeforeFirstDot(c.SourcePath), ".hlp");
  if (params.size() == 2) {
    help_path = NameText(params[1]);
    if (!HasDot(help_path)) help_path = WithSuffix(help_path, ".hlp");
  }
  const std::string help_name = ShownName(help_path);
  const std::string help_as_typed = params.size() == 2 ? ShownName(params[1]) : help_name;
  if (c.SourcePath == help_path) Fatal(s, "Same file for input and output");

  // The help file is opened without emptying it and compared with the
  // source by the identities of the two open files; it is locked, and only
  // then emptied. Whatever cannot be learnt or had stops the run before
  // anything is emptied.
  FileIdentity source_identity;
  if (!files.Identify(DescriptorOf(source), source_identity)) FailUnchecked("cannot identify " + c.SourceFileName.Str());
  OpeningHelpFile help{files, help_path};
  help.Descriptor = files.OpenForWriting(help_path, help.Created);
  if (help.Descriptor < 0) {
    // A file that cannot be written (a source without write permission)
    // may still be the source under another name; that is said first.
    FileIdentity named;
    if (files.IdentifyByName(help_path, named) && SameFile(named, source_identity)) {
      Fatal(s, "Same file for input and output");
    }
    Fatal(s, Concat("Cannot open ", help_as_typed));
  }
  FileIdentity help_identity;
  if (!files.Identify(help.Descriptor, help_identity)) FailUnchecked("cannot identify " + help_name);
  if (SameFile(source_identity, help_identity)) Fatal(s, "Same file for input and output");
  switch (files.Lock(help.Descriptor)) {
    case LockResult::kLocked: break;
    case LockResult::kHeld:
      help.Created = false;  // the other run's file now
      throw UncheckedFailure{help_name + " is being written by another run"};
    case LockResult::kFailed: FailUnchecked("cannot lock " + help_name);
  }
  AttachHelpFile(c.Help, files, help.Descriptor, help_name, help_path, help_identity);
  help.Descriptor = -1;
  // Emptied beside pass 1; its failure is told before anything after it.
  out.EmptyingFailure = Concat("Cannot open ", help_as_typed);
  StartEmptying(c.Help);
}

void RunPass1(Compiler& c) {
  StartPass(c, 1);
  RunLoop(c);
  if (c.LastSection < 0) {
    ReportError(c.Scan, "No sections", 0);
  } else {
    CloseLastArea(c);
  }
}

void RunPass2(Compiler& c, FileSystem& files) {
  CloseSource(c.Source);
  std::FILE* source = files.OpenForReading(c.SourcePath);
  if (source == nullptr) Fatal(c.Scan, Concat("Cannot open ", c.SourceFileName.View()));
  ReattachSource(c.Source, source);
  StartPass(c, 2);
  StartBodies(c);
  RunLoop(c);
  // The text read again was compared block by block as it came in; the
  // second pass must also have read all of it and met every section.
  EndReread(c.Source);
  if (c.CurrentSection != c.LastSection) SourceChanged(c.Source);
  if (c.CurrentSection != -1) FlushSection(c);
}

// An unchecked failure is told once what came before it is done: the
// emptying of the help file (whose failure is then told in its place) and
// the bytes written to it (a failure of theirs came first).
int ReportUnchecked(std::optional<HelpFileFirst>& out, OutputSink& errors, std::string what) {
  if (out) {
    try {
      out->Settle();
    } catch (const FatalError&) {
      return kExitReported;
    } catch (const UncheckedFailure& failure) {
      what = failure.What;
    }
  }
  errors.Write("helpc: " + what + "\r\n");
  return kExitUnchecked;
}

}  // namespace

int RunHelpc(const std::vector<NativeName>& parameters, OutputSink& diagnostics, OutputSink& errors,
             RunReport* report, FileSystem& files) {
  int status = kExitClean;
  int pass = 1;  // the pass that a failure belongs to
  std::unique_ptr<Compiler> state;
  std::optional<HelpFileFirst> out;
  try {
    state = std::make_unique_for_overwrite<Compiler>();
    out.emplace(state->Help, diagnostics);
    Compiler& c = *state;
    c.Scan.Out = &diagnostics;
    ResetTables(c);
    OpenFiles(c, parameters, files, *out);
    c.Scan.Out = &*out;
    c.Scan.ErrorSeen = false;
    RunPass1(c);
    out->AwaitEmptying();
    if (!c.Scan.ErrorSeen) {
      pass = 2;
      RunPass2(c, files);
    }
    if (!c.Scan.ErrorSeen) WriteTables(c);
    out->Settle();  // the bodies of a pass 2 that reported errors
    status = c.Scan.ErrorSeen ? kExitReported : kExitClean;
  } catch (const FatalError&) {
    status = kExitReported;
  } catch (const UncheckedFailure& failure) {
    status = ReportUnchecked(out, errors, failure.What);
  } catch (const std::bad_alloc&) {
    status = ReportUnchecked(out, errors, "out of memory");
  }
  if (report != nullptr) {
    report->FailedPass = status == kExitClean ? 0 : pass;
    report->Sections = state ? state->LastSection + 1 : 0;
  }
  if (state) {
    CloseSource(state->Source);
    AbandonHelpFile(state->Help);
  }
  return status;
}

}  // namespace helpc
