/*
 * Turns keys, clicks and search results into the state that the screen is drawn from. Press hands
 * a key to the prompt while one is open, and otherwise through ActionOf to Act, which scrolls,
 * searches or changes the page. Go saves the present place in History and calls Open, which fills
 * Shown; Lay then divides its lines into the rows of Layout. TopRow counts rows of Layout, not
 * lines of the page, so a place that must outlast a new layout is kept as a line number and turned
 * back into a row by FirstRowOf. CellAt reads all this state to answer what one place of the
 * screen shows.
 */
#include "browse.h"

#include <algorithm>

#include "ground/edit_distance.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "read/cp437.h"
#include "read/page_search.h"
#include "scan/name.h"

namespace helpc::tool {

namespace {

constexpr Colours kHelpKeyColours{15, 0};
constexpr std::size_t kWheelRows = 3;
constexpr std::size_t kSideways = 8;
constexpr std::size_t kCountLimit = 100000;  // more digits than any section number has

// Every match of the words on the page, as the view marks them.
std::vector<BrowseModel::Match> MatchesIn(const Page& page, const std::u32string& words) {
  // CellAt looks these up by binary search on the line, so the order of lines and columns must be
  // kept.
  std::vector<BrowseModel::Match> found;
  for (const PageMatch& m : SearchPage(page, words)) found.push_back({m.Line, m.From, m.To});
  return found;
}

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) AppendUtf8(out, c);
  return out;
}

// Each byte becomes one cell, so the text must hold one byte per character. Backquotes are left
// out, and -1 marks a cell that belongs to no link.
void AddText(PageLine& line, std::string_view text, Colours colours) {
  for (const char ch : text) {
    if (ch != '`') line.push_back({static_cast<char32_t>(static_cast<unsigned char>(ch)), colours, -1});
  }
}

// The words of `text` in lines of at most `width` characters.
std::vector<std::string> WordsInLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    // The 1 is the blank before the word. With width 10, "page down" has 9 characters and "now"
    // would make 13, so "now" starts a new line. A word longer than the width gets a line of its
    // own and overruns it. Backquotes count here though AddText drops them, so such a line comes
    // out shorter than reckoned.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    // After the last word, end is the size of the text, so this steps past it and ends the loop.
    at = end + 1;
  }
  return lines;
}

// What the bar says while a number for g is typed.
std::string CountAnswer(std::size_t n) {
  std::string number = Num(n);
  return std::string(" ") + number + "g: go to section " + number + " (Esc cancels)";
}

}  // namespace

Page HelpPage(std::size_t columns) {
  Page page;
  page.Section = kHelpPage;
  page.Title = "Keys";
  std::size_t keys_width = 0;
  for (const KeyHelp& h : ViewKeyHelp()) keys_width = std::max(keys_width, h.Keys.size());
  // Beside the keys where the screen is wide enough, else under them.
  const bool beside = columns >= 2 + keys_width + 2 + 30;
  // With keys up to 12 characters wide, the words stand beside them from 46 columns on, indented
  // by 16. On a narrower screen they go under the keys, indented by 4.
  const std::size_t indent = beside ? 2 + keys_width + 2 : 4;
  // One column stays free at the right: 80 columns and an indent of 16 leave 63. The test comes
  // before the subtraction because these numbers are unsigned and would wrap round on a very
  // narrow screen.
  const std::size_t width = columns > indent + 10 ? columns - indent - 1 : 10;
  // The model's width is at least 1, as SetSize sees to, so this does not drop below zero.
  for (const std::string& words : WordsInLines("The keys of the view; q, Esc or Backspace goes back.", columns - 1)) {
    page.Lines.emplace_back();
    AddText(page.Lines.back(), words, kDefaultColours);
  }
  page.Lines.emplace_back();
  for (const KeyHelp& h : ViewKeyHelp()) {
    page.Lines.emplace_back();
    AddText(page.Lines.back(), "  ", kDefaultColours);
    AddText(page.Lines.back(), h.Keys, kHelpKeyColours);
    if (!beside) page.Lines.emplace_back();
    bool first = true;
    for (const std::string& words : WordsInLines(h.Does, width)) {
      if (!first) page.Lines.emplace_back();
      PageLine& line = page.Lines.back();
      // The first line beside the keys already holds two blanks and the keys, so it is padded only
      // by the rest: keys of 5 characters and an indent of 16 need 9 more blanks. Later lines get
      // the whole indent.
      AddText(line, std::string(indent - (first && beside ? line.size() : 0), ' '), kDefaultColours);
      AddText(line, words, kDefaultColours);
      first = false;
    }
  }
  return page;
}

