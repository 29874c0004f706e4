// The display model and its renderings: what the cells of a stored line
// are, how a page reads as text and as HTML, and the command lines of view
// and html. The terminal and the browser are tested by driving the real
// programs (tests/preview).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/sinks.h"
#include "hlptool.h"
#include "hlptool_fixture.h"
#include "preview.h"
#include "read/page.h"
#include "read/page_html.h"
#include "search_shards.h"
#include "site_script.h"
#include "temp_dir.h"

namespace helpc::tool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using test_support::TempDir;

using test_support::ReadText;
using test_support::WriteText;

// Compiles the source made of `lines` (each ended by CR LF) in-process; the
// run must be clean.
Bytes Compile(const std::vector<std::string>& lines) { return test_support::Compile(test_support::Source(lines)); }

// A compiled source and its contents, which point into its bytes.
struct Compiled {
  explicit Compiled(const std::vector<std::string>& lines) : Image(Compile(lines)), H(ReadHelpContents(Image)) {}
  Bytes Image;
  HelpContents H;
};

// A line's cells in short: each run as {fg,bg} and its text, a link run as
// {fg,bg}<target|text> (target - when it leads nowhere), [ ] for \[...].
std::string Describe(const Page& page, const PageLine& line) {
  std::string s;
  for (const CellRun& run : RunsOf(line)) {
    s += '{';
    s += std::to_string(run.Colour.Foreground);
    s += ',';
    s += std::to_string(run.Colour.Background);
    s += '}';
    const std::string text = Utf8Of(line, run.From, run.To);
    if (run.Link < 0) {
      s += text;
      continue;
    }
    const PageLink& link = page.Links[static_cast<std::size_t>(run.Link)];
    const bool square = link.Style == LinkStyle::kSquare;
    s += square ? "[" : "<";
    s += (link.Target < 0 ? "-" : std::to_string(link.Target)) + "|" + text;
    s += square ? "]" : ">";
  }
  return s;
}

struct CellRow {
  std::string SourceLine;  // a body line of section 0
  std::string Cells;       // Describe of its page line
};

// Each row's line is the body of section 0 of a source whose sections 1
// and 2 are named Next and a\b>cAd.
TEST(PreviewCells, TheCompilersReadingOfEachEscape) {
  const std::vector<CellRow> rows = {
      // Attributes last to the next attribute or the end of the line; an
      // absent number keeps its colour, \() returns to 7 on 0.
      {R"(\(14,1)Ab\(,4)c\()d\(2)e)", "{14,1}Ab{14,4}c{7,0}d{2,0}e"},
      {"plain again", "{7,0}plain again"},
      {R"(\(15,0)\(15,0)x\(7,0))", "{15,0}x"},
      // Code lists show their characters, control codes as their glyphs.
      {R"(x\{1,3,219*2,127}y\{}z)", "{7,0}x☺♥██⌂yz"},
      {R"(\{0,9,13,255}.)", "{7,0} ○♪\u00a0."},
      {"tab\there \x80\xe1\xfe", "{7,0}tab○here Çß■"},
      // Links: the text without the number, in their two styles, leading to
      // their sections; DUMMY leads nowhere.
      {R"(see \<Next> and \[other\=next] \<dummy>!)",
       "{7,0}see {0,3}<1|Next>{7,0} and {0,2}[1|other]{7,0} {0,3}<-|dummy>{7,0}!"},
      {R"(\(14,0)a\<Next>b)", "{14,0}a{0,3}<1|Next>{14,0}b"},
      // The text of a link as the name scanner reads it.
      {R"(\<a\\b\>c\{65}\(3)d>)", "{0,3}<2|a\\b>cAd>"},
      {R"(\<  Next  >)", "{0,3}<1|  Next  >"},
      // A doubled backslash shows as one; a backslash before anything but an
      // escape's bracket shows as written.
      {R"(\\area 1 and \\\{92} and \\\\.)", "{7,0}\\area 1 and \\\\ and \\\\."},
      {R"(\\(14,1)x)", "{7,0}\\{14,1}x"},
      {R"(a\=b \'1' \x \>)", "{7,0}a\\=b \\'1' \\x \\>"},
  };
  std::vector<std::string> source = {"\\area 1", "\\section Lines"};
  for (const CellRow& r : rows) source.push_back(r.SourceLine);
  for (const char* l : {"\\section Next", "\\section a\\\\b\\>c\\{65}d"}) source.push_back(l);
  const Compiled h_file(source);
  const HelpContents& h = h_file.H;
  ASSERT_TRUE(h.Faults.empty());
  const Page page = SectionPage(h, 0);
  ASSERT_EQ(page.Lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Describe(page, page.Lines[i]), rows[i].Cells) << rows[i].SourceLine;
  }
  EXPECT_EQ(page.Title, "Lines");
  EXPECT_EQ(SectionTitle(h, 2), "a\\b>cAd");
}

