// The line classifier: every logical line is a directive line (\area,
// \section, \end; other directive words are ignored), a comment line (\*)
// or a body line.
#pragma once

#include <string_view>

namespace helpc {

struct Compiler;

enum class LineKind { kBody, kDirective, kComment };

// The kind of a line: after leading blanks, a backslash and a letter make a
// directive line, a backslash and '*' a comment line, anything else a body
// line. For a directive line, *word receives the 1-based position of the
// directive word.
LineKind ClassifyLine(std::string_view line, int* word = nullptr);

void ProcessLine(Compiler& c);

// p is the position of the directive word, right after the backslash.
void DispatchDirective(Compiler& c, int p);

}  // namespace helpc
