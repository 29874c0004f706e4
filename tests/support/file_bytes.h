// A test's files as bytes: written whole, and read back whole.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace helpc::test_support {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file, or nothing when there is none.
inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace helpc::test_support
