#include "view_keys.h"

namespace helpc::tool {

namespace {

constexpr KeyHelp kHelp[] = {
    {"Tab, Shift-Tab", "choose the next, the previous link that leads somewhere", "Tab", "link"},
    {"Enter", "follow the chosen link", "Enter", "follow"},
    {"Backspace", "go back to the page before, through the whole history", "Bksp", "back"},
    {"n, p", "the next, the previous section", "n/p", "section"},
    {"c", "the contents by area, each section a link", "c", "contents"},
    {"/",
     "search the text of every page for a word (letter case ignored), from the place shown on through the later "
     "sections and round; `/` and Enter alone searches again",
     "/", "search"},
    {"Up, Down, PgUp, PgDn (Space), Home, End", "scroll; Left and Right scroll sideways", "", ""},
    {"q", "quit", "q", "quit"},
};

constexpr KeyBinding kBindings[] = {
    {U'\t', ViewAction::kNextLink, 0},
    {kKeyBackTab, ViewAction::kPreviousLink, 0},
    {U'\n', ViewAction::kFollow, 1},
    {U'\r', ViewAction::kFollow, 1},
    {kKeyEnter, ViewAction::kFollow, 1},
    {kKeyBackspace, ViewAction::kBack, 2},
    {127, ViewAction::kBack, 2},
    {8, ViewAction::kBack, 2},
    {U'n', ViewAction::kNextSection, 3},
    {U'p', ViewAction::kPreviousSection, 3},
    {U'c', ViewAction::kContents, 4},
    {U'/', ViewAction::kSearch, 5},
    {kKeyUp, ViewAction::kLineUp, 6},
    {kKeyDown, ViewAction::kLineDown, 6},
    {kKeyPageUp, ViewAction::kPageUp, 6},
    {kKeyPageDown, ViewAction::kPageDown, 6},
    {U' ', ViewAction::kPageDown, 6},
    {kKeyHome, ViewAction::kTop, 6},
    {kKeyEnd, ViewAction::kBottom, 6},
    {kKeyLeft, ViewAction::kLeft, 6},
    {kKeyRight, ViewAction::kRight, 6},
    {kKeyResize, ViewAction::kResize, -1},
    {U'q', ViewAction::kQuit, 7},
    {U'Q', ViewAction::kQuit, 7},
};

}  // namespace

std::span<const KeyHelp> ViewKeyHelp() { return kHelp; }
std::span<const KeyBinding> ViewKeyBindings() { return kBindings; }

ViewAction ActionOf(Key key) {
  for (const KeyBinding& b : kBindings) {
    if (b.Pressed == key) return b.Action;
  }
  return ViewAction::kNone;
}

std::string KeyBar() {
  std::string bar;
  for (const KeyHelp& h : kHelp) {
    if (h.BarKeys.empty()) continue;
    if (!bar.empty()) bar += ' ';
    bar += ' ';
    bar += h.BarKeys;
    bar += ' ';
    bar += h.BarLabel;
  }
  return bar;
}

}  // namespace helpc::tool
