/*
 * Makes a random help source from a seed, together with what compiling it should give. The section
 * names come first, so that links can lead forward; then headings and bodies are written as
 * logical lines, and what is stored of each is recorded beside it. Some sources then get one error
 * and its message, others random byte changes, and the lines become bytes with varying line ends
 * and continuations. The expected help file is built from the recorded sections and areas. All
 * choices draw from one random stream, so adding or moving a draw changes what a seed gives.
 */
#include "generator.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>

namespace helpc::testing {

namespace {

// splitmix64: the same stream on every platform and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be above 0. Takes exactly one draw from the stream, as do Between, Chance and Pick,
  // which are built on it.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  // Returns a reference into v, which must not be empty. Where v is a temporary, the result has to
  // be copied in the same statement.
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))]; }

 private:
  std::uint64_t State;
};

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = '\x1a';

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
char Lower(char c) { return static_cast<char>(c - 'A' + 'a'); }
std::string Num(long v) { return std::to_string(v); }

// A name as plain link text: a backslash doubled, > and ] escaped.
std::string Escaped(const std::string& name) {
  std::string s;
  for (char c : name) s += c == '\\' || c == '>' || c == ']' ? std::string("\\") + c : std::string(1, c);
  return s;
}

// A name as plain heading text: each backslash doubled.
std::string Doubled(const std::string& name) {
  std::string s;
  for (char c : name) s += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return s;
}

// One logical line of the source, and how it may be laid out.
struct Line {
  Line() = default;
  Line(std::string t, bool split = true, std::string tail = {})
      : Text(std::move(t)), MaySplit(split), PhysicalTail(std::move(tail)) {}
  std::string Text;
  bool MaySplit = true;      // may be written as continuation lines
  std::string PhysicalTail;  // bytes behind the 255th character of a too-long physical line
};

// Body text is built in two forms at once: raw, for the source, and stored, for the expected
// section. Code that changes one must change the other to suit, or the expectation no longer fits
// the source.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : Random(seed) { Source.Seed = seed; }
  GeneratedSource Run();

 private:
  // Names and their renderings.
  std::string MakeName(int max_length);
  std::string UniqueName();
  std::string BlankRun() {
    std::string s;
    for (int n = Random.Between(1, 3); n > 0; --n) s += Random.Chance(25) ? '\t' : ' ';
    return s;
  }
  std::string Attribute();
  std::string CodeList(const std::string& name, std::size_t& i);
  // The name as written in a heading (closing 0) or a link; `plain` gets
  // the same text without the identifiers, `identifier` the last one.
  std::string Render(const std::string& name, char closing, std::string* plain, int* identifier);
  std::string ShownText();
  std::string PlainText(int length, bool tabs_and_controls);

  // Lines.
  void Heading(const std::string& name, bool registered);
  void Body(int max_length);
  void LongCutLine();
  void LongPhysicalLine();
  void Interlude();
  // A body line; `stored` is what pass 2 makes of it. A line that would take
  // its section past 64000 bytes is left out unless `overflow` asks for it.
  void Emit(const std::string& raw, const std::string& stored, Line layout = {}, bool overflow = false) {
    // The + 1 is the length byte that ExpectedHelpFile writes before each line. With 63900 bytes
    // used, a line of 255 would make 64156 and is left out of source and expectation together.
    if (Current != nullptr && CurrentBytes + stored.size() + 1 > kMaxBodySize && !overflow) return;
    layout.Text = raw;
    Lines.push_back(layout);
    // Before the first heading there is no section to store in: the line goes into the source
    // alone.
    if (Current == nullptr) return;
    Current->Lines.push_back(stored);
    CurrentBytes += stored.size() + 1;
  }
  void Directive(const std::string& raw) { Lines.push_back({raw}); }
  std::string Link(std::string& stored);

  // Broken variants.
  void Break(int kind);

  std::string Layout(const std::string& ending);

  Rng Random;
  GeneratedSource Source;
  std::vector<Line> Lines;
  std::vector<std::string> Names;  // every section's name, by section number
  std::vector<AreaEntry> Areas;
  int Registered = -1;             // the last section registered
  std::set<std::string> Used;
  // Points into Source.Sections and moves on with each registered heading. It stays valid because
  // Run reserves the vector's full size.
  ExpectedSection* Current = nullptr;
  std::size_t CurrentBytes = 0;
};

