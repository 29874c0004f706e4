// The analysis of one help source held in memory, as an editor needs it:
// the compiler's own diagnostics, at the bytes of the source that hold each
// fault; warnings of its own about what the compiler takes silently; and
// the sections, areas and links of the source with the bytes they stand at.
//
// The compiler runs in-process over the bytes in memory: the analysis
// watches a compile session's passes and builds on what the session tells
// it as values (each line read with the physical lines it was joined from,
// so that a column of a joined line maps back to the byte that holds it;
// the sections registered, the areas opened, the sections closed). The
// compiler's diagnostics are taken as values, their codes from the one
// table of diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ground/diagnostic.h"

namespace helpc::lsp {

// Bytes [Begin, End) of the source.
struct ByteRange {
  std::uint32_t Begin = 0;
  std::uint32_t End = 0;
};

enum class Severity { kError = 1, kWarning = 2, kInformation = 3 };

struct RelatedPlace {
  ByteRange Range;
  std::string Message;
};

struct Diagnostic {
  ByteRange Range;
  Severity Level = Severity::kError;
  DiagnosticId Id{};    // its row of the diagnostics table
  std::string Code;     // the row's code: "undefined-target", "lf-line-end", ...
  std::string Message;  // the compiler's message byte for byte, or a warning's text
  int Pass = 0;         // the compiler's pass that reported it; 0 for a warning
  int Line = 0;         // the logical line number the compiler names (errors)
  std::vector<RelatedPlace> Related;
  // What replaces Range to mend it, where one replacement does (a
  // misspelt directive word); empty: none.
  std::string Fix;
  // An error of pass 2: where the compiler's output of its line's errors
  // begins in Analysis::CompilerOutput.
  std::uint32_t Printed = 0;
};

struct SectionInfo {
  int Number = -1;
  std::string Name;       // normalised, as the registry holds it
  std::string Written;    // as written in the heading, without \'n'
  int Area = 0;           // 0: no area open
  int Identifier = -1;
  int BodySize = -1;      // bytes of the body in the help file; -1 unknown
  int Lines = 0;          // strings of the body, heading included; 0 unknown
  ByteRange Heading;      // the heading line
  ByteRange NameRange;    // the name in it, identifier escapes included
  ByteRange Extent;       // from the heading to the end of its last line
  int References = 0;     // links that lead to it
};

struct AreaInfo {
  int Number = 0;
  ByteRange Directive;  // the \area line
  ByteRange Extent;     // to the end of the line before the next \area
  std::vector<int> Sections;
};

// One link; a source may hold millions, so the fields are packed and the
// target's name is kept in Analysis::Targets.
struct LinkInfo {
  ByteRange Range;       // from the backslash to the closing bracket
  ByteRange Text;        // the link's text, between the brackets
  ByteRange TargetText;  // after \= up to the closing bracket
  std::uint32_t Close = 0;  // where the closing bracket stands (or the line ends)
  std::uint32_t TargetAt = 0;     // the normalised target name, as pass 2 resolves it:
  std::uint8_t TargetLength = 0;  // bytes [TargetAt, +TargetLength) of Analysis::Targets
  char Closing = '>';
  bool Closed = false;   // the closing bracket stands in the line
  bool HasTarget = false;
  int Section = -1;      // its section; -1 undefined; 32767 DUMMY
};

struct Analysis {
  std::vector<Diagnostic> Diagnostics;  // in the order of the source
  std::vector<SectionInfo> Sections;    // by number
  std::vector<AreaInfo> Areas;          // by number
  std::vector<LinkInfo> Links;          // in the order of the source
  std::string Targets;                  // the links' target names, one after another
  std::size_t TargetsUnused = 0;        // bytes of Targets that no link names any more (after edits)
  std::vector<std::uint32_t> LineStarts;  // where each logical line the compiler read begins, by number
  // What helpc prints for this source, byte for byte (its passes as the
  // compiler runs them: pass 2 only after a pass 1 without errors).
  std::string CompilerOutput;
  bool Pass2Ran = false;        // pass 2 ran on a pass 1 without errors
  bool CtrlZ = false;           // the source holds a ^Z, and the compiler reads only up to it
  // Diagnostics past AnalyseLimits::MostDiagnostics, counted and not kept;
  // whether errors are among them.
  std::size_t DiagnosticsLeftOut = 0;
  bool ErrorsLeftOut = false;
  // Where the first diagnostic left out was made: in pass 1 (1), on line
  // LeftOutLine in pass 2 (2), among the notes on the whole source (3);
  // 0: none left out. Whether it is an error.
  int LeftOutPhase = 0;
  int LeftOutLine = 0;
  bool LeftOutError = false;
  // Why the analysis itself failed (out of memory), or empty; a failure of
  // the analysis is no fault of the source, and the rest is then empty.
  std::string Failure;
  bool HasErrors() const;
  // The normalised name that `link` leads to.
  std::string_view Target(const LinkInfo& link) const {
    return std::string_view(Targets).substr(link.TargetAt, link.TargetLength);
  }
};

// What an analysis keeps: a source with an error on each of millions of
// lines gets millions of reports from the compiler, more than an editor
// can show.
struct AnalyseLimits {
  std::size_t MostDiagnostics = static_cast<std::size_t>(-1);
  bool CompilerOutput = true;  // keep what helpc prints (CompilerOutput)
};

// Analyses the source `bytes`.
Analysis Analyse(std::string_view bytes, const AnalyseLimits& limits = {});

// A heading's name text from where the name begins, as written: without
// its \'n' escapes and the blanks after it.
std::string WrittenName(std::string_view name_text);

// The links of one physical line `line` standing at byte `at`, as the
// analysis finds them: appended to `links`, their target names to
// `targets`; how many.
std::uint32_t LinksOfLine(std::string_view line, std::uint32_t at, std::vector<LinkInfo>& links, std::string& targets);

}  // namespace helpc::lsp
