// Fuzz target: the fuzzer's bytes as a help file, decompiled. A file with
// faults gets status 1 and its reasons; a sound one either a source that
// helpc compiles back to exactly its bytes (status 0) or status 1 with the
// reasons why no source gives them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "decompile.h"
#include "driver/run.h"
#include "hlptool.h"
#include "temp_folder.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "decompile_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const helpc::fuzz::TempFolder folder("decompile-fuzz");
  static const std::string source_name = folder / "back.txt", back_help = folder / "back.hlp";
  const std::span<const unsigned char> bytes(data, size);
  const bool sound = helpc::tool::CheckHelpFile(bytes).empty();

  helpc::StringSink source, reasons;
  const int status = helpc::tool::DecompileHelpFile(bytes, "in.hlp", source, reasons);
  if (status != helpc::tool::kToolSound) {
    if (status != helpc::tool::kToolFaults || reasons.Written.empty()) Fail("decompile fails without a reason");
    return 0;
  }
  if (!sound) Fail("decompile gives status 0 for a file with faults");
  std::FILE* back = std::fopen(source_name.c_str(), "wb");
  if (back == nullptr || std::fwrite(source.Written.data(), 1, source.Written.size(), back) != source.Written.size() ||
      std::fclose(back) != 0) {
    std::abort();
  }
  helpc::StringSink diagnostics, errors;
  if (helpc::RunHelpc({source_name, back_help}, diagnostics, errors) != helpc::kExitClean) {
    Fail("the decompiled source does not compile");
  }
  std::FILE* in = std::fopen(back_help.c_str(), "rb");
  if (in == nullptr) std::abort();
  std::string again;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) != 0) again.append(block, got);
  std::fclose(in);
  if (again != std::string(reinterpret_cast<const char*>(data), size)) Fail("the decompiled source compiles to other bytes");
  return 0;
}
