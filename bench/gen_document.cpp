// Writes one document in the input languages of three tools that a user
// could pick to make a help file: as a help source for helpc, as Texinfo
// for makeinfo and as Halibut input for halibut.
//
//   gen_document FORMAT OUTPUT MEGABYTES
//
// FORMAT is help, texinfo or halibut. The document is the same in each:
// sections with a title, paragraphs of words, and in about one line in six
// a cross-reference to another section by its title. MEGABYTES (above 0,
// at most 60) sets the amount of text; the number of sections grows with it
// up to 4000, the most a help file holds, and no section's body passes the
// help file's 64000 bytes. The output is the same on every run.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Random {
  std::uint64_t State;
  explicit Random(std::uint64_t seed) : State(seed * 2685821657736338717ull + 1) {}
  int Below(int n) {
    State ^= State >> 12;
    State ^= State << 25;
    State ^= State >> 27;
    return static_cast<int>(((State * 2685821657736338717ull) >> 33) % static_cast<std::uint64_t>(n));
  }
};

const char* const kWords[] = {
    "the",    "help",    "viewer",  "shows",   "a",        "page",    "of",      "text",    "press",  "Enter",
    "to",     "follow",  "link",    "and",     "Esc",      "return",  "file",    "menu",    "opens",  "window",
    "with",   "options", "for",     "printing", "select",  "an",      "item",    "cursor",  "keys",   "move",
    "between", "fields", "value",   "range",   "is",       "default", "setting", "changes", "when",   "you",
    "save",   "project", "compiler", "reports", "errors",  "in",      "source",  "line",    "number", "column",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);

const char* const kSubjects[] = {"Editor", "Compiler", "Debugger", "Keyboard", "Printer", "Screen", "Files", "Options"};
constexpr int kSubjectCount = static_cast<int>(sizeof kSubjects / sizeof kSubjects[0]);

std::string Title(int k) {
  return std::string(kSubjects[k % kSubjectCount]) + " " + kWords[(k / kSubjectCount) % kWordCount] + " " +
         std::to_string(k);
}

// One line of the document: words, and between them a link to the section
// numbered `Link` (-1: no link).
struct Line {
  std::string Before, After;
  int Link = -1;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void Start(int sections) = 0;
  virtual void Section(int k) = 0;
  virtual void Text(const Line& l) = 0;
  virtual void ParagraphEnd() = 0;
  virtual void Finish() = 0;
  std::ofstream Out;
};

class HelpWriter final : public Writer {
 public:
  void Start(int) override { Out << "\\area 1\r\n"; }
  void Section(int k) override { Out << "\\section " << Title(k) << "\r\n"; }
  void Text(const Line& l) override {
    Out << l.Before;
    if (l.Link >= 0) Out << "\\<" << Title(l.Link) << ">";
    Out << l.After << "\r\n";
  }
  void ParagraphEnd() override { Out << "\r\n"; }
  void Finish() override {}
};

class TexinfoWriter final : public Writer {
 public:
  void Start(int sections) override {
    Out << "\\input texinfo\n@setfilename document.info\n@settitle Document\n\n@node Top\n@top Document\n\n@menu\n";
    for (int k = 0; k < sections; ++k) Out << "* " << Title(k) << "::\n";
    Out << "@end menu\n";
  }
  void Section(int k) override { Out << "\n@node " << Title(k) << "\n@chapter " << Title(k) << "\n\n"; }
  void Text(const Line& l) override {
    Out << l.Before;
    if (l.Link >= 0) Out << "@ref{" << Title(l.Link) << "}";
    Out << l.After << "\n";
  }
  void ParagraphEnd() override { Out << "\n"; }
  void Finish() override { Out << "\n@bye\n"; }
};

class HalibutWriter final : public Writer {
 public:
  void Start(int) override { Out << "\\title Document\n"; }
  void Section(int k) override { Out << "\n\\C{s" << k << "} " << Title(k) << "\n\n"; }
  void Text(const Line& l) override {
    Out << l.Before;
    if (l.Link >= 0) Out << "\\k{s" << l.Link << "}";
    Out << l.After << "\n";
  }
  void ParagraphEnd() override { Out << "\n"; }
  void Finish() override {}
};

std::string Words(Random& r, int want) {
  std::string s;
  while (static_cast<int>(s.size()) < want) {
    if (!s.empty()) s += ' ';
    s += kWords[r.Below(kWordCount)];
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_document help|texinfo|halibut OUTPUT MEGABYTES\n";
    return 2;
  }
  const std::string format = argv[1];
  const double mb = std::atof(argv[3]);
  if (!(mb > 0.0) || mb > 60.0) {
    std::cerr << "gen_document: MEGABYTES must be above 0 and at most 60\n";
    return 2;
  }
  std::unique_ptr<Writer> w;
  if (format == "help") {
    w = std::make_unique<HelpWriter>();
  } else if (format == "texinfo") {
    w = std::make_unique<TexinfoWriter>();
  } else if (format == "halibut") {
    w = std::make_unique<HalibutWriter>();
  } else {
    std::cerr << "gen_document: unknown format " << format << "\n";
    return 2;
  }
  w->Out.open(argv[2], std::ios::binary | std::ios::trunc);
  if (!w->Out) {
    std::cerr << "gen_document: cannot create " << argv[2] << "\n";
    return 1;
  }
  const double bytes = mb * 1e6;
  int sections = static_cast<int>(bytes / 5000);
  if (sections < 20) sections = 20;
  if (sections > 4000) sections = 4000;
  const double per_section = bytes / sections;
  Random r(0xD0C);
  w->Start(sections);
  for (int k = 0; k < sections; ++k) {
    w->Section(k);
    double body = 0;
    int in_paragraph = 0;
    while (body < per_section) {
      Line l;
      const int length = 50 + r.Below(60);
      if (r.Below(6) == 0) {
        l.Link = r.Below(sections);
        l.Before = Words(r, length / 2) + " see ";
        l.After = " for " + Words(r, length / 3);
      } else {
        l.Before = Words(r, length);
      }
      w->Text(l);
      body += static_cast<double>(l.Before.size() + l.After.size()) + (l.Link >= 0 ? 24 : 0) + 2;
      if (++in_paragraph == 5) {
        w->ParagraphEnd();
        in_paragraph = 0;
      }
    }
  }
  w->Finish();
  w->Out.close();
  if (!w->Out) {
    std::cerr << "gen_document: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
