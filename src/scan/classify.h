// The line classifier: every logical line is a directive line (\area,
// \section, \end; other directive words are ignored), a comment line (\*)
// or a body line.
#pragma once

#include <string_view>

namespace helpc {

enum class LineKind { kBody, kDirective, kComment };

// The kind of a line: after leading blanks, a backslash and a letter make a
// directive line, a backslash and '*' a comment line, anything else a body
// line. For a directive line, *word receives the 1-based position of the
// directive word.
LineKind ClassifyLine(std::string_view line, int* word = nullptr);

// The directive words, matched as prefixes of the word after the backslash.
enum class Directive { kNone, kArea, kSection, kEnd };

// Which directive a directive line names, with `word` the position that
// ClassifyLine gave; *after receives the position right after the word.
Directive DirectiveAt(std::string_view line, int word, int* after = nullptr);

// The directive word that an ignored directive word most likely stands
// for: one of the three written with capitals (`\Section`, `\END`), or one
// within a typing slip of it (`\secton`, `\aera`; two edits for "section",
// one for the shorter words, and only for a word of three letters or more).
struct MeantWord {
  Directive Word = Directive::kNone;  // kNone: no directive is near
  bool CaseOnly = false;              // the word differs from it in case alone
};
MeantWord MeantDirective(std::string_view written);

// The directive word of a directive, as it is written: "area", "section" or
// "end" (empty for kNone).
std::string_view DirectiveWord(Directive directive);

// True when `line` is a heading line: blanks, then \section.
bool IsHeadingLine(std::string_view line);

}  // namespace helpc