// Gives capital letters, never small ones; Render varies the case. Words are not empty and are
// joined by one space, so a name has no double space and none at its ends.
std::string Generator::MakeName(int max_length) {
  static const std::string kPunct = "!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~\\";
  std::string n;
  const int words = Random.Between(1, 4);
  for (int w = 0; w < words; ++w) {
    if (!n.empty()) n += ' ';
    for (int k = Random.Between(1, 12); k > 0; --k) {
      const int kind = Random.Below(100);
      // Of 100 characters about 70 are letters, 12 digits, 10 punctuation, 5 bytes from 128 up and
      // 3 control characters. NUL, CR and ^Z are not among the last.
      if (kind < 70) n += static_cast<char>('A' + Random.Below(26));
      else if (kind < 82) n += static_cast<char>('0' + Random.Below(10));
      else if (kind < 92) n += kPunct[static_cast<std::size_t>(Random.Below(static_cast<int>(kPunct.size())))];
      else if (kind < 97) n += static_cast<char>(0x80 + Random.Below(128));
      else n += static_cast<char>(Random.Pick(std::vector<int>{1, 2, 7, 8, 10, 11, 12, 14, 27, 31, 127}));
    }
  }
  if (static_cast<int>(n.size()) > max_length) n.resize(static_cast<std::size_t>(max_length));
  if (Random.Chance(3)) {  // a name of exactly the longest length
    while (static_cast<int>(n.size()) < max_length) n += static_cast<char>('A' + Random.Below(26));
  }
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // A backslash in a name is written \\; keep it away from the characters
  // that would make the body scan, which takes \\ as two backslashes, see
  // an escape in the stored link text.
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] != '\\') continue;
    const char next = i + 1 < n.size() ? n[i + 1] : '\0';
    // A\(B becomes A/(B, while A\B stays. A backslash at the end goes too, as next is then NUL. Of
    // two in a row the first is replaced and the second judged by what follows it.
    if (next == '\0' || next == '(' || next == '{' || next == '<' || next == '[' || next == '\\') n[i] = '/';
  }
  if (n.empty()) n = "N";
  return n;
}

std::string Generator::UniqueName() {
  for (;;) {
    // A section may really be called DUMMY, but Used lets that happen once; a second try draws
    // again.
    std::string n = Random.Chance(2) ? std::string("DUMMY") : MakeName(80);
    if (Used.insert(n).second) return n;
  }
}

std::string Generator::Attribute() {
  switch (Random.Below(5)) {
    case 0: return "\\()";
    case 1: return "\\(" + Num(Random.Below(16)) + ")";
    case 2: return "\\(," + Num(Random.Below(16)) + ")";
    case 3: return "\\(0" + Num(Random.Below(16)) + "," + Num(Random.Below(16)) + ")";
    default: return "\\(" + Num(Random.Below(16)) + "," + Num(Random.Below(16)) + ")";
  }
}

// A code list for the characters of `name` from i on; i moves past them.
std::string Generator::CodeList(const std::string& name, std::size_t& i) {
  // i must be inside the name on entry, so that the list gets at least one item.
  std::string s = "\\{";
  for (int items = Random.Between(1, 3); items > 0 && i < name.size(); --items) {
    if (s.size() > 2) s += ',';
    const auto c = static_cast<unsigned char>(name[i]);
    std::size_t run = 1;
    while (i + run < name.size() && name[i + run] == name[i] && run < 80) ++run;
    // Counts characters whose codes go up by one, and cannot pass 255, the highest byte. ABC has a
    // rise of 3 and can become 65-67; LL has a run of 2 and can become 76*2.
    std::size_t rise = 1;
    while (i + rise < name.size() && static_cast<unsigned char>(name[i + rise]) == c + rise) ++rise;
    const std::string zero = Random.Chance(10) ? "0" : "";
    if (run >= 2 && Random.Chance(70)) {
      s += zero + Num(c) + "*" + Num(static_cast<long>(run));
      i += run;
    } else if (rise >= 2 && Random.Chance(70)) {
      s += zero + Num(c) + "-" + Num(c + static_cast<long>(rise) - 1);
      i += rise;
    } else {
      // A capital may be given by the code of its small letter, 97 for A instead of 65; it still
      // stands for the same name.
      const int code = IsUpper(c) && Random.Chance(50) ? c - 'A' + 'a' : c;
      s += zero + Num(code) + (Random.Chance(10) ? "*1" : "");
      i += 1;
    }
  }
  if (Random.Chance(15)) s += ',';
  return s + "}";
}

