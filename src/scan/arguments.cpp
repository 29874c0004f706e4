/*
 * Reads the numeric arguments of escapes from CurrentLine, moving the caller's position p past
 * what it consumes. ScanDigits does the reading for all of them; they differ in what they make of
 * its -1 and of its saturated value. An error is reported at the position reached, and scanning
 * then goes on where it can.
 */
#include "scan/arguments.h"

#include "ground/diagnostics.h"

namespace helpc {

namespace {

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// The digit run at p, saturated at kNumberLimit + 1 so that a caller can
// tell a run above the limit from the limit itself; -1 with no digit.
int ScanDigits(const Text& line, int& p) {
  if (p > line.Length() || !IsDigit(line.At(p))) return -1;
  int value = 0;
  while (p <= line.Length() && IsDigit(line.At(p))) {
    value = value * 10 + (line.At(p) - '0');
    // Clamping at each digit keeps value at 32768 or less, so the next step reaches at most 327689
    // and no digit run, however long, overflows.
    if (value > kNumberLimit) value = kNumberLimit + 1;
    ++p;
  }
  return value;
}

bool At(const Text& line, int p, unsigned char ch) { return p <= line.Length() && line.At(p) == ch; }

}  // namespace

int ScanNumber(const ScanState& s, int& p) {
  const int value = ScanDigits(s.CurrentLine, p);
  return value > kNumberLimit ? kNumberLimit : value;
}

int ScanCharCode(ScanState& s, int& p, Text& chars) {
  const int code = ScanNumber(s, p);
  if (code < 0) {
    ReportError(s, DiagnosticId::kBadCharacterCode, p);
    const unsigned char ch = s.CurrentLine.At(p);
    // Stepping over it keeps ScanCodeList's loop moving; '*', '-' and ',' stay because that loop
    // consumes them itself.
    if (ch != '*' && ch != '-' && ch != ',') ++p;  // a stray character: step over it
    return -1;
  }
  if (code > 255) {
    ReportError(s, DiagnosticId::kCharacterCodeTooLarge, p);
    return -1;
  }
  chars.Push(static_cast<unsigned char>(code));
  return code;
}

Text ScanCodeList(ScanState& s, int& p) {
  const Text& line = s.CurrentLine;
  Text chars;
  ++p;
  while (p <= line.Length() && line.At(p) != '}') {
    const int code = ScanCharCode(s, p, chars);
    if (At(line, p, '*')) {
      ++p;
      const int count = ScanNumber(s, p);
      if (count < 1 || count > 80) {
        ReportError(s, DiagnosticId::kBadRepeatCount, p);
      } else if (code >= 0) {
        // Starts at 1 because ScanCharCode has already appended the first copy: 65*3 appends two
        // more.
        for (int i = 1; i < count; ++i) chars.Push(static_cast<unsigned char>(code));
      }
    }
    if (At(line, p, '-')) {
      ++p;
      const int upper = ScanNumber(s, p);
      if (upper < 0 || (code >= 0 && upper < code)) {
        ReportError(s, DiagnosticId::kBadCharacterRange, p);
      } else if (code >= 0 && upper > 255) {
        ReportError(s, DiagnosticId::kCharacterCodeTooLarge, p);
      } else if (code >= 0) {
        // Begins after code, which is already in the list: 65-67 adds 66 and 67, and 65-65 adds
        // nothing.
        for (int k = code + 1; k <= upper; ++k) chars.Push(static_cast<unsigned char>(k));
      }
    }
    if (At(line, p, ',')) ++p;
  }
  if (p > line.Length()) {
    ReportError(s, DiagnosticId::kMissingClosingBrace, p);
    return Text();
  }
  ++p;
  return chars;
}

void ScanAttribute(ScanState& s, int& p, int& foreground, int& background) {
  const Text& line = s.CurrentLine;
  foreground = background = -1;
  ++p;
  if (p > line.Length()) {
    ReportError(s, DiagnosticId::kNoAttributeValue, p);
    return;
  }
  const int fg = ScanNumber(s, p);
  if (fg < 0) {
    // An empty foreground is allowed before ',' or ')', so \(,5) gives -1 and 5, while \(5,) is an
    // error.
    if (line.At(p) != ',' && line.At(p) != ')') {
      ReportError(s, DiagnosticId::kBadForeground, p);
    }
  } else if (fg > 15) {
    ReportError(s, DiagnosticId::kForegroundTooLarge, p);
  } else {
    foreground = fg;
  }
  if (At(line, p, ',')) {
    ++p;
    const int bg = ScanNumber(s, p);
    if (bg < 0) {
      ReportError(s, DiagnosticId::kBadBackground, p);
    } else if (bg > 15) {
      ReportError(s, DiagnosticId::kBackgroundTooLarge, p);
    } else {
      background = bg;
    }
  }
  if (At(line, p, ')')) {
    ++p;
    return;
  }
  ReportError(s, DiagnosticId::kMissingClosingParenthesis, p);
  // Without the parenthesis, values already read are dropped too.
  foreground = background = -1;
}

void ScanSectionIdentifier(ScanState& s, int& p, int& identifier) {
  Text& line = s.CurrentLine;
  const int begin = p - 2;
  if (p > line.Length()) {
    ReportError(s, DiagnosticId::kMissingIdentifier, p);
  } else {
    const int value = ScanDigits(line, p);
    // ScanNumber would clamp 40000 to 32767; ScanDigits lets it be told apart and rejected. With
    // no digit, identifier keeps the caller's value.
    if (value < 0) {
      ReportError(s, DiagnosticId::kBadIdentifier, p);
    } else {
      if (value > kNumberLimit) {
        ReportError(s, DiagnosticId::kBadIdentifier, p);
        identifier = -1;
      } else {
        identifier = value;
      }
      if (At(line, p, '\'')) {
        ++p;
      } else {
        ReportError(s, DiagnosticId::kMissingQuote, p);
      }
    }
  }
  // Runs after errors as well, so a malformed identifier is also cut from the line.
  if (s.Pass == 2) {
    line.Erase(begin, p);
    p = begin;
  }
}

}  // namespace helpc