// The model keeps a reference to the contents, so they must outlive it. The first page is laid out
// for the default 80 columns until SetSize gives the real width.
BrowseModel::BrowseModel(const HelpContents& h, int first) : H(h) { Open(first); }

void BrowseModel::SetSize(int rows, int columns) {
  const std::size_t c = columns > 0 ? static_cast<std::size_t>(columns) : 1;
  ScreenRows = rows > 0 ? static_cast<std::size_t>(rows) : 0;
  if (c != ScreenColumns) {
    ScreenColumns = c;
    // The line is read before Lay clears the old rows. The help page is built again first, because
    // its own line breaks depend on the width.
    const std::size_t line = TopLine();
    if (Id == kHelpPage) Shown = HelpPage(ScreenColumns);
    Lay(line);
  }
  // A change of rows alone lays nothing out anew, yet a taller screen lowers MaxTop, so the place
  // is limited here in either case.
  TopRow = std::min(TopRow, MaxTop());
  LeftColumn = std::min(LeftColumn, MaxLeft());
}

std::string BrowseModel::Where() const {
  if (Id == kContentsPage) return "contents";
  if (Id == kHelpPage) return "help";
  // Sections count from 0, so the last of 10 reads "section 9 of 10".
  return "section " + Num(Id) + " of " + Num(H.Sections.size());
}

std::string BrowseModel::Position(bool brief) const {
  if (Layout.empty()) return "empty page";
  const std::size_t first = Layout[TopRow].Line + 1;
  // The last row is limited to the end of Layout, for pages shorter than the screen. With 40
  // unwrapped lines, 22 screen rows and TopRow 9, first is 10, last is 31 and the share is 3100 /
  // 40 = 77%.
  const std::size_t last = Layout[std::min(TopRow + std::max<std::size_t>(ScreenRows, 1), Layout.size()) - 1].Line + 1;
  // Not zero here: rows come from lines, so a Layout with rows means a page with lines.
  const std::size_t total = Shown.Lines.size();
  const std::string percent = Num(last * 100 / total) + "%";
  return brief ? Num(first) + "-" + Num(last) + "/" + Num(total) + " " + percent
               : "lines " + Num(first) + "-" + Num(last) + " of " + Num(total) + "  " + percent;
}

std::size_t BrowseModel::PositionWidth(bool brief) const {
  if (Layout.empty()) return Position(brief).size();
  const std::size_t digits = Num(Shown.Lines.size()).size();
  // No number in Position has more digits than the total. For 40 lines the brief form takes 3 * 2
  // + 7 = 13 characters, as in "40-40/40 100%".
  return 3 * digits + (brief ? std::string_view("-/ 100%") : std::string_view("lines - of   100%")).size();
}

std::size_t BrowseModel::TopLine() const { return TopRow < Layout.size() ? Layout[TopRow].Line : 0; }

// The top row that shows the page's last row at the bottom; with no room
// for rows at all, still a row of the page.
std::size_t BrowseModel::MaxTop() const {
  const std::size_t room = std::max<std::size_t>(ScreenRows, 1);
  return Layout.size() > room ? Layout.size() - room : 0;
}

