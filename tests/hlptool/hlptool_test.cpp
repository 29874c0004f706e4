// hlptool against the files the compiler writes: sound files pass check and
// decompile to sources that compile to them again, damaged copies are
// rejected with their fault named, no byte sequence upsets the reader, and
// the dumps match their golden files.
//
// Set HELPC_REBASE=1 to rewrite the golden files from the current
// output instead of comparing with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if HLPTOOL_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include "decompile.h"
#include "driver/run.h"
#include "ground/sinks.h"
#include "helpc_version.h"
#include "hlptool.h"
#include "preview.h"
#include "ground/records.h"
#include "hlptool_fixture.h"
#include "temp_dir.h"

namespace helpc::tool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------- helpers

using test_support::TempDir;

using test_support::Compile;
using test_support::Source;

// A char converts to unsigned char modulo 256, so a byte such as E9 arrives as 233 whether or not
// plain char is signed on the platform.
Bytes ReadFile(const fs::path& p) {
  const std::string text = test_support::ReadText(p);
  return Bytes(text.begin(), text.end());
}

void WriteFile(const fs::path& p, std::string_view bytes) { test_support::WriteText(p, bytes); }

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Joins every fault that CheckHelpFile reports into lines of the form "offset: text". A sound file
// gives the empty string, so the tests compare with "" for soundness and search the text for a
// particular fault.
std::string Faults(const Bytes& b) {
  std::string s;
  for (const HelpFault& f : CheckHelpFile(b)) s += std::to_string(f.Offset) + ": " + f.What + "\n";
  return s;
}

// The result of DumpHelpFile, which tells whether the file is sound, is dropped here. This helper
// serves tests that care about the listing alone.
std::string Dump(const Bytes& b, bool json) {
  StringSink out;
  DumpHelpFile(b, json, out);
  return out.Written;
}

// A check that JSON text is well formed (RFC 8259 syntax), enough to catch
// a listing that breaks its own format.
class JsonChecker {
 public:
  // Keeps only a view of the text, so the string passed in must outlive the checker. JsonValid
  // meets this by using the checker within a single expression.
  explicit JsonChecker(std::string_view s) : Text(s) {}
  // One value must fill the whole text. After it only blanks may remain, so a listing with a
  // second document or a stray bracket behind the first is refused.
  bool Valid() {
    Blank();
    if (!Value()) return false;
    Blank();
    return Pos == Text.size();
  }

 private:
  void Blank() {
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\n' || Text[Pos] == '\t' || Text[Pos] == '\r')) ++Pos;
  }
  // Consumes one expected character after any blanks. When the character differs, Pos moves past
  // the blanks only, so a caller can go on to try another character, as Members does with a comma
  // and then the closing bracket.
  bool Eat(char ch) {
    Blank();
    if (Pos < Text.size() && Text[Pos] == ch) {
      ++Pos;
      return true;
    }
    return false;
  }
  // Takes no blanks first, since Value has already skipped them. substr shortens itself at the end
  // of the text, so a cut word such as "nul" compares unequal instead of reading too far.
  bool Word(std::string_view w) {
    if (Text.substr(Pos, w.size()) != w) return false;
    Pos += w.size();
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    // Stops at the first quote that is not part of an escape. An escape is consumed whole inside
    // the loop, so the quote in \" never ends the string. A text that runs out leaves the loop
    // too, and the final Eat then fails.
    while (Pos < Text.size() && Text[Pos] != '"') {
      const auto ch = static_cast<unsigned char>(Text[Pos]);
      if (ch < 32 || ch > 126) return false;  // the listing writes ASCII only
      if (ch == '\\') {
        ++Pos;
        if (Pos >= Text.size()) return false;
        if (Text[Pos] == 'u') {
          for (int k = 0; k < 4; ++k) {
            ++Pos;
            if (Pos >= Text.size() || !std::isxdigit(static_cast<unsigned char>(Text[Pos]))) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(Text[Pos]) == std::string_view::npos) {
          return false;
        }
      }
      ++Pos;
    }
    return Eat('"');
  }
  // Accepts integers only. In 1.5 it stops at the dot, which the caller then finds where a comma
  // or a closing bracket belongs, and the check fails. A lone minus sign is refused because the
  // last character consumed must be a digit.
  bool Number() {
    const std::size_t start = Pos;
    if (Pos < Text.size() && Text[Pos] == '-') ++Pos;
    while (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos]))) ++Pos;
    return Pos > start && std::isdigit(static_cast<unsigned char>(Text[Pos - 1]));
  }
  // The first character decides which form is read, and whatever opens no other form is tried as a
  // number. A stray character therefore ends in Number, which consumes nothing and returns false.
  // Objects and arrays come back here through Members, so the recursion is as deep as the nesting.
  bool Value() {
    Blank();
    if (Pos >= Text.size()) return false;
    const char ch = Text[Pos];
    if (ch == '"') return String();
    if (ch == '{') return Members('}', true);
    if (ch == '[') return Members(']', false);
    if (ch == 'n') return Word("null");
    if (ch == 't') return Word("true");
    if (ch == 'f') return Word("false");
    return Number();
  }
  // Reads the rest of an object or array whose opening bracket Value has seen but not consumed. An
  // empty pair is accepted at once. After a comma the loop demands another member, so a trailing
  // comma as in [1,] fails when Value meets the closing bracket.
  bool Members(char close, bool object) {
    ++Pos;
    if (Eat(close)) return true;
    do {
      if (object && (!String() || !Eat(':'))) return false;
      if (!Value()) return false;
    } while (Eat(','));
    return Eat(close);
  }

  std::string_view Text;
  std::size_t Pos = 0;
};

