// Generates help sources of a chosen shape and size for the benchmarks.
//
//   gen_source SHAPE OUTPUT [MEGABYTES]
//
// SHAPE is one of
//   manual    about 1 MB, 500 sections, links in most lines
//   book      4000 sections, every body close to the 64000-byte limit,
//             several links in every line
//   comments  a source in which comment lines and continuation lines
//             outnumber the body lines
//   large     100 MB or more of body text (MEGABYTES sets the amount)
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
  std::uint64_t s;
  explicit Random(std::uint64_t seed) : s(seed * 2685821657736338717ull + 1) {}
  std::uint64_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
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
  std::string name;
  int sections = 0;
  std::size_t body_bytes = 0;  // source bytes of body text wanted per section
  bool fill_bodies = false;    // fill each body up to the limit
  int link_lines = 0;          // percent of lines that carry links
  int max_links = 0;           // links per such line, 1 to max_links
  int comment_lines = 0;       // percent: a comment line before a body line
  int continued = 0;           // percent of body lines written as several physical lines
  int line_min = 0, line_max = 0;
};

// Written form and stored form of one section name.
struct Name {
  std::string written;  // as in the heading (mixed case)
  std::string normal;   // as registered: capitals, blanks folded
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
  std::ofstream out;
  std::uint64_t source_bytes = 0;
  std::uint64_t body_source_bytes = 0;  // body lines as logical lines, no line ends
  std::uint64_t help_bytes = 0;         // exact size of the help file
  std::uint64_t physical_lines = 0;
  std::uint64_t logical_lines = 0;
  std::uint64_t comment_lines = 0;
  std::uint64_t links = 0;
  std::size_t largest_body = 0;
  int max_strings = 0;

  void Physical(const std::string& s) {
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    out.write("\r\n", 2);
    source_bytes += s.size() + 2;
    ++physical_lines;
  }
};

struct Line {
  std::string source;
  std::string stored;
};

// Appends plain words to both forms until the source form is about `want`
// characters long.
void AddWords(Random& r, Line& l, int want) {
  while (static_cast<int>(l.source.size()) < want) {
    std::string w = kWords[r.Below(kWordCount)];
    if (r.Chance(8)) w += r.Chance(50) ? "." : ",";
    if (!l.source.empty()) w = " " + w;
    l.source += w;
    l.stored += w;
  }
}

// One link to a random section, in one of the written forms a manual uses.
void AddLink(Random& r, const std::vector<Name>& names, Line& l, std::uint64_t& links) {
  const bool square = r.Chance(30);
  const char open = square ? '[' : '<';
  const char close = square ? ']' : '>';
  if (r.Chance(3)) {
    const std::string shown = r.Chance(50) ? "dummy" : "Dummy";
    l.source += std::string("\\") + open + shown + close;
    l.stored += std::string("\\") + open + "32767 " + shown + close;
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
    std::string written = n.written;
    if (r.Chance(50)) written = Upper(written);
    l.source += std::string("\\") + open + shown + "\\=" + written + close;
    l.stored += std::string("\\") + open + number + shown + close;
  } else {
    // The name itself, in another case or with extra blanks.
    text = n.written;
    if (r.Chance(30)) {
      for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
    } else if (r.Chance(20)) {
      text = " " + text;
      const std::size_t b = text.find(' ', 1);
      if (b != std::string::npos) text.insert(b, "  ");
    }
    l.source += std::string("\\") + open + text + close;
    l.stored += std::string("\\") + open + number + text + close;
  }
  ++links;
}

// Sprinkles the other body escapes: colour attributes and code lists.
void AddEscape(Random& r, Line& l) {
  static const char* const kEscapes[] = {"\\(14,1)", "\\(15)", "\\()", "\\(,3)", "\\{65*3,97-99}", "\\{196*10}",
                                         "\\{}",     "C:\\\\DOS"};
  const std::string e = kEscapes[r.Below(8)];
  l.source += e;
  l.stored += e;
}

Line MakeLine(Random& r, const Shape& sh, const std::vector<Name>& names, std::uint64_t& links) {
  for (;;) {
    Line l;
    std::uint64_t made = 0;
    const int length = sh.line_min + r.Below(sh.line_max - sh.line_min + 1);
    const int nlinks = r.Chance(sh.link_lines) ? 1 + r.Below(sh.max_links) : 0;
    // A body line begins with a word, never with a backslash and a letter
    // (that would be a directive) or with a bare backslash.
    const int pieces = nlinks + 1;
    for (int i = 0; i < pieces; ++i) {
      AddWords(r, l, (length * (i + 1)) / pieces);
      if (i < nlinks) {
        l.source += " ";
        l.stored += " ";
        AddLink(r, names, l, made);
      }
      if (r.Chance(5)) {
        l.source += " ";
        l.stored += " ";
        AddEscape(r, l);
      }
    }
    if (l.source.size() <= kMaxLine && l.stored.size() <= kMaxLine) {
      links += made;
      return l;
    }
  }
}

// Writes a logical line, as several physical lines joined by trailing
// backslashes when `split` is set. Splits fall on blanks so that no piece
// ends in a backslash of its own.
void WriteLogical(Output& o, Random& r, const std::string& s, bool split) {
  ++o.logical_lines;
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
  std::string s = (r.Chance(20) ? "   \\*" : "\\*") + std::string(" ") + l.source;
  if (r.Chance(10)) s = "\\*\\section " + l.source;  // a comment however it goes on
  ++o.comment_lines;
  WriteLogical(o, r, s, r.Chance(sh.continued));
}

