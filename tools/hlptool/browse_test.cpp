// The interactive view without a terminal: every key of the key table
// through the browse model, and the key table against the key bar, the
// help screen and the manual's list of keys.
#include "browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlptool_fixture.h"

namespace helpc::tool {
namespace {

using test_support::Compile;
using test_support::ReadText;
using Kind = BrowseModel::ScreenCell::Kind;

// A help file and its contents, kept together: the contents view the bytes.
struct Book {
  explicit Book(const std::string& source) : Bytes(Compile(source)), H(ReadHelpContents(Bytes)) {}
  test_support::Bytes Bytes;
  HelpContents H;
};

std::string Lines(const std::string& prefix, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

void PressAll(BrowseModel& m, std::u32string_view keys) {
  for (const Key k : keys) m.Press(k);
}

// The glyphs of the page's row as the screen shows it.
std::u32string RowText(const BrowseModel& m, std::size_t row, std::size_t columns) {
  std::u32string s;
  for (std::size_t x = 0; x < columns; ++x) s += m.CellAt(row, x).Glyph;
  return s;
}

TEST(BrowseModel, LinksAndHistory) {
  const Book b("\\area 1\r\n\\section Intro\r\n" + Lines("intro ", 8) + "\\<dummy> \\<Next> \\<Last>\r\n" +
               "\\section Next\r\nback \\<intro>\r\n\\section Last\r\nend\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(4, 80);
  m.Press(U'\r');
  EXPECT_EQ(m.Message(), " Press Tab to choose a link first.");
  EXPECT_EQ(m.PageId(), 0);

  // Tab passes over the DUMMY link, which leads nowhere, and shows the link.
  m.Press(U'\t');
  ASSERT_EQ(m.Selected(), 1);
  EXPECT_EQ(m.Current().Links[1].Target, 1);
  EXPECT_GT(m.Top(), 0u);
  const std::size_t top = m.Top();
  m.Press(U'\t');
  EXPECT_EQ(m.Selected(), 2);
  m.Press(U'\t');  // round again
  EXPECT_EQ(m.Selected(), 1);
  m.Press(kKeyBackTab);
  EXPECT_EQ(m.Selected(), 2);
  m.Press(kKeyBackTab);

  m.Press(kKeyEnter);
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Selected(), -1);
  EXPECT_EQ(m.HistoryDepth(), 1u);
  EXPECT_EQ(m.Where(), "section 1 of 3");
  m.Press(U'\t');
  m.Press(U'\n');
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.Top(), 0u);

  // Back returns through the whole history, to the place and link left.
  m.Press(kKeyBackspace);
  EXPECT_EQ(m.PageId(), 1);
  m.Press(127);
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.Selected(), 1);
  EXPECT_EQ(m.Top(), top);
  m.Press(8);
  EXPECT_EQ(m.Message(), " This is the first page you opened.");
  m.Press(U'k');
  EXPECT_EQ(m.Message(), "");  // an answer lasts one key