// Well formed, where this build has the JSON listing at all.
bool JsonValid(std::string_view s) { return !HLPTOOL_HAVE_JSON || JsonChecker(s).Valid(); }

// ------------------------------------------------------- sources and files

const std::vector<std::string> kWorkedExample = {
    "\\area 1", "\\section Intro", "Hello \\<Next>", "\\section Next\\'7'", "Bye", "\\end"};

// Three areas, the last without sections; links of both kinds, with \=, to
// DUMMY; an identifier; an empty line. ALPHA and BRAVO have names of one
// length, so that one can be written over the other.
const std::vector<std::string> kBase = {
    "\\area 1",
    "\\section Alpha",
    "Go to \\<Bravo> or \\[charlie\\=Charlie].",
    "",
    "\\section Bravo\\'7'",
    "Back to \\<alpha>, \\(14,1)bright\\(7,0).",
    "\\area 2",
    "\\section Charlie",
    "See \\<dummy>.",
    "\\area 3",
};

// Many sections, so that link numbers have several digits, and lines at
// the 255-character limit whose inserted numbers are cut at the end.
std::vector<std::string> LongLinesSource() {
  std::vector<std::string> lines = {"\\area 1", "\\section Start"};
  lines.push_back(std::string(250, 'x') + "\\<Q>");      // "110 " at 253 loses its blank
  lines.push_back(std::string(251, 'x') + "\\<Q>");      // "110 " at 254 keeps "11"
  lines.push_back("\\<S12> " + std::string(247, 'y'));   // grows by 3 and loses its end
  lines.push_back("see \\<p\\\\<q> here");               // the rescan finds a link inside the link
  lines.push_back("\\[p\\\\<q] \\\\<r> z>");                 // ... whose text swallows the link \\<r>
  lines.push_back("\\[S1\\=S2] and \\<S3\\=dummy> \\{65*3,97-99}");
  // "Start" is section 0, so n is also the number of the section added in each turn: S12 is
  // section 12 and Q is section 110. The expected listing in
  // LinksAreFoundWhereTheCompilerFoundThem relies on this, so a section inserted before or within
  // the loop shifts its numbers.
  for (int n = 1; n < 120; ++n) {
    if (n == 110) {
      lines.push_back("\\section Q");
    } else if (n == 105) {
      lines.push_back("\\section P\\\\<Q");
    } else if (n == 50) {
      // Its name is Q] \<R, exactly what the link found inside \[p\\<q] reads up to its closing
      // bracket. Without this section that link would have no target and the source would not
      // compile.
      lines.push_back("\\section Q\\] \\\\<R");
    } else if (n == 3) {
      // The run of blanks and the tab each count as one blank in the name, which the dump shows as
      // TAB AND BLANKS.
      lines.push_back("\\section   Tab\tand  blanks\\'3'");
    } else {
      lines.push_back("\\section S" + std::to_string(n));
    }
    lines.push_back("Back to \\<start>.");
  }
  return lines;
}

// --------------------------------------------------------------- sound files

