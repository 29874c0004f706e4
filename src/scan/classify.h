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

// True when `line` is a heading line: blanks, then \section.
bool IsHeadingLine(std::string_view line);

}  // namespace helpc