// Stored lines that the compiler never writes, as a damaged file holds them.
TEST(PreviewCells, DamagedLinesShowAsWritten) {
  const std::vector<CellRow> rows = {
      {R"(\(16)x\(3x)", "{7,0}\\(16)x\\(3x"},       // malformed attributes: no colour
      {R"(a\{300}b\{65)", "{7,0}a\\{300}b\\{65"},   // malformed code lists
      {R"(\<Next>)", "{0,3}<-|Next>"},             // no number: leads nowhere
      {R"(\<5 x> \<09 y>)", "{0,3}<-|x>{7,0} {0,3}<-|y>"},  // no section, a leading zero
      {"\x1b[31m\x07", "{7,0}←[31m•"},              // control bytes are glyphs
  };
  for (const CellRow& r : rows) {
    std::vector<PageLink> links;
    const PageLine line = LineCells(r.SourceLine, FindLinks(r.SourceLine, 1), 0, links);
    Page page;
    page.Links = links;
    EXPECT_EQ(Describe(page, line), r.Cells) << r.SourceLine;
  }
  // A number cut at the end of a full line leaves no text to show.
  const std::string cut = std::string(251, 'a') + "\\<12";
  std::vector<PageLink> links;
  const PageLine line = LineCells(cut, FindLinks(cut, 20), 0, links);
  EXPECT_EQ(line.size(), 251u);
  EXPECT_TRUE(links.empty());
}

const std::vector<std::string> kTwoAreas = {
    "\\area 1",        "\\section First", "\\(14,1)Title\\(7,0)", "go \\<Second> or \\[dummy]",
    "\\area 2",        "\\area 3",        "\\section Second",     "zebra",
};

TEST(PreviewText, PlainAnsiAndTrueColour) {
  const Compiled h_file(kTwoAreas);
  const HelpContents& h = h_file.H;
  const Page page = SectionPage(h, 0);
  EXPECT_EQ(PageText(page, TextColours::kNone), "First\nTitle\ngo <Second> or [dummy]\n");
  EXPECT_EQ(PageText(page, TextColours::kAnsi16),
            "First\n\x1b[93;44mTitle\x1b[0m\n\x1b[37;40mgo \x1b[30;46mSecond\x1b[37;40m or \x1b[30;42mdummy\x1b[0m\n");
  const std::string truecolour = "First\n\x1b[38;2;255;255;85;48;2;0;0;170mTitle\x1b[0m\n";
  EXPECT_EQ(PageText(page, TextColours::kTrueColour).substr(0, truecolour.size()), truecolour);
}

TEST(PreviewText, ContentsByArea) {
  const Compiled h_file(kTwoAreas);
  const HelpContents& h = h_file.H;
  const Page page = ContentsPage(h);
  EXPECT_EQ(PageText(page, TextColours::kNone),
            "Contents\n"
            "Contents: 2 sections in 3 areas\n"
            "\nArea 1: sections 0 to 0\n  0  <First>\n"
            "\nArea 2: no sections\n"
            "\nArea 3: sections 1 to 1\n  1  <Second>\n");
  ASSERT_EQ(page.Links.size(), 2u);
  EXPECT_EQ(page.Links[1].Target, 1);
}

TEST(PreviewText, SectionsByNameOrNumber) {
  const Compiled h_file(std::vector<std::string>{"\\area 1", "\\section Getting  Started", "\\section 0"});
  const HelpContents& h = h_file.H;
  EXPECT_EQ(FindSectionNamed(h, "  getting\tstarted "), 0u);
  EXPECT_EQ(FindSectionNamed(h, "0"), 1u);  // a name before a number
  EXPECT_EQ(FindSectionNamed(h, "1"), 1u);
  EXPECT_EQ(FindSectionNamed(h, "2"), std::nullopt);
  EXPECT_EQ(FindSectionNamed(h, "nothing"), std::nullopt);
}