TEST(HlptoolCheck, FilesTheCompilerWritesAreSound) {
  // Each pair holds a label for the failure trace and a source. All must compile, since each
  // result has to be sound, dump as sound and survive the round trip.
  std::vector<std::pair<std::string, std::string>> sources = {
      {"worked example", Source(kWorkedExample)},
      {"one heading only", Source({"\\area 1", "\\section Only"})},
      {"base", Source(kBase)},
      {"long lines and many sections", Source(LongLinesSource())},
      {"empty areas between and at the end",
       Source({"\\area 1", "\\area 2", "\\section A", "\\area 3", "\\area 4", "\\section B", "x", "\\area 5"})},
      {"names with escapes",
       Source({"\\area 1", "   \\section  Code\\{32,66}list\\(1,2)", "\\<code\\{32}blist>",
               "\\section a\\>b\\]c\\\\d", "\\[A\\>B\\]C\\\\D] \\\\<code\\{32}blist>", "\\section \xE4\xF6", "\\<\xE4\xF6>",
               "\\* a comment", "\\index ignored", "\\end", "\\section Never"})},
  };
  {
    std::vector<std::string> big = {"\\area 1", "\\section Big"};  // a body above 32767 bytes
    // Each string takes 254 characters and a length byte, so 250 of them make 63750 bytes. The
    // heading \section Big adds 12 + 1, which gives 63763. That is below the limit of 64000 but
    // needs the top bit of the 16-bit BodySize, so a size read as signed would come out negative.
    for (int i = 0; i < 250; ++i) big.push_back(std::string(254, static_cast<char>('a' + i % 26)));
    sources.emplace_back("a body of 63763 bytes", Source(big));
  }
  {
    std::vector<std::string> many = {"\\area 1"};  // the most sections a file holds
    for (int n = 0; n < kMaxSections; ++n) {
      if (n == 2000) many.push_back("\\area 2");
      many.push_back("\\section N" + std::to_string(n));
      // The remainder keeps every target among the sections that exist: section 600 links to 4200
      // % 4000 = 200. As 7 and 4000 share no factor, each section is the target of exactly one
      // link, and links point both forwards and backwards. The small n also needs names to match
      // regardless of case.
      many.push_back("\\<n" + std::to_string((n * 7) % kMaxSections) + ">");
    }
    sources.emplace_back("4000 sections", Source(many));
  }
  const fs::path manual = fs::path(HELPC_EXAMPLES_DIR) / "manual.txt";
  // The manual joins the list only where the examples directory holds it, so this test still runs
  // on the other sources without it.
  if (fs::exists(manual)) sources.emplace_back("the example manual", AsString(ReadFile(manual)));

  for (const auto& [name, source] : sources) {
    SCOPED_TRACE(name);
    const Bytes file = Compile(source);
    // Fatal for the whole test, not just for this source: nothing after it makes sense when the
    // output cannot even hold a trailer.
    ASSERT_GE(file.size(), kTrailerSize);
    EXPECT_EQ(Faults(file), "");
    StringSink out;
    EXPECT_TRUE(DumpHelpFile(file, true, out));
    EXPECT_TRUE(JsonValid(out.Written));
    // The round trip: decompiled, the file compiles to the same bytes.
    StringSink back, reasons;
    EXPECT_EQ(DecompileHelpFile(file, "file.hlp", back, reasons), kToolSound) << reasons.Written;
    EXPECT_TRUE(Compile(back.Written) == file) << back.Written.substr(0, 3000);
  }
}

// Links are found where the compiler's scan met them: numbers cut at the
// line's end are no fault, a link found again inside a link's text has its
// own number, and a link that such a link's text swallowed has none.
TEST(HlptoolCheck, LinksAreFoundWhereTheCompilerFoundThem) {
  const std::string dump = Dump(Compile(Source(LongLinesSource())), false);
  const char* const expected[] = {
      "      link at 253: number cut at the end of the line\n",
      "      link at 254: number cut at the end of the line\n",
      "      link at 3: section 12 S12\n",
      R"(  4 at 783: "see \<105 p\\<110 q> here"
      link at 7: section 105 P\<Q
      link at 15: section 110 Q
  5 at 809: "\[105 p\\<50 q] \\<r> z>"
      link at 3: section 105 P\<Q
      link at 11: section 50 Q] \<R
  6 at 834: "\[2 S1] and \<32767 S3> \{65*3,97-99}"
      link at 3: section 2 S2
      link at 15: 32767, the reserved target DUMMY
section 1 at )",
      ": TAB AND BLANKS\n",
  };
  for (const char* e : expected) EXPECT_NE(dump.find(e), std::string::npos) << e << "\n" << dump.substr(0, 3000);
}

// ------------------------------------------------------------ damaged files

// Positions in the base file, found from its trailer.
struct Layout {
  // Valid only for a sound file with exactly three sections and three areas, as kBase gives. The
  // tables are found backwards from the end: the trailer is last, the section table stands before
  // it and the area table before that, directly behind the bodies.
  explicit Layout(const Bytes& b)
      : Trailer(b.size() - kTrailerSize),
        Sections(Trailer - 3 * kSectionEntrySize),
        Areas(Sections - 3 * kAreaEntrySize) {}
  // Sections count from 0 and areas from 1, as in the fault messages, hence the k - 1 in Area.
  std::size_t Section(int n) const { return Sections + kSectionEntrySize * static_cast<std::size_t>(n); }
  std::size_t Area(int k) const { return Areas + kAreaEntrySize * static_cast<std::size_t>(k - 1); }
  // The order of declaration matters: members are initialised in this order, and Sections is
  // computed from Trailer, Areas from Sections.
  std::size_t Trailer, Sections, Areas;
};

