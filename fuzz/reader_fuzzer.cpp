// Fuzz target: the fuzzer's bytes as a help file, read and checked. Any
// byte sequence must get an answer: no crash, no read outside the bytes,
// no hang. The answers must agree: the file is sound for the checker and
// both listings or for none of them, the JSON listing holds only printable
// ASCII (every other byte is escaped), and the file read from disk by its
// tables gives the faults that its bytes in memory give. A file the checker
// passes must also pass the plain layout decoding of the tests (tables,
// offsets, strings, counts, areas).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "help_image.h"
#include "hlptool.h"
#include "read/contents.h"
#include "temp_folder.h"

namespace {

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

bool SameFaults(const std::vector<helpc::read::HelpFault>& a, const std::vector<helpc::read::HelpFault>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Offset != b[i].Offset || a[i].What != b[i].What) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const helpc::fuzz::TempFolder folder("reader-fuzz");
  static const std::string file = folder / "in.hlp";
  const std::span<const unsigned char> bytes(data, size);

  const helpc::read::HelpContents contents = helpc::read::ReadHelpContents(bytes);
  // The borrowed bytes refuse a read past their end: the reader asked for
  // none.
  if (!contents.Source->Problem().empty()) Fail("the reader read outside the bytes");
  const bool sound = contents.Faults.empty();
  if (sound) {
    helpc::testing::HelpImage image;
    if (!helpc::testing::DecodeHelpImage(bytes, image).empty()) Fail("check passes a file whose layout is broken");
  }

  helpc::StringSink text, json;
  if (helpc::tool::DumpHelpFile(bytes, false, text) != sound) Fail("dump and check disagree");
  if (helpc::tool::DumpHelpFile(bytes, true, json) != sound) Fail("dump --json and check disagree");
  if (!PrintableAscii(json.Written)) Fail("dump --json writes a byte outside printable ASCII");

  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) std::abort();
  std::string problem;
  const auto from_file = helpc::read::OpenHelpContents(file, problem);
  if (!from_file) Fail("the file written cannot be read");
  if (!SameFaults(from_file->Faults, contents.Faults)) Fail("the file read by its tables has other faults");
  helpc::StringSink listed;
  helpc::tool::DumpContents(*from_file, false, listed);
  if (listed.Written != text.Written) Fail("the file read by its tables lists otherwise");
  return 0;
}