  BrowseModel last(b.H, 2);
  last.Press(U'\t');
  EXPECT_EQ(last.Message(), " This page has no links.");
  const Book dead("\\area 1\r\n\\section A\r\n\\<dummy>\r\n");
  BrowseModel nowhere(dead.H, 0);
  nowhere.Press(U'\t');
  EXPECT_EQ(nowhere.Message(), " No link on this page leads anywhere.");
}

// A DUMMY link reads as the text around it and takes no click; a live one
// shows in its colours and a click follows it.
TEST(BrowseModel, InertLinksAndTheMouse) {
  const Book b("\\area 1\r\n\\section A\r\n\\(14,1)go \\<dummy> \\<B>\r\n" + Lines("a ", 20) +
               "\\section B\r\nb\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(5, 80);
  const BrowseModel::ScreenCell inert = m.CellAt(0, 3);
  EXPECT_EQ(inert.Glyph, U'd');
  EXPECT_EQ(inert.Is, Kind::kText);
  EXPECT_EQ(inert.Colour, (Colours{14, 1}));
  const BrowseModel::ScreenCell live = m.CellAt(0, 9);
  EXPECT_EQ(live.Glyph, U'B');
  EXPECT_EQ(live.Is, Kind::kLink);
  EXPECT_EQ(live.Colour, kAngleLinkColours);

  m.Click(0, 3);  // the DUMMY link
  m.Click(0, 0);  // text
  m.Click(-1, 9);  // the title above the page
  m.Press(U'k');
  m.SetSize(0, 80);  // no room: the link's row is under the bottom line
  m.Click(0, 9);
  EXPECT_EQ(m.Position(), "lines 1-1 of 21  4%");
  m.Press(U'G');
  EXPECT_EQ(m.Position(), "lines 21-21 of 21  100%");
  m.Press(U'g');
  m.SetSize(5, 80);
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.HistoryDepth(), 0u);

  const struct {
    Key Pressed;
    std::size_t Top;
  } wheel[] = {{kKeyWheelDown, 3}, {kKeyWheelDown, 6}, {kKeyWheelUp, 3}, {kKeyWheelUp, 0}, {kKeyWheelUp, 0}};
  for (const auto& w : wheel) {
    m.Press(w.Pressed);
    EXPECT_EQ(m.Top(), w.Top);
  }
  m.Click(0, 9);
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.HistoryDepth(), 1u);
}

TEST(BrowseModel, SectionsContentsAndQuit) {
  const Book b("\\area 1\r\n\\section A\r\na\r\n\\section B\r\nb\r\n\\section C\r\nc\r\n");
  BrowseModel m(b.H, 0);
  const struct {
    Key Pressed;
    int Page;
    const char* Message;
  } steps[] = {
      {U'[', 0, " This is the first section."},
      {U']', 1, ""},
      {U']', 2, ""},
      {U']', 2, " This is the last section."},
      {U'c', kContentsPage, ""},
      {U'c', kContentsPage, ""},  // already there: no second history entry
      {U'[', 2, ""},              // from the contents, the last section
      {U'c', kContentsPage, ""},
      {U']', 0, ""},  // and the first
      {U'n', 0, " Nothing to search for yet: press / first."},
      {U'p', 0, ""},  // no longer a key of its own
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(m.Press(s.Pressed));
    EXPECT_EQ(m.PageId(), s.Page) << static_cast<char>(s.Pressed);
    EXPECT_EQ(m.Message(), s.Message) << static_cast<char>(s.Pressed);
  }
  EXPECT_EQ(m.HistoryDepth(), 6u);
  EXPECT_TRUE(m.Press(U'z'));
  EXPECT_FALSE(m.Press(U'q'));
  EXPECT_FALSE(m.Press(U'Q'));
}