// The cast wraps modulo 65536, so the damage table can pass negative values and large sizes alike:
// -1 is stored as 65535, -7 as 65529, and 64001 as itself.
void Set16(Bytes& b, std::size_t at, int v) { Put16(b.data() + at, static_cast<std::uint16_t>(v)); }
void Set32(Bytes& b, std::size_t at, std::uint32_t v) { Put32(b.data() + at, v); }
int Get16At(const Bytes& b, std::size_t at) { return Get16(b.data() + at); }

// Returns the offset of the first match. The check is an EXPECT because gtest's ASSERT macros need
// a function returning void.
std::size_t Find(const Bytes& b, std::string_view s) {
  const auto it = std::search(b.begin(), b.end(), s.begin(), s.end());
  EXPECT_NE(it, b.end()) << s;
  return static_cast<std::size_t>(it - b.begin());
}

// Both texts must have the same length, so that no offset, size or length byte changes and the
// fault comes from the new text alone. ASSERT_EQ leaves this helper only, not the test that called
// it.
void Replace(Bytes& b, std::string_view from, std::string_view to) {
  ASSERT_EQ(from.size(), to.size());
  const std::size_t at = Find(b, from);
  std::copy(to.begin(), to.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(HlptoolCheck, DamagedFilesAreRejectedWithTheirFaultNamed) {
  const Bytes base = Compile(Source(kBase));
  // The base must be sound before it is damaged. Otherwise a fault already present could satisfy a
  // case whose damage went unnoticed.
  ASSERT_EQ(Faults(base), "");
  // Offsets are taken from the undamaged file and captured by reference in the cases, so they hold
  // even while a case is overwriting the trailer.
  const Layout at(base);
  struct Case {
    const char* Name;
    std::function<void(Bytes&)> Damage;
    const char* Fault;  // a part of one of the fault lines
  };
  // The numbers in the messages follow from kBase. Section 0 takes 15 + 34 + 1 = 50 bytes, its
  // empty line being a lone length byte; section 1 takes 15 + 41 = 56 and section 2 takes 17 + 20
  // = 37. The bodies thus start at 0, 50 and 106 and end at 143, where the area table begins. Area
  // 1 holds sections 0 to 1, area 2 holds section 2, and area 3 is empty. Changing a line of kBase
  // changes these expectations.
  const Case cases[] = {
      // The trailer.
      {"LastSection 4000", [&](Bytes& b) { Set16(b, at.Trailer + 4, 4000); }, "LastSection 4000 is not in 0..3999"},
      {"LastSection -1", [&](Bytes& b) { Set16(b, at.Trailer + 4, -1); }, "LastSection -1 is not in 0..3999"},
      {"AreaCount 0", [&](Bytes& b) { Set16(b, at.Trailer + 6, 0); }, "AreaCount 0 is not in 1..8"},
      {"AreaCount 9", [&](Bytes& b) { Set16(b, at.Trailer + 6, 9); }, "AreaCount 9 is not in 1..8"},
      {"MaxSectionLines 0", [&](Bytes& b) { Set16(b, at.Trailer + 8, 0); }, "MaxSectionLines is 0, not at least 1"},
      {"MaxSectionLines above the largest count",
       [&](Bytes& b) { Set16(b, at.Trailer + 8, Get16At(b, at.Trailer + 8) + 1); },
       "MaxSectionLines is 4, but the largest section holds 3 strings"},
      {"MaxSectionLines below the largest count",
       [&](Bytes& b) { Set16(b, at.Trailer + 8, Get16At(b, at.Trailer + 8) - 1); },
       "section 0: its 3 strings are more than MaxSectionLines 2"},
      // The size formula and the region of the bodies.
      {"AreaTablePosition off by one",
       [&](Bytes& b) { Set32(b, at.Trailer, Get32(b.data() + at.Trailer) + 1); }, "does not match AreaTablePosition"},
      {"a byte more in the bodies", [&](Bytes& b) { b.insert(b.begin() + 3, 'x'); }, "does not match AreaTablePosition"},
      {"AreaTablePosition of 4 GB", [&](Bytes& b) { Set32(b, at.Trailer, 0xFFFFFFFF); },
       "does not match AreaTablePosition 4294967295"},
      // The section table.
      {"first BodyOffset not 0", [&](Bytes& b) { Set32(b, at.Section(0), 1); }, "section 0: BodyOffset 1 is not 0"},
      {"offsets not chained", [&](Bytes& b) { Set32(b, at.Section(1), Get32(b.data() + at.Section(1)) + 1); },
       "section 1: BodyOffset 51 is not where the body of section 0 ends (50)"},
      {"BodySize 0", [&](Bytes& b) { Set16(b, at.Section(1) + 4, 0); }, "section 1: BodySize 0 is not in 1..64000"},
      {"BodySize 64001", [&](Bytes& b) { Set16(b, at.Section(2) + 4, 64001); },
       "section 2: BodySize 64001 is not in 1..64000"},
      {"BodySize one too large", [&](Bytes& b) { Set16(b, at.Section(0) + 4, Get16At(b, at.Section(0) + 4) + 1); },
       "section 1: BodyOffset 50 is not where the body of section 0 ends (51)"},
      {"last BodySize runs into the tables",
       [&](Bytes& b) { Set16(b, at.Section(2) + 4, Get16At(b, at.Section(2) + 4) + 1); },
       "section 2: body 106..144 runs past the end of the section bodies at 143"},
      {"a body claimed at 4 GB", [&](Bytes& b) { Set32(b, at.Section(2), 0xFFFFFF00); },
       "section 2: body 4294967040..4294967077 runs past the end of the section bodies at 143"},
      {"a negative Identifier", [&](Bytes& b) { Set16(b, at.Section(1) + 6, -7); },
       "section 1: Identifier -7 is neither -1 nor in 0..32767"},
      // The bodies.
      {"a string overrunning its body", [&](Bytes& b) { ++b[Find(b, "See \\<32767") - 1]; },
       "section 2: string of length 20 runs past the end of the body at 143"},
      {"first string not a heading", [&](Bytes& b) { Replace(b, "\\section Bravo", "\\Section Bravo"); },
       "section 1: the first string is not a heading line"},
      {"a directive line in a body", [&](Bytes& b) { Replace(b, "Back to", "\\ack to"); },
       "section 1: a directive line is stored as a body line"},
      {"a comment line in a body", [&](Bytes& b) { Replace(b, "Back to", "\\*ck to"); },
       "section 1: a comment line is stored as a body line"},
      {"a duplicate name", [&](Bytes& b) { Replace(b, "\\section Bravo", "\\section alpha"); },
       "section 1: its name is the name of section 0 too"},
      {"a heading without a name", [&](Bytes& b) { Replace(b, "\\section Bravo", "\\section \\(1) "); },
       "section 1: the heading line names no section"},
      {"a heading with a malformed escape", [&](Bytes& b) { Replace(b, "\\section Bravo", "\\section B\\avo"); },
       "section 1: the heading line holds a malformed escape"},
      {"a heading that still holds its identifier", [&](Bytes& b) { Replace(b, "\\section Bravo", "\\section B\\'7'"); },
       "section 1: the heading line still holds a section identifier"},
      // Links.
      {"a link number naming no section", [&](Bytes& b) { Replace(b, "\\<1 Bravo", "\\<3 Bravo"); },
       "section 0: link number 3 names no section (0..2, or 32767)"},
      {"a DUMMY number changed", [&](Bytes& b) { Replace(b, "32767 ", "32766 "); },
       "section 2: link number 32766 names no section"},
      {"a link without a number", [&](Bytes& b) { Replace(b, "\\<1 Bravo", "\\<x Bravo"); },
       "section 0: a link carries no section number"},
      {"a link number without its blank", [&](Bytes& b) { Replace(b, "\\<1 Bravo", "\\<1xBravo"); },
       "section 0: a link carries no section number"},
      {"a link number with a leading zero", [&](Bytes& b) { Replace(b, "\\[2 charlie", "\\[02 harlie"); },
       "section 0: a link number is written with a leading zero"},
      // The area table.
      {"areas overlapping", [&](Bytes& b) { Set16(b, at.Area(2), 1); },
       "area 2: sections 1 to 2 overlap or precede the sections of an earlier area, which end at section 1"},
      {"areas out of order",
       [&](Bytes& b) {
         // The entries are adjacent, so Area(2) is both the end of the first range and the start
         // of the second. After the swap area 1 holds section 2 and area 2 holds sections 0 to 1.
         std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(at.Area(1)),
                          b.begin() + static_cast<std::ptrdiff_t>(at.Area(2)),
                          b.begin() + static_cast<std::ptrdiff_t>(at.Area(2)));
       },
       "area 2: sections 0 to 1 overlap or precede"},
      {"a section in no area", [&](Bytes& b) { Set16(b, at.Area(2), -1); }, "sections 2 to 2 belong to no area"},
      {"an area's Last beyond LastSection", [&](Bytes& b) { Set16(b, at.Area(2) + 2, 3); },
       "area 2: Last 3 is not in First..2"},
      {"an area's First beyond LastSection", [&](Bytes& b) { Set16(b, at.Area(1), 5); },
       "area 1: First 5 is neither -1 nor a section number 0..2"},
      // Truncated files.
      {"the last byte cut off", [&](Bytes& b) { b.pop_back(); }, "AreaCount 768 is not in 1..8"},
      {"cut in half", [&](Bytes& b) { b.resize(b.size() / 2); }, "is not in"},
      {"nine bytes left", [&](Bytes& b) { b.resize(9); }, "file of 9 bytes is too short for the 10-byte trailer"},
      {"empty file", [&](Bytes& b) { b.clear(); }, "empty file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case damages a fresh copy, so the damage does not add up from one case to the next.
    Bytes damaged = base;
    c.Damage(damaged);
    const std::string faults = Faults(damaged);
    // One damaged value can break several rules, so the expected text need only occur somewhere
    // among the faults. With the last byte cut off, for instance, every trailer field is read one
    // byte early: AreaCount takes the high byte 0 of LastSection and its own low byte 3, which
    // reads as 3 * 256 = 768.
    EXPECT_NE(faults.find(c.Fault), std::string::npos) << faults;
    StringSink out;
    EXPECT_FALSE(DumpHelpFile(damaged, true, out));
    EXPECT_TRUE(JsonValid(out.Written)) << out.Written;
  }
}

// Every prefix of a sound file, and every byte of it changed, is read
// without harm; check and dump agree on whether the result is sound.
TEST(HlptoolCheck, EveryPrefixAndEveryChangedByteIsHandled) {
  const Bytes base = Compile(Source(kBase));
  // Starts with the empty file and stops one byte short of the whole, which is the only length
  // that is sound.
  for (std::size_t n = 0; n < base.size(); ++n) {
    const Bytes prefix(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(CheckHelpFile(prefix).empty()) << "prefix of " << n << " bytes";
  }
  for (std::size_t i = 0; i < base.size(); ++i) {
    // The masks change the lowest bit, the bit that separates upper from lower case in ASCII, the
    // highest bit, and all eight bits.
    for (const int flip : {0x01, 0x20, 0x80, 0xFF}) {
      Bytes b = base;
      b[i] = static_cast<unsigned char>(b[i] ^ flip);
      // A changed byte need not make a fault, since a letter of the text may just change its case.
      // The test therefore asks only that both forms of the dump agree with the check, whatever
      // the verdict.
      const bool sound = CheckHelpFile(b).empty();
      StringSink text, json;
      EXPECT_EQ(DumpHelpFile(b, false, text), sound) << i;
      EXPECT_EQ(DumpHelpFile(b, true, json), sound) << i;
      EXPECT_TRUE(JsonValid(json.Written)) << i;
    }
  }
}

// ------------------------------------------------------------ command line

using test_support::Hlptool;
using test_support::ToolRun;

void ExpectGolden(const std::string& name, const std::string& actual);

// --help whole, byte for byte, against its golden file (the manual page
// and the docs describe this text, so a change to it is a change to them
// too; HELPC_REBASE=1 rewrites it). The file is that of a build with the
// JSON listing and the interactive view, which add lines of their own.
TEST(HlptoolCommandLine, HelpAndVersion) {
  const ToolRun help = Hlptool({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Err, "");
  const std::vector<std::vector<std::string>> help_lines = {{"-h"}, {"dump", "--help"}, {"x", "-h", "y"},
                                                            {"serve", "--port", "1", "--help"},
                                                            {"serve", "--port", "--help"}};
  for (const std::vector<std::string>& args : help_lines) {
    const ToolRun r = Hlptool(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, help.Out);
    EXPECT_EQ(r.Err, "");
  }
  const ToolRun r = Hlptool({"--version"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "hlptool " HELPC_VERSION "\n");
  EXPECT_EQ(r.Err, "");
  if (!kHaveJsonListing || !kHaveInteractiveView) {
    GTEST_SKIP() << "the golden --help is that of a build with the JSON listing and the interactive view";
  }
  ExpectGolden("help.txt", help.Out);
}

TEST(HlptoolCommandLine, Usage) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
    const char* Out;  // a part of standard output ("" for none at all)
    const char* Err;  // a part of standard error ("" for none at all)
  };
  // Status 2 stands for a wrong command line and 1 for a file that cannot be read. The last
  // message is matched only up to its colon, because the reason after it comes from the system.
  const Case cases[] = {
      {{}, 2, "", "hlptool: missing command\nusage: hlptool check FILE\n"},
      {{"frob", "x.hlp"}, 2, "", "hlptool: unknown command 'frob'\n"},
      {{"check"}, 2, "", "hlptool: missing FILE for check\n"},
      {{"check", "a", "b"}, 2, "", "hlptool: too many operands for check\n"},
      {{"check", "--json", "a"}, 2, "", "hlptool: --json goes with dump only\n"},
      {{"dump", "-x", "a"}, 2, "", "hlptool: unknown option '-x'\n"},
      {{"check", "/nonexistent/x.hlp"}, 1, "", "hlptool: cannot read /nonexistent/x.hlp: "},
  };
  for (const Case& c : cases) {
    const ToolRun r = Hlptool(c.Args);
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args[0]);
    EXPECT_EQ(r.Status, c.Status);
    // An empty expectation has to be handled apart, since a search for "" succeeds in every text
    // and would let unexpected output pass.
    if (*c.Out == 0) EXPECT_EQ(r.Out, ""); else EXPECT_NE(r.Out.find(c.Out), std::string::npos) << r.Out;
    if (*c.Err == 0) EXPECT_EQ(r.Err, ""); else EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
}

TEST(HlptoolCommandLine, CheckAndDumpFiles) {
  TempDir dir;
  const std::string good = (dir / "good.hlp").string();
  const std::string bad = (dir / "bad.hlp").string();
  const std::string dashed = (dir / "-dashed.hlp").string();
  Bytes file = Compile(Source(kWorkedExample));
  WriteFile(good, AsString(file));
  WriteFile(dashed, AsString(file));
  // Section 1 holds 14 + 4 = 18 bytes, so the high byte of its size is already 0 and clearing the
  // low byte at 65 makes the size 0. Its body starts at 31 and now ends there too, not at 49 where
  // the area table begins, which is why check reports two faults. The offset depends on the exact
  // text of kWorkedExample.
  file[65] = 0;  // section 1: BodySize 0
  WriteFile(bad, AsString(file));

  ToolRun r = Hlptool({"check", good});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out + r.Err, "");

  r = Hlptool({"check", bad});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, bad + ": offset 61: the last section body ends at 31, not at AreaTablePosition 49\n" + bad +
                       ": offset 65: section 1: BodySize 0 is not in 1..64000\n");
  EXPECT_EQ(r.Err, "");

  // The two dashes end the options and are not counted as an operand themselves, so FILE is still
  // the only one.
  r = Hlptool({"dump", "--", dashed});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("section 1 at 61: NEXT\n"), std::string::npos) << r.Out;

  // A damaged file is still listed as far as it can be read; the faults go
  // to standard error.
  r = Hlptool({"dump", bad, "--json"});
  if (!HLPTOOL_HAVE_JSON) {
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("dump --json is not in this build"), std::string::npos) << r.Err;
    return;
  }
  // Section 0 is intact and listed by name, while null marks strings that could not be read. The
  // status reports the faults although a listing was written.
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("\"name\": \"INTRO\""), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"strings\": null"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find(bad + ": offset 65: section 1: BodySize 0"), std::string::npos) << r.Err;
}

