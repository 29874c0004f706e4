// Fuzz target: a whole compile, in-process, of the fuzzer's bytes as the
// help source. Every run must end in one of the states a run can end in:
//   status 0: nothing printed, and a complete help file that the checker
//             accepts and both listings show;
//   status 1: diagnostics printed, and the help file left as the failure
//             leaves it: empty after a fatal error or a located error in
//             pass 1, the section bodies alone after a located error in
//             pass 2;
// and never status 2 (the files are in a private folder and always there).
// Whether pass 1 reported is learnt from a second run of pass 1 alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/run.h"
#include "driver/state.h"
#include "output/help_file.h"
#include "source/line_reader.h"
#include "structure/area.h"
#include "help_image.h"
#include "hlptool.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir;
  std::string source, help, pass1_help;
  Folder() {
    std::string templ = (fs::temp_directory_path() / "helpc-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    source = (dir / "src.txt").string();
    help = (dir / "out.hlp").string();
    pass1_help = (dir / "pass1.hlp").string();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Folder& Private() {
  static Folder folder;
  return folder;
}

std::vector<unsigned char> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "help file %s is missing\n", name.c_str());
    std::abort();
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "compile_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

struct Pass1Result {
  bool reported = false;   // a located or a fatal error in pass 1
  int sections = 0;        // sections registered
};

// Pass 1 alone, as the run driver makes it.
Pass1Result RunPass1Alone(const Folder& f) {
  auto state = std::make_unique<helpc::Compiler>();
  helpc::Compiler& c = *state;
  helpc::StringSink out;
  c.Parameters = {f.source, f.pass1_help};
  c.Out = &out;
  Pass1Result r;
  try {
    helpc::ResetTables(c);
    helpc::OpenFiles(c);
    c.ErrorSeen = false;
    helpc::RunPass1(c);
    r.reported = c.ErrorSeen;
  } catch (const helpc::FatalError&) {
    r.reported = true;
  }
  r.sections = c.LastSection + 1;
  helpc::CloseSource(c.Source);
  helpc::AbandonHelpFile(c.Help);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Folder& f = Private();
  {
    std::FILE* out = std::fopen(f.source.c_str(), "wb");
    if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) {
      std::abort();
    }
  }

  helpc::StringSink diagnostics, errors;
  const int status = helpc::RunHelpc({f.source, f.help}, diagnostics, errors);
  const std::vector<unsigned char> help = ReadAll(f.help);

  if (!errors.text.empty() || status == helpc::kExitUnchecked) Fail("unchecked failure", errors.text);
  if (!diagnostics.text.empty() && !diagnostics.text.ends_with("\r\n")) Fail("diagnostics", "no CR LF at the end");

  if (status == helpc::kExitClean) {
    if (!diagnostics.text.empty()) Fail("status 0 with diagnostics", diagnostics.text);
    const auto faults = helpc::tool::CheckHelpFile(help);
    if (!faults.empty()) Fail("check rejects a complete help file", std::to_string(faults.front().offset) + ": " + faults.front().what);
    helpc::StringSink text, json;
    if (!helpc::tool::DumpHelpFile(help, false, text) || !helpc::tool::DumpHelpFile(help, true, json)) {
      Fail("dump rejects a complete help file", "");
    }
    helpc::testing::HelpImage image;
    const std::string broken = helpc::testing::DecodeHelpImage(help, image);
    if (!broken.empty()) Fail("layout of a complete help file", broken);
    return 0;
  }
  if (status != helpc::kExitReported) Fail("exit status", std::to_string(status));
  if (diagnostics.text.empty()) Fail("status 1", "nothing printed");

  const Pass1Result pass1 = RunPass1Alone(f);
  // A fatal error ends the run, so its line is the last; a located error
  // ends in its caret line, which holds only blanks and a caret.
  const std::string& d = diagnostics.text;
  const std::size_t last_line = d.rfind("\r\n", d.size() - 3);
  const bool fatal = d.compare(last_line == std::string::npos ? 0 : last_line + 2, 23, "LORECAST Fatal error - ") == 0;
  if (fatal || pass1.reported) {
    if (!help.empty()) Fail("file after a failure in pass 1", std::to_string(help.size()) + " bytes");
  } else {
    const std::string broken = helpc::testing::CheckBodiesOnly(help, static_cast<std::size_t>(pass1.sections));
    if (!broken.empty()) Fail("file after a located error in pass 2", broken);
  }
  return 0;
}
