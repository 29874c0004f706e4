#include "driver/run.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "compile/help_file.h"
#include "compile/session.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "driver/cores.h"
#include "driver/files.h"
#include "ground/diagnostics.h"
#include "scan/line_reader.h"

namespace helpc {

namespace {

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

// Opens both files; the size of the source, as it was opened.
std::uint64_t OpenFiles(Compiler& c, const std::vector<NativeName>& params, FileSystem& files, HelpFileFirst& out) {
  ScanState& s = c.Scan;
  if (params.empty() || params.size() > 2) Fatal(s, DiagnosticId::kParameterCount);

  c.SourcePath = NameText(params[0]);
  if (!HasDot(c.SourcePath)) c.SourcePath = WithSuffix(c.SourcePath, ".txt");
  c.SourceFileName = Text(ShownName(c.SourcePath));
  std::FILE* source = files.OpenForReading(c.SourcePath);
  if (source == nullptr) Fatal(s, DiagnosticId::kCannotOpen, ShownName(params[0]));
  AttachSource(c.Source, source, c.SourceFileName.Str());

  NativeName help_path = WithSuffix(BeforeFirstDot(c.SourcePath), ".hlp");
  if (params.size() == 2) {
    help_path = NameText(params[1]);
    if (!HasDot(help_path)) help_path = WithSuffix(help_path, ".hlp");
  }
  const std::string help_name = ShownName(help_path);
  const std::string help_as_typed = params.size() == 2 ? ShownName(params[1]) : help_name;
  if (c.SourcePath == help_path) Fatal(s, DiagnosticId::kSameFile);

  // The help file is opened without emptying it and compared with the
  // source by the identities of the two open files; it is locked, and only
  // then emptied. Whatever cannot be learnt or had stops the run before
  // anything is emptied.
  FileIdentity source_identity;
  if (!files.Identify(DescriptorOf(source), source_identity)) FailUnchecked(DiagnosticId::kCannotIdentify, c.SourceFileName.View());
  OpeningHelpFile help{files, help_path};
  help.Descriptor = files.OpenForWriting(help_path, help.Created);
  if (help.Descriptor < 0) {
    // A file that cannot be written (a source without write permission)
    // may still be the source under another name; that is said first.
    FileIdentity named;
    if (files.IdentifyByName(help_path, named) && SameFile(named, source_identity)) {
      Fatal(s, DiagnosticId::kSameFile);
    }
    Fatal(s, DiagnosticId::kCannotOpen, help_as_typed);
  }
  FileIdentity help_identity;
  if (!files.Identify(help.Descriptor, help_identity)) FailUnchecked(DiagnosticId::kCannotIdentify, help_name);
  if (SameFile(source_identity, help_identity)) Fatal(s, DiagnosticId::kSameFile);
  switch (files.Lock(help.Descriptor)) {
    case LockResult::kLocked: break;
    case LockResult::kHeld:
      help.Created = false;  // the other run's file now
      throw Unchecked(DiagnosticId::kHelpFileBusy, help_name);
    case LockResult::kFailed: FailUnchecked(DiagnosticId::kCannotLock, help_name);
  }
  AttachHelpFile(c.Help, files, help.Descriptor, help_name, help_path, help_identity);
  help.Descriptor = -1;
  // Emptied beside pass 1; its failure is told before anything after it.
  out.EmptyingName = help_as_typed;
  StartEmptying(c.Help);
  return source_identity.Size;
}

// Below this size a source is compiled on one thread: starting the others
// costs more than they save.
constexpr std::uint64_t kThreadedSourceSize = 8u << 20;
// Past so many builders the reader and the writer of pass 2 set the pace.
constexpr unsigned kMostBuilders = 8;
constexpr int kMostThreads = 64;

// The threads on which pass 2 builds its lines: HELPC_THREADS when it
// holds a count from 1 to 64; else, for a source of 8 MiB or more, two a
// three cores the run may use (the reader and the taker need the third), up
// to 8; one for a smaller source. (Measured on the book: on 6 cores 4
// builders beat 5, 6 and 8; on 4 cores 2 to 4 lie within the noise; on 2
// cores 2 beat 1.)
int ThreadsFor(std::uint64_t source_size) {
  if (const char* asked = std::getenv("HELPC_THREADS"); asked != nullptr && *asked != '\0') {
    char* end = nullptr;
    const long n = std::strtol(asked, &end, 10);
    if (*end == '\0' && n >= 1 && n <= kMostThreads) return static_cast<int>(n);
  }
  if (source_size < kThreadedSourceSize) return 1;
  const unsigned cores = UsableCores();
  const unsigned builders = cores - cores / 3;
  return static_cast<int>(builders < kMostBuilders ? builders : kMostBuilders);
}

// How long pass 2 waits for a source that is not a file on disk (a FIFO)
// to be written again.
constexpr int kRereadWaitMs = 3000;

// Before pass 2: the source opened anew under its name. A source that
// gives nothing within the wait (a FIFO written once) cannot give the text
// of pass 1 again.
void ReopenSource(Compiler& c, FileSystem& files) {
  CloseSource(c.Source);
  errno = 0;
  std::FILE* source = files.OpenAgainForReading(c.SourcePath, kRereadWaitMs);
  if (source == nullptr && errno == ETIMEDOUT) SourceChanged(c.Source);
  if (source == nullptr) Fatal(c.Scan, DiagnosticId::kCannotOpen, c.SourceFileName.View());
  ReattachSource(c.Source, source);
}

// An unchecked failure is told once what came before it is done: the
// emptying of the help file (whose failure is then told in its place) and
// the bytes written to it (a failure of theirs came first).
int ReportUnchecked(HelpFileFirst& out, OutputSink& errors, std::string what) {
  try {
    out.Settle();
  } catch (const FatalError&) {
    return kExitReported;
  } catch (const UncheckedFailure& failure) {
    what = failure.What;
  }
  errors.Write("helpc: " + what + "\r\n");
  return kExitUnchecked;
}

}  // namespace

int RunHelpc(const std::vector<NativeName>& parameters, OutputSink& diagnostics, OutputSink& errors,
             RunReport* report, FileSystem& files) {
  int status = kExitClean;
  PrintingSink printer(diagnostics);
  HelpFileFirst out(printer);
  int pass = 1;  // the pass that a failure belongs to
  // The compile session holds the compiler state (reset as it is made);
  // the driver opens the files and the source again for pass 2.
  std::unique_ptr<CompileSession> session;
  Compiler* state = nullptr;
  try {
    session = std::make_unique<CompileSession>(out);
    state = &session->State();
    Compiler& c = *state;
    out.Watch(c.Help);
    session->UseThreads(ThreadsFor(OpenFiles(c, parameters, files, out)));
    session->RunPass1();
    out.AwaitEmptying();
    if (!c.Scan.ErrorSeen) {
      pass = 2;
      ReopenSource(c, files);
      session->RunPass2();
    }
    if (!c.Scan.ErrorSeen) WriteTables(c);
    out.Settle();  // the bodies of a pass 2 that reported errors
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
    report->Sections = state != nullptr ? state->LastSection + 1 : 0;
  }
  if (state != nullptr) {
    CloseSource(state->Source);
    AbandonHelpFile(state->Help);
  }
  return status;
}

}  // namespace helpc