TEST(PreviewHtml, PagesLinksAndRelations) {
  const Compiled h_file(kTwoAreas);
  const HelpContents& h = h_file.H;
  const std::vector<SiteFile> site = BuildSite(h, "guide.hlp");
  std::vector<std::string> names;
  for (const SiteFile& f : site) names.push_back(f.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"index.html", "help.css", "s0.html", "s1.html", "search.html",
                                             "search-index.js", "search-0.js", "search-t0.js", "help.js"}));
  const std::string& first = site[2].Bytes;
  EXPECT_NE(first.find("<title>First - guide.hlp</title>"), std::string::npos);
  EXPECT_NE(first.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  EXPECT_NE(first.find("<link rel=\"up\" href=\"index.html\">"), std::string::npos);
  EXPECT_NE(first.find("<link rel=\"next\" href=\"s1.html\">"), std::string::npos);
  EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos);
  // The links to the neighbours at the top and again at the bottom.
  const std::string bar = "<a rel=\"up\" href=\"index.html\">contents</a><a rel=\"next\" href=\"s1.html\">next</a></nav>";
  EXPECT_NE(first.find("<header>\n<nav aria-label=\"Pages\">" + bar), std::string::npos);
  EXPECT_NE(first.find("<footer>\n<nav aria-label=\"Pages, at the end\">" + bar), std::string::npos);
  EXPECT_NE(first.find("<form role=\"search\" action=\"search.html\">"), std::string::npos);
  EXPECT_NE(first.find("<h1>0 First</h1>"), std::string::npos);
  // A live link is an <a>, a DUMMY link inert text in the link's colours.
  EXPECT_NE(first.find("<pre class=\"text\">\n<span class=\"ce1\">Title</span>\ngo <a class=\"c03\" "
                       "href=\"s1.html\">Second</a> or <span class=\"c02\">dummy</span>\n</pre>"),
            std::string::npos);
  EXPECT_NE(site[3].Bytes.find("<link rel=\"prev\" href=\"s0.html\">"), std::string::npos);
  EXPECT_NE(site[0].Bytes.find("<a class=\"c03\" href=\"s1.html\">Second</a>"), std::string::npos);
  EXPECT_NE(site[0].Bytes.find("<title>Contents - guide.hlp</title>"), std::string::npos);
  EXPECT_NE(site[1].Bytes.find(".c01 { color: #000000; background-color: #0000aa; }"), std::string::npos);
  // On paper the screen's black background and light grey text go, in
  // every pair that holds them.
  EXPECT_NE(site[1].Bytes.find("  .c00, .c10, .c20, "), std::string::npos);
  EXPECT_NE(site[1].Bytes.find(".cf0 { background-color: transparent; }"), std::string::npos);
  EXPECT_NE(site[1].Bytes.find("  .c70, .c71, "), std::string::npos);
  EXPECT_NE(site[1].Bytes.find("@media print {"), std::string::npos);
  EXPECT_NE(site[4].Bytes.find("<ol id=\"results\"></ol>"), std::string::npos);
  EXPECT_NE(site[4].Bytes.find("<script src=\"search-index.js\" defer></script>"), std::string::npos);
  // The index: a manifest, one shard for so small a file, one title group.
  EXPECT_NE(site[5].Bytes.find("var helpSearchManifest = {\"shards\": 1, \"groups\": 1, \"pages\": 2, \"group\": 256};"),
            std::string::npos);
  // "second" stands in the text of page 0 and the title of page 1: page 1
  // (step 1 from 0) ranks first, so both carry their titles and snippets.
  EXPECT_NE(site[6].Bytes.find("\n\"second\":[[0,2,1,3],{\"0\":[\"0 First\",\"Title go Second or dummy\"],"
                               "\"1\":[\"1 Second\",\"zebra\"]}]"),
            std::string::npos);
  EXPECT_NE(site[6].Bytes.find("\n\"zebra\":[[1,2],{\"1\":[\"1 Second\",\"zebra\"]}]"), std::string::npos);
  EXPECT_EQ(site[7].Bytes, "helpSearchTitles(0, [\n\"0 First\",\n\"1 Second\"\n]);\n");
  EXPECT_EQ(SearchWords("Don't PRINT-it, caf\u00e9 3x"), (std::vector<std::string>{"don", "t", "print", "it", "caf\u00e9", "3x"}));
  EXPECT_EQ(SearchHash("a"), 0xe40c292cu);  // FNV-1a, as help.js computes it
  // Markup characters of the text are escaped, in the pages and the index.
  const Compiled marks_file(std::vector<std::string>{"\\area 1", "\\section a<b & \"c\"", "<i>&amp;"});
  const std::vector<SiteFile> marks = BuildSite(marks_file.H, "<T>");  // index, help.css, s0, search, manifest, shard
  EXPECT_NE(marks[2].Bytes.find("<title>a&lt;b &amp; &quot;c&quot; - &lt;T&gt;</title>"), std::string::npos);
  EXPECT_NE(marks[2].Bytes.find("\n&lt;i&gt;&amp;amp;\n</pre>"), std::string::npos);
  EXPECT_NE(marks[5].Bytes.find("\"amp\":[[0,2],{\"0\":[\"0 a\\u003cb \\u0026 \\\"c\\\"\",\"\\u003ci\\u003e\\u0026amp;\"]}]"),
            std::string::npos);
}

