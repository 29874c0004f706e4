// The keys of the interactive view: one table that the key handler, the key
// bar and the help on keys are all made from. A key is a character, or one
// of the named keys below, which stand above every character.
#pragma once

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
  kSearch,  // asks for the words first
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kTop,
  kBottom,
  kLeft,
  kRight,
  kResize,
  kQuit,
};

// One line of the help on keys: the keys as a reader names them, what they
// do, and the entry of the key bar (none where BarKeys is empty).
struct KeyHelp {
  std::string_view Keys;
  std::string_view Does;
  std::string_view BarKeys;
  std::string_view BarLabel;
};

// One key and its action; Help is its line of the help on keys.
struct KeyBinding {
  Key Pressed;
  ViewAction Action;
  int Help;
};

std::span<const KeyHelp> ViewKeyHelp();
std::span<const KeyBinding> ViewKeyBindings();

// The action of a key; kNone for a key that does nothing.
ViewAction ActionOf(Key key);

// The key bar: each entry of the help on keys that has one, " KEYS LABEL",
// the entries apart by a blank.
std::string KeyBar();

}  // namespace helpc::tool
