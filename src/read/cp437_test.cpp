#include "read/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace helpc::read {
namespace {

constexpr const char* kCharmap = "/usr/share/i18n/charmaps/IBM437.gz";

// The printable bytes are the system's IBM437 charmap, where it is installed.
TEST(Cp437, PrintableBytesAreTheCharmaps) {
  if (!std::filesystem::exists(kCharmap)) GTEST_SKIP() << "no " << kCharmap << " (Debian's locales)";
  std::FILE* in = popen((std::string("gzip -dc ") + kCharmap).c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::map<int, char32_t> charmap;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    unsigned code = 0, byte = 0;
    if (std::sscanf(buffer, "<U%x> /x%x", &code, &byte) == 2) charmap[static_cast<int>(byte)] = code;
  }
  pclose(in);
  ASSERT_EQ(charmap.size(), 256u);
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(b)), charmap[b]) << "byte " << b;
  }
}

// Every byte is something a terminal shows: no control code of Unicode's
// (C0, DEL, C1), and apart from 0 and the blank no two bytes alike.
TEST(Cp437, EveryByteIsAGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t g = Cp437Glyph(static_cast<unsigned char>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b;
  }
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437Glyph(1), U'☺');
  EXPECT_EQ(Cp437Glyph(3), U'♥');
  EXPECT_EQ(Cp437Glyph(13), U'♪');
  EXPECT_EQ(Cp437Glyph(16), U'►');
  EXPECT_EQ(Cp437Glyph(127), U'⌂');
}

TEST(Cp437, Utf8) {
  std::string s;
  for (const char32_t c : {U'A', U'\u00e9', U'\u2302', U'\U0001F600'}) AppendUtf8(s, c);
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x8c\x82\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace helpc::read
