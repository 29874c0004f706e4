// What hlptool's tests share: files read and written whole, a source
// compiled in-process, and the whole tool run in-process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "ground/sinks.h"
#include "hlptool.h"
#include "temp_dir.h"

namespace helpc::test_support {

using Bytes = std::vector<unsigned char>;

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The source's lines, each ended by CR LF.
inline std::string Source(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Compiles `source` in-process; the run must be clean.
inline Bytes Compile(const std::string& source) {
  TempDir dir;
  WriteText(dir / "source.txt", source);
  StringSink diagnostics, errors;
  const int status = RunHelpc({(dir / "source.txt").string(), (dir / "source.hlp").string()}, diagnostics, errors);
  EXPECT_EQ(status, kExitClean) << diagnostics.Written << errors.Written;
  EXPECT_EQ(diagnostics.Written, "");
  const std::string bytes = ReadText(dir / "source.hlp");
  return Bytes(bytes.begin(), bytes.end());
}

struct ToolRun {
  int Status;
  std::string Out, Err;
};

// `hlptool ARGS...` in-process.
inline ToolRun Hlptool(const std::vector<std::string>& args) {
  StringSink out, err;
  const int status = tool::RunHlptool(args, out, err);
  return {status, out.Written, err.Written};
}

}  // namespace helpc::test_support