// Builds two texts side by side: out, and without, which lacks the identifiers because a heading
// is stored without them. They differ in nothing else. identifier keeps its value when none is
// written, so the caller sets the default.
std::string Generator::Render(const std::string& name, char closing, std::string* plain, int* identifier) {
  std::string out, without;
  auto both = [&](const std::string& s) { out += s; without += s; };
  const bool heading = closing == '\0';
  if (Random.Chance(30)) both(BlankRun());
  std::size_t i = 0;
  while (i < name.size()) {
    if (Random.Chance(4)) both(Attribute());
    if (heading && identifier != nullptr && Random.Chance(5)) {
      const int id = Random.Chance(5) ? 32767 : Random.Below(5000);
      out += "\\'" + std::string(Random.Chance(10) ? "00" : "") + Num(id) + "'";
      *identifier = id;
    }
    const char c = name[i];
    if (Random.Chance(10)) {
      // CodeList moves i on by at least one, so the ++i below must be skipped.
      both(CodeList(name, i));
      continue;
    }
    if (c == ' ') both(Random.Chance(10) ? std::string("\\{32}") : BlankRun());
    else if (c == '\\') both("\\\\");
    else if (c == '>' || c == ']') both(c == closing || Random.Chance(50) ? std::string("\\") + c : std::string(1, c));
    else if (IsUpper(static_cast<unsigned char>(c)) && Random.Chance(40)) both(std::string(1, Lower(c)));
    else both(std::string(1, c));
    ++i;
  }
  if (heading && identifier != nullptr && Random.Chance(8)) {
    const int id = Random.Below(300);
    out += "\\'" + Num(id) + "'";
    *identifier = id;
  }
  if (Random.Chance(30)) both(BlankRun());
  if (plain != nullptr) *plain = without;
  return out;
}

// Text before a link's \=: what the viewer shows; any escape a name may hold
// but \= and \'.
std::string Generator::ShownText() {
  std::string s;
  for (int k = Random.Between(0, 4); k > 0; --k) {
    switch (Random.Below(8)) {
      case 0: s += Attribute(); break;
      case 1: s += "\\{" + Num(Random.Between(33, 126)) + "}"; break;
      case 2: s += "\\\\x"; break;
      case 3: s += "\\>"; break;
      case 4: s += "\\]"; break;
      default: s += PlainText(Random.Between(1, 8), false) + " "; break;
    }
  }
  return s;
}

// Text without backslashes (and so without escapes), CR or ^Z.
std::string Generator::PlainText(int length, bool tabs_and_controls) {
  static const std::string kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'\"()[]{}<>=*-+/&%$#@";
  std::string s;
  for (int k = 0; k < length; ++k) {
    const int kind = Random.Below(100);
    if (!tabs_and_controls || kind < 88) {
      char c = kChars[static_cast<std::size_t>(Random.Below(static_cast<int>(kChars.size())))];
      // Text made this way goes between link brackets, where a bare > or ] could close the link
      // early.
      if (!tabs_and_controls && (c == '>' || c == ']')) c = '.';
      s += c;
    } else if (kind < 92) {
      s += '\t';
    } else if (kind < 97) {
      s += static_cast<char>(0x80 + Random.Below(128));
    } else {
      s += static_cast<char>(Random.Pick(std::vector<int>{0, 1, 10, 10, 27, 127}));
    }
  }
  return s;
}

// Returns the link as written and sets stored to what replaces it: the section's number and a
// space go in after the opening bracket. \<INTRO> for section 12 is stored as \<12 INTRO>.
std::string Generator::Link(std::string& stored) {
  const bool angle = Random.Chance(60);
  const char open = angle ? '<' : '[';
  const char closing = angle ? '>' : ']';
  const bool dummy = Random.Chance(8) || Names.empty();
  const int target = dummy ? kDummySection : Random.Below(static_cast<int>(Names.size()));
  std::string written;
  if (dummy) {
    written = Random.Pick(std::vector<std::string>{"DUMMY", "dummy", "Dummy", " dUmMy ", "\\{68}ummy", "\\{68,85}mmy"});
  } else {
    written = Render(Names[static_cast<std::size_t>(target)], closing, nullptr, nullptr);
  }
  // A link that names a real section called DUMMY still gets the dummy number, not the section's
  // own.
  const bool named_dummy = !dummy && Names[static_cast<std::size_t>(target)] == "DUMMY";
  const std::string number = Num(named_dummy ? kDummySection : target) + " ";
  if (Random.Chance(30)) {  // text\=target, sometimes nested
    const std::string shown = ShownText();
    std::string middle;
    if (Random.Chance(20)) middle = "\\=" + PlainText(Random.Between(0, 5), false);
    // With a shown text the target is not stored, nor is what stands between the first and the
    // last \=: for section 12, \<see \=ab\=INTRO> becomes \<12 see >.
    stored = std::string("\\") + open + number + shown + closing;
    return std::string("\\") + open + shown + middle + "\\=" + written + closing;
  }
  stored = std::string("\\") + open + number + written + closing;
  return std::string("\\") + open + written + closing;
}