// The shards are cut from one reading of the pages, kept between files:
// contents that differ only in one word of the same length, at the same
// place, get their own shards all the same.
TEST(PreviewHtml, SearchShardsOfEachContentsTheirOwn) {
  for (const char* word : {"zebra", "okapi", "zebra"}) {
    const Compiled file(std::vector<std::string>{"\\area 1", "\\section First", word});
    const std::vector<SiteFile> site = BuildSite(file.H, "t");
    const std::string& shard = site[5].Bytes;
    EXPECT_EQ(site[5].Name, "search-0.js");
    EXPECT_NE(shard.find("\n\"" + std::string(word) + "\":[[0,2],"), std::string::npos) << word << shard;
    EXPECT_EQ(shard.find(std::string(word) == "zebra" ? "okapi" : "zebra"), std::string::npos) << word;
    // Written alone after the manifest, as a search loads them.
    StringSink manifest, alone;
    WriteSiteFile(file.H, "t", 4, manifest);
    WriteSiteFile(file.H, "t", 5, alone);
    EXPECT_EQ(alone.Written, shard);
  }
}

// WCAG's contrast of a #rrggbb colour on white.
double ContrastOnWhite(const std::string& hex) {
  double l = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double x = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
    l += weights[i] * (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
  }
  return 1.05 / (l + 0.05);
}

TEST(PreviewHtml, PrintedTextOfEveryColourStandsOutOnWhite) {
  const Compiled h_file(kTwoAreas);
  const std::string css = BuildSite(h_file.H, "guide.hlp")[1].Bytes;
  const std::size_t print = css.find("@media print {");
  ASSERT_NE(print, std::string::npos);
  const std::string screen = css.substr(0, print), paper = css.substr(print);
  // The colour a cell of text colour f on no background (the pair f, 0) is
  // printed in: the last rule of the print block that sets the text colour
  // of its class, else the screen's.
  const auto colour_in = [](const std::string& block, const std::string& selector) -> std::string {
    std::string found;
    std::size_t from = 0;
    while (from < block.size()) {
      std::size_t end = block.find('\n', from);
      if (end == std::string::npos) end = block.size();
      const std::string rule = block.substr(from, end - from);
      from = end + 1;
      const std::size_t open = rule.find(" {");
      if (open == std::string::npos) continue;
      const std::size_t first = rule.find_first_not_of(' ');
      std::string selectors = ", ";
      selectors += rule.substr(first, open - first);
      selectors += ',';
      std::string wanted = ", ";
      wanted += selector;
      wanted += ',';
      if (selectors.find(wanted) == std::string::npos) continue;
      const std::size_t colour = rule.find("{ color: #", open);
      if (colour != std::string::npos) found = rule.substr(colour + 9, 7);
    }
    return found;
  };
  for (int f = 0; f < 16; ++f) {
    std::string name = ".";  // built up in steps: gcc 12 warns wrongly about "." + std::string
    name += read::PaletteClass(f, 0);
    std::string colour = colour_in(paper, name);
    if (colour.empty()) colour = colour_in(screen, name);
    ASSERT_EQ(colour.size(), 7u) << name;
    EXPECT_GE(ContrastOnWhite(colour), 4.5) << name << " is printed in " << colour;
  }
  // Where the author set a background, the text keeps its screen colour.
  EXPECT_EQ(paper.find(".ce1 {"), std::string::npos);
  EXPECT_EQ(paper.find(".ce1,"), std::string::npos);
}

