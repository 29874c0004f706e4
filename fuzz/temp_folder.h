// A private folder for a fuzz target's files, removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace helpc::fuzz {

// Scratch files go to memory: /dev/shm where it is a folder (the targets
// write a file for every input, and on a busy disk that write is most of a
// run), the temporary folder elsewhere.
inline std::filesystem::path ScratchRoot() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

struct TempFolder {
  std::filesystem::path Dir;
  explicit TempFolder(const std::string& prefix) {
    std::string templ = (ScratchRoot() / (prefix + "-XXXXXX")).string();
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

// The source and the help file of a compile target's runs, in a private
// folder kept for the whole fuzzing run.
struct CompileFolder {
  TempFolder Temp{"helpc-fuzz"};
  std::string Source = Temp / "src.txt";
  std::string Help = Temp / "out.hlp";

  // Writes the fuzzer's bytes as the source.
  void WriteSource(const std::uint8_t* data, std::size_t size) const {
    std::FILE* out = std::fopen(Source.c_str(), "wb");
    if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) {
      std::abort();
    }
  }
};

inline const CompileFolder& PrivateCompileFolder() {
  static const CompileFolder folder;
  return folder;
}

}  // namespace helpc::fuzz