void Generator::Heading(const std::string& name, bool registered) {
  std::string plain;
  int identifier = -1;
  const std::string lead(static_cast<std::size_t>(Random.Chance(20) ? Random.Between(1, 3) : 0), ' ');
  const std::string word = "\\section";
  const std::string sep = Random.Pick(std::vector<std::string>{" ", " ", " ", "  ", "\t", ""});
  std::string rendering = Render(name, '\0', &plain, &identifier);
  std::string tail;
  // Built with a count, as a literal that starts with NUL would give an empty string. The tail is
  // stored with the heading though it is no part of the name.
  if (Random.Chance(3)) tail = std::string(1, '\0') + "\\'x " + PlainText(Random.Between(0, 10), false);  // a NUL ends the name
  std::string raw = lead + word + sep + rendering + tail;
  std::string stored = lead + word + sep + plain + tail;
  // 80 characters doubled make 160, and with 3 leading spaces, \section and one space 172. The
  // identifier went with the old rendering, so it is reset.
  if (raw.size() > 255) {  // a plain heading fits: the name has at most 80 characters
    identifier = -1;
    raw = stored = lead + word + " " + Doubled(name);
  }
  Lines.push_back({raw});
  if (!registered) return;
  ++Registered;
  // An area must be open. -1 in First marks it as having no section yet, so its first heading sets
  // the number and later ones leave it.
  AreaEntry& area = Areas.back();
  if (area.First == -1) area.First = static_cast<std::int16_t>(Registered);
  Source.Sections.push_back({name, static_cast<std::int16_t>(identifier), stored, {}});
  Current = &Source.Sections.back();
  CurrentBytes = stored.size() + 1;
}

void Generator::Body(int max_length) {
  std::string raw, stored;
  int links = 0;
  // One character to spare, for the "x" that may go in front.
  const int target = Random.Chance(10) ? max_length - 1 : Random.Between(0, std::min(max_length - 1, 90));
  for (int tries = 0; tries < 12; ++tries) {
    std::string seg, seg_stored;
    bool link = false;
    switch (Random.Below(16)) {
      case 0: case 1: seg = Attribute(); break;
      case 2: {
        static const std::vector<std::string> kLists = {"\\{65*3,97-99}", "\\{}", "\\{65,66,}", "\\{32}", "\\{0}",
                                                        "\\{255}", "\\{1*80}", "\\{0065-0070}", "\\{13,10}", "\\{26}"};
        seg = Random.Pick(kLists);
        break;
      }
      case 3: case 4: case 5: seg = Link(seg_stored); link = true; break;
      case 6: {  // a backslash the body scan steps over, and the doubled backslash
        static const std::vector<std::string> kStepped = {"\\=", "\\'", "\\>", "\\]", "\\x", "\\Q", "\\5", "\\ ",
                                                          "\\*", "\\\\x", "\\\\ ", "\\\\\\\\a"};
        seg = Random.Pick(kStepped);
        break;
      }
      case 7: seg = "\\\\" + Attribute(); break;
      // A backslash in front does not hide the link: \\<INTRO> for section 12 is stored as \\<12
      // INTRO>.
      case 8: {
        std::string s;
        seg = "\\" + Link(s);
        seg_stored = "\\" + s;
        link = true;
        break;
      }
      default: seg = PlainText(Random.Between(1, 20), true); break;
    }
    if (seg_stored.empty()) seg_stored = seg;
    // Each link keeps 6 characters free, for a number of up to five digits and its space. With
    // target 254 and two links the written text stops at 242, so the stored line stays within 254,
    // or 255 with an x in front.
    const int budget = target - 6 * (links + (link ? 1 : 0));
    if (static_cast<int>(raw.size() + seg.size()) > budget) {
      // A link too long for the rest may leave room for a shorter piece, so the next try goes on;
      // other pieces that do not fit end the line.
      if (link) continue;
      break;
    }
    raw += seg;
    stored += seg_stored;
    if (link) ++links;
  }
  // Keep it a body line: no directive or comment, no LF first (a lone CR
  // before it would take it as its line end).
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  if ((i + 1 < raw.size() && raw[i] == '\\' && (IsLetter(static_cast<unsigned char>(raw[i + 1])) || raw[i + 1] == '*')) ||
      (!raw.empty() && raw[0] == kLF)) {
    raw = "x" + raw;
    stored = "x" + stored;
  }
  Emit(raw, stored);
}

