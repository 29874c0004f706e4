// The section lookup: the vector key scan (where the processor has AVX2)
// and the portable one must find what a plain walk over the names finds,
// the first equal name in section order, for every count of sections.
#include "compile/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace helpc {
namespace {

// The first of sections 0 to last whose name is `name`, walked one by one.
int Walk(const std::vector<std::string>& names, int last, const std::string& name) {
  for (int k = 0; k <= last; ++k) {
    if (names[static_cast<std::size_t>(k)] == name) return k;
  }
  return -1;
}

// `name` at the end of a heap block of its own size: the key and the
// lookup must read no byte past it.
int Find(const SectionNames& names, int last, const std::string& name, bool portable) {
  const auto bytes = std::make_unique<unsigned char[]>(name.size() + 1);
  unsigned char* at = bytes.get() + 1;
  std::memcpy(at, name.data(), name.size());
  const int count = static_cast<int>(name.size());
  return portable ? FindSectionPortable(names, last, at, count) : FindSection(names, last, at, count);
}

TEST(FindSection, BothKeyScansFindTheFirstEqualName) {
  std::vector<std::string> names;
  for (int k = 0; k < kMaxSections; ++k) names.push_back("SECTION " + std::to_string(k * 7919 % 100003));
  // Twins: the first one is found. Names that differ in one byte or in
  // length only; a name of 80 characters.
  names[70] = names[3] = "TWIN";
  names[1999] = names[64] = "TWIN AT A BLOCK START";
  names[230] = names[200] = "TWINS IN ONE BLOCK";
  names[3999] = std::string(80, 'L');
  names[3998] = std::string(79, 'L');
  names[100] = "A";
  const auto table = std::make_unique<SectionNames>();
  for (int k = 0; k < kMaxSections; ++k) StoreSectionName(*table, k, Text(names[static_cast<std::size_t>(k)]));

  // Names that share a key with a registered one, but not its bytes: the
  // key alone must not decide.
  std::vector<std::string> sought = {"TWIN", "TWIN AT A BLOCK START", "TWINS IN ONE BLOCK",
                                     std::string(80, 'L'), std::string(79, 'L'), std::string(81, 'L'),
                                     "A", "", "NOT THERE", names[0], names[15], names[16],
                                     names[63], names[1000], names[3997]};
  const std::uint16_t key = NameKey(Text("TWIN"));
  for (int k = 0, found = 0; found < 3 && k < 2000000; ++k) {
    const std::string other = "X" + std::to_string(k);
    if (NameKey(Text(other)) == key) {
      sought.push_back(other);
      ++found;
    }
  }
  ASSERT_GE(sought.size(), 18u);

  for (const int last :
       {-1, 0, 2, 3, 15, 16, 17, 63, 64, 65, 70, 127, 128, 129, 200, 255, 256, 1000, 1999, 3998, 3999}) {
    for (const std::string& name : sought) {
      SCOPED_TRACE("last " + std::to_string(last) + " name [" + name + "]");
      const int want = name.size() > 80 ? -1 : Walk(names, last, name);
      EXPECT_EQ(Find(*table, last, name, false), want);
      EXPECT_EQ(Find(*table, last, name, true), want);
      EXPECT_EQ(FindSection(*table, last, Text(name)), want);
    }
  }
}

// Keys that agree leave the decision to the bytes: a name whose stored
// copy differs in any one byte is not found, for every length.
TEST(FindSection, AnEqualKeyIsCheckedByteByByte) {
  const auto table = std::make_unique<SectionNames>();
  for (int n = 1; n <= kMaxNameLength; ++n) {
    std::string name;
    for (int k = 0; k < n; ++k) name += static_cast<char>('A' + k % 26);
    StoreSectionName(*table, 0, Text(name));
    // The copy a lookup compares: the head of a short name, else the whole.
    unsigned char* stored = n <= SectionNames::kHead ? table->Head[0] : table->Chars[0];
    for (int p = 0; p < n; ++p) {
      stored[p] ^= 1;
      EXPECT_EQ(Find(*table, 0, name, false), -1) << n << " " << p;
      EXPECT_EQ(Find(*table, 0, name, true), -1) << n << " " << p;
      stored[p] ^= 1;
    }
    EXPECT_EQ(Find(*table, 0, name, false), 0) << n;
  }
}

TEST(NameKey, TheSameForATextAndItsBytes) {
  // Every length up to 80, so that each way of reading the last word is
  // taken; the bytes lie at the end of a block of their own size.
  std::string name;
  for (int n = 0; n <= 80; ++n) {
    const auto bytes = std::make_unique<unsigned char[]>(static_cast<std::size_t>(n) + 1);
    std::memcpy(bytes.get(), name.data(), name.size());
    EXPECT_EQ(NameKey(bytes.get(), n), NameKey(Text(name))) << n;
    name.push_back(static_cast<char>('A' + n % 26));
  }
}

}  // namespace
}  // namespace helpc
