/*
 * Runs one line through a first and a second pass, each with its own scan state and diagnostic
 * list, and gathers both outcomes in one LineCheck. A diagnostic in pass 1 ends the check, so pass
 * 2's results exist only after a clean pass 1. CheckedSections supplies the name table and last
 * section number.
 */
#include "compile/line_check.h"

#include "compile/body_line.h"
#include "compile/registry.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "scan/heading.h"

namespace helpc {

LineCheck CheckSourceLine(std::string_view line, const SectionNames& names, int last_section) {
  LineCheck check;
  int word = 0;
  check.Kind = ClassifyLine(line, &word);
  int after = 0;
  if (check.Kind == LineKind::kDirective) {
    if (DirectiveAt(line, word, &after) != Directive::kSection) return check;
    check.Heading = true;
  } else if (check.Kind != LineKind::kBody) {
    return check;
  }
  for (int pass = 1; pass <= 2; ++pass) {
    DiagnosticList taken(pass == 1 ? DiagnosticList::kFirst : DiagnosticList::kValues);
    ScanState s = ScanOf(line, taken);
    s.Pass = pass;
    if (check.Heading) {
      const HeadingScan heading = ScanHeading(s, after);
      // Pass 2 drops the identifier, so it is kept here: \section Other\'7' gives 7 but is stored
      // as \section Other.
      if (pass == 1) {
        check.Name = heading.Name;
        check.Identifier = heading.Identifier;
      } else {
        check.SameName = heading.Name == check.Name;
      }
    } else {
      ScanBodyLine(s, names, last_section, pass == 2 ? &check.Links : nullptr);
    }
    if (!taken.All.empty()) {
      // Copied before the list is moved into Pass2 below.
      check.First = taken.All.front();
      check.FirstPass = pass;
    }
    if (pass == 1 && check.First) break;
    if (pass == 2) {
      check.Stored = s.CurrentLine;
      check.Pass2 = std::move(taken.All);
    }
  }
  return check;
}

CheckedSections::CheckedSections() : Names(std::make_unique<SectionNames>()) {}
// Defined here, where SectionNames is complete, as unique_ptr's deleter requires.
CheckedSections::~CheckedSections() = default;

// Leaves LastSection alone; SetLast must cover the number too.
void CheckedSections::Name(int number, const Text& name) { StoreSectionName(*Names, number, name); }

LineCheck CheckedSections::Check(std::string_view line) const { return CheckSourceLine(line, *Names, LastSection); }

}  // namespace helpc