// Section by number (a count before g) and by name or number (:), and the
// prompt's editing.
TEST(BrowseModel, GoToSection) {
  const Book b("\\area 1\r\n\\section Alpha\r\n" + Lines("a ", 30) + "\\section Beta Two\r\nb\r\n" +
               Lines("", 10) + "\\section Gamma\r\nc\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(5, 80);
  const struct {
    std::u32string Keys;
    int Page;
    std::size_t Top;
    const char* Message;
  } steps[] = {
      {U"G", 0, 25, ""},
      {U"g", 0, 0, ""},  // alone, the top
      {U"G2", 0, 25, " 2g: go to section 2 (Esc cancels)"},
      {U"g", 2, 0, ""},
      {U"1\x1bg", 2, 0, ""},  // Esc drops the number: g is the top again
      {U"1jg", 2, 0, ""},     // as does any other key
      {U"12g", 2, 0, " There is no section 12; they are 0 to 2."},
      {U"0G", 2, 0, ""},  // only g takes a number
      {U"0g", 0, 0, ""},
      {U"j0g", 0, 0, ""},  // the section shown: its top
      {U":beta   two\r", 1, 0, ""},
      {U":2\r", 2, 0, ""},
      {U":Delta\r", 2, 0, " No section is named Delta."},  // near none
      {U":gam\r", 2, 0, ""},                              // the start of one name
      {U":ALPHA\r", 0, 0, ""},
      {U":  be\r", 1, 0, ""},
      {U":alphx\ba\r", 0, 0, ""},
      {U":beta\x1b", 0, 0, ""},     // Esc cancels the prompt
      {U":b\b\b", 0, 0, ""},        // so does Backspace on no words
      {U":\r", 0, 0, ""},
      {U"999999999999g", 0, 0, " There is no section 100000; they are 0 to 2."},
  };
  for (const auto& s : steps) {
    PressAll(m, s.Keys);
    EXPECT_EQ(m.PageId(), s.Page) << testing::PrintToString(std::string(s.Keys.begin(), s.Keys.end()));
    EXPECT_EQ(m.Top(), s.Top);
    EXPECT_EQ(m.Message(), s.Message);
    EXPECT_EQ(m.Asking(), nullptr);
  }
  m.Press(U':');
  PressAll(m, U"gamma");
  ASSERT_NE(m.Asking(), nullptr);
  EXPECT_EQ(m.Asking()->Lead, ':');
  EXPECT_EQ(m.Asking()->Typed, U"gamma");  // the keys are words, not actions
  EXPECT_EQ(m.PageId(), 0);
  m.Press(kKeyResize);
  EXPECT_NE(m.Asking(), nullptr);
  EXPECT_TRUE(m.Press(U'q'));  // a q of the words
  m.Press(kKeyEnter);
  // A name near one of the file's: the prompt is open again with it, and
  // Enter goes there.
  EXPECT_EQ(m.Message(), " No section is named gammaq; the nearest is GAMMA (: and Enter: go to it).");
  ASSERT_NE(m.Asking(), nullptr);
  EXPECT_EQ(m.Asking()->Typed, U"GAMMA");
  m.Press(kKeyEnter);
  EXPECT_EQ(m.PageId(), 2);

  // The start of several names: they are named, nothing is opened.
  const Book names("\\area 1\r\n\\section Print\r\n\\section Printing\r\n\\section Printers\r\n\\section Index\r\n");
  BrowseModel pick(names.H, 3);
  pick.SetSize(5, 80);
  PressAll(pick, U":prin\r");
  EXPECT_EQ(pick.PageId(), 3);
  EXPECT_EQ(pick.Message(), " No section is named prin; 3 start so: PRINT, PRINTING, PRINTERS.");
  PressAll(pick, U":print\r");
  EXPECT_EQ(pick.PageId(), 0);  // a whole name is that section, though others start so

  const Book empty("\\area 1\r\n\\section A\r\na\r\n");
  BrowseModel one(empty.H, 0);
  PressAll(one, U"1g");
  EXPECT_EQ(one.Message(), " There is no section 1; they are 0 to 0.");
}

TEST(BrowseModel, Scrolling) {
  const Book b("\\area 1\r\n\\section A\r\n" + Lines("line ", 20) + std::string(100, 'w') + "\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(5, 40);
  // Wrapped at 40 columns the long line takes three rows: 21 lines, 23 rows.
  ASSERT_EQ(m.Rows().size(), 23u);
  const struct {
    Key Pressed;
    std::size_t Top;
  } steps[] = {{kKeyUp, 0},      {U'k', 0},       {kKeyDown, 1},     {U'j', 2},       {U' ', 7},
               {kKeyPageDown, 12}, {U'b', 7},       {kKeyPageUp, 2},   {U'b', 0},       {U'G', 18},
               {U'j', 18},       {U' ', 18},      {U'g', 0},         {kKeyEnd, 18},   {kKeyHome, 0}};
  for (const auto& s : steps) {
    m.Press(s.Pressed);
    EXPECT_EQ(m.Top(), s.Top) << static_cast<unsigned>(s.Pressed);
  }
  // A taller window brings the top back within the page.
  m.Press(U'G');
  m.SetSize(50, 40);
  m.Press(kKeyResize);
  EXPECT_EQ(m.Top(), 0u);
}

// Wrapped, a row ends after the last blank that fits: no word is cut, but
// one longer than a row.
TEST(BrowseModel, WrapBreaksBetweenWords) {
  const Book b("\\area 1\r\n\\section A\r\nThe quick brown fox jumps over the lazy dog\r\n" +
               std::string(30, 'x') + " end\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(10, 12);
  EXPECT_EQ(RowText(m, 0, 12), U"The quick  \u21B5");
  EXPECT_EQ(RowText(m, 1, 12), U"brown fox  \u21B5");
  EXPECT_EQ(RowText(m, 2, 12), U"jumps over \u21B5");
  EXPECT_EQ(RowText(m, 3, 12), U"the lazy dog");
  EXPECT_EQ(RowText(m, 4, 12), std::u32string(11, U'x') + U"\u21B5");
  EXPECT_EQ(RowText(m, 6, 12), U"xxxxxxxx end");  // the last row takes every column
  // Every cell of the line is on a row once, in order.
  std::size_t next = 0;
  for (const BrowseModel::Row& r : m.Rows()) {
    if (r.Line != 0) continue;
    EXPECT_EQ(r.From, next);
    next = r.To;
  }
  EXPECT_EQ(next, 43u);
}

// Space goes a screen down, and at the end of a section's page on to the
// next section, as in info; at the end of the last it says so.
TEST(BrowseModel, SpaceAtThePagesEndGoesOn) {
  const Book b("\\area 1\r\n\\section A\r\n" + Lines("a ", 8) + "\\section B\r\nb\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(4, 40);
  m.Press(U' ');  // the last screen of A
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.Top(), 4u);
  m.Press(U' ');
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Top(), 0u);
  m.Press(U' ');
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Message(), " This is the end of the last section.");
  m.Press(kKeyBackspace);  // back to where Space left A
  EXPECT_EQ(m.PageId(), 0);
  m.Press(kKeyPageDown);   // PgDn only scrolls
  EXPECT_EQ(m.PageId(), 0);
  m.SetSize(20, 40);
  m.Act(ViewAction::kContents);
  m.Press(U' ');  // the contents fit: Space opens the first section
  EXPECT_EQ(m.PageId(), 0);
}

// Long lines wrapped, with a mark at the end of each row that goes on; cut
// (S), with a mark on the side where a line goes on, and scrolled sideways.
TEST(BrowseModel, WrapAndCut) {
  const Book b("\\area 1\r\n\\section A\r\nshort\r\n" + std::string(25, 'a') + std::string(25, 'b') +
               "\r\nend\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(10, 20);
  EXPECT_TRUE(m.Wrapped());
  ASSERT_EQ(m.Rows().size(), 5u);  // 19 + 19 + 12 cells
  EXPECT_EQ(RowText(m, 0, 20), U"short               ");
  EXPECT_EQ(RowText(m, 1, 20), std::u32string(19, U'a') + U"\u21B5");
  EXPECT_EQ(m.CellAt(1, 19).Is, Kind::kMark);
  EXPECT_EQ(m.CellAt(1, 19).Colour, kMarkColours);
  EXPECT_EQ(RowText(m, 2, 20), U"aaaaaabbbbbbbbbbbbb\u21B5");
  EXPECT_EQ(RowText(m, 3, 20), U"bbbbbbbbbbbb        ");
  m.Press(kKeyRight);
  EXPECT_EQ(m.Message(), " Long lines are wrapped: S cuts them.");
  EXPECT_EQ(m.Position(), "lines 1-3 of 3  100%");

  m.Press(U'S');
  EXPECT_FALSE(m.Wrapped());
  EXPECT_EQ(m.Message(), " Long lines are cut: Left, Right scroll.");
  ASSERT_EQ(m.Rows().size(), 3u);
  EXPECT_EQ(RowText(m, 1, 20), std::u32string(19, U'a') + U">");
  EXPECT_EQ(RowText(m, 0, 20), U"short               ");
  // The row of the long line: a mark where it goes on to the left, its a's
  // and b's, and at the right edge a mark or the blank after its end.
  const struct {
    Key Pressed;
    std::size_t Left, As, Bs;
    char32_t End;
  } sideways[] = {
      {kKeyRight, 8, 16, 2, U'>'},  {kKeyRight, 16, 8, 10, U'>'}, {kKeyRight, 24, 0, 18, U'>'},
      {kKeyRight, 31, 0, 18, U' '},  // the end shows, and no further
      {kKeyRight, 31, 0, 18, U' '},  {kKeyLeft, 23, 1, 17, U'>'},  {kKeyLeft, 15, 9, 9, U'>'},
      {kKeyLeft, 7, 17, 1, U'>'},
  };
  for (const auto& s : sideways) {
    m.Press(s.Pressed);
    EXPECT_EQ(m.Left(), s.Left);
    std::u32string row(1, U'<');
    row.append(s.As, U'a').append(s.Bs, U'b').push_back(s.End);
    EXPECT_EQ(RowText(m, 1, 20), row) << m.Left();
  }
  EXPECT_EQ(m.CellAt(1, 0).Is, Kind::kMark);
  m.Press(kKeyLeft);
  EXPECT_EQ(RowText(m, 1, 20), std::u32string(19, U'a') + U">");
  m.Press(kKeyRight);
  EXPECT_EQ(RowText(m, 0, 20), U"<                   ");  // all of a short line is to the left
  m.Press(U'S');
  EXPECT_TRUE(m.Wrapped());
  EXPECT_EQ(m.Left(), 0u);
  EXPECT_EQ(m.Message(), " Long lines are wrapped.");
}

TEST(BrowseModel, Position) {
  const Book b("\\area 1\r\n\\section A\r\n" + Lines("line ", 40) + "\\section B\r\nb\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(22, 80);
  EXPECT_EQ(m.Position(), "lines 1-22 of 40  55%");
  EXPECT_EQ(m.Position(true), "1-22/40 55%");
  EXPECT_EQ(m.PositionWidth(), std::string("lines 40-40 of 40  100%").size());
  EXPECT_EQ(m.PositionWidth(true), std::string("40-40/40 100%").size());
  m.Press(U'G');
  EXPECT_EQ(m.Position(), "lines 19-40 of 40  100%");
  m.Press(U']');
  EXPECT_EQ(m.Position(), "lines 1-1 of 1  100%");
  const Book empty("\\area 1\r\n\\section A\r\n");
  BrowseModel e(empty.H, 0);
  EXPECT_EQ(e.Position(), "empty page");
  e.Press(U'j');
  e.Press(U'G');
  e.Press(U'S');
  EXPECT_EQ(e.CellAt(0, 0).Glyph, U' ');
}

TEST(BrowseModel, Search) {
  const Book b("\\area 1\r\n\\section A\r\nnothing here\r\n\\section B\r\nthe Zebra and zebra\r\nzebra\r\n"
               "\\section C\r\nxx zebra\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(10, 80);
  PressAll(m, U"/ZEB");
  ASSERT_NE(m.Asking(), nullptr);
  EXPECT_EQ(m.Asking()->Lead, '/');
  PressAll(m, U"RA\r");
  EXPECT_EQ(m.Asking(), nullptr);
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Message(), " Found in section 1, line 1.");
  EXPECT_EQ(m.Found().Line, 0u);
  EXPECT_EQ(m.Found().From, 4u);
  EXPECT_EQ(m.Found().To, 9u);
  // Every match on the page is marked, the link-free text in the match colours.
  ASSERT_EQ(m.Matches().size(), 3u);
  EXPECT_EQ(m.CellAt(0, 4).Is, Kind::kMatch);
  EXPECT_EQ(m.CellAt(0, 4).Colour, kMatchColours);
  EXPECT_EQ(m.CellAt(0, 14).Is, Kind::kMatch);
  EXPECT_EQ(m.CellAt(0, 9).Is, Kind::kText);
  EXPECT_EQ(m.CellAt(1, 0).Is, Kind::kMatch);

  const struct {
    std::u32string Keys;
    int Page;
    std::size_t Line, From;
  } steps[] = {
      {U"n", 1, 0, 14},    {U"/\r", 1, 1, 0},  // / and Enter alone: the same words again
      {U"n", 2, 0, 3},     {U"n", 1, 0, 4},    // round again from the first section
      {U"N", 2, 0, 3},     {U"N", 1, 1, 0},    {U"N", 1, 0, 14}, {U"N", 1, 0, 4},
      {U"/zebra\r", 1, 0, 14},
  };
  for (const auto& s : steps) {
    PressAll(m, s.Keys);
    EXPECT_EQ(m.PageId(), s.Page);
    EXPECT_EQ(m.Found().Line, s.Line);
    EXPECT_EQ(m.Found().From, s.From);
  }
  PressAll(m, U"/quagga\r");
  EXPECT_EQ(m.Message(), " Not found: quagga");
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_TRUE(m.Matches().empty());
  PressAll(m, U"/ze\x1b");  // cancelled: the last search stays quagga
  EXPECT_EQ(m.Asking(), nullptr);
  m.Press(U'n');
  EXPECT_EQ(m.Message(), " Not found: quagga");

  // From the contents a search starts at the first section, backwards at
  // the last; the marks stay on every page opened later.
  BrowseModel c(b.H, kContentsPage);
  c.SearchFor(U"zebra", false);
  EXPECT_EQ(c.PageId(), 2);
  c.Press(U'[');
  EXPECT_EQ(c.Matches().size(), 3u);
  EXPECT_EQ(c.Found().Line, BrowseModel::kNone);
  c.Press(U'n');  // from the top line of the page
  EXPECT_EQ(c.Found().From, 4u);
}

// A match beyond the screen's edge is brought into view, on a wrapped row
// or, with cut lines, sideways.
TEST(BrowseModel, SearchShowsTheMatch) {
  const Book b("\\area 1\r\n\\section A\r\n" + Lines("x ", 30) + std::string(50, '-') + "needle\r\n" +
               Lines("y ", 10));
  BrowseModel m(b.H, 0);
  m.SetSize(6, 20);
  m.SearchFor(U"needle");
  const std::size_t row = m.Top() + 2;  // a third down the screen
  EXPECT_EQ(m.Rows()[row].Line, 30u);
  EXPECT_EQ(m.Rows()[row].From, 38u);
  EXPECT_EQ(m.CellAt(2, 12).Is, Kind::kMatch);
  m.Press(U'g');
  m.Press(U'S');
  m.SearchFor(U"");
  EXPECT_GT(m.Left(), 0u);
  EXPECT_LE(m.Left() + 1, 50u);
  EXPECT_GE(m.Left() + 20 - 1, 56u);
}

TEST(BrowseModel, HelpScreen) {
  const Book b("\\area 1\r\n\\section A\r\na\r\n");
  for (const Key key : {U'?', U'h', kKeyF1}) {
    for (const int columns : {40, 80, 120}) {
      BrowseModel m(b.H, 0);
      m.SetSize(20, columns);
      m.Press(key);
      EXPECT_EQ(m.PageId(), kHelpPage);
      EXPECT_EQ(m.Where(), "help");
      std::u32string text;
      for (const PageLine& line : m.Current().Lines) {
        EXPECT_LT(line.size(), static_cast<std::size_t>(columns));  // nothing wraps
        for (const Cell& c : line) text += c.Glyph;
        text += U'\n';
      }
      // Every entry of the key table, its keys and its words.
      for (const KeyHelp& h : ViewKeyHelp()) {
        EXPECT_NE(text.find(std::u32string(h.Keys.begin(), h.Keys.end())), std::u32string::npos) << h.Keys;
        const std::string_view first = h.Does.substr(0, h.Does.find(' '));
        EXPECT_NE(text.find(std::u32string(first.begin(), first.end())), std::u32string::npos) << h.Does;
      }
      EXPECT_EQ(text.find(U'`'), std::u32string::npos);
    }
  }
  // q, Esc and Backspace go back from it; the help again shows it once.
  for (const Key back : {U'q', kKeyEscape, kKeyBackspace}) {
    BrowseModel m(b.H, 0);
    m.Press(U'j');
    m.Press(U'?');
    m.Press(U'h');
    EXPECT_EQ(m.HistoryDepth(), 1u);
    EXPECT_TRUE(m.Press(back));
    EXPECT_EQ(m.PageId(), 0);
    EXPECT_EQ(m.HistoryDepth(), 0u);
  }
  // Its lines follow the width of the screen.
  BrowseModel m(b.H, 0);
  m.SetSize(20, 120);
  m.Press(U'?');
  const std::size_t wide = m.Current().Lines.size();
  m.SetSize(20, 40);
  EXPECT_GT(m.Current().Lines.size(), wide);
}

TEST(ViewKeys, TheTableDrivesTheBarAndTheManual) {
  EXPECT_EQ(KeyBar(), " Tab link  Enter follow  Bksp back  ]/[ section  c contents  : go to  / search  n/N match  ? help"
                      "  q quit");
  // Narrower, the entries of least use leave first; help and quit stay.
  const struct {
    std::size_t Width;
    const char* Bar;
  } bars[] = {
      {71, " Tab link  Enter follow  Bksp back  / search  n/N match  ? help  q quit"},
      {70, " Tab link  Bksp back  / search  n/N match  ? help  q quit"},
      {57, " Tab link  Bksp back  / search  n/N match  ? help  q quit"},
      {56, " Tab link  Bksp back  / search  ? help  q quit"},
      {45, " Tab link  / search  ? help  q quit"},
      {34, " / search  ? help  q quit"},
      {24, " ? help  q quit"},
      {3, " ? help  q quit"},
  };
  for (const auto& b : bars) EXPECT_EQ(KeyBar(b.Width), b.Bar) << b.Width;
  for (std::size_t width = 15; width < 120; ++width) {
    const std::string bar = KeyBar(width);
    EXPECT_LE(bar.size(), width);
    EXPECT_NE(bar.find("? help"), std::string::npos);
    EXPECT_NE(bar.find("q quit"), std::string::npos);
  }

  const auto help = ViewKeyHelp();
  std::vector<bool> bound(help.size(), false);
  for (const KeyBinding& k : ViewKeyBindings()) {
    EXPECT_EQ(ActionOf(k.Pressed), k.Action);  // one action per key
    if (k.Help >= 0) bound[static_cast<std::size_t>(k.Help)] = true;
  }
  for (std::size_t i = 0; i < help.size(); ++i) EXPECT_TRUE(bound[i]) << help[i].Keys;
  EXPECT_EQ(ActionOf(U'z'), ViewAction::kNone);
  EXPECT_EQ(ActionOf(U'q'), ViewAction::kQuit);

  const std::string manual = ReadText(std::string(HELPC_EXAMPLES_DIR) + "/../docs/hlptool.md");
  std::string table = "| key | does |\n|---|---|\n";
  for (const KeyHelp& h : help) table += "| " + std::string(h.Keys) + " | " + std::string(h.Does) + " |\n";
  EXPECT_NE(manual.find(table), std::string::npos) << "docs/hlptool.md should list the keys as:\n" << table;
}

}  // namespace
}  // namespace helpc::tool