// A link near the start of a line of about 255 characters: the inserted
// number pushes the end of the line past 255, and what is past it is lost.
void Generator::LongCutLine() {
  std::string stored;
  const std::string before = PlainText(Random.Between(0, 5), false);
  std::string raw = before + Link(stored);
  stored = before + stored;
  if (!raw.empty() && raw[0] == '\\') {
    raw = "y" + raw;
    stored = "y" + stored;
  }
  // The tail needs at least 8 characters of room; a longer link is thrown away and an ordinary
  // line takes its place.
  if (raw.size() > 240) return Body(200);
  const std::string tail = PlainText(Random.Between(248, 255) - static_cast<int>(raw.size()), false);
  raw += tail;
  stored += tail;
  // raw has 248 to 255 characters. A five-digit number and its space can make 255 into 261, and
  // the last 6 are then cut.
  if (stored.size() > 255) stored.resize(255);
  Emit(raw, stored, Line({}, false));
}

// A physical line of more than 255 characters: the rest is dropped.
void Generator::LongPhysicalLine() {
  // Exactly 255 characters, so the tail starts with the first one dropped. It ends in an
  // unfinished link or a heading, which would show in the result if it were read.
  std::string text = "z" + PlainText(254, false);
  std::string tail = PlainText(Random.Between(1, 60), false) + (Random.Chance(50) ? "\\<nowhere \\(99 \\" : "\\section X");
  Emit(text, text, Line({}, false, tail));
}

// Lines that are neither headings nor stored: comments, unknown
// directives, and \area lines' neighbours.
void Generator::Interlude() {
  switch (Random.Below(3)) {
    case 0: {
      static const std::vector<std::string> kComments = {"\\*", "\\* a comment", "   \\* indented \\(99) \\<nowhere",
                                                         "\\*\\area 9", "\\*\\section Not a section"};
      Directive(Random.Pick(kComments));
      break;
    }
    case 1: {
      // Directives count in small letters alone, so \Area and \SECTION belong here. A bad
      // attribute or code behind an unknown directive raises no error.
      static const std::vector<std::string> kUnknown = {"\\index", "\\Area 1", "\\AREA 2", "\\Section Intro", "\\SECTION x",
                                                        "\\END", "\\x", "\\e", "\\topic \\(99) \\{300} \\<nowhere",
                                                        "  \\keyword see also", "\\Index\\=x"};
      Directive(Random.Pick(kUnknown));
      break;
    }
    default:
      // Unlike the others, this line is stored when a section is open, as a single length byte of
      // 0.
      Emit("", "");
      break;
  }
}

