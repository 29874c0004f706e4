// Fuzz target: the fuzzer's bytes as a help file, through the checker and
// both listings, in-process and through the tool's command line. Any byte
// sequence must get an answer: no crash, no read outside the bytes, no
// hang. The answers must agree: the file is sound for every one of them or
// for none, and the JSON listing holds only printable ASCII (every other
// byte is escaped). A file the checker passes must also pass the plain
// layout decoding of the tests (tables, offsets, strings, counts, areas).
// Every file is decompiled too: a file with faults gets status 1 and its
// reasons; a sound one either a source that compiles back to exactly its
// bytes (status 0) or status 1 with the reasons why no source gives them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "decompile.h"
#include "driver/run.h"
#include "help_image.h"
#include "hlptool.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir;
  std::string file, back, back_help;
  Folder() {
    std::string templ = (fs::temp_directory_path() / "hlptool-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    file = (dir / "in.hlp").string();
    back = (dir / "back.txt").string();
    back_help = (dir / "back.hlp").string();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "reader_fuzzer: %s\n", what);
  std::abort();
}

bool PrintableAscii(const std::string& s) {
  for (unsigned char ch : s) {
    if ((ch < 32 || ch > 126) && ch != '\n' && ch != '\r' && ch != '\t') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const std::span<const unsigned char> bytes(data, size);

  const bool sound = helpc::tool::CheckHelpFile(bytes).empty();
  if (sound) {
    helpc::testing::HelpImage image;
    if (!helpc::testing::DecodeHelpImage(bytes, image).empty()) Fail("check passes a file whose layout is broken");
  }

  helpc::StringSink text, json;
  if (helpc::tool::DumpHelpFile(bytes, false, text) != sound) Fail("dump and check disagree");
  if (helpc::tool::DumpHelpFile(bytes, true, json) != sound) Fail("dump --json and check disagree");
  if (!PrintableAscii(json.Written)) Fail("dump --json writes a byte outside printable ASCII");

  std::FILE* out = std::fopen(folder.file.c_str(), "wb");
  if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) std::abort();
  const int expected = sound ? helpc::tool::kToolSound : helpc::tool::kToolFaults;
  for (const auto& args : {std::vector<std::string>{"check", folder.file}, std::vector<std::string>{"dump", folder.file},
                           std::vector<std::string>{"dump", "--json", folder.file}}) {
    helpc::StringSink o, e;
    if (helpc::tool::RunHlptool(args, o, e) != expected) Fail("exit status of the tool disagrees with the checker");
    if (args[0] == "check" && sound != o.Written.empty()) Fail("check prints for a sound file or is silent for a faulty one");
  }

  helpc::StringSink source, reasons;
  const int status = helpc::tool::DecompileHelpFile(bytes, "in.hlp", source, reasons);
  if (status != helpc::tool::kToolSound) {
    if (status != helpc::tool::kToolFaults || reasons.Written.empty()) Fail("decompile fails without a reason");
    return 0;
  }
  if (!sound) Fail("decompile gives status 0 for a file with faults");
  std::FILE* back = std::fopen(folder.back.c_str(), "wb");
  if (back == nullptr || std::fwrite(source.Written.data(), 1, source.Written.size(), back) != source.Written.size() ||
      std::fclose(back) != 0) {
    std::abort();
  }
  helpc::StringSink diagnostics, errors;
  if (helpc::RunHelpc({folder.back, folder.back_help}, diagnostics, errors) != helpc::kExitClean) {
    Fail("the decompiled source does not compile");
  }
  std::FILE* in = std::fopen(folder.back_help.c_str(), "rb");
  if (in == nullptr) std::abort();
  std::string again;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) != 0) again.append(block, got);
  std::fclose(in);
  if (again != std::string(reinterpret_cast<const char*>(data), size)) Fail("the decompiled source compiles to other bytes");
  return 0;
}