TEST(PreviewHtml, ProseWrapsAndLaidOutBlocksScroll) {
  // Paragraphs with box drawing or columns keep their lines; the others
  // wrap. Blank lines go with the block before them, blocks of one kind
  // make one, and a blank first line is kept by the newline after <pre>.
  const Compiled h_file(std::vector<std::string>{
      "\\area 1", "\\section S", "", "Plain prose", "that wraps.", "", "name   value", "second row", "",
      "\\{196*50}", "", "after"});
  const std::string page = BuildSite(h_file.H)[2].Bytes;
  const std::string main = page.substr(page.find("<main>"), page.find("</main>") - page.find("<main>"));
  std::string dashes;
  for (int i = 0; i < 50; ++i) dashes += "\u2500";
  EXPECT_EQ(main, "<main>\n<pre class=\"text\">\n\nPlain prose\nthat wraps.\n\n</pre>\n"
                  "<pre class=\"art\" tabindex=\"0\">\nname   value\nsecond row\n\n" + dashes + "\n\n</pre>\n"
                  "<pre class=\"text\">\nafter\n</pre>\n");
}

TEST(PreviewHtml, ScriptStringsCannotEndEarly) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"plain", "\"plain\""},
      {"</script>", "\"\\u003c/script\\u003e\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\x01\x7f", "\"\\u000a\\u0001\\u007f\""},
      {"\u2028\u2029\u00e9", "\"\\u2028\\u2029\u00e9\""},
  };
  for (const auto& [text, literal] : rows) EXPECT_EQ(ScriptString(text), literal) << text;
}

using test_support::Hlptool;
using test_support::ToolRun;

TEST(PreviewCommand, ViewAndHtml) {
  TempDir dir;
  const Bytes file = Compile(kTwoAreas);
  WriteText(dir / "f.hlp", std::string(file.begin(), file.end()));
  const std::string f = (dir / "f.hlp").string();

  ToolRun r = Hlptool({"view", f});
  EXPECT_EQ(r.Status, kToolSound);
  EXPECT_EQ(r.Out, "First\nTitle\ngo <Second> or [dummy]\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(Hlptool({"view", f, "second"}).Out, "Second\nzebra\n");
  EXPECT_EQ(Hlptool({"view", "--all", f}).Out, "First\nTitle\ngo <Second> or [dummy]\n\nSecond\nzebra\n");
  EXPECT_EQ(Hlptool({"view", "--color=always", f, "1"}).Out, "Second\n\x1b[37;40mzebra\x1b[0m\n");
  EXPECT_EQ(Hlptool({"--color=always", "view", "--color=never", f, "1"}).Out, "Second\nzebra\n");

  r = Hlptool({"view", f, "third"});
  EXPECT_EQ(r.Status, kToolFaults);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "hlptool: " + f + " has no section 'third'\n");

  r = Hlptool({"html", f, (dir / "site").string()});
  EXPECT_EQ(r.Status, kToolSound);
  EXPECT_EQ(r.Out + r.Err, "");
  for (const char* name : {"index.html", "help.css", "s0.html", "s1.html", "search.html", "search-index.js", "help.js"}) {
    EXPECT_TRUE(fs::exists(dir / "site" / name)) << name;
  }
  EXPECT_EQ(ReadText(dir / "site" / "s1.html"), BuildSite(ReadHelpContents(file), "f.hlp")[3].Bytes);
  EXPECT_EQ(Hlptool({"html", "--title=The Guide", f, (dir / "titled").string()}).Status, kToolSound);
  EXPECT_NE(ReadText(dir / "titled" / "s1.html").find("<title>Second - The Guide</title>"), std::string::npos);
}