// Puts one error into the finished lines and sets the outcome to expect. The sections recorded so
// far are not touched.
void Generator::Break(int kind) {
  auto body_line = [&](const std::string& raw) {
    // Into the body of some section, before whatever ends the source.
    const std::size_t at = static_cast<std::size_t>(Random.Between(1, static_cast<int>(Lines.size())));
    Lines.insert(Lines.begin() + static_cast<long>(at), Line{raw});
  };
  const std::string some = Names.empty() ? std::string("X") : Random.Pick(Names);
  std::string fresh = "NOWHERE " + Num(static_cast<long>(Source.Seed));
  switch (kind) {
    case 0: {
      Source.Expected = Expect::kPass1Error;
      Source.Message = "Duplicate section name ";
      body_line("\\section " + Doubled(some));
      return;
    }
    case 1: Source.Expected = Expect::kPass1Error; Source.Message = "Invalid area number"; body_line(Random.Chance(50) ? "\\area 9" : "\\area 0"); return;
    case 2: Source.Expected = Expect::kPass1Error; Source.Message = "\\area must be followed by a number"; body_line("\\area -1"); return;
    case 3: Source.Expected = Expect::kPass1Error; Source.Message = "Missing area number"; body_line("\\area   "); return;
    // The 16 here, the 256 below and the 81 letters further down each lie one past the limit.
    case 4: Source.Expected = Expect::kPass1Error; Source.Message = "Foreground palette number > 15"; body_line("x\\(16,3)"); return;
    case 5: Source.Expected = Expect::kPass1Error; Source.Message = "Character code > 255"; body_line("x\\{256}"); return;
    case 6: Source.Expected = Expect::kPass1Error; Source.Message = "Missing }"; body_line("x\\{65"); return;
    case 7: Source.Expected = Expect::kPass1Error; Source.Message = "No attribute value"; body_line("x\\("); return;
    case 8: Source.Expected = Expect::kPass1Error; Source.Message = "Missing closing bracket"; body_line("see \\<" + PlainText(6, false)); return;
    case 9: Source.Expected = Expect::kPass1Error; Source.Message = "Invalid escape sequence"; body_line("\\<a\\qb>"); return;
    case 10: Source.Expected = Expect::kPass1Error; Source.Message = "Identifer only allowed in section definition"; body_line("\\[a\\'1']"); return;
    case 11: Source.Expected = Expect::kPass1Error; Source.Message = "Missing section name"; body_line("\\section"); return;
    case 12: Source.Expected = Expect::kPass1Error; Source.Message = "No section name "; body_line("\\section \\'5'"); return;
    case 13: Source.Expected = Expect::kPass1Error; Source.Message = "Section name too long"; body_line("\\section " + std::string(81, 'L')); return;
    case 14: Source.Expected = Expect::kPass1Error; Source.Message = "\\= not allowed in definition"; body_line("\\section " + fresh + "\\=X"); return;
    case 15: Source.Expected = Expect::kPass1Error; Source.Message = "Missing quote"; body_line("\\section " + fresh + "\\'12"); return;
    // In front of everything, so that no \area line can have come before.
    case 16: Source.Expected = Expect::kPass1Error; Source.Message = "Section outside any area"; Lines.insert(Lines.begin(), Line{"\\section " + fresh}); return;
    case 17:  // two physical lines that join to 300 characters
      Source.Expected = Expect::kPass1Error;
      Source.Message = "Line longer than 255";
      // Both physical lines sit in one Line, so nothing can come between them; with MaySplit off
      // Layout adds no further cut.
      Lines.insert(Lines.begin() + static_cast<long>(Random.Between(1, static_cast<int>(Lines.size()))),
                    Line("x" + PlainText(199, false) + "\\\r\n" + std::string(100, 'y'), false));
      return;
    case 18: Source.Expected = Expect::kPass2Error; Source.Message = "'" + fresh + "' undefined"; body_line("see \\<" + fresh + ">"); return;
    case 19: Source.Expected = Expect::kPass2Error; Source.Message = "'' undefined"; body_line("see \\[   ]"); return;
    case 20: {
      // The number inserted for the first link pushes the end of the line,
      // and the closing bracket of the second, past 255 characters.
      Source.Expected = Expect::kPass2Error;
      Source.Message = "Missing closing bracket";
      // The number takes up to 6 characters; the second link's opening must
      // stay in the line.
      const std::string second = Random.Chance(50) || Escaped(some).size() < 6 ? "\\<shown\\=" + Escaped(some) + ">"
                                                                         : "\\[" + Escaped(some) + "]";
      const std::string first = "\\<" + Escaped(some) + ">";
      // Two links with long names may not fit in 255 characters; the undefined link then replaces
      // this error, message included.
      if (first.size() + second.size() > 250) return Break(18);
      // The filler makes the line exactly 255 long, so even a one-digit number with its space, 2
      // characters, pushes the last bracket out.
      body_line(first + std::string(255 - first.size() - second.size(), 'a') + second);
      return;
    }
    default: return;
  }
}

// The logical lines as physical lines with their ends.
std::string Generator::Layout(const std::string& ending) {
  std::vector<std::string> physical;
  for (const Line& l : Lines) {
    if (!l.PhysicalTail.empty()) {
      physical.push_back(l.Text + l.PhysicalTail);
      continue;
    }
    if (l.MaySplit && !l.Text.empty() && Random.Chance(8)) {
      // Continuation lines: each piece but the last gets a backslash; the
      // last piece is not empty, so the joined line is the text again.
      std::size_t at = 0;
      for (int pieces = Random.Between(1, 3); pieces > 0 && at + 1 < l.Text.size(); --pieces) {
        const std::size_t cut = at + static_cast<std::size_t>(Random.Below(static_cast<int>(l.Text.size() - at)));
        physical.push_back(l.Text.substr(at, cut - at) + "\\");
        at = cut;
      }
      physical.push_back(l.Text.substr(at));
      continue;
    }
    physical.push_back(l.Text);
  }
  std::string out;
  for (std::size_t k = 0; k < physical.size(); ++k) {
    out += physical[k];
    const bool last = k + 1 == physical.size();
    if (last && ending == "eof" && !physical[k].empty()) break;  // an empty last line needs its end
    // The check runs on physical lines, so it also covers a continuation piece that starts with
    // LF. A lone CR before it would pair with it into one line end, and the LF would be lost from
    // the text.
    const bool next_lf = !last && !physical[k + 1].empty() && physical[k + 1][0] == kLF;
    if (!next_lf && Random.Chance(15)) out += kCR;
    else out += "\r\n";
  }
  return out;
}

