#include "compile/dispatch.h"

#include "compile/area.h"
#include "compile/body_line.h"
#include "compile/section.h"
#include "compile/state.h"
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
