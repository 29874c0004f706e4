// The one-line check: one heading or body line through both passes as the
// compiler takes it, against registered sections, for a tool that must know
// what a line it writes will become (a decompiler, a rename): the line as
// pass 2 stores it, or the first diagnostic the compiler would raise.
//
// Only what the line itself decides is checked: a heading's name (missing,
// empty, too long) and identifier, a body line's escapes and link targets.
// What depends on the rest of the source (a duplicate name, too many
// sections, a section outside any area, a full section buffer) is not.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ground/records.h"
#include "ground/diagnostic.h"
#include "ground/text.h"
#include "scan/classify.h"

namespace helpc {

struct SectionNames;

struct LineCheck {
  LineKind Kind = LineKind::kBody;
  bool Heading = false;  // a \section line (Kind kDirective)
  // The first diagnostic of pass 1, or of pass 2 when pass 1 raised none,
  // and its pass.
  std::optional<Diagnostic> First;
  int FirstPass = 0;
  // The line as pass 2 leaves it and the section buffer stores it (links
  // numbered), and every diagnostic of pass 2; set when pass 1 raised
  // nothing.
  Text Stored;
  std::vector<Diagnostic> Pass2;
  // A heading: its normalised name and its identifier (-1: none), as pass 1
  // read them (as far as its scan got); whether pass 2 read the same name.
  Text Name;
  int Identifier = -1;
  bool SameName = true;
  // A body line whose pass 1 raised nothing: each link, where pass 2 put
  // its number and the section its target resolved to.
  std::vector<ResolvedLink> Links;
};

// Checks `line` (at most 255 characters kept) as a line of a source whose
// pass 1 registered sections 0 to `last_section` under `names`. A line
// that is neither a heading nor a body line (a comment, another directive)
// gives its Kind alone.
LineCheck CheckSourceLine(std::string_view line, const SectionNames& names, int last_section);

// The sections of a help file that lines are checked against, for a tool
// that knows them by their names alone: sections 0 to Last(), each with
// the name it was registered under or none.
class CheckedSections {
 public:
  CheckedSections();
  ~CheckedSections();
  CheckedSections(const CheckedSections&) = delete;
  CheckedSections& operator=(const CheckedSections&) = delete;
  // Section `number` is known by `name` (1 to 80 characters).
  void Name(int number, const Text& name);
  // Sections 0 to `last` are there.
  void SetLast(int last) { LastSection = last; }
  int Last() const { return LastSection; }

  LineCheck Check(std::string_view line) const;

 private:
  std::unique_ptr<SectionNames> Names;
  int LastSection = -1;
};

}  // namespace helpc