// A site written over the one before replaces each page whole: a reader that
// holds an old page open reads it as it was, the folder holds the new pages
// and nothing else (no temporary, no old file left beside them).
TEST(PreviewCommand, HtmlOverAnOldSite) {
  TempDir dir;
  const std::string site = (dir / "site").string();
  const Bytes old_file = Compile(kTwoAreas);
  WriteText(dir / "old.hlp", std::string(old_file.begin(), old_file.end()));
  ASSERT_EQ(Hlptool({"html", (dir / "old.hlp").string(), site}).Status, kToolSound);
  const std::string old_page = ReadText(dir / "site" / "s1.html");
  std::ifstream held(dir / "site" / "s1.html", std::ios::binary);
  const std::vector<std::string> other = {"\\area 1", "\\section First", "one", "\\section Second", "two, another"};
  const Bytes new_file = Compile(other);
  WriteText(dir / "new.hlp", std::string(new_file.begin(), new_file.end()));
  ASSERT_EQ(Hlptool({"html", (dir / "new.hlp").string(), site}).Status, kToolSound);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), old_page);
  const std::vector<SiteFile> want = BuildSite(ReadHelpContents(new_file), "new.hlp");
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir / "site")) {
    ++entries;
    EXPECT_TRUE(e.is_regular_file()) << e.path();
  }
  EXPECT_EQ(entries, want.size());
  for (const SiteFile& f : want) EXPECT_EQ(ReadText(dir / "site" / f.Name), f.Bytes) << f.Name;
}

TEST(PreviewCommand, NoColourWinsOverAlways) {
  TempDir dir;
  const Bytes file = Compile(kTwoAreas);
  WriteText(dir / "f.hlp", std::string(file.begin(), file.end()));
  const std::string f = (dir / "f.hlp").string();
  setenv("COLORTERM", "truecolor", 1);
  EXPECT_EQ(Hlptool({"view", "--color=always", f, "1"}).Out,
            "Second\n\x1b[38;2;170;170;170;48;2;0;0;0mzebra\x1b[0m\n");
  setenv("NO_COLOR", "1", 1);
  EXPECT_EQ(Hlptool({"view", "--color=always", f, "1"}).Out, "Second\nzebra\n");
  unsetenv("NO_COLOR");
  unsetenv("COLORTERM");
}

TEST(PreviewCommand, DamagedFilesShowWhatCanBeRead) {
  TempDir dir;
  Bytes file = Compile(kTwoAreas);
  file[1] = 'X';  // the heading of section 0 is no heading any more
  WriteText(dir / "d.hlp", std::string(file.begin(), file.end()));
  const std::string d = (dir / "d.hlp").string();
  ToolRun r = Hlptool({"view", "--all", d});
  EXPECT_EQ(r.Status, kToolFaults);
  EXPECT_EQ(r.Out, "section 0\nTitle\ngo <Second> or [dummy]\n\nSecond\nzebra\n");
  StringSink check_out, check_err;
  RunHlptool({"check", d}, check_out, check_err);
  EXPECT_EQ(r.Err, check_out.Written);
  r = Hlptool({"html", d, (dir / "site").string()});
  EXPECT_EQ(r.Status, kToolFaults);
  EXPECT_EQ(r.Err, check_out.Written);
  EXPECT_TRUE(fs::exists(dir / "site" / "s1.html"));

  // Without its tables nothing but the contents can be shown.
  WriteText(dir / "t.hlp", std::string(file.begin(), file.begin() + 20));
  r = Hlptool({"view", (dir / "t.hlp").string()});
  EXPECT_EQ(r.Status, kToolFaults);
  EXPECT_EQ(r.Out, "Contents\nContents: 0 sections in 0 areas\n");
  EXPECT_NE(r.Err, "");
}

TEST(PreviewCommand, WrongCommandLines) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"view"}, "missing FILE for view"},
      {{"html", "f"}, "missing OUTDIR for html"},
      {{"view", "f", "s", "x"}, "too many operands for view"},
      {{"html", "f", "d", "x"}, "too many operands for html"},
      {{"view", "--all", "f", "s"}, "--all shows every section: no SECTION goes with it"},
      {{"view", "--color=sometimes", "f"}, "--color takes always, never or auto, not 'sometimes'"},
      {{"html", "--all", "f", "d"}, "--all goes with view only"},
      {{"view", "--title=T", "f"}, "--title goes with html and serve only"},
      {{"check", "--color=never", "f"}, "--color=never goes with view only"},
      {{"view", "--json", "f"}, "--json goes with dump only"},
  };
  for (const auto& [args, problem] : rows) {
    const ToolRun r = Hlptool(args);
    EXPECT_EQ(r.Status, kToolUsage) << args[0];
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "hlptool: " + problem);
  }
}

}  // namespace
}  // namespace helpc::tool