// What a compile that failed in its second pass leaves, the section bodies
// without tables, is named as such in one line before the faults; bytes
// that are no such bodies are not.
TEST(HlptoolCommandLine, CheckNamesBodiesWithoutTables) {
  TempDir dir;
  const std::string failed = (dir / "failed.hlp").string();
  WriteFile(dir / "failed.txt", Source({"\\area 1", "\\section A", "\\<B>", "\\section B", "\\<C>"}));
  StringSink diagnostics, errors;
  // Section B links to C, which no section defines, so the compile must end with kExitReported.
  // The bodies it leaves behind are the input of the cases below.
  ASSERT_EQ(RunHelpc({(dir / "failed.txt").string(), failed}, diagnostics, errors), kExitReported);
  const std::string bodies = AsString(ReadFile(failed));
  // The newline in the search text is the length byte of the second heading: \section B has 10
  // characters, and 10 is the code of a newline. Cutting there leaves the first body whole.
  const std::string one_body = bodies.substr(0, bodies.find("\n\\section B"));
  const std::string line = ": no tables: section bodies only (2 bodies), as a compile that failed in its second pass leaves it\n";
  std::string long_body = one_body;
  // Adds 260 well-formed strings of 251 bytes, 65260 in all, to the single body. No heading comes
  // between them, so the limit of 64000 bytes for one body is the only rule broken.
  for (int k = 0; k < 260; ++k) long_body += std::string(1, static_cast<char>(250)) + std::string(250, 'x');
  struct Case {
    const char* What;
    std::string Bytes;
    std::string FirstLine;  // empty: no such line
  };
  // In the third case the added x is read as a length byte of 120 with nothing behind it. In the
  // fourth, the byte 3 and abc form a complete string, so only the missing heading disqualifies
  // the bytes.
  const Case cases[] = {
      {"two bodies", bodies, line},
      {"one body", one_body, ": no tables: section bodies only (1 bodies), as a compile that failed in its second pass leaves it\n"},
      {"a string running past the end", bodies + "x", ""},
      {"a first string that is no heading", std::string(1, '\x03') + "abc" + bodies, ""},
      {"a body longer than 64000 bytes", long_body, ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = (dir / "case.hlp").string();
    WriteFile(path, c.Bytes);
    const ToolRun r = Hlptool({"check", path});
    EXPECT_EQ(r.Status, 1);
    // Without a newline in the output, npos + 1 wraps to 0 and the first line comes out empty.
    const std::string first = r.Out.substr(0, r.Out.find('\n') + 1);
    if (c.FirstLine.empty()) {
      EXPECT_EQ(first.find("no tables"), std::string::npos) << r.Out;
    } else {
      EXPECT_EQ(first, path + c.FirstLine);
      // The search starts behind the first line, so it proves that the ordinary faults follow the
      // summary and are not replaced by it.
      EXPECT_NE(r.Out.find(": offset ", first.size()), std::string::npos) << "then the faults: " << r.Out;
    }
  }
}

// ------------------------------------------------------------ golden dumps

void ExpectGolden(const std::string& name, const std::string& actual) {
  const fs::path path = fs::path(HLPTOOL_TEST_DIR) / "golden" / name;
  const char* update = std::getenv("HELPC_REBASE");
  // Only the exact value 1 rewrites the file. In that mode nothing is compared and the test
  // passes, so the rewritten files have to be looked over before they are kept.
  if (update != nullptr && std::string_view(update) == "1") {
    WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path << " is missing; run with HELPC_REBASE=1 to write it";
  EXPECT_TRUE(AsString(ReadFile(path)) == actual) << "the dump differs from " << path
                                                   << "; run with HELPC_REBASE=1 to rewrite it\n"
                                                   << actual.substr(0, 4000);
}

TEST(HlptoolGolden, WorkedExample) {
  const Bytes file = Compile(Source(kWorkedExample));
  ExpectGolden("example.dump", Dump(file, false));
  // HLPTOOL_HAVE_JSON is used as an ordinary expression here, so the build must define it as a
  // number, 0 included; leaving it undefined would not compile.
  if (HLPTOOL_HAVE_JSON) ExpectGolden("example.json", Dump(file, true));
}

#if HLPTOOL_HAVE_JSON
// The JSON listing read back by the library gives every byte of each
// stored string as the character of that code, controls and high bytes
// included, and the numbers of the tables.
TEST(HlptoolJson, ValuesReadBackAsStored) {
  // The line mixes a tab, quotes, backslashes, control codes and bytes above 127, which a JSON
  // string cannot carry as they stand. The two backslashes are the source's escape for one and are
  // stored as two.
  const std::string body = "tab\there \"quoted\" back\\\\slash \x01\x7f\x80\xe9\xff";
  const Bytes file = Compile(Source({"\\area 1", "\\section Caf\xe9\\'7'", body}));
  const auto doc = nlohmann::json::parse(Dump(file, true));
  const auto& section = doc["sections"][0];
  EXPECT_EQ(section["Identifier"], 7);
  // The stored byte E9 becomes the character U+00E9, which the library returns as UTF-8. Names are
  // listed in capitals, but this letter stays as it is: only the letters of "Caf" change.
  EXPECT_EQ(section["name"], "CAF\u00e9");
  // Index 0 of the strings is the heading line, so the body line is at 1.
  EXPECT_EQ(section["strings"][1]["text"], "tab\there \"quoted\" back\\\\slash \u0001\u007f\u0080\u00e9\u00ff");
  EXPECT_EQ(doc["trailer"]["LastSection"], 0);
  EXPECT_EQ(doc["areas"][0]["First"], 0);
}
#endif

TEST(HlptoolGolden, ExampleManual) {
  const fs::path manual = fs::path(HELPC_EXAMPLES_DIR) / "manual.txt";
  const Bytes file = Compile(AsString(ReadFile(manual)));
  // Only the text form has a golden file here; the JSON form of the manual is checked for its
  // syntax among the sound files.
  ExpectGolden("manual.dump", Dump(file, false));
}

}  // namespace
}  // namespace helpc::tool
