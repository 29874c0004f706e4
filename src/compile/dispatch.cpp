#include "compile/dispatch.h"

#include "compile/area.h"
#include "compile/body_line.h"
#include "compile/section.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "scan/classify.h"

namespace helpc {

void ProcessLine(Compiler& c) {
  int word = 0;
  switch (ClassifyLine(c.Scan.CurrentLine.View(), &word)) {
    case LineKind::kDirective:
      DispatchDirective(c, word);
      break;
    case LineKind::kBody:
      ProcessBodyLine(c);
      break;
    case LineKind::kComment:
      break;
  }
}

void ProcessLineInPlace(Compiler& c, LineView& line) {
  // Before the first section of pass 1 every line is put into CurrentLine:
  // "No sections" at the end of the pass shows the last line read.
  if (c.LastSection < 0) PutInCurrentLine(c.Scan, line);
  // A line without a backslash is a body line with nothing to check or
  // resolve: pass 2 stores it as it is, when it fits.
  if (line.BackslashFrom == line.Count) {
    if (c.Scan.Pass != 2 || AppendBodyLine(c, line.Chars, line.Count)) return;
  }
  int word = 0;
  const std::string_view text(reinterpret_cast<const char*>(line.Chars), static_cast<std::size_t>(line.Count));
  switch (ClassifyLine(text, &word)) {
    case LineKind::kDirective:
      PutInCurrentLine(c.Scan, line);
      DispatchDirective(c, word);
      break;
    case LineKind::kBody:
      if (ProcessBodyLineInPlace(c, line)) break;
      PutInCurrentLine(c.Scan, line);
      ProcessBodyLine(c);
      break;
    case LineKind::kComment:
      break;
  }
}

void DispatchDirective(Compiler& c, int p) {
  int after = 0;
  switch (DirectiveAt(c.Scan.CurrentLine.View(), p, &after)) {
    case Directive::kArea:
      DoArea(c, after);
      break;
    case Directive::kSection:
      DoSection(c, after);
      break;
    case Directive::kEnd:
      c.EndSeen = true;
      break;
    case Directive::kNone:
      break;
  }
}

}  // namespace helpc
