// The interactive view without its screen: which page is shown and from
// where, the chosen link, the history, and the search, moved by the actions
// of the key table. The screen (view_curses.cpp) draws what this holds and
// tells it its size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "helpc/contents.h"
#include "helpc/page.h"
#include "view_keys.h"

namespace helpc::tool {

class BrowseModel {
 public:
  // From the page of section `first`, or the contents (kContentsPage).
  BrowseModel(const HelpContents& h, int first);

  // The room for the page's lines: rows and columns of the screen.
  void SetSize(int rows, int columns);

  // Carries out `action` (kSearch: SearchFor with the words asked for).
  // False for kQuit.
  bool Act(ViewAction action);

  // Searches the text of the sections, letter case ignored, from just after
  // the match shown (or from the top line of this page) on, through the
  // later sections and round again from the first. Empty: the words of the
  // last search.
  void SearchFor(const std::u32string& words);

  // The place of a search's match on the shown page.
  struct Match {
    std::size_t Line = kNone;  // kNone: no match shown
    std::size_t From = 0, To = 0;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const Page& Current() const { return Shown; }
  int PageId() const { return Id; }
  std::size_t Top() const { return TopLine; }
  std::size_t Left() const { return LeftColumn; }
  int Selected() const { return SelectedLink; }  // -1: none
  const Match& Found() const { return Hit; }
  std::size_t HistoryDepth() const { return History.size(); }
  // The answer to the last action, shown in place of the key bar; empty
  // when there is none.
  const std::string& Message() const { return Answer; }
  // "contents", or "section N of M".
  std::string Where() const;

 private:
  struct Place {
    int PageId = kContentsPage;
    std::size_t Top = 0;
    int Selected = -1;
  };

  std::size_t MaxTop() const;
  void Open(int page);
  void Go(int page);
  void Back();
  void ScrollTo(std::size_t line);
  void ShowColumns(std::size_t from, std::size_t to);
  void MoveLink(int step);
  void Follow();

  const HelpContents& H;
  Page Shown;
  int Id = kContentsPage;
  std::size_t TopLine = 0, LeftColumn = 0;
  int SelectedLink = -1;
  std::vector<Place> History;
  std::string Answer;
  std::u32string LastSearch;
  Match Hit;
  std::size_t Rows = 1, Columns = 1;
};

}  // namespace helpc::tool
