// The interactive view without its screen: which page is shown and from
// where, its lines laid out in the rows of the screen (long lines wrapped or
// cut), the chosen link, the history, the search and its matches, and the
// prompts, moved by the keys of the key table. The screen (view_curses.cpp)
// draws what this holds, cell by cell, and tells it its size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "read/contents.h"
#include "read/page.h"
#include "view_keys.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// The page of the help screen, in place of a section.
inline constexpr int kHelpPage = -2;

inline constexpr Colours kMatchColours{0, 14};  // a word found by a search
inline constexpr Colours kMarkColours{0, 7};    // where a long line goes on

// The help screen: every entry of the key table, its keys and what they
// do, the lines no wider than `columns`.
Page HelpPage(std::size_t columns);

class BrowseModel {
 public:
  // From the page of section `first`, or the contents (kContentsPage).
  BrowseModel(const HelpContents& h, int first);

  // The room for the page's rows: rows and columns of the screen.
  void SetSize(int rows, int columns);

  // Carries out what `key` asks for: while a prompt is open, the editing
  // of its words (Enter ends it, Esc or Backspace on no words cancels it);
  // a digit adds to the number that g takes; otherwise the key's action.
  // False for quit.
  bool Press(Key key);

  // Carries out `action`. False for quit.
  bool Act(ViewAction action);

  // A click at `column` of the page's row `row` (0: the first row under
  // the title): a link that leads somewhere is chosen and followed.
  void Click(int row, int column);

  // Searches the text of the sections, letter case ignored, from just after
  // the match shown (or from the top line of this page) on, through the
  // later sections and round again from the first; backwards, from just
  // before it through the earlier ones. Empty: the words of the last search.
  void SearchFor(const std::u32string& words, bool forward = true);

  // Shows section `n`, or says that the file has none of that number.
  void GoToSection(std::size_t n);

  // The place of a search's match on the shown page.
  struct Match {
    std::size_t Line = kNone;  // kNone: no match shown
    std::size_t From = 0, To = 0;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // A row of the screen: cells From to To - 1 of a line; Continues when
  // the line is wrapped on to the next row.
  struct Row {
    std::size_t Line = 0;
    std::size_t From = 0, To = 0;
    bool Continues = false;
  };

  // What one place of the screen shows.
  struct ScreenCell {
    enum class Kind { kText, kLink, kSelectedLink, kMatch, kMark };
    char32_t Glyph = U' ';
    Colours Colour = kDefaultColours;
    Kind Is = Kind::kText;
  };
  // The cell at `column` of the page's row `row` (counted as in Click).
  ScreenCell CellAt(std::size_t row, std::size_t column) const;

  // An open prompt: its lead ('/' for a search, ':' for a section) and the
  // words typed so far.
  struct Prompt {
    char Lead = 0;
    std::u32string Typed;
  };
  const Prompt* Asking() const { return Asked.Lead != 0 ? &Asked : nullptr; }

  const Page& Current() const { return Shown; }
  int PageId() const { return Id; }
  const std::vector<Row>& Rows() const { return Layout; }
  std::size_t Top() const { return TopRow; }  // the row shown first
  std::size_t TopLine() const;                 // the line of that row
  std::size_t Left() const { return LeftColumn; }
  bool Wrapped() const { return Wrap; }
  int Selected() const { return SelectedLink; }  // -1: none
  const Match& Found() const { return Hit; }
  // Every match of the last search on the page shown.
  const std::vector<Match>& Matches() const { return Marked; }
  std::size_t HistoryDepth() const { return History.size(); }
  // The answer to the last key, shown in place of the key bar; empty when
  // there is none.
  const std::string& Message() const { return Answer; }
  // "contents", "help", or "section N of M".
  std::string Where() const;
  // The lines shown and the share of the page down to the last of them:
  // "lines 1-22 of 40  55%", brief "1-22/40 55%".
  std::string Position(bool brief = false) const;
  // The widest that Position may be on this page, so that what stands
  // beside it keeps its place while the page scrolls.
  std::size_t PositionWidth(bool brief = false) const;

 private:
  struct Place {
    int PageId = kContentsPage;
    std::size_t Line = 0;
    int Selected = -1;
  };

  std::size_t MaxTop() const;
  std::size_t MaxLeft() const;
  std::size_t FirstRowOf(std::size_t line) const;
  void Lay(std::size_t keep_line);
  void Open(int page);
  void Go(int page);
  void Back();
  void ScrollBy(long rows);
  void ShowCell(std::size_t line, std::size_t from, std::size_t to);
  void MoveLink(int step);
  void Follow();
  void Find(bool forward);
  void MarkMatches();
  void PromptKey(Key key);
  void GoToNamed(const std::u32string& name);

  const HelpContents& H;
  Page Shown;
  int Id = kContentsPage;
  std::vector<Row> Layout;
  std::size_t TopRow = 0, LeftColumn = 0;
  bool Wrap = true;
  int SelectedLink = -1;
  std::vector<Place> History;
  std::string Answer;
  std::u32string LastSearch;
  Match Hit;
  std::vector<Match> Marked;
  Prompt Asked;
  std::size_t Count = 0;
  bool Counting = false;
  std::size_t ScreenRows = 1, ScreenColumns = 80;
};

}  // namespace helpc::tool
