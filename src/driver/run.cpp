#include "driver/run.h"

#include <memory>
#include <new>

#include "compile/area.h"
#include "compile/dispatch.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "driver/files.h"
#include "ground/diagnostics.h"
#include "scan/line_reader.h"

namespace helpc {

namespace {

bool HasDot(const Text& t) { return t.View().find('.') != std::string_view::npos; }

// Each line is handled where it lies in the block read, when it can be.
// Once a section is registered, pass 1 only counts the lines that hold no
// backslash: nothing in them can be wrong, and no report after them shows
// them.
void RunLoop(Compiler& c) {
  LineView line;
  while (!c.EndSeen) {
    if (c.Scan.Pass == 1 && c.LastSection >= 0) SkipPlainLines(c.Source, c.Scan);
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

void OpenFiles(Compiler& c, const std::vector<std::string>& params) {
  ScanState& s = c.Scan;
  if (params.empty() || params.size() > 2) Fatal(s, "Invalid number of command line parameters");

  c.SourceFileName = Text(params[0]);
  if (!HasDot(c.SourceFileName)) c.SourceFileName.Append(".txt");
  std::FILE* source = OpenForReading(c.SourceFileName.Str());
  if (source == nullptr) Fatal(s, Concat("Cannot open ", params[0]));
  AttachSource(c.Source, source, c.SourceFileName.Str());

  const std::string_view name = c.SourceFileName.View();
  Text help_file_name = Concat(name.substr(0, name.find('.')), ".hlp");
  if (params.size() == 2) {
    help_file_name = Text(params[1]);
    if (!HasDot(help_file_name)) help_file_name.Append(".hlp");
  }

  if (c.SourceFileName == help_file_name || IsSameFile(source, help_file_name.Str())) {
    Fatal(s, "Same file for input and output");
  }

  std::FILE* help = CreateForWriting(help_file_name.Str());
  if (help == nullptr) Fatal(s, Concat("Cannot open ", params.size() == 2 ? params[1] : help_file_name.Str()));
  AttachHelpFile(c.Help, help, help_file_name.Str());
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

void RunPass2(Compiler& c) {
  CloseSource(c.Source);
  std::FILE* source = OpenForReading(c.SourceFileName.Str());
  if (source == nullptr) Fatal(c.Scan, Concat("Cannot open ", c.SourceFileName.View()));
  AttachSource(c.Source, source, c.SourceFileName.Str());
  StartPass(c, 2);
  StartBodies(c);
  RunLoop(c);
  if (c.CurrentSection != -1) FlushSection(c);
}

}  // namespace

int RunHelpc(const std::vector<std::string>& parameters, OutputSink& diagnostics, OutputSink& errors,
             RunReport* report) {
  int status = kExitClean;
  int pass = 1;  // the pass that a failure belongs to
  std::unique_ptr<Compiler> state;
  try {
    state = std::make_unique_for_overwrite<Compiler>();
    Compiler& c = *state;
    c.Scan.Out = &diagnostics;
    ResetTables(c);
    OpenFiles(c, parameters);
    c.Scan.ErrorSeen = false;
    RunPass1(c);
    if (!c.Scan.ErrorSeen) {
      pass = 2;
      RunPass2(c);
    }
    if (!c.Scan.ErrorSeen) WriteTables(c);
    status = c.Scan.ErrorSeen ? kExitReported : kExitClean;
  } catch (const FatalError&) {
    status = kExitReported;
  } catch (const UncheckedFailure& failure) {
    errors.Write("helpc: " + failure.What + "\r\n");
    status = kExitUnchecked;
  } catch (const std::bad_alloc&) {
    errors.Write("helpc: out of memory\r\n");
    status = kExitUnchecked;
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
