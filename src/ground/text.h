// A text of at most 255 single-byte characters, addressed by 1-based
// positions as the compiler's scanners do. Every operation that would make
// it longer keeps its first 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace helpc {

// The bytes that shape a source: a CR ends a line (an LF right after it
// belongs to the line end), and a ^Z ends the text.
inline constexpr unsigned char kCR = 13;
inline constexpr unsigned char kLF = 10;
inline constexpr unsigned char kCtrlZ = 26;

// Appends `\xNN`, the byte's two hexadecimal digits in capitals: how
// every report shows a byte it does not print as itself.
inline void AppendHexEscape(std::string& to, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  to += "\\x";
  to += kHex[b >> 4];
  to += kHex[b & 15];
}

struct Text {
  static constexpr int kMax = 255;

  unsigned char Chars[kMax];
  int Count = 0;

  Text() = default;
  explicit Text(std::string_view s) { Append(s); }

  int Length() const { return Count; }
  bool Empty() const { return Count == 0; }
  // Character at 1-based position p; callers check 1 <= p <= Length().
  unsigned char At(int p) const { return Chars[p - 1]; }
  unsigned char Last() const { return Chars[Count - 1]; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(Chars), static_cast<std::size_t>(Count)};
  }
  std::string Str() const { return std::string(View()); }

  void Clear() { Count = 0; }
  void Push(unsigned char ch) {
    if (Count < kMax) Chars[Count++] = ch;
  }
  void Pop() { --Count; }
  void Append(std::string_view s) {
    std::size_t k = s.size();
    if (k > static_cast<std::size_t>(kMax - Count)) k = static_cast<std::size_t>(kMax - Count);
    if (k != 0) std::memcpy(Chars + Count, s.data(), k);
    Count += static_cast<int>(k);
  }
  void Append(const Text& t) { Append(t.View()); }
  // Inserts s before position p (1 <= p <= Length() + 1); what grows past
  // 255 characters is lost from the end.
  void Insert(int p, std::string_view s);
  // Deletes the characters from position from up to, not including, to.
  void Erase(int from, int to);

  bool operator==(const Text& o) const { return View() == o.View(); }
  bool operator==(std::string_view s) const { return View() == s; }
};

inline void Text::Insert(int p, std::string_view s) {
  const int at = p - 1;
  int k = static_cast<int>(s.size());
  if (k > kMax - at) k = kMax - at;
  int keep = Count - at;  // characters that move right
  if (keep > kMax - at - k) keep = kMax - at - k;
  if (keep > 0) std::memmove(Chars + at + k, Chars + at, static_cast<std::size_t>(keep));
  if (k > 0) std::memcpy(Chars + at, s.data(), static_cast<std::size_t>(k));
  Count = at + k + (keep > 0 ? keep : 0);
}

inline void Text::Erase(int from, int to) {
  if (to <= from) return;
  // to may be Length() + 1: Chars + (to - 1) is then the end of the text, never
  // a pointer past it.
  std::memmove(Chars + (from - 1), Chars + (to - 1), static_cast<std::size_t>(Count - (to - 1)));
  Count -= to - from;
}

// Copies the n bytes (at most a line's 255) at `from` to `to`, which do not
// overlap: 16 at a time, the last 16 overlapping the ones before, and a
// short text in words that overlap. No byte outside either range is read or
// written. A variable-length memcpy that the compiler inlines becomes a
// rep movs here, whose start costs more than a whole line.
inline void CopyLineBytes(unsigned char* to, const unsigned char* from, std::size_t n) {
  const auto copy = [&](std::size_t at, auto width) {
    unsigned char piece[decltype(width)::value];
    std::memcpy(piece, from + at, sizeof piece);
    std::memcpy(to + at, piece, sizeof piece);
  };
  using W16 = std::integral_constant<std::size_t, 16>;
  using W8 = std::integral_constant<std::size_t, 8>;
  using W4 = std::integral_constant<std::size_t, 4>;
  if (n >= 16) {
    for (std::size_t k = 0; k + 16 < n; k += 16) copy(k, W16{});
    copy(n - 16, W16{});
  } else if (n >= 8) {
    copy(0, W8{});
    copy(n - 8, W8{});
  } else if (n >= 4) {
    copy(0, W4{});
    copy(n - 4, W4{});
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

}  // namespace helpc
