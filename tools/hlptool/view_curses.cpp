// hlptool view on a terminal: the pages of the display model drawn with the
// wide-character ncurses, one cell per glyph. The top line names the page,
// the bottom line lists the keys or answers the last one; the lines between
// show the page from its top line on.
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <vector>

#include <curses.h>

#include "exit_status.h"
#include "preview.h"

namespace helpc::tool {

namespace {

constexpr Colours kBarColours{0, 7};    // the top and bottom lines
constexpr Colours kMatchColours{0, 14};  // a word found by a search
constexpr std::string_view kKeys =
    " Tab link  Enter follow  Bksp back  n/p section  c contents  / search  q quit";

// The curses colour of a palette number: the text screen orders the colour
// bits blue, green, red; curses, as ANSI, red, green, blue.
short CursesColour(std::uint8_t c) {
  return static_cast<short>(((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (c & 8));
}

class Screen {
 public:
  // Takes over the terminal; Ok() tells whether that worked.
  explicit Screen(bool colour) {
    std::setlocale(LC_ALL, "");
    // The glyphs need a locale that can write them.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    Term = newterm(nullptr, stdout, stdin);
    if (Term == nullptr) return;
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    if (colour && has_colors()) {
      start_color();
      Sixteen = COLORS >= 16 && COLOR_PAIRS > 256;
      Colour = Sixteen || COLOR_PAIRS > 64;
      for (int f = 0; Colour && f < 16; ++f) {
        for (int b = 0; b < 16; ++b) {
          const Colours c{static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(b)};
          const short pair = PairOf(c);
          init_pair(pair, CursesColour(Sixteen ? c.Foreground : c.Foreground & 7),
                    CursesColour(Sixteen ? c.Background : c.Background & 7));
        }
      }
    }
  }
  ~Screen() {
    if (Term != nullptr) {
      endwin();
      delscreen(Term);
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool Ok() const { return Term != nullptr; }

  void Put(int y, int x, char32_t glyph, Colours c, attr_t extra = A_NORMAL) {
    wchar_t w[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t cc;
    attr_t attr = extra;
    short pair = 0;
    if (Colour) {
      pair = PairOf(c);
      if (!Sixteen && (c.Foreground & 8) != 0) attr |= A_BOLD;
    }
    setcchar(&cc, w, attr, pair, nullptr);
    mvadd_wch(y, x, &cc);
  }

  // Without colours the few distinctions that matter are drawn as
  // attributes.
  bool Coloured() const { return Colour; }

 private:
  short PairOf(Colours c) const {
    return static_cast<short>(Sixteen ? 1 + c.Foreground * 16 + c.Background
                                      : 1 + (c.Foreground & 7) * 8 + (c.Background & 7));
  }

  SCREEN* Term = nullptr;
  bool Colour = false;
  bool Sixteen = false;
};

std::u32string Folded(std::u32string s) {
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return s;
}

std::u32string FoldedLine(const PageLine& line) {
  std::u32string s;
  s.reserve(line.size());
  for (const Cell& cell : line) s += cell.Glyph;
  return Folded(std::move(s));
}

struct Place {
  int PageId = kContentsPage;
  std::size_t Top = 0;
  int Selected = -1;
};

class Viewer {
 public:
  Viewer(const HelpContents& h, Screen& screen) : H(h), S(screen) {}

  void Run(int first) {
    Open(first);
    for (;;) {
      Draw();
      wint_t key = 0;
      const int kind = get_wch(&key);
      if (kind == ERR) continue;
      const bool function = kind == KEY_CODE_YES;
      Message.clear();
      if (!function && (key == L'q' || key == L'Q')) return;
      Handle(function, key);
    }
  }

 private:
  int Rows() const { return LINES > 2 ? LINES - 2 : 0; }

  std::size_t MaxTop() const {
    const std::size_t rows = static_cast<std::size_t>(Rows());
    return Current.Lines.size() > rows ? Current.Lines.size() - rows : 0;
  }

  void Open(int page) {
    PageId = page;
    Current = page == kContentsPage ? ContentsPage(H) : SectionPage(H, static_cast<std::size_t>(page));
    Top = 0;
    Left = 0;
    Selected = -1;
    MatchLine = kNoMatch;
  }

  void Go(int page) {
    History.push_back({PageId, Top, Selected});
    Open(page);
  }

  void Back() {
    if (History.empty()) {
      Message = " This is the first page you opened.";
      return;
    }
    const Place p = History.back();
    History.pop_back();
    Open(p.PageId);
    Top = p.Top;
    Selected = p.Selected;
  }

  void ScrollTo(std::size_t line) {
    const std::size_t rows = static_cast<std::size_t>(Rows());
    if (line < Top || line >= Top + rows) Top = line > rows / 3 ? line - rows / 3 : 0;
    if (Top > MaxTop()) Top = MaxTop();
  }

  void ShowColumns(std::size_t from, std::size_t to) {
    const std::size_t cols = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
    if (from < Left || to > Left + cols) Left = to > cols ? (from < to - cols ? from : to - cols) : 0;
  }

  bool Live(const PageLink& link) const { return link.Target >= 0; }

  // Tab and Shift-Tab: the next or previous link that leads somewhere,
  // from the one selected or from the top line shown.
  void MoveLink(int step) {
    const int count = static_cast<int>(Current.Links.size());
    if (count == 0) {
      Message = " This page has no links.";
      return;
    }
    int at = Selected;
    if (at < 0) {
      at = step > 0 ? count - 1 : 0;
      for (int i = 0; i < count; ++i) {
        if (Current.Links[static_cast<std::size_t>(i)].Line >= Top) {
          at = step > 0 ? i - 1 : i;
          break;
        }
      }
    }
    for (int k = 0; k < count; ++k) {
      at = ((at + step) % count + count) % count;
      const PageLink& link = Current.Links[static_cast<std::size_t>(at)];
      if (Live(link)) {
        Selected = at;
        ScrollTo(link.Line);
        ShowColumns(link.From, link.To);
        return;
      }
    }
    Message = " No link on this page leads anywhere.";
  }

  void Follow() {
    if (Selected < 0) {
      Message = " Press Tab to choose a link first.";
      return;
    }
    Go(Current.Links[static_cast<std::size_t>(Selected)].Target);
  }

  std::u32string Prompt(const std::string& lead) {
    std::u32string typed;
    for (;;) {
      for (int x = 0; x < COLS; ++x) S.Put(LINES - 1, x, U' ', kBarColours);
      int x = 0;
      for (const char ch : lead) S.Put(LINES - 1, x++, static_cast<char32_t>(ch), kBarColours);
      for (const char32_t c : typed) {
        if (x < COLS) S.Put(LINES - 1, x++, c, kBarColours);
      }
      curs_set(1);
      move(LINES - 1, x < COLS ? x : COLS - 1);
      refresh();
      wint_t key = 0;
      const int kind = get_wch(&key);
      curs_set(0);
      if (kind == ERR) continue;
      if (kind == KEY_CODE_YES) {
        if (key == KEY_ENTER) return typed;
        if (key == KEY_BACKSPACE && !typed.empty()) typed.pop_back();
        if (key == KEY_RESIZE) Draw();
        continue;
      }
      if (key == L'\n' || key == L'\r') return typed;
      if (key == 27) return {};  // Esc
      if (key == 127 || key == 8) {
        if (!typed.empty()) typed.pop_back();
      } else if (key >= 32) {
        typed += static_cast<char32_t>(key);
      }
    }
  }

  // Searches the text of the sections, letter case ignored, from just after
  // the match shown (or from the top line of this page) on, through the
  // later sections and round again from the first.
  void Search() {
    std::u32string query = Prompt("/");
    if (query.empty()) query = LastSearch;
    if (query.empty()) return;
    LastSearch = query;
    const std::u32string folded = Folded(query);
    const int count = static_cast<int>(H.Sections.size());
    if (count == 0) return;
    const int start = PageId == kContentsPage ? 0 : PageId;
    const bool here = start == PageId;
    const std::size_t start_line = !here ? 0 : MatchLine != kNoMatch ? MatchLine : Top;
    const std::size_t start_column = here && MatchLine != kNoMatch ? MatchFrom + 1 : 0;
    for (int k = 0; k <= count; ++k) {
      const int n = (start + k) % count;
      const Page page = n == PageId ? Current : SectionPage(H, static_cast<std::size_t>(n));
      std::size_t line = k == 0 ? start_line : 0, column = k == 0 ? start_column : 0;
      for (; line < page.Lines.size(); ++line, column = 0) {
        if (k == count && line > start_line) break;  // round again to where it began
        const std::size_t at = FoldedLine(page.Lines[line]).find(folded, column);
        if (at == std::u32string::npos) continue;
        if (n != PageId) Go(n);
        MatchLine = line;
        MatchFrom = at;
        MatchTo = at + folded.size();
        ScrollTo(line);
        ShowColumns(MatchFrom, MatchTo);
        Message = " Found in section " + Num(n) + ", line " + Num(line + 1) + ".";
        return;
      }
    }
    std::string shown;
    for (const char32_t c : query) shown += c < 128 ? static_cast<char>(c) : '?';
    Message = " Not found: " + shown;
  }

  void Handle(bool function, wint_t key) {
    const std::size_t rows = static_cast<std::size_t>(Rows());
    const int count = static_cast<int>(H.Sections.size());
    if (function) {
      switch (key) {
        case KEY_BTAB:
          MoveLink(-1);
          break;
        case KEY_ENTER:
          Follow();
          break;
        case KEY_BACKSPACE:
          Back();
          break;
        case KEY_UP:
          if (Top > 0) --Top;
          break;
        case KEY_DOWN:
          if (Top < MaxTop()) ++Top;
          break;
        case KEY_PPAGE:
          Top = Top > rows ? Top - rows : 0;
          break;
        case KEY_NPAGE:
          Top = Top + rows < MaxTop() ? Top + rows : MaxTop();
          break;
        case KEY_HOME:
          Top = 0;
          break;
        case KEY_END:
          Top = MaxTop();
          break;
        case KEY_LEFT:
          Left = Left > 8 ? Left - 8 : 0;
          break;
        case KEY_RIGHT:
          Left += 8;
          break;
        case KEY_RESIZE:
          if (Top > MaxTop()) Top = MaxTop();
          break;
        default:
          break;
      }
      return;
    }
    switch (key) {
      case L'\t':
        MoveLink(1);
        break;
      case L'\n':
      case L'\r':
        Follow();
        break;
      case 127:
      case 8:
        Back();
        break;
      case L'n':
        if (PageId + 1 < count) {
          Go(PageId + 1);
        } else {
          Message = " This is the last section.";
        }
        break;
      case L'p':
        if (PageId > 0) {
          Go(PageId - 1);
        } else {
          Message = " This is the first section.";
        }
        break;
      case L'c':
        if (PageId != kContentsPage) Go(kContentsPage);
        break;
      case L'/':
        Search();
        break;
      case L' ':
        Top = Top + rows < MaxTop() ? Top + rows : MaxTop();
        break;
      default:
        break;
    }
  }

  void Bar(int y, const std::string& text, const std::string& right = {}) {
    if (y < 0) return;
    for (int x = 0; x < COLS; ++x) S.Put(y, x, U' ', kBarColours);
    int x = 0;
    for (std::size_t i = 0; i < text.size() && x < COLS;) {
      // The texts are UTF-8: a title's glyphs, or ASCII.
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      char32_t c = ch;
      std::size_t n = 1;
      if (ch >= 0xF0) {
        c = ch & 0x07u, n = 4;
      } else if (ch >= 0xE0) {
        c = ch & 0x0Fu, n = 3;
      } else if (ch >= 0xC0) {
        c = ch & 0x1Fu, n = 2;
      }
      for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
      }
      i += n;
      S.Put(y, x++, c, kBarColours, S.Coloured() ? A_NORMAL : A_REVERSE);
    }
    const int from = COLS - static_cast<int>(right.size()) - 1;
    for (std::size_t i = 0; from > x && i < right.size(); ++i) {
      S.Put(y, from + static_cast<int>(i), static_cast<char32_t>(right[i]), kBarColours,
            S.Coloured() ? A_NORMAL : A_REVERSE);
    }
  }

  void Draw() {
    erase();
    const int count = static_cast<int>(H.Sections.size());
    const std::string where = PageId == kContentsPage ? "contents"
                                                      : "section " + Num(PageId) + " of " + Num(count);
    Bar(0, " " + Current.Title, where);
    const int rows = Rows();
    for (int r = 0; r < rows; ++r) {
      const std::size_t index = Top + static_cast<std::size_t>(r);
      const int y = r + 1;
      const PageLine* line = index < Current.Lines.size() ? &Current.Lines[index] : nullptr;
      for (int x = 0; x < COLS; ++x) {
        const std::size_t i = Left + static_cast<std::size_t>(x);
        if (line == nullptr || i >= line->size()) {
          S.Put(y, x, U' ', kDefaultColours);
          continue;
        }
        const Cell& cell = (*line)[i];
        Colours c = cell.Colour;
        attr_t extra = A_NORMAL;
        const bool selected = cell.Link >= 0 && cell.Link == Selected;
        const bool match = index == MatchLine && i >= MatchFrom && i < MatchTo;
        if (selected) {
          c = kSelectedLinkColours;
          extra = S.Coloured() ? A_NORMAL : A_REVERSE | A_BOLD;
        } else if (match) {
          c = kMatchColours;
          extra = S.Coloured() ? A_NORMAL : A_REVERSE;
        } else if (cell.Link >= 0 && !S.Coloured()) {
          extra = A_UNDERLINE;
        }
        S.Put(y, x, cell.Glyph, c, extra);
      }
    }
    if (LINES >= 2) {
      Bar(LINES - 1, Message.empty() ? std::string(kKeys) : Message);
    }
    refresh();
  }

  static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

  const HelpContents& H;
  Screen& S;
  Page Current;
  int PageId = kContentsPage;
  std::size_t Top = 0, Left = 0;
  int Selected = -1;
  std::vector<Place> History;
  std::string Message;
  std::u32string LastSearch;
  std::size_t MatchLine = kNoMatch, MatchFrom = 0, MatchTo = 0;
};

}  // namespace

int RunInteractiveView(const HelpContents& h, int first, bool colours) {
  Screen screen(colours);
  if (!screen.Ok()) return -1;
  Viewer(h, screen).Run(first);
  return kToolSound;
}

}  // namespace helpc::tool
