// The keys of the interactive view: one table that the key handler, the key
// bar and the help screen are all made from. A key is a character, or one
// of the named keys below, which stand above every character.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace helpc::tool {

using Key = char32_t;

inline constexpr Key kKeyBackTab = 0x110001;
inline constexpr Key kKeyEnter = 0x110002;
inline constexpr Key kKeyBackspace = 0x110003;
inline constexpr Key kKeyUp = 0x110004;
inline constexpr Key kKeyDown = 0x110005;
inline constexpr Key kKeyPageUp = 0x110006;
inline constexpr Key kKeyPageDown = 0x110007;
inline constexpr Key kKeyHome = 0x110008;
inline constexpr Key kKeyEnd = 0x110009;
inline constexpr Key kKeyLeft = 0x11000A;
inline constexpr Key kKeyRight = 0x11000B;
inline constexpr Key kKeyResize = 0x11000C;  // the window changed its size
inline constexpr Key kKeyF1 = 0x11000D;
inline constexpr Key kKeyWheelUp = 0x11000E;  // the mouse wheel, a notch
inline constexpr Key kKeyWheelDown = 0x11000F;
inline constexpr Key kKeyEscape = 27;

// What a key asks the view to do.
enum class ViewAction {
  kNone,
  kNextLink,
  kPreviousLink,
  kFollow,
  kBack,
  kNextSection,
  kPreviousSection,
  kContents,
  kSearch,        // asks for the words first
  kNextMatch,
  kPreviousMatch,
  kGoTo,          // asks for a section's name or number first
  kCount,         // a digit of the number that g takes
  kLineUp,
  kLineDown,
  kWheelUp,       // three lines
  kWheelDown,
  kPageUp,
  kPageDown,
  kPageDownOrNext,  // a screen down; at the end of a page, the next section
  kTop,           // with a number typed before it: that section
  kBottom,
  kLeft,
  kRight,
  kWrap,          // long lines wrapped or cut
  kHelp,
  kCancel,
  kResize,
  kQuit,
};

// One line of the help screen: the keys as a reader names them, what they
// do, and the entry of the key bar (none where BarKeys is empty). Where the
// bar is too narrow for every entry, the entries of the highest BarRank go
// first; rank 0 stays always.
struct KeyHelp {
  std::string_view Keys;
  std::string_view Does;
  std::string_view BarKeys;
  std::string_view BarLabel;
  int BarRank = 0;
};

// One key and its action; Help is its line of the help screen.
struct KeyBinding {
  Key Pressed;
  ViewAction Action;
  int Help;
};

std::span<const KeyHelp> ViewKeyHelp();
std::span<const KeyBinding> ViewKeyBindings();

// The action of a key; kNone for a key that does nothing.
ViewAction ActionOf(Key key);

// The key bar: the entries of the help screen that have one, " KEYS LABEL",
// the entries apart by a blank, as many as fit in `width` columns (those
// of rank 0 even when they do not); without a width, every entry.
std::string KeyBar(std::size_t width = static_cast<std::size_t>(-1));

}  // namespace helpc::tool
