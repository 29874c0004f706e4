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

// Keeps the diagnostics handed over as values, and their text as helpc
// prints it.
class TakenDiagnostics final : public DiagnosticSink {
 public:
  void Take(const Diagnostic& d) override {
    All.push_back(d);
    Written.append(PrintDiagnostic(d));
  }
  void Clear() {
    All.clear();
    Written.clear();
  }
  std::vector<Diagnostic> All;
  std::string Written;
};

// Bytes placed behind the end of CurrentLine. A scanner that looks past the
// end of the line meets one of them and changes its outcome, so every case
// is run once behind each.
inline const std::string kPoisons{"\0" "9}>])'(,*-={<\\ ", 17};

inline std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// A scan state for one case, its diagnostics collected.
struct Bench {
  ScanState Scan;
  TakenDiagnostics Out;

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

  // The diagnostics handed over so far, each checked to be located, to
  // name LineNumber and to show the line as it stands.
  Diags Diagnostics() const {
    Diags d;
    for (const Diagnostic& p : Out.All) {
      EXPECT_EQ(p.Kind, DiagnosticKind::kLocated) << p.Message.Str();
      EXPECT_EQ(p.Line, Scan.LineNumber) << p.Message.Str();
      d.push_back({p.Message.Str(), p.Column});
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