GeneratedSource Generator::Run() {
  // One roll decides: 22 in 100 are to get an error, 8 get changed bytes, 70 neither.
  const int roll = Random.Below(100);
  const bool broken = roll < 22;
  const bool garbled = roll >= 22 && roll < 30;
  const int areas = Random.Chance(30) ? Random.Between(1, 8) : Random.Between(1, 3);
  int sections = Random.Between(1, 14);
  if (Random.Chance(3)) sections = Random.Between(100, 400);
  if (Random.Chance(1)) sections = kMaxSections;  // every section number in use
  const bool huge = Random.Chance(3);

  // The sections' names first: links may lead forward.
  std::vector<std::string> planned;
  for (int s = 0; s < sections; ++s) planned.push_back(UniqueName());
  Names = planned;  // links may lead to every section, forward too
  std::vector<int> area_of(static_cast<std::size_t>(sections));
  for (auto& a : area_of) a = Random.Between(1, areas);
  // Sorting puts the sections of an area side by side, in the order in which they get their
  // numbers. An area may end up with none.
  std::sort(area_of.begin(), area_of.end());
  // Current points into this vector; without the room set aside a push_back could move the
  // sections.
  Source.Sections.reserve(static_cast<std::size_t>(sections));

  for (int k = Random.Below(3); k > 0; --k) {  // before the first area: stored nowhere
    if (Random.Chance(50)) Interlude();
    else Body(200);
  }
  std::vector<std::string> area_lines = {"\\area ", "\\area", "\\area 0", "   \\area  "};
  std::size_t next = 0;
  for (int a = 1; a <= areas; ++a) {
    std::string line = Random.Pick(area_lines) + Num(a);
    if (Random.Chance(20)) line += " Reference part";
    Directive(line);
    // The \area line closes the area before it with the last section
    // registered, and opens its own.
    if (!Areas.empty()) Areas.back().Last = static_cast<std::int16_t>(Registered);
    // {-1, 0} stands for no section. When another area follows, Last is set all the same: after
    // five sections an empty area becomes {-1, 4}, while an empty last area stays {-1, 0}.
    Areas.push_back({-1, 0});
    if (Current != nullptr && Random.Chance(20)) Body(200);  // still the section before the \area line
    for (; next < area_of.size() && area_of[next] == a; ++next) {
      Heading(planned[next], true);
      if (huge && next == 0) {
        // Fill this section to exactly 64000 bytes.
        std::size_t used = Current->Heading.size() + 1;
        while (used + 256 <= kMaxBodySize) {
          Emit(std::string(255, 'h'), std::string(255, 'h'));
          used += 256;
        }
        if (used < kMaxBodySize) Emit(std::string(kMaxBodySize - used - 1, 'h'), std::string(kMaxBodySize - used - 1, 'h'));
        if (broken) {
          // overflow is needed, as Emit would leave the line out. Its two bytes make 64002, and
          // the message set here keeps the steps below from adding another error.
          Emit("h", "h", {}, true);
          Source.Expected = Expect::kPass2Error;
          Source.Message = "Maximum section length exceeded";
        }
        continue;
      }
      for (int b = Random.Between(0, 6); b > 0; --b) {
        const int what = Random.Below(100);
        if (what < 70) Body(255);
        else if (what < 74) LongCutLine();
        else if (what < 77) LongPhysicalLine();
        else Interlude();
      }
    }
  }
  if (Areas.back().First != -1) Areas.back().Last = static_cast<std::int16_t>(Registered);

  // With all section numbers used, one more heading is the error. Its name must be new, or it
  // would be a duplicate as well.
  if (broken && sections == kMaxSections && Source.Message.empty()) {
    Source.Expected = Expect::kPass1Error;
    Source.Message = "Too many sections";
    Directive("\\section " + Doubled(UniqueName()));
  }
  if (broken && Source.Message.empty()) {
    const int kind = Random.Chance(3) ? 22 : Random.Below(22);
    if (kind == 21) {  // no section at all
      Source.Expected = Expect::kPass1Error;
      Source.Message = "No sections";
      std::vector<Line> kept;
      for (const Line& l : Lines) {
        if (l.Text.find("\\section") == std::string::npos) kept.push_back(l);
      }
      Lines = kept;
    } else if (kind == 22) {
      Source.Expected = Expect::kPass1Error;
      // The unfinished line itself is added below, once the ending is settled, because it must
      // come last.
      Source.Message = "Missing continuation line";
    } else {
      Break(kind);
    }
  }

  std::string ending = Random.Pick(std::vector<std::string>{"crlf", "crlf", "eof", "end", "ctrlz", "midz"});
  if (Source.Message == "Missing continuation line") ending = "eof";
  // What follows the end of the source: headings, bad attributes and links to nowhere that would
  // change the outcome if they were read.
  std::string after;
  if (ending == "end") {
    // A word that merely begins with \end, such as \endnote, ends the source too.
    Directive(Random.Pick(std::vector<std::string>{"\\end", "\\endnote", "  \\end of text"}));
    after = "\\section Not read\r\n\\<nowhere>\r\n\\(99)\r\n";
  } else if (ending == "ctrlz") {
    after = std::string(1, kCtrlZ) + "\\section Not read\r\n\\<nowhere\r\n";
  } else if (ending == "midz") {
    Emit("last words", "last words");
    // With eof Layout leaves out the end of a last line that is not empty, so the ^Z comes right
    // behind its text.
    ending = "eof";
    after = std::string(1, kCtrlZ) + " \\<nowhere\r\n\\section Not read";
  }
  if (Source.Message == "Missing continuation line") Lines.push_back(Line("x\\", false));
  Source.Bytes = Layout(ending == "eof" ? "eof" : "crlf") + after;

  if (garbled) {
    // A changed byte may or may not make an error, so no outcome is fixed.
    Source.Expected = Expect::kAny;
    static const std::string kBytes = "\\<>[]{}()'=*,-09 \t\r\n\x1a";
    for (int m = Random.Between(1, 8); m > 0 && !Source.Bytes.empty(); --m) {
      const auto at = static_cast<std::size_t>(Random.Below(static_cast<int>(Source.Bytes.size())));
      const char b = Random.Chance(80) ? kBytes[static_cast<std::size_t>(Random.Below(static_cast<int>(kBytes.size())))]
                                   : static_cast<char>(Random.Below(256));
      switch (Random.Below(3)) {
        case 0: Source.Bytes[at] = b; break;
        case 1: Source.Bytes.insert(at, 1, b); break;
        default: Source.Bytes.erase(at, 1); break;
      }
    }
  }
  Source.Areas = Areas;
  for (const auto& sec : Source.Sections) {
    // The + 1 is for the heading. A line takes at least one byte of the 64000, so the count fits
    // 16 bits.
    Source.MaxSectionLines = std::max(Source.MaxSectionLines, static_cast<std::uint16_t>(sec.Lines.size() + 1));
  }
  return Source;
}

}  // namespace

