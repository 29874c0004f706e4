/*
 * Collects a name from CurrentLine, resolving its escapes, and returns it in upper case with
 * blanks tidied, so that spellings compare equal. ScanName leaves p on the closing character, or
 * behind the line's end when there is none. In pass 2 some escapes are cut out of the line during
 * the scan, so its length is read afresh at each step.
 */
#include "escapes/name.h"

#include "driver/diagnostics.h"
#include "driver/state.h"
#include "escapes/arguments.h"

namespace helpc {

namespace {

void Finish(Text& name) {
  if (!name.Empty() && name.Last() == ' ') name.Pop();
  for (int i = 0; i < name.n; ++i) {
    if (name.c[i] >= 'a' && name.c[i] <= 'z') name.c[i] = static_cast<unsigned char>(name.c[i] - 'a' + 'A');
  }
}

}  // namespace

Text ScanName(Compiler& c, int& p, unsigned char closing, bool definition) {
  Text& line = c.CurrentLine;
  Text name;
  bool found = false;
  while (p <= line.Length() && !found) {
    unsigned char ch = line.At(p);
    if (ch == '\\') {
      ++p;
      if (p > line.Length()) break;  // a line cut at 255 may end in a backslash
      ch = line.At(p);
      switch (ch) {
        case '\\':
        case '>':
        case ']':
          name.Push(ch);
          ++p;
          break;
        case '(': {
          int foreground, background;
          ScanAttribute(c, p, foreground, background);
          break;
        }
        case '{':
          name.Append(ScanCodeList(c, p));
          break;
        case '\'':
          if (!definition) ReportError(c, "Identifer only allowed in section definition", p);
          ++p;
          ScanSectionIdentifier(c, p, c.PendingIdentifier);
          break;
        case '=':
          if (definition) ReportError(c, "\\= not allowed in definition", p);
          ++p;
          // Pass 2 takes the text after \= as the name and cuts it from the line: \<shown\=part 5>
          // becomes \<shown>, p lands on the bracket and PART 5 is returned.
          if (c.Pass == 2) {
            const int backslash = p - 2;
            Text target = ScanName(c, p, closing, false);
            line.Erase(backslash, p);
            p = backslash;
            return target;
          }
          break;
        default:
          ReportError(c, "Invalid escape sequence", p);
          ++p;
          break;
      }
    } else if (ch == closing) {
      found = true;
    } else {
      if (ch == '\t') ch = ' ';
      // Drops leading blanks and merges runs; Finish removes a last one.
      if (ch != ' ' || (!name.Empty() && name.Last() != ' ')) name.Push(ch);
      ++p;
    }
  }
  // With closing 0 the name may run to the line's end.
  if (closing != 0 && !found) ReportError(c, "Missing closing bracket", p);
  Finish(name);
  return name;
}

}  // namespace helpc