// Cut lines scroll sideways until the end of the longest shows, beside
// the mark of the columns cut on the left.
std::size_t BrowseModel::MaxLeft() const {
  if (Wrap) return 0;
  std::size_t longest = 0;
  for (const PageLine& line : Shown.Lines) longest = std::max(longest, line.size());
  // For a longest line of 100 cells on 80 columns the limit is 21, the same that ShowCell reckons
  // for the line's last cell.
  return longest > ScreenColumns ? longest + 1 - ScreenColumns : 0;
}

std::size_t BrowseModel::FirstRowOf(std::size_t line) const {
  // Lay adds rows in the order of their lines, which this search relies on. A line past the end
  // gives Layout.size(), so callers must limit the result before they use it as a row.
  const auto at = std::lower_bound(Layout.begin(), Layout.end(), line,
                                   [](const Row& r, std::size_t l) { return r.Line < l; });
  return static_cast<std::size_t>(at - Layout.begin());
}

// The rows of the page: a line longer than the screen, when wrapped, fills
// rows of all but the last column, which holds the mark that it goes on.
// A row ends after the last blank that fits, so that words are not cut;
// a word longer than the row is cut where the row ends.
void BrowseModel::Lay(std::size_t keep_line) {
  Layout.clear();
  const std::size_t c = ScreenColumns;
  for (std::size_t i = 0; i < Shown.Lines.size(); ++i) {
    const PageLine& line = Shown.Lines[i];
    const std::size_t length = line.size();
    std::size_t from = 0;
    // With one column a wrapped row would hold no cells and the loop would not advance, so the
    // line is then left whole.
    if (Wrap && c >= 2) {
      while (length - from > c) {
        std::size_t to = from + c - 1;
        // The row may end at a blank, or before a word that starts at its end.
        std::size_t end = to;
        while (end > from && line[end].Glyph != U' ' && line[end - 1].Glyph != U' ') --end;
        // On 10 columns "hello world again" gives the rows 0 to 6, 6 to 12 and 12 to 17, each new
        // row starting at a word. When no break is found, end has come back to from, and the row
        // keeps its full 9 cells, so the loop still advances.
        if (end > from) to = end;
        Layout.push_back({i, from, to, true});
        from = to;
      }
    }
    // An empty line gets a row too, from 0 to 0. For cut lines this is the whole line, and CellAt
    // picks the columns by LeftColumn.
    Layout.push_back({i, from, length, false});
  }
  TopRow = std::min(FirstRowOf(keep_line), MaxTop());
}

void BrowseModel::Open(int page) {
  Id = page;
  // History is left alone here, so that Back can use Open as well as Go.
  Shown = page == kContentsPage ? ContentsPage(H)
          : page == kHelpPage   ? HelpPage(ScreenColumns)
                                : SectionPage(H, static_cast<std::size_t>(page));
  LeftColumn = 0;
  SelectedLink = -1;
  Hit = {};
  // Resets TopRow to 0 too, so a caller that wants another place must set it after Open.
  Lay(0);
  MarkMatches();
  // A body that shows no lines because of a fault says so on the bar.
  if (Shown.Body == BodyOutcome::kNotRead) Answer = " The body of this section is damaged: check lists its faults.";
  if (Shown.Body == BodyOutcome::kChanged) Answer = " The file changed since it was opened: open it again.";
  if (Shown.Body == BodyOutcome::kFailed) Answer = " The body of this section could not be read.";
}

void BrowseModel::MarkMatches() { Marked = MatchesIn(Shown, LastSearch); }

void BrowseModel::Go(int page) {
  // Saved before Open, which resets the top row and the chosen link.
  History.push_back({Id, TopLine(), SelectedLink});
  Open(page);
}

void BrowseModel::Back() {
  if (History.empty()) {
    Answer = " This is the first page you opened.";
    return;
  }
  // A copy, since pop_back destroys the entry.
  const Place p = History.back();
  History.pop_back();
  Open(p.PageId);
  // The place was saved as a line, so it is found again even if the width or the wrapping changed
  // meanwhile. The sideways scroll is not saved and starts from 0.
  TopRow = std::min(FirstRowOf(p.Line), MaxTop());
  SelectedLink = p.Selected;
}

