/*
 * Keeps the keys of the view in two tables, one of help texts and one of bindings, and answers
 * from them what a key does and what the key bar says. A binding names its help row by number, so
 * the two tables must change together. The bar is made from the help rows that have a bar text,
 * less those that a narrow screen has no room for.
 */
#include "view_keys.h"

#include <vector>

namespace helpc::tool {

namespace {

// The order counts twice: it is the order of the bar, and the bindings below point to rows by
// their place from 0, so a row put in between shifts the numbers after it. The last number is the
// rank in the bar: 8 leaves first, 1 last, and 0 stays at any width. Rows with empty bar texts
// never reach the bar.
constexpr KeyHelp kHelp[] = {
    {"Tab, Shift-Tab", "choose the next, the previous link that leads somewhere", "Tab", "link", 2},
    {"Enter, a click", "follow the chosen link; a click of the mouse follows the link clicked", "Enter", "follow", 5},
    {"Backspace", "go back to the page before, through the whole history", "Bksp", "back", 3},
    {"], [", "the next, the previous section", "]/[", "section", 6},
    {"c", "the contents by area, each section a link", "c", "contents", 7},
    {"NUMBER g, :",
     "go to a section: its number typed before g (as 12g), or : and its name, the start of its name or its "
     "number, then Enter; for a name that no section has, the nearest is offered",
     ":", "go to",
     8},
    {"/",
     "search the text of every page for a word (letter case ignored), from the place shown on through the later "
     "sections and round, every match on the page marked; `/` and Enter alone searches again",
     "/", "search", 1},
    {"n, N", "the next, the previous match of the last search", "n/N", "match", 4},
    {"j, k, Down, Up", "down, up a line; the mouse wheel scrolls three lines", "", ""},
    {"Space, b, PgDn, PgUp", "down, up a screen; Space at the end of a section's page goes on to the next section",
     "", ""},
    {"g, G, Home, End", "the top, the end of the page", "", ""},
    {"S", "cut long lines (a mark shows where a line goes on) or wrap them again", "", ""},
    {"Left, Right", "scroll sideways while long lines are cut", "", ""},
    {"Esc", "cancel a prompt or a number being typed; leave the help screen", "", ""},
    {"?, h, F1", "this help screen; q, Esc or Backspace goes back", "?", "help", 0},
    {"q", "quit (on the help screen: go back)", "q", "quit", 0},
};

// The last number is the row in kHelp, -1 for an event that is no key to explain. Backspace has
// three entries because terminals may send it as a key code, as 127 or as 8. The digits share one
// action, so whoever handles it must take the value from the key itself.
constexpr KeyBinding kBindings[] = {
    {U'\t', ViewAction::kNextLink, 0},
    {kKeyBackTab, ViewAction::kPreviousLink, 0},
    {U'\n', ViewAction::kFollow, 1},
    {U'\r', ViewAction::kFollow, 1},
    {kKeyEnter, ViewAction::kFollow, 1},
    {kKeyBackspace, ViewAction::kBack, 2},
    {127, ViewAction::kBack, 2},
    {8, ViewAction::kBack, 2},
    {U']', ViewAction::kNextSection, 3},
    {U'[', ViewAction::kPreviousSection, 3},
    {U'c', ViewAction::kContents, 4},
    {U'0', ViewAction::kCount, 5},
    {U'1', ViewAction::kCount, 5},
    {U'2', ViewAction::kCount, 5},
    {U'3', ViewAction::kCount, 5},
    {U'4', ViewAction::kCount, 5},
    {U'5', ViewAction::kCount, 5},
    {U'6', ViewAction::kCount, 5},
    {U'7', ViewAction::kCount, 5},
    {U'8', ViewAction::kCount, 5},
    {U'9', ViewAction::kCount, 5},
    {U':', ViewAction::kGoTo, 5},
    {U'/', ViewAction::kSearch, 6},
    {U'n', ViewAction::kNextMatch, 7},
    {U'N', ViewAction::kPreviousMatch, 7},
    {U'j', ViewAction::kLineDown, 8},
    {kKeyDown, ViewAction::kLineDown, 8},
    {U'k', ViewAction::kLineUp, 8},
    {kKeyUp, ViewAction::kLineUp, 8},
    {kKeyWheelDown, ViewAction::kWheelDown, 8},
    {kKeyWheelUp, ViewAction::kWheelUp, 8},
    {U' ', ViewAction::kPageDownOrNext, 9},
    {kKeyPageDown, ViewAction::kPageDown, 9},
    {U'b', ViewAction::kPageUp, 9},
    {kKeyPageUp, ViewAction::kPageUp, 9},
    {U'g', ViewAction::kTop, 10},
    {kKeyHome, ViewAction::kTop, 10},
    {U'G', ViewAction::kBottom, 10},
    {kKeyEnd, ViewAction::kBottom, 10},
    {U'S', ViewAction::kWrap, 11},
    {kKeyLeft, ViewAction::kLeft, 12},
    {kKeyRight, ViewAction::kRight, 12},
    {kKeyEscape, ViewAction::kCancel, 13},
    {U'?', ViewAction::kHelp, 14},
    {U'h', ViewAction::kHelp, 14},
    {kKeyF1, ViewAction::kHelp, 14},
    {kKeyResize, ViewAction::kResize, -1},
    {U'q', ViewAction::kQuit, 15},
    {U'Q', ViewAction::kQuit, 15},
};

// A space, the keys, a space and the label, just as KeyBar writes them: 7 for q and quit. Sizes
// are in bytes, which equal columns while the texts are ASCII.
std::size_t EntryWidth(const KeyHelp& h) { return 1 + h.BarKeys.size() + 1 + h.BarLabel.size(); }

}  // namespace

std::span<const KeyHelp> ViewKeyHelp() { return kHelp; }
std::span<const KeyBinding> ViewKeyBindings() { return kBindings; }

// The first match wins, so a second binding of a key would have no effect. An unbound key, such as
// the 0 that stands for an unknown one, gives kNone.
ViewAction ActionOf(Key key) {
  for (const KeyBinding& b : kBindings) {
    if (b.Pressed == key) return b.Action;
  }
  return ViewAction::kNone;
}

// The full bar takes 105 columns. For a width of 80 the ranks 8, 7 and 6 leave in turn, which
// gives 96, 84 and then 71. Help and quit stay even when their 15 columns are more than `width`,
// so a caller must be ready for a longer text.
std::string KeyBar(std::size_t width) {
  // The entries kept: from every one, those of the highest rank leave first
  // until the rest fit.
  std::vector<const KeyHelp*> kept;
  for (const KeyHelp& h : kHelp) {
    if (!h.BarKeys.empty()) kept.push_back(&h);
  }
  const auto length = [&] {
    std::size_t n = 0;
    // One more column for the space between entries; n is 0 only before the first.
    for (const KeyHelp* h : kept) n += (n == 0 ? 0 : 1) + EntryWidth(*h);
    return n;
  };
  while (length() > width) {
    auto highest = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if ((*it)->BarRank > 0 && (highest == kept.end() || (*it)->BarRank >= (*highest)->BarRank)) highest = it;
    }
    // Only entries of rank 0 are left: without this stop, erase would be given the end iterator.
    if (highest == kept.end()) break;
    kept.erase(highest);
  }
  std::string bar;
  for (const KeyHelp* h : kept) {
    if (!bar.empty()) bar += ' ';
    bar += ' ';
    bar += h->BarKeys;
    bar += ' ';
    bar += h->BarLabel;
  }
  return bar;
}

}  // namespace helpc::tool
