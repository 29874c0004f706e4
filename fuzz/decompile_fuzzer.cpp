// Fuzz target: a help file decompiled and compiled back (fuzz/help_input.h:
// an input that begins with a backslash is a help source, and the help
// file is the one helpc writes from it). A file with faults gets status 1
// and its reasons. A sound one gets a source that helpc compiles back to
// exactly its bytes (status 0), or status 1 with the reasons why no source
// gives them; a help file that helpc wrote has a source (the one it was
// compiled from), so for it status 1 is right only where the decompiler's
// documented limits are met (a link to a section named DUMMY, a link found
// inside a link that leads elsewhere).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "decompile.h"
#include "help_input.h"
#include "hlptool.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "decompile_fuzzer: %s\n%s", what, detail.c_str());
  std::abort();
}

// Whether every reason of a failed decompile of a help file that helpc
// wrote is one of the limits that docs/hlptool.md names.
bool OnlyDocumentedLimits(std::string_view reasons) {
  while (!reasons.empty()) {
    const std::size_t end = reasons.find('\n');
    const std::string_view line = reasons.substr(0, end);
    reasons = end == std::string_view::npos ? std::string_view() : reasons.substr(end + 1);
    if (line.starts_with("    ")) continue;  // the string shown under its reason
    if (line.find("DUMMY") == std::string_view::npos && line.find("inside a link") == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::HelpInput input = helpc::fuzz::HelpInputOf(data, size);
  if (!input.Usable) return 0;
  static const helpc::fuzz::TempFolder folder("decompile-fuzz");
  static const std::string source_name = folder / "back.txt", back_help = folder / "back.hlp";
  const std::span<const unsigned char> bytes(input.Bytes);
  const bool sound = helpc::tool::CheckHelpFile(bytes).empty();
  if (input.Compiled && !sound) Fail("check finds faults in a help file that helpc wrote");

  helpc::StringSink source, reasons;
  const int status = helpc::tool::DecompileHelpFile(bytes, "in.hlp", source, reasons);
  if (status != helpc::tool::kToolSound) {
    if (status != helpc::tool::kToolFaults || reasons.Written.empty()) Fail("decompile fails without a reason");
    if (input.Compiled && !OnlyDocumentedLimits(reasons.Written)) {
      Fail("decompile finds no source for a help file that helpc wrote:", reasons.Written);
    }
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
    Fail("the decompiled source does not compile:", diagnostics.Written);
  }
  if (helpc::fuzz::ReadFileBytes(back_help) != input.Bytes) Fail("the decompiled source compiles to other bytes");
  return 0;
}