void BrowseModel::ScrollBy(long rows) {
  if (rows < 0) {
    const std::size_t up = static_cast<std::size_t>(-rows);
    // Compared before subtracting, as TopRow is unsigned: 5 rows up from row 3 stops at 0.
    TopRow = TopRow > up ? TopRow - up : 0;
  } else {
    TopRow = std::min(TopRow + static_cast<std::size_t>(rows), MaxTop());
  }
}

// Brings cells `from` to `to` - 1 of `line` into view: their row a third
// down the screen when it is not shown, and, for cut lines, the columns
// clear of the marks at either edge.
void BrowseModel::ShowCell(std::size_t line, std::size_t from, std::size_t to) {
  // Starts at the line's first row and passes each wrapped row that ends at or before `from`. With
  // rows 0 to 6, 6 to 12 and 12 to 17, cell 13 is found in the third.
  std::size_t row = FirstRowOf(line);
  while (row + 1 < Layout.size() && Layout[row].Continues && Layout[row].To <= from) ++row;
  if (row < TopRow || row >= TopRow + ScreenRows) {
    // On a screen of 24 rows, row 50 is brought into view with row 42 at the top; rows up to 8 put
    // the top at 0.
    TopRow = std::min(row > ScreenRows / 3 ? row - ScreenRows / 3 : 0, MaxTop());
  }
  if (Wrap) return;
  // Once the page is scrolled sideways, the first column holds a mark and hides the cell under it.
  const std::size_t inner_from = LeftColumn == 0 ? 0 : LeftColumn + 1;
  if (from >= inner_from && to + 1 <= LeftColumn + ScreenColumns) return;
  if (to + 1 <= ScreenColumns) {
    LeftColumn = 0;
    return;
  }
  // Puts the last cell in the last column but one: for cells 100 to 104 (`to` is 105) on 80
  // columns, left is 26 and cell 104 stands at column 78.
  std::size_t left = to + 1 - ScreenColumns;
  // When the stretch is too wide to fit, its start matters more: `from` goes to column 1, just
  // right of the mark.
  if (from < left + 1) left = from > 0 ? from - 1 : 0;
  LeftColumn = left;
}

