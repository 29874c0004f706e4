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

struct Text {
  static constexpr int kMax = 255;

  unsigned char c[kMax];
  int n = 0;

  Text() = default;
  explicit Text(std::string_view s) { Append(s); }

  int Length() const { return n; }
  bool Empty() const { return n == 0; }
  // Character at 1-based position p; callers check 1 <= p <= Length().
  unsigned char At(int p) const { return c[p - 1]; }
  unsigned char Last() const { return c[n - 1]; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(c), static_cast<std::size_t>(n)};
  }
  std::string Str() const { return std::string(View()); }

  void Clear() { n = 0; }
  void Push(unsigned char ch) {
    if (n < kMax) c[n++] = ch;
  }
  void Pop() { --n; }
  void Append(std::string_view s) {
    std::size_t k = s.size();
    if (k > static_cast<std::size_t>(kMax - n)) k = static_cast<std::size_t>(kMax - n);
    if (k != 0) std::memcpy(c + n, s.data(), k);
    n += static_cast<int>(k);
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
  int keep = n - at;  // characters that move right
  if (keep > kMax - at - k) keep = kMax - at - k;
  if (keep > 0) std::memmove(c + at + k, c + at, static_cast<std::size_t>(keep));
  if (k > 0) std::memcpy(c + at, s.data(), static_cast<std::size_t>(k));
  n = at + k + (keep > 0 ? keep : 0);
}

inline void Text::Erase(int from, int to) {
  if (to <= from) return;
  // to may be Length() + 1: c + (to - 1) is then the end of the text, never
  // a pointer past it.
  std::memmove(c + (from - 1), c + (to - 1), static_cast<std::size_t>(n - (to - 1)));
  n -= to - from;
}

// Concatenation as a message is built: "Cannot open " followed by a name.
inline Text Concat(std::string_view a, std::string_view b) {
  Text t(a);
  t.Append(b);
  return t;
}

}  // namespace helpc