int Generate(const Shape& sh, const std::string& path) {
  Output o;
  o.out.open(path, std::ios::binary | std::ios::trunc);
  if (!o.out) {
    std::cerr << "gen_source: cannot create " << path << "\n";
    return 1;
  }
  std::uint64_t seed = 0x5eed;
  for (const char ch : sh.name) seed = seed * 131 + static_cast<unsigned char>(ch);
  Random r(seed);
  std::vector<Name> names;
  for (int k = 0; k < sh.sections; ++k) names.push_back(MakeName(k));

  // Areas of equal numbers of sections, at most 8.
  const int areas = sh.sections >= 8 ? 8 : 1;
  const int per_area = (sh.sections + areas - 1) / areas;
  int area = 0;
  o.Physical("\\* " + sh.name + " help source, written by gen_source");
  ++o.logical_lines;
  for (int k = 0; k < sh.sections; ++k) {
    if (k % per_area == 0) {
      ++area;
      o.Physical("\\area " + std::to_string(area) + (r.Chance(50) ? " Part " + std::to_string(area) : ""));
      ++o.logical_lines;
    }
    const Name& n = names[static_cast<std::size_t>(k)];
    std::string heading = "\\section " + n.written;
    std::string stored_heading = heading;
    if (k % 7 == 3) heading += "\\'" + std::to_string(1000 + k) + "'";
    WriteLogical(o, r, heading, false);
    std::size_t body = stored_heading.size() + 1;
    int strings = 1;
    std::size_t written = 0;
    for (;;) {
      if (sh.comment_lines != 0 && r.Chance(sh.comment_lines)) WriteComment(o, r, sh);
      Line l;
      if (r.Chance(4)) {
        l = Line{};  // an empty line, stored as the single byte 0
      } else {
        l = MakeLine(r, sh, names, o.links);
      }
      if (body + l.stored.size() + 1 > kMaxBody) {
        // Full: a short last line may still fit.
        const std::size_t room = kMaxBody - body;
        if (room < 2) break;
        Line last;
        AddWords(r, last, static_cast<int>(room < 40 ? room - 1 : 40));
        while (last.stored.size() + 1 > room) {
          last.source.pop_back();
          last.stored.pop_back();
        }
        while (!last.source.empty() && last.source.back() == ' ') {
          last.source.pop_back();
          last.stored.pop_back();
        }
        if (!last.source.empty() && last.stored.size() + 1 <= room) {
          WriteLogical(o, r, last.source, false);
          body += last.stored.size() + 1;
          o.body_source_bytes += last.source.size();
          ++strings;
        }
        break;
      }
      WriteLogical(o, r, l.source, r.Chance(sh.continued));
      body += l.stored.size() + 1;
      written += l.source.size();
      o.body_source_bytes += l.source.size();
      ++strings;
      if (!sh.fill_bodies && written >= sh.body_bytes) break;
    }
    o.help_bytes += body;
    if (body > o.largest_body) o.largest_body = body;
    if (strings > o.max_strings) o.max_strings = strings;
  }
  o.Physical("\\end");
  ++o.logical_lines;
  o.Physical("Lines after the end are never read \\<Nowhere>");
  o.out.close();
  if (!o.out) {
    std::cerr << "gen_source: cannot write " << path << "\n";
    return 1;
  }
  o.help_bytes += 4u * static_cast<unsigned>(area) + 8u * static_cast<unsigned>(sh.sections) + 10u;
  std::cout << "shape " << sh.name << "\n"
            << "source_bytes " << o.source_bytes << "\n"
            << "body_text_bytes " << o.body_source_bytes << "\n"
            << "help_bytes " << o.help_bytes << "\n"
            << "sections " << sh.sections << "\n"
            << "physical_lines " << o.physical_lines << "\n"
            << "logical_lines " << o.logical_lines << "\n"
            << "comment_lines " << o.comment_lines << "\n"
            << "links " << o.links << "\n"
            << "largest_body " << o.largest_body << "\n"
            << "max_section_lines " << o.max_strings << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: gen_source manual|book|comments|large OUTPUT [MEGABYTES]\n";
    return 2;
  }
  const std::string shape = argv[1];
  Shape sh;
  sh.name = shape;
  if (shape == "manual") {
    sh.sections = 500;
    sh.body_bytes = 2000;  // about 1 MB in all
    sh.link_lines = 80;
    sh.max_links = 2;
    sh.line_min = 40;
    sh.line_max = 110;
  } else if (shape == "book") {
    sh.sections = kMaxSections;
    sh.fill_bodies = true;
    sh.link_lines = 100;
    sh.max_links = 4;
    sh.line_min = 60;
    sh.line_max = 160;
  } else if (shape == "comments") {
    sh.sections = 1000;
    sh.body_bytes = 4000;
    sh.link_lines = 40;
    sh.max_links = 2;
    sh.comment_lines = 70;
    sh.continued = 60;
    sh.line_min = 60;
    sh.line_max = 200;
  } else if (shape == "large") {
    const double mb = argc == 4 ? std::atof(argv[3]) : 100.0;
    if (!(mb > 0.0) || mb > 250.0) {
      std::cerr << "gen_source: MEGABYTES must be above 0 and at most 250\n";
      return 2;
    }
    sh.sections = kMaxSections;
    sh.body_bytes = static_cast<std::size_t>(mb * 1048576.0 / kMaxSections) + 1;
    sh.link_lines = 15;
    sh.max_links = 1;
    sh.line_min = 50;
    sh.line_max = 120;
  } else {
    std::cerr << "gen_source: unknown shape " << shape << "\n";
    return 2;
  }
  return Generate(sh, argv[2]);
}
