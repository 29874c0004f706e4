#include "code_page.h"

#include <array>

namespace helpc::lsp {

namespace {

// Bytes 0x80 to 0xFF of code page 437; bytes below 0x80 are ASCII.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<CodePage> ParseCodePage(std::string_view name) {
  std::string n;
  for (const char ch : name) n += Lower(ch);
  if (n == "cp437" || n == "437" || n == "ibm437") return CodePage::kCp437;
  if (n == "latin1" || n == "latin-1" || n == "iso-8859-1" || n == "iso8859-1") return CodePage::kLatin1;
  return std::nullopt;
}

char32_t ToUnicode(CodePage page, unsigned char b) {
  if (b < 0x80 || page == CodePage::kLatin1) return b;
  return kCp437High[b - 0x80];
}

std::string BytesToUtf8(CodePage page, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) AppendUtf8(out, ToUnicode(page, static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToBytes(CodePage page, std::string_view utf8, std::vector<std::uint32_t>* wide) {
  // The reverse of the CP437 table, for the characters it holds.
  static const auto kReverse = [] {
    std::array<unsigned char, 0x2600> r{};
    for (int i = 0; i < 128; ++i) r[kCp437High[i]] = static_cast<unsigned char>(0x80 + i);
    return r;
  }();
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    int more = 0;
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0) {
      c = b0 & 0x1F;
      more = 1;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      c = b0 & 0x0F;
      more = 2;
    } else if (b0 >= 0xF0 && b0 < 0xF5) {
      c = b0 & 0x07;
      more = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; ok && k <= more; ++k) {
      if (i + static_cast<std::size_t>(k) >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(more) + 1;
    if (c >= 0x10000 && wide != nullptr) wide->push_back(static_cast<std::uint32_t>(out.size()));
    int byte = -1;
    if (c < 0x80) {
      byte = static_cast<int>(c);
    } else if (page == CodePage::kLatin1) {
      byte = c < 0x100 ? static_cast<int>(c) : -1;
    } else if (c < kReverse.size() && kReverse[c] != 0) {
      byte = kReverse[c];
    }
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace helpc::lsp
