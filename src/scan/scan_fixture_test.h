// Shared by the scanner tests: a compiler state set up around one line, and
// the located errors it printed, read back as (message, column) pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ground/diagnostics.h"
#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc::scantest {

// Marks an out-value that a row leaves unchecked.
inline constexpr int kAny = -999;

// One located error: its message and its caret column (0: no caret).
struct Diag {
  std::string Message;
  int Column = 0;
  bool operator==(const Diag&) const = default;
};
using Diags = std::vector<Diag>;

inline void PrintTo(const Diag& d, std::ostream* os) { *os << "{\"" << d.Message << "\", " << d.Column << "}"; }

// One located error as printed, all three lines of it.
struct Printed {
  int LineNumber = 0;
  std::string Message;
  std::string Shown;  // the second line: CurrentLine at the time of the report
  int Column = 0;
};

// Splits the output of ReportError into its diagnostics. Every byte must
// belong to a frame of exactly "LORECAST Error at line N:  MSG" CR LF,
// LINE CR LF, CARET CR LF, where CARET is one blank (column 0) or column - 1
// blanks, a caret and one blank.
inline std::vector<Printed> ParsePrinted(std::string_view out) {
  std::vector<Printed> result;
  std::size_t at = 0;
  auto next_line = [&](std::string& line) {
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string_view::npos) return false;
    line.assign(out.substr(at, end - at));
    at = end + 2;
    return true;
  };
  constexpr std::string_view kPrefix = "LORECAST Error at line ";
  while (at < out.size()) {
    std::string head, shown, caret;
    if (!next_line(head) || !next_line(shown) || !next_line(caret)) {
      ADD_FAILURE() << "incomplete diagnostic: [" << out.substr(at) << "]";
      break;
    }
    const std::size_t colon = head.find(":  ");
    if (head.compare(0, kPrefix.size(), kPrefix) != 0 || colon == std::string::npos) {
      ADD_FAILURE() << "not a located error: [" << head << "]";
      break;
    }
    const std::string number = head.substr(kPrefix.size(), colon - kPrefix.size());
    const bool negative = !number.empty() && number[0] == '-';
    const std::string digits = negative ? number.substr(1) : number;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0')) {
      ADD_FAILURE() << "bad line number in [" << head << "]";
      break;
    }
    Printed p;
    p.LineNumber = std::stoi(number);
    p.Message = head.substr(colon + 3);
    p.Shown = shown;
    if (caret == " ") {
      p.Column = 0;
    } else {
      const std::size_t k = caret.find_first_not_of(' ');
      if (k == std::string::npos || caret.substr(k) != "^ ") {
        ADD_FAILURE() << "bad caret line [" << caret << "]";
        break;
      }
      p.Column = static_cast<int>(k) + 1;
    }
    result.push_back(p);
  }
  return result;
}

// Bytes placed behind the end of CurrentLine. A scanner that looks past the
// end of the line meets one of them and changes its outcome, so every case
// is run once behind each.
inline const std::string kPoisons{"\0" "9}>])'(,*-={<\\ ", 17};

inline std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// A scan state for one case, its diagnostics collected.
struct Bench {
  ScanState Scan;
  PrintedText Out;

  Bench() { Scan.Out = &Out; }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Puts `line` into CurrentLine with `poison` behind its end.
  void Load(std::string_view line, int pass, unsigned char poison) {
    Text& t = Scan.CurrentLine;
    t = Text(line);
    if (t.Count < Text::kMax) std::memset(t.Chars + t.Count, poison, static_cast<std::size_t>(Text::kMax - t.Count));
    Scan.Pass = pass;
    Scan.LineNumber = 7;
  }

  // The diagnostics printed so far, each checked to name LineNumber.
  Diags Diagnostics() const {
    Diags d;
    for (const Printed& p : ParsePrinted(Out.Written)) {
      EXPECT_EQ(p.LineNumber, Scan.LineNumber) << p.Message;
      d.push_back({p.Message, p.Column});
    }
    return d;
  }

  std::string Line() const { return Scan.CurrentLine.Str(); }
};

// The messages, byte for byte.
inline const std::string kBadCode = "Invalid or missing character code";
inline const std::string kCodeOver = "Character code > 255";
inline const std::string kBadRepeat = "Invalid or missing repeat count";
inline const std::string kBadRange = "Invalid character range";
inline const std::string kNoBrace = "Missing }";
inline const std::string kNoValue = "No attribute value";
inline const std::string kBadFg = "Invalid or missing foreground palette number";
inline const std::string kFgOver = "Foreground palette number > 15";
inline const std::string kBadBg = "Invalid or missing background palette number";
inline const std::string kBgOver = "Background palette number > 15";
inline const std::string kNoParen = "Missing )";
inline const std::string kNoId = "Missing section identifier";
inline const std::string kBadId = "Missing or invalid section identifier";
inline const std::string kNoQuote = "Missing quote";
inline const std::string kIdInLink = "Identifer only allowed in section definition";
inline const std::string kEqInDef = "\\= not allowed in definition";
inline const std::string kBadEscape = "Invalid escape sequence";
inline const std::string kNoClose = "Missing closing bracket";
inline const std::string kTooLong = "Maximum section length exceeded";

}  // namespace helpc::scantest