GeneratedSource GenerateSource(std::uint64_t seed) {
  Generator gen(seed);
  return gen.Run();
}

std::string Readable(const std::string& bytes) {
  std::string s;
  // unsigned char keeps bytes from 128 up positive: byte 233 becomes \xE9, four characters and a
  // NUL in buf.
  for (unsigned char c : bytes) {
    if (c == '\n') s += "\\n";
    else if (c == '\r') s += "\\r";
    else if (c >= 32 && c < 127) s += static_cast<char>(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace helpc::testing

namespace helpc::testing {

// Lays the file out as bodies, area table, section table and trailer. The section entries are
// gathered on the way, since offsets and sizes come up while the bodies are written, but the
// entries go behind the areas.
std::string ExpectedHelpFile(const GeneratedSource& g) {
  std::string file;
  std::vector<SectionEntry> entries;
  for (const ExpectedSection& s : g.Sections) {
    SectionEntry e;
    e.BodyOffset = static_cast<std::uint32_t>(file.size());
    auto put = [&](const std::string& str) {
      // The length is one byte, so str must have at most 255 characters, a limit that the
      // generator's headings and stored lines keep.
      file += static_cast<char>(str.size());
      file += str;
    };
    put(s.Heading);
    for (const std::string& l : s.Lines) put(l);
    // A body of 64000 bytes fits the 16-bit field, which ends at 65535.
    e.BodySize = static_cast<std::uint16_t>(file.size() - e.BodyOffset);
    e.Identifier = s.Identifier;
    entries.push_back(e);
  }
  HelpTrailer t;
  t.AreaTablePosition = static_cast<std::uint32_t>(file.size());
  t.LastSection = static_cast<std::int16_t>(g.Sections.size() - 1);
  t.AreaCount = static_cast<std::uint16_t>(g.Areas.size());
  t.MaxSectionLines = g.MaxSectionLines;
  // One buffer serves all three encoders, so kTrailerSize must not be smaller than either entry
  // size.
  unsigned char buf[kTrailerSize];
  for (const AreaEntry& a : g.Areas) {
    EncodeAreaEntry(buf, a);
    file.append(reinterpret_cast<const char*>(buf), kAreaEntrySize);
  }
  for (const SectionEntry& e : entries) {
    EncodeSectionEntry(buf, e);
    file.append(reinterpret_cast<const char*>(buf), kSectionEntrySize);
  }
  EncodeTrailer(buf, t);
  file.append(reinterpret_cast<const char*>(buf), kTrailerSize);
  return file;
}

}  // namespace helpc::testing
