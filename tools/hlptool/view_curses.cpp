// hlptool view on a terminal: the screen of the browse model (browse.h),
// drawn with the wide-character ncurses, one cell per glyph. The top line names the page,
// the bottom line lists the keys or answers the last one; the lines between
// show the page from its top line on.
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <vector>

#include <curses.h>

#include "browse.h"
#include "exit_status.h"
#include "preview.h"

namespace helpc::tool {

namespace {

constexpr Colours kBarColours{0, 7};    // the top and bottom lines
constexpr Colours kMatchColours{0, 14};  // a word found by a search

// The curses colour of a palette number: the text screen orders the colour
// bits blue, green, red; curses, as ANSI, red, green, blue.
short CursesColour(std::uint8_t c) {
  return static_cast<short>(AnsiColourOf(c) | (c & 8));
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

// The key of a curses key code; 0 for one that the view does not know.
Key KeyOf(int kind, wint_t code) {
  if (kind != KEY_CODE_YES) return static_cast<Key>(code);
  switch (code) {
    case KEY_BTAB: return kKeyBackTab;
    case KEY_ENTER: return kKeyEnter;
    case KEY_BACKSPACE: return kKeyBackspace;
    case KEY_UP: return kKeyUp;
    case KEY_DOWN: return kKeyDown;
    case KEY_PPAGE: return kKeyPageUp;
    case KEY_NPAGE: return kKeyPageDown;
    case KEY_HOME: return kKeyHome;
    case KEY_END: return kKeyEnd;
    case KEY_LEFT: return kKeyLeft;
    case KEY_RIGHT: return kKeyRight;
    case KEY_RESIZE: return kKeyResize;
    default: return 0;
  }
}

class Viewer {
 public:
  Viewer(const HelpContents& h, int first, Screen& screen) : Model(h, first), S(screen), Keys(KeyBar()) {}

  void Run() {
    for (;;) {
      Draw();
      wint_t code = 0;
      const int kind = get_wch(&code);
      if (kind == ERR) continue;
      const ViewAction action = ActionOf(KeyOf(kind, code));
      Model.SetSize(LINES - 2, COLS);
      if (!Model.Act(action)) return;
      if (action == ViewAction::kSearch) Model.SearchFor(Prompt("/"));
    }
  }

 private:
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
    Model.SetSize(LINES - 2, COLS);
    erase();
    const Page& page = Model.Current();
    Bar(0, " " + page.Title, Model.Where());
    const int rows = LINES > 2 ? LINES - 2 : 0;
    const BrowseModel::Match& match = Model.Found();
    for (int r = 0; r < rows; ++r) {
      const std::size_t index = Model.Top() + static_cast<std::size_t>(r);
      const int y = r + 1;
      const PageLine* line = index < page.Lines.size() ? &page.Lines[index] : nullptr;
      for (int x = 0; x < COLS; ++x) {
        const std::size_t i = Model.Left() + static_cast<std::size_t>(x);
        if (line == nullptr || i >= line->size()) {
          S.Put(y, x, U' ', kDefaultColours);
          continue;
        }
        const Cell& cell = (*line)[i];
        Colours c = cell.Colour;
        attr_t extra = A_NORMAL;
        const bool selected = cell.Link >= 0 && cell.Link == Model.Selected();
        const bool found = index == match.Line && i >= match.From && i < match.To;
        if (selected) {
          c = kSelectedLinkColours;
          extra = S.Coloured() ? A_NORMAL : A_REVERSE | A_BOLD;
        } else if (found) {
          c = kMatchColours;
          extra = S.Coloured() ? A_NORMAL : A_REVERSE;
        } else if (cell.Link >= 0 && !S.Coloured()) {
          extra = A_UNDERLINE;
        }
        S.Put(y, x, cell.Glyph, c, extra);
      }
    }
    if (LINES >= 2) Bar(LINES - 1, Model.Message().empty() ? Keys : Model.Message());
    refresh();
  }

  BrowseModel Model;
  Screen& S;
  const std::string Keys;
};

}  // namespace

int RunInteractiveView(const HelpContents& h, int first, bool colours) {
  Screen screen(colours);
  if (!screen.Ok()) return -1;
  Viewer(h, first, screen).Run();
  return kToolSound;
}

}  // namespace helpc::tool