// Tab and Shift-Tab: the next or previous link that leads somewhere, from
// the one selected or from the top line shown.
void BrowseModel::MoveLink(int step) {
  const int count = static_cast<int>(Shown.Links.size());
  if (count == 0) {
    Answer = " This page has no links.";
    return;
  }
  int at = SelectedLink;
  // With no link chosen, `at` is set one step before the wanted link, since the loop below steps
  // first. If link 2 of 4 is the first at or below the top line, Tab tries 2, 3, 0, 1 and
  // Shift-Tab tries 1, 0, 3, 2.
  if (at < 0) {
    at = step > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
      if (Shown.Links[static_cast<std::size_t>(i)].Line >= TopLine()) {
        at = step > 0 ? i - 1 : i;
        break;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    // The second remainder handles stepping below 0: from 0 back among 4 links, -1 becomes 3.
    // After count steps the search is back where it began, so a page's one live link can be chosen
    // again.
    at = ((at + step) % count + count) % count;
    const PageLink& link = Shown.Links[static_cast<std::size_t>(at)];
    if (link.Target >= 0) {
      SelectedLink = at;
      ShowCell(link.Line, link.From, link.To);
      return;
    }
  }
  Answer = " No link on this page leads anywhere.";
}

void BrowseModel::Follow() {
  if (SelectedLink < 0) {
    Answer = " Press Tab to choose a link first.";
    return;
  }
  // MoveLink and Click choose a link only if its Target is 0 or more, so this is a section's
  // number and not the mark of a dead link.
  Go(Shown.Links[static_cast<std::size_t>(SelectedLink)].Target);
}

void BrowseModel::GoToSection(std::size_t n) {
  const std::size_t count = H.Sections.size();
  if (count == 0) {
    Answer = " This file has no sections.";
  } else if (n >= count) {
    Answer = " There is no section " + Num(n) + "; they are 0 to " + Num(count - 1) + ".";
  } else if (static_cast<int>(n) == Id) {
    // The section is on the screen already, so no entry is added to History.
    TopRow = 0;
  } else {
    Go(static_cast<int>(n));
  }
}

// A name as the file holds it: blanks folded, letters in capitals.
std::string NormalName(const std::string& typed) {
  // Typed words go through ScanName itself, so that they can be compared with the names in
  // H.Sections.
  DiscardSink discard;
  ScanState s = ScanOf(typed, discard);
  int p = 1;
  int identifier = -1;
  return std::string(ScanName(s, p, 0, true, identifier).View());
}

// : and a name: the section of that name or number; else the one section
// whose name starts so; else the names that do, or the nearest name.
void BrowseModel::GoToNamed(const std::u32string& name) {
  if (name.empty()) return;
  const std::string typed = Utf8(name);
  if (const auto n = FindSectionNamed(H, typed)) {
    GoToSection(*n);
    return;
  }
  const std::string wanted = NormalName(typed);
  std::vector<std::size_t> starting;
  std::size_t nearest = kNone, nearest_distance = kNone;
  for (std::size_t n = 0; n < H.Sections.size(); ++n) {
    const std::optional<std::string>& section = H.Sections[n].Name;
    if (!section) continue;
    // Without the test for empty, a typed text that leaves no name would count as the start of
    // every name.
    if (!wanted.empty() && section->starts_with(wanted)) starting.push_back(n);
    const std::size_t distance = EditDistance(wanted, *section);
    // Strictly less, so the first of several equally near names is kept.
    if (distance < nearest_distance) nearest = n, nearest_distance = distance;
  }
  if (starting.size() == 1) {
    GoToSection(starting[0]);
    return;
  }
  Answer = " No section is named " + typed;
  if (!starting.empty()) {
    Answer += "; " + std::to_string(starting.size()) + " start so:";
    // Names are added until the message is as wide as the screen; the number before them still
    // tells how many there are.
    for (std::size_t i = 0; i < starting.size() && Answer.size() < ScreenColumns; ++i) {
      Answer += (i == 0 ? " " : ", ") + *H.Sections[starting[i]].Name;
    }
    // The distance allowed grows with the name: 2 for names of up to 8 characters, 3 from 9, 4
    // from 12.
    Answer += ".";
  } else if (nearest != kNone && nearest_distance <= std::max<std::size_t>(2, wanted.size() / 3)) {
    Answer += "; the nearest is " + *H.Sections[nearest].Name + " (: and Enter: go to it).";
    // The prompt is open again with the nearest name, to go to it at once.
    Asked = {':', {}};
    for (const char ch : *H.Sections[nearest].Name) Asked.Typed += static_cast<char32_t>(static_cast<unsigned char>(ch));
    return;
  } else {
    Answer += ".";
  }
}

bool BrowseModel::Press(Key key) {
  // Comes first, so that digits and command letters typed into a prompt are taken as text.
  if (Asked.Lead != 0) {
    PromptKey(key);
    return true;
  }
  const ViewAction action = ActionOf(key);
  if (action == ViewAction::kCount) {
    // 4, 2 and then g asks for section 42. The limit keeps a long run of digits from overflowing.
    Count = std::min(Count * 10 + (key - U'0'), kCountLimit);
    Counting = true;
    Answer = CountAnswer(Count);
    return true;
  }
  // Any key that is not a digit uses up or drops the number. Counting is kept apart from Count so
  // that 0g, which goes to section 0, differs from g alone, which goes to the top of the page.
  const bool counted = Counting;
  const std::size_t count = Count;
  Counting = false;
  Count = 0;
  if (action == ViewAction::kTop && counted) {
    Answer.clear();
    GoToSection(count);
    return true;
  }
  return Act(action);
}

void BrowseModel::PromptKey(Key key) {
  Answer.clear();
  switch (key) {
    case U'\n':
    case U'\r':
    case kKeyEnter: {
      const Prompt asked = std::move(Asked);
      // Emptied before the words are used, because GoToNamed may open the prompt again with the
      // nearest name; clearing it afterwards would close that prompt.
      Asked = {};
      if (asked.Lead == '/') {
        SearchFor(asked.Typed);
      } else {
        GoToNamed(asked.Typed);
      }
      return;
    }
    case kKeyEscape:
      Asked = {};
      return;
    case kKeyBackspace:
    case 127:
    case 8:
      if (Asked.Typed.empty()) {
        Asked = {};
      } else {
        // Typed holds code points, not bytes, so one whole code point goes.
        Asked.Typed.pop_back();
      }
      return;
    case kKeyResize:
      Act(ViewAction::kResize);
      return;
    default:
      // Control characters and values past the last Unicode code point, 0x10FFFF, are ignored.
      if (key >= 32 && key < 0x110000) Asked.Typed += key;
  }
}

void BrowseModel::Click(int row, int column) {
  if (Asked.Lead != 0 || row < 0 || column < 0 || static_cast<std::size_t>(row) >= ScreenRows) return;
  const std::size_t r = TopRow + static_cast<std::size_t>(row);
  const ScreenCell look = CellAt(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
  // A match is let through because its kind hides that of a link beneath it. These three kinds
  // come only from real cells, which makes the lookups in Layout and Lines below valid for any
  // click.
  if (look.Is != ScreenCell::Kind::kLink && look.Is != ScreenCell::Kind::kSelectedLink &&
      look.Is != ScreenCell::Kind::kMatch) {
    return;
  }
  const Row& at = Layout[r];
  const std::size_t index = (Wrap ? at.From : LeftColumn) + static_cast<std::size_t>(column);
  const int link = Shown.Lines[at.Line][index].Link;
  // A match may also lie on plain text or on a link that leads nowhere.
  if (link < 0 || Shown.Links[static_cast<std::size_t>(link)].Target < 0) return;
  Answer.clear();
  SelectedLink = link;
  Follow();
}

BrowseModel::ScreenCell BrowseModel::CellAt(std::size_t row, std::size_t column) const {
  ScreenCell look;
  const std::size_t r = TopRow + row;
  if (r >= Layout.size() || column >= ScreenColumns) return look;
  const Row& at = Layout[r];
  const PageLine& line = Shown.Lines[at.Line];
  // A wrapped row that goes on holds at most ScreenColumns - 1 cells, so its mark covers no text.
  // In a cut line the marks do cover a cell: with 100 cells on 80 columns, '>' stands in the last
  // column until LeftColumn reaches 20.
  const bool mark = Wrap ? at.Continues && column + 1 == ScreenColumns
                         : (column == 0 && LeftColumn > 0 && !line.empty()) ||
                               (column + 1 == ScreenColumns && line.size() > LeftColumn + ScreenColumns);
  if (mark) {
    look.Glyph = Wrap ? U'\u21B5' : column == 0 ? U'<' : U'>';
    look.Colour = kMarkColours;
    look.Is = ScreenCell::Kind::kMark;
    return look;
  }
  const std::size_t index = (Wrap ? at.From : LeftColumn) + column;
  if (index >= at.To) return look;
  const Cell& cell = line[index];
  look.Glyph = cell.Glyph;
  look.Colour = cell.Colour;
  const bool live = cell.Link >= 0 && Shown.Links[static_cast<std::size_t>(cell.Link)].Target >= 0;
  if (cell.Link >= 0 && !live) {
    // A link that leads nowhere reads as the text around it.
    look.Colour = kDefaultColours;
    // Walks left from the link's start to the nearest cell outside any link. A link at the start
    // of the line finds none and keeps the default colours.
    for (std::size_t i = Shown.Links[static_cast<std::size_t>(cell.Link)].From; i-- > 0;) {
      if (line[i].Link < 0) {
        look.Colour = line[i].Colour;
        break;
      }
    }
  }
  if (live) look.Is = cell.Link == SelectedLink ? ScreenCell::Kind::kSelectedLink : ScreenCell::Kind::kLink;
  // Returning here puts the chosen link's colours above those of a match, while a match below
  // still covers other links.
  if (look.Is == ScreenCell::Kind::kSelectedLink) {
    look.Colour = kSelectedLinkColours;
    return look;
  }
  // The matches are in the order of their lines and columns.
  const auto first = std::lower_bound(Marked.begin(), Marked.end(), at.Line,
                                      [](const Match& m, std::size_t l) { return m.Line < l; });
  for (auto m = first; m != Marked.end() && m->Line == at.Line && m->From <= index; ++m) {
    if (index < m->To) {
      look.Colour = kMatchColours;
      look.Is = ScreenCell::Kind::kMatch;
      break;
    }
  }
  return look;
}

bool BrowseModel::Act(ViewAction action) {
  Answer.clear();
  const int count = static_cast<int>(H.Sections.size());
  switch (action) {
    case ViewAction::kNone:
    case ViewAction::kCount:
      break;
    case ViewAction::kQuit:
      // On the help page quitting just leaves that page; elsewhere false ends the view.
      if (Id != kHelpPage) return false;
      Back();
      break;
    case ViewAction::kCancel:
      if (Id == kHelpPage) Back();
      break;
    case ViewAction::kSearch:
      Asked = {'/', {}};
      break;
    case ViewAction::kGoTo:
      Asked = {':', {}};
      break;
    case ViewAction::kHelp:
      // Tested so that asking for help twice does not add the help page to its own history.
      if (Id != kHelpPage) Go(kHelpPage);
      break;
    case ViewAction::kNextMatch:
    case ViewAction::kPreviousMatch:
      if (LastSearch.empty()) {
        Answer = " Nothing to search for yet: press / first.";
      } else {
        Find(action == ViewAction::kNextMatch);
      }
      break;
    case ViewAction::kNextLink:
      MoveLink(1);
      break;
    case ViewAction::kPreviousLink:
      MoveLink(-1);
      break;
    case ViewAction::kFollow:
      Follow();
      break;
    case ViewAction::kBack:
      Back();
      break;
    case ViewAction::kNextSection:
      if (count == 0) {
        Answer = " This file has no sections.";
      } else if (Id + 1 < count) {
        // Ids below 0 are pages that are not sections; going forward from them leads to the first
        // section and going back to the last.
        Go(Id < 0 ? 0 : Id + 1);
      } else {
        Answer = " This is the last section.";
      }
      break;
    case ViewAction::kPreviousSection:
      if (count == 0) {
        Answer = " This file has no sections.";
      } else if (Id != 0) {
        Go(Id < 0 ? count - 1 : Id - 1);
      } else {
        Answer = " This is the first section.";
      }
      break;
    case ViewAction::kContents:
      if (Id != kContentsPage) Go(kContentsPage);
      break;
    case ViewAction::kLineUp:
      ScrollBy(-1);
      break;
    case ViewAction::kLineDown:
      ScrollBy(1);
      break;
    case ViewAction::kWheelUp:
      // Made signed before the minus, since negating the unsigned number would give a huge one.
      ScrollBy(-static_cast<long>(kWheelRows));
      break;
    case ViewAction::kWheelDown:
      ScrollBy(static_cast<long>(kWheelRows));
      break;
    case ViewAction::kPageUp:
      ScrollBy(-static_cast<long>(ScreenRows));
      break;
    case ViewAction::kPageDown:
      ScrollBy(static_cast<long>(ScreenRows));
      break;
    case ViewAction::kPageDownOrNext:
      // As info's Space: at the end of a section's page, the next section.
      if (TopRow < MaxTop() || Id == kHelpPage) {
        ScrollBy(static_cast<long>(ScreenRows));
      } else if (count == 0) {
        Answer = " This file has no sections.";
      } else if (Id + 1 < count) {
        Go(Id < 0 ? 0 : Id + 1);
      } else {
        Answer = " This is the end of the last section.";
      }
      break;
    case ViewAction::kTop:
      TopRow = 0;
      break;
    case ViewAction::kBottom:
      TopRow = MaxTop();
      break;
    case ViewAction::kLeft:
    case ViewAction::kRight:
      if (Wrap) {
        Answer = " Long lines are wrapped: S cuts them.";
      } else if (action == ViewAction::kLeft) {
        LeftColumn = LeftColumn > kSideways ? LeftColumn - kSideways : 0;
      } else {
        LeftColumn = std::min(LeftColumn + kSideways, MaxLeft());
      }
      break;
    case ViewAction::kWrap:
      Wrap = !Wrap;
      LeftColumn = 0;
      // Wrap is switched first because Lay reads it, while TopLine is still worked out from the
      // old rows before Lay clears them.
      Lay(TopLine());
      Answer = Wrap ? " Long lines are wrapped." : " Long lines are cut: Left, Right scroll.";
      break;
    case ViewAction::kResize:
      TopRow = std::min(TopRow, MaxTop());
      LeftColumn = std::min(LeftColumn, MaxLeft());
      break;
  }
  return true;
}

void BrowseModel::SearchFor(const std::u32string& words, bool forward) {
  Answer.clear();
  // Empty words leave LastSearch as it was, which repeats the last search.
  if (!words.empty()) LastSearch = words;
  if (LastSearch.empty()) return;
  Find(forward);
}

void BrowseModel::Find(bool forward) {
  // LastSearch may be new, and the match may be on this very page, where Open would not run to
  // mark it.
  MarkMatches();
  // Where it begins: just past the match shown, else at the top line.
  SearchCursor cursor = StartSearchFromContents(H, forward, true);
  if (Id >= 0) {
    const std::size_t line = Hit.Line != kNone ? Hit.Line : TopLine();
    // Hit stays through scrolling, so the search goes on from the last match even when it is out
    // of view. Forward it starts one cell after the match's start, so as not to find the same one
    // again.
    const std::size_t column = Hit.Line != kNone ? Hit.From + (forward ? 1 : 0) : 0;
    cursor = StartSearch({static_cast<std::size_t>(Id), line, column}, forward, true);
  }
  SearchHit found;
  const SearchOutcome outcome = SearchPages(H, SearchWords(LastSearch), cursor, kNoSearchBound, found);
  if (outcome == SearchOutcome::kChanged || outcome == SearchOutcome::kFailed) {
    Answer = outcome == SearchOutcome::kChanged ? " The file changed since it was opened: open it again."
                                                : " A section could not be read: " + H.Source->Problem();
    return;
  }
  if (outcome == SearchOutcome::kFound) {
    const int n = static_cast<int>(found.Section);
    const Match m{found.Match.Line, found.Match.From, found.Match.To};
    // Go comes before the two steps below: Open clears Hit, and ShowCell needs the rows of the new
    // page. A match on the page shown adds nothing to History.
    if (n != Id) Go(n);
    Hit = m;
    ShowCell(m.Line, m.From, m.To);
    Answer = " Found in section " + Num(n) + ", line " + Num(m.Line + 1) + ".";
    return;
  }
  std::string shown;
  for (const char32_t c : LastSearch) shown += c < 128 ? static_cast<char>(c) : '?';
  Answer = " Not found: " + shown;
}

}  // namespace helpc::tool
