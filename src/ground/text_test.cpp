#include "ground/text.h"

#include <gtest/gtest.h>

#include <memory>

namespace helpc {
namespace {

// Every length a line can have, from and to blocks of exactly that size
// (the sanitizers catch a byte read or written outside them), the bytes
// around the target untouched.
TEST(CopyLineBytes, CopiesExactlyTheBytesAsked) {
  for (std::size_t n = 0; n <= static_cast<std::size_t>(Text::kMax); ++n) {
    const auto from = std::make_unique<unsigned char[]>(n);
    for (std::size_t k = 0; k < n; ++k) from[k] = static_cast<unsigned char>(k * 7 + 1);
    const auto to = std::make_unique<unsigned char[]>(n + 2);
    for (std::size_t k = 0; k < n + 2; ++k) to[k] = 0xEE;
    CopyLineBytes(to.get() + 1, from.get(), n);
    EXPECT_EQ(to[0], 0xEE) << n;
    EXPECT_EQ(to[n + 1], 0xEE) << n;
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(to[k + 1], from[k]) << n << " " << k;
  }
}

}  // namespace
}  // namespace helpc
