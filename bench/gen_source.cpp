// Generates help sources of a chosen shape and size for the benchmarks.
//
//   gen_source SHAPE OUTPUT [MEGABYTES | SECTIONS]
//
// SHAPE is one of
//   manual    about 1 MB, 500 sections, links in most lines
//   book      4000 sections, every body close to the 64000-byte limit,
//             several links in every line
//   comments  a source in which comment lines and continuation lines
//             outnumber the body lines
//   large     100 MB or more of body text (MEGABYTES sets the amount)
//   huge      the manual padded with comment lines to MEGABYTES (default
//             4096): a source far larger than any help file
//
// A book takes the number of its sections as the third argument.
//
// Every source is clean: it compiles without a diagnostic. The generator
// keeps the limits itself: it builds each line twice, as written in the
// source and as the help file will store it (link numbers inserted, \=target
// and \'n' cut out), so that no logical or stored line passes 255
// characters and no body passes 64000 bytes. On standard output it prints
// the figures of what it wrote, among them the exact size the help file
// must have.
//
// The output is a deterministic function of the arguments.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxLine = 255;
constexpr std::size_t kMaxBody = 64000;
constexpr int kMaxSections = 4000;

// xorshift64*: fixed on every platform, unlike the standard distributions.
struct Random {
  std::uint64_t State;
  explicit Random(std::uint64_t seed) : State(seed * 2685821657736338717ull + 1) {}
  std::uint64_t Next() {
    State ^= State >> 12;
    State ^= State << 25;
    State ^= State >> 27;
    return State * 2685821657736338717ull;
  }
  // 0 to n - 1.
  int Below(int n) { return static_cast<int>((Next() >> 33) % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
};

const char* const kWords[] = {
    "the",     "help",    "viewer",   "shows",   "a",        "page",    "of",      "text",
    "press",   "Enter",   "to",       "follow",  "link",     "and",     "Esc",     "return",
    "file",    "menu",    "opens",    "window",  "with",     "options", "for",     "printing",
    "select",  "an",      "item",     "cursor",  "keys",     "move",    "between", "fields",
    "value",   "range",   "is",       "0",       "255",      "default", "setting", "changes",
    "when",    "you",     "save",     "project", "compiler", "reports", "errors",  "in",
    "source",  "line",    "number",   "column",  "marks",    "where",   "went",    "wrong",
    "see",     "also",    "index",    "topics",  "under",    "heading", "this",    "section",
    "explains", "how",    "colours",  "are",     "chosen",   "palette", "entries", "16",
    "screen",  "mode",    "80x25",    "lines",   "may",      "be",      "longer",  "than",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);

const char* const kSubjects[] = {
    "Editor", "Compiler", "Debugger", "Keyboard", "Printer", "Screen", "Files",   "Options",
    "Search", "Window",   "Memory",   "Project",  "Colours", "Macros", "Library", "Errors",
};
constexpr int kSubjectCount = static_cast<int>(sizeof kSubjects / sizeof kSubjects[0]);

struct Shape {
  std::string Name;
  int Sections = 0;
  std::size_t BodyBytes = 0;  // source bytes of body text wanted per section
  bool FillBodies = false;    // fill each body up to the limit
  int LinkLines = 0;          // percent of lines that carry links
  int MaxLinks = 0;           // links per such line, 1 to MaxLinks
  int CommentLines = 0;       // percent: a comment line before a body line
  int Continued = 0;          // percent of body lines written as several physical lines
  int LineMin = 0, LineMax = 0;
  std::uint64_t PadTo = 0;    // comment lines after the bodies bring the source to this size
};

// Written form and stored form of one section name.
struct Name {
  std::string Written;  // as in the heading (mixed case)
  std::string Normal;   // as registered: capitals, blanks folded
};

std::string Upper(std::string s) {
  for (char& ch : s) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return s;
}

Name MakeName(int k) {
  // Subject, a topic word and the section number make it unique.
  std::string w = std::string(kSubjects[k % kSubjectCount]) + " " + kWords[(k / kSubjectCount) % kWordCount] +
                  " " + std::to_string(k);
  return {w, Upper(w)};
}

struct Output {
  std::ofstream Out;
  std::uint64_t SourceBytes = 0;
  std::uint64_t BodySourceBytes = 0;  // body lines as logical lines, no line ends
  std::uint64_t HelpBytes = 0;        // exact size of the help file
  std::uint64_t PhysicalLines = 0;
  std::uint64_t LogicalLines = 0;
  std::uint64_t CommentLines = 0;
  std::uint64_t Links = 0;
  std::size_t LargestBody = 0;
  int MaxStrings = 0;

  void Physical(const std::string& s) {
    Out.write(s.data(), static_cast<std::streamsize>(s.size()));
    Out.write("\r\n", 2);
    SourceBytes += s.size() + 2;
    ++PhysicalLines;
  }
};

struct Line {
  std::string Source;
  std::string Stored;
};

// Appends plain words to both forms until the source form is about `want`
// characters long.
void AddWords(Random& r, Line& l, int want) {
  while (static_cast<int>(l.Source.size()) < want) {
    std::string w = kWords[r.Below(kWordCount)];
    if (r.Chance(8)) w += r.Chance(50) ? "." : ",";
    if (!l.Source.empty()) w = " " + w;
    l.Source += w;
    l.Stored += w;
  }
}

// One link to a random section, in one of the written forms a manual uses.
void AddLink(Random& r, const std::vector<Name>& names, Line& l, std::uint64_t& links) {
  const bool square = r.Chance(30);
  const char open = square ? '[' : '<';
  const char close = square ? ']' : '>';
  if (r.Chance(3)) {
    const std::string shown = r.Chance(50) ? "dummy" : "Dummy";
    l.Source += std::string("\\") + open + shown + close;
    l.Stored += std::string("\\") + open + "32767 " + shown + close;
    ++links;
    return;
  }
  const int target = r.Below(static_cast<int>(names.size()));
  const std::string number = std::to_string(target) + " ";
  const Name& n = names[static_cast<std::size_t>(target)];
  std::string text;
  if (r.Chance(25)) {
    // Shown text with the target after \=; pass 2 cuts the target out.
    std::string shown = std::string(kWords[r.Below(kWordCount)]) + " " + kWords[r.Below(kWordCount)];
    std::string written = n.Written;
    if (r.Chance(50)) written = Upper(written);
    l.Source += std::string("\\") + open + shown + "\\=" + written + close;
    l.Stored += std::string("\\") + open + number + shown + close;
  } else {
    // The name itself, in another case or with extra blanks.
    text = n.Written;
    if (r.Chance(30)) {
      for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
    } else if (r.Chance(20)) {
      text = " " + text;
      const std::size_t b = text.find(' ', 1);
      if (b != std::string::npos) text.insert(b, "  ");
    }
    l.Source += std::string("\\") + open + text + close;
    l.Stored += std::string("\\") + open + number + text + close;
  }
  ++links;
}

// Sprinkles the other body escapes: colour attributes and code lists.
void AddEscape(Random& r, Line& l) {
  static const char* const kEscapes[] = {"\\(14,1)", "\\(15)", "\\()", "\\(,3)", "\\{65*3,97-99}", "\\{196*10}",
                                         "\\{}",     "C:\\\\DOS"};
  const std::string e = kEscapes[r.Below(8)];
  l.Source += e;
  l.Stored += e;
}

Line MakeLine(Random& r, const Shape& sh, const std::vector<Name>& names, std::uint64_t& links) {
  for (;;) {
    Line l;
    std::uint64_t made = 0;
    const int length = sh.LineMin + r.Below(sh.LineMax - sh.LineMin + 1);
    const int nlinks = r.Chance(sh.LinkLines) ? 1 + r.Below(sh.MaxLinks) : 0;
    // A body line begins with a word, never with a backslash and a letter
    // (that would be a directive) or with a bare backslash.
    const int pieces = nlinks + 1;
    for (int i = 0; i < pieces; ++i) {
      AddWords(r, l, (length * (i + 1)) / pieces);
      if (i < nlinks) {
        l.Source += " ";
        l.Stored += " ";
        AddLink(r, names, l, made);
      }
      if (r.Chance(5)) {
        l.Source += " ";
        l.Stored += " ";
        AddEscape(r, l);
      }
    }
    if (l.Source.size() <= kMaxLine && l.Stored.size() <= kMaxLine) {
      links += made;
      return l;
    }
  }
}

// Writes a logical line, as several physical lines joined by trailing
// backslashes when `split` is set. Splits fall on blanks so that no piece
// ends in a backslash of its own.
void WriteLogical(Output& o, Random& r, const std::string& s, bool split) {
  ++o.LogicalLines;
  if (!split || s.size() < 20) {
    o.Physical(s);
    return;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t step = 8 + static_cast<std::size_t>(r.Below(40));
    std::size_t cut = s.find(' ', from + step);
    if (cut == std::string::npos || cut + 1 >= s.size()) break;
    o.Physical(s.substr(from, cut + 1 - from) + "\\");
    from = cut + 1;
  }
  o.Physical(s.substr(from));
}

void WriteComment(Output& o, Random& r, const Shape& sh) {
  Line l;
  AddWords(r, l, 20 + r.Below(100));
  std::string s = (r.Chance(20) ? "   \\*" : "\\*") + std::string(" ") + l.Source;
  if (r.Chance(10)) s = "\\*\\section " + l.Source;  // a comment however it goes on
  ++o.CommentLines;
  WriteLogical(o, r, s, r.Chance(sh.Continued));
}

int Generate(const Shape& sh, const std::string& path) {
  Output o;
  o.Out.open(path, std::ios::binary | std::ios::trunc);
  if (!o.Out) {
    std::cerr << "gen_source: cannot create " << path << "\n";
    return 1;
  }
  std::uint64_t seed = 0x5eed;
  for (const char ch : sh.Name) seed = seed * 131 + static_cast<unsigned char>(ch);
  Random r(seed);
  std::vector<Name> names;
  for (int k = 0; k < sh.Sections; ++k) names.push_back(MakeName(k));

  // Areas of equal numbers of sections, at most 8.
  const int areas = sh.Sections >= 8 ? 8 : 1;
  const int per_area = (sh.Sections + areas - 1) / areas;
  int area = 0;
  o.Physical("\\* " + sh.Name + " help source, written by gen_source");
  ++o.LogicalLines;
  for (int k = 0; k < sh.Sections; ++k) {
    if (k % per_area == 0) {
      ++area;
      o.Physical("\\area " + std::to_string(area) + (r.Chance(50) ? " Part " + std::to_string(area) : ""));
      ++o.LogicalLines;
    }
    const Name& n = names[static_cast<std::size_t>(k)];
    std::string heading = "\\section " + n.Written;
    std::string stored_heading = heading;
    if (k % 7 == 3) heading += "\\'" + std::to_string(1000 + k) + "'";
    WriteLogical(o, r, heading, false);
    std::size_t body = stored_heading.size() + 1;
    int strings = 1;
    std::size_t written = 0;
    for (;;) {
      if (sh.CommentLines != 0 && r.Chance(sh.CommentLines)) WriteComment(o, r, sh);
      Line l;
      if (r.Chance(4)) {
        l = Line{};  // an empty line, stored as the single byte 0
      } else {
        l = MakeLine(r, sh, names, o.Links);
      }
      if (body + l.Stored.size() + 1 > kMaxBody) {
        // Full: a short last line may still fit.
        const std::size_t room = kMaxBody - body;
        if (room < 2) break;
        Line last;
        AddWords(r, last, static_cast<int>(room < 40 ? room - 1 : 40));
        while (last.Stored.size() + 1 > room) {
          last.Source.pop_back();
          last.Stored.pop_back();
        }
        while (!last.Source.empty() && last.Source.back() == ' ') {
          last.Source.pop_back();
          last.Stored.pop_back();
        }
        if (!last.Source.empty() && last.Stored.size() + 1 <= room) {
          WriteLogical(o, r, last.Source, false);
          body += last.Stored.size() + 1;
          o.BodySourceBytes += last.Source.size();
          ++strings;
        }
        break;
      }
      WriteLogical(o, r, l.Source, r.Chance(sh.Continued));
      body += l.Stored.size() + 1;
      written += l.Source.size();
      o.BodySourceBytes += l.Source.size();
      ++strings;
      if (!sh.FillBodies && written >= sh.BodyBytes) break;
    }
    // Padding: comment lines of about 200 characters, the same few over
    // and over, so that gigabytes are written quickly.
    if (sh.PadTo != 0) {
      static const std::vector<std::string> pads = [&r] {
        std::vector<std::string> p;
        for (int i = 0; i < 16; ++i) {
          Line l;
          AddWords(r, l, 200);
          p.push_back("\\* " + l.Source);
        }
        return p;
      }();
      const std::uint64_t want = sh.PadTo / static_cast<std::uint64_t>(sh.Sections) * static_cast<std::uint64_t>(k + 1);
      for (std::size_t i = 0; o.SourceBytes < want; ++i) {
        o.Physical(pads[i % pads.size()]);
        ++o.LogicalLines;
        ++o.CommentLines;
      }
    }
    o.HelpBytes += body;
    if (body > o.LargestBody) o.LargestBody = body;
    if (strings > o.MaxStrings) o.MaxStrings = strings;
  }
  o.Physical("\\end");
  ++o.LogicalLines;
  o.Physical("Lines after the end are never read \\<Nowhere>");
  o.Out.close();
  if (!o.Out) {
    std::cerr << "gen_source: cannot write " << path << "\n";
    return 1;
  }
  o.HelpBytes += 4u * static_cast<unsigned>(area) + 8u * static_cast<unsigned>(sh.Sections) + 10u;
  std::cout << "shape " << sh.Name << "\n"
            << "source_bytes " << o.SourceBytes << "\n"
            << "body_text_bytes " << o.BodySourceBytes << "\n"
            << "help_bytes " << o.HelpBytes << "\n"
            << "sections " << sh.Sections << "\n"
            << "physical_lines " << o.PhysicalLines << "\n"
            << "logical_lines " << o.LogicalLines << "\n"
            << "comment_lines " << o.CommentLines << "\n"
            << "links " << o.Links << "\n"
            << "largest_body " << o.LargestBody << "\n"
            << "max_section_lines " << o.MaxStrings << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: gen_source manual|book|comments|large|huge OUTPUT [MEGABYTES | SECTIONS of a book]\n";
    return 2;
  }
  const std::string shape = argv[1];
  Shape sh;
  sh.Name = shape;
  if (shape == "manual") {
    sh.Sections = 500;
    sh.BodyBytes = 2000;  // about 1 MB in all
    sh.LinkLines = 80;
    sh.MaxLinks = 2;
    sh.LineMin = 40;
    sh.LineMax = 110;
  } else if (shape == "book") {
    sh.Sections = argc == 4 ? std::atoi(argv[3]) : kMaxSections;
    if (sh.Sections < 1 || sh.Sections > kMaxSections) {
      std::cerr << "gen_source: SECTIONS of a book must be 1 to " << kMaxSections << "\n";
      return 2;
    }
    sh.FillBodies = true;
    sh.LinkLines = 100;
    sh.MaxLinks = 4;
    sh.LineMin = 60;
    sh.LineMax = 160;
  } else if (shape == "huge") {
    // The manual's sections, padded with comment lines to MEGABYTES
    // (default 4096): a source far larger than any help file can be.
    const double mb = argc == 4 ? std::atof(argv[3]) : 4096.0;
    if (!(mb >= 2.0)) {
      std::cerr << "gen_source: MEGABYTES of a huge source must be at least 2\n";
      return 2;
    }
    sh.Sections = 500;
    sh.BodyBytes = 2000;
    sh.LinkLines = 80;
    sh.MaxLinks = 2;
    sh.LineMin = 40;
    sh.LineMax = 110;
    sh.PadTo = static_cast<std::uint64_t>(mb * 1048576.0);
  } else if (shape == "comments") {
    sh.Sections = 1000;
    sh.BodyBytes = 4000;
    sh.LinkLines = 40;
    sh.MaxLinks = 2;
    sh.CommentLines = 70;
    sh.Continued = 60;
    sh.LineMin = 60;
    sh.LineMax = 200;
  } else if (shape == "large") {
    const double mb = argc == 4 ? std::atof(argv[3]) : 100.0;
    if (!(mb > 0.0) || mb > 250.0) {
      std::cerr << "gen_source: MEGABYTES must be above 0 and at most 250\n";
      return 2;
    }
    sh.Sections = kMaxSections;
    sh.BodyBytes = static_cast<std::size_t>(mb * 1048576.0 / kMaxSections) + 1;
    sh.LinkLines = 15;
    sh.MaxLinks = 1;
    sh.LineMin = 50;
    sh.LineMax = 120;
  } else {
    std::cerr << "gen_source: unknown shape " << shape << "\n";
    return 2;
  }
  return Generate(sh, argv[2]);
}
