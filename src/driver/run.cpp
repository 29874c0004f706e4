#include "driver/run.h"

#include <new>

#include "driver/diagnostics.h"
#include "driver/files.h"
#include "driver/state.h"
#include "output/writer.h"
#include "source/line_reader.h"
#include "structure/area.h"
#include "structure/classify.h"

namespace helpc {

namespace {

bool HasDot(const Text& t) { return t.View().find('.') != std::string_view::npos; }

void RunLoop(Compiler& c) {
  while (!c.EndSeen && ReadSourceLine(c)) ProcessLine(c);
}

void StartPass(Compiler& c, int pass) {
  c.EndSeen = false;
  c.Pass = pass;
  c.CurrentSection = -1;
  c.LineNumber = 0;
}

}  // namespace

void OpenFiles(Compiler& c) {
  const auto& params = c.Parameters;
  if (params.empty() || params.size() > 2) Fatal(c, "Invalid number of command line parameters");

  c.SourceFileName = Text(params[0]);
  if (!HasDot(c.SourceFileName)) c.SourceFileName.Append(".txt");
  std::FILE* source = OpenForReading(c.SourceFileName.Str());
  if (source == nullptr) Fatal(c, Concat("Cannot open ", params[0]));
  AttachSource(c.Source, source, c.SourceFileName.Str());

  const std::string_view name = c.SourceFileName.View();
  c.HelpFileName = Concat(name.substr(0, name.find('.')), ".hlp");
  if (params.size() == 2) {
    c.HelpFileName = Text(params[1]);
    if (!HasDot(c.HelpFileName)) c.HelpFileName.Append(".hlp");
  }

  if (c.SourceFileName == c.HelpFileName || IsSameFile(source, c.HelpFileName.Str())) {
    Fatal(c, "Same file for input and output");
  }

  std::FILE* help = CreateForWriting(c.HelpFileName.Str());
  if (help == nullptr) Fatal(c, Concat("Cannot open ", params.size() == 2 ? params[1] : c.HelpFileName.Str()));
  AttachHelpFile(c.Help, help, c.HelpFileName.Str());
}

void RunPass1(Compiler& c) {
  StartPass(c, 1);
  RunLoop(c);
  if (c.LastSection < 0) {
    ReportError(c, "No sections", 0);
  } else {
    CloseLastArea(c);
  }
}

void RunPass2(Compiler& c) {
  CloseSource(c.Source);
  std::FILE* source = OpenForReading(c.SourceFileName.Str());
  if (source == nullptr) Fatal(c, Concat("Cannot open ", c.SourceFileName.View()));
  AttachSource(c.Source, source, c.SourceFileName.Str());
  StartPass(c, 2);
  if (!c.SectionBuffer) c.SectionBuffer = std::make_unique<unsigned char[]>(kMaxBodySize);
  c.SectionBufferUsed = 0;
  RunLoop(c);
  if (c.CurrentSection != -1) FlushSection(c);
}

int RunHelpc(const std::vector<std::string>& parameters, OutputSink& diagnostics, OutputSink& errors) {
  int status = kExitClean;
  std::unique_ptr<Compiler> state;
  try {
    state = std::make_unique<Compiler>();
    Compiler& c = *state;
    c.Parameters = parameters;
    c.Out = &diagnostics;
    ResetTables(c);
    OpenFiles(c);
    c.ErrorSeen = false;
    RunPass1(c);
    if (!c.ErrorSeen) RunPass2(c);
    if (!c.ErrorSeen) WriteTables(c);
    status = c.ErrorSeen ? kExitReported : kExitClean;
  } catch (const FatalError&) {
    status = kExitReported;
  } catch (const UncheckedFailure& failure) {
    errors.Write("helpc: " + failure.what + "\r\n");
    status = kExitUnchecked;
  } catch (const std::bad_alloc&) {
    errors.Write("helpc: out of memory\r\n");
    status = kExitUnchecked;
  }
  if (state) {
    CloseSource(state->Source);
    AbandonHelpFile(state->Help);
  }
  return status;
}

}  // namespace helpc
