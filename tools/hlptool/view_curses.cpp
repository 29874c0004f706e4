// hlptool view on a terminal: the screen of the browse model (browse.h),
// drawn with the wide-character ncurses, one cell per glyph. The top line
// names the page, the bottom line lists the keys or answers the last one,
// or holds a prompt, with the position on the page at its right; the rows
// between show the page from its top row on.
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <vector>

#include <curses.h>

#include "browse.h"
#include "exit_status.h"
#include "preview.h"
#include "read/cp437.h"

namespace helpc::tool {

namespace {

constexpr Colours kBarColours{0, 7};  // the top and bottom lines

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
    // Where the terminal reports the mouse: clicks at once, and the wheel.
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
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
    case KEY_F(1): return kKeyF1;
    default: return 0;
  }
}

// The glyphs of a bar's text, which is UTF-8: a title's glyphs, or ASCII.
// A byte that begins no UTF-8 character (none does in the reader's text)
// shows as U+FFFD.
std::u32string Glyphs(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8(utf8, i);
    out += c.Length == 0 ? U'\uFFFD' : c.Value;
    i += c.Length == 0 ? 1 : c.Length;
  }
  return out;
}

class Viewer {
 public:
  Viewer(const HelpContents& h, int first, Screen& screen) : Model(h, first), S(screen) {}

  void Run() {
    for (;;) {
      Model.SetSize(LINES - 2, COLS);
      Draw();
      wint_t code = 0;
      const int kind = get_wch(&code);
      if (kind == ERR) continue;
      Model.SetSize(LINES - 2, COLS);
      if (kind == KEY_CODE_YES && code == KEY_MOUSE) {
        Mouse();
        continue;
      }
      if (!Model.Press(KeyOf(kind, code))) return;
    }
  }

 private:
  // A click on the page follows a link; the wheel scrolls.
  void Mouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    if ((event.bstate & BUTTON4_PRESSED) != 0) {
      Model.Press(kKeyWheelUp);
    } else if ((event.bstate & BUTTON5_PRESSED) != 0) {
      Model.Press(kKeyWheelDown);
    } else if ((event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0) {
      Model.Click(event.y - 1, event.x);
    }
  }

  // A bar across row y: `text` from the left, `right` at the right, which
  // keeps its room; text cut short ends in an ellipsis. Returns the column
  // after the text.
  int Bar(int y, const std::string& text, const std::string& right = {}) {
    if (y < 0) return 0;
    const attr_t attr = S.Coloured() ? A_NORMAL : A_REVERSE;
    for (int x = 0; x < COLS; ++x) S.Put(y, x, U' ', kBarColours, attr);
    const std::u32string r = Glyphs(right);
    const int from = static_cast<int>(r.size()) + 2 <= COLS ? COLS - static_cast<int>(r.size()) - 1 : COLS;
    for (std::size_t i = 0; from < COLS && i < r.size(); ++i) {
      S.Put(y, from + static_cast<int>(i), r[i], kBarColours, attr);
    }
    const std::u32string t = Glyphs(text);
    const int room = from < COLS ? from - 1 : COLS;
    int x = 0;
    for (std::size_t i = 0; i < t.size() && x < room; ++i, ++x) {
      const bool cut = x + 1 == room && i + 1 < t.size();
      S.Put(y, x, cut ? U'\u2026' : t[i], kBarColours, attr);
    }
    return x;
  }

  void Draw() {
    erase();
    const Page& page = Model.Current();
    Bar(0, " " + page.Title, Model.Where());
    const int rows = LINES > 2 ? LINES - 2 : 0;
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < COLS; ++x) {
        const BrowseModel::ScreenCell look =
            Model.CellAt(static_cast<std::size_t>(r), static_cast<std::size_t>(x));
        attr_t extra = A_NORMAL;
        if (!S.Coloured()) {
          // Without colours the few distinctions that matter are drawn as
          // attributes.
          switch (look.Is) {
            case BrowseModel::ScreenCell::Kind::kText: break;
            case BrowseModel::ScreenCell::Kind::kLink: extra = A_UNDERLINE; break;
            case BrowseModel::ScreenCell::Kind::kSelectedLink: extra = A_REVERSE | A_BOLD; break;
            case BrowseModel::ScreenCell::Kind::kMatch: extra = A_REVERSE; break;
            case BrowseModel::ScreenCell::Kind::kMark: extra = A_REVERSE | A_BOLD; break;
          }
        }
        S.Put(r + 1, x, look.Glyph, look.Colour, extra);
      }
    }
    if (LINES >= 2) {
      if (const BrowseModel::Prompt* asked = Model.Asking()) {
        // The end of the words, where the typing goes on, stays in sight.
        std::u32string shown(1, static_cast<char32_t>(asked->Lead));
        shown += asked->Typed;
        const std::size_t room = COLS > 2 ? static_cast<std::size_t>(COLS) - 2 : 1;
        if (shown.size() > room) shown.replace(0, shown.size() - room + 1, 1, U'\u2026');
        std::string typed;
        for (const char32_t c : shown) AppendUtf8(typed, c);
        const int x = Bar(LINES - 1, typed, COLS >= 50 ? "Enter: go  Esc: cancel" : "");
        curs_set(1);
        move(LINES - 1, x < COLS ? x : COLS - 1);
      } else {
        const bool brief = COLS < 60;
        const std::string where = Model.Position(brief);
        const std::size_t widest = Model.PositionWidth(brief);
        const std::size_t room =
            COLS > static_cast<int>(widest) + 2 ? static_cast<std::size_t>(COLS) - widest - 2 : 0;
        // An answer, and on a screen too narrow for both the help and quit
        // keys, take the room of the position.
        const std::string& said = Model.Message();
        const std::string bar = said.empty() ? KeyBar(room) : said;
        const bool both = bar.size() + where.size() + 3 <= static_cast<std::size_t>(COLS);
        Bar(LINES - 1, bar, both || (said.empty() && bar.size() <= room) ? where : "");
        curs_set(0);
      }
    }
    refresh();
  }

  BrowseModel Model;
  Screen& S;
};

}  // namespace

int RunInteractiveView(const HelpContents& h, int first, bool colours) {
  Screen screen(colours);
  if (!screen.Ok()) return -1;
  Viewer(h, first, screen).Run();
  return kToolSound;
}

}  // namespace helpc::tool
