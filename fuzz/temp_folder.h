// A private folder for a fuzz target's files, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace helpc::fuzz {

struct TempFolder {
  std::filesystem::path Dir;
  explicit TempFolder(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    Dir = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return (Dir / name).string(); }
};

}  // namespace helpc::fuzz
