// Fuzz target: a whole compile, in-process, of the fuzzer's bytes as the
// help source, and the compile's own properties alone. Every run must end in
// one of the states a run can end in:
//   status 0: nothing printed, and a complete help file of the layout the
//             format gives (its strings, tables and trailer in place);
//   status 1: diagnostics printed, and the help file left as the failure
//             leaves it: empty after a fatal error or a located error in
//             pass 1, the section bodies alone after a located error in
//             pass 2;
// and never status 2 (the files are in a private folder and always there).
// Which pass failed and how many sections pass 1 registered come from the
// run's report.
#include <algorithm>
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

#include "driver/run.h"
#include "ground/sinks.h"
#include "help_image.h"
#include "temp_folder.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::CompileFolder& f = helpc::fuzz::PrivateCompileFolder();
  f.WriteSource(data, size);

  helpc::StringSink diagnostics, errors;
  helpc::RunReport report;
  const int status = helpc::RunHelpc({f.Source, f.Help}, diagnostics, errors, &report);
  const std::vector<unsigned char> help = ReadAll(f.Help);

  if (!errors.Written.empty() || status == helpc::kExitUnchecked) Fail("unchecked failure", errors.Written);
  if (!diagnostics.Written.empty() && !diagnostics.Written.ends_with("\r\n")) Fail("diagnostics", "no CR LF at the end");

  if (status == helpc::kExitClean) {
    if (!diagnostics.Written.empty()) Fail("status 0 with diagnostics", diagnostics.Written);
    helpc::testing::HelpImage image;
    const std::string broken = helpc::testing::DecodeHelpImage(help, image);
    if (!broken.empty()) Fail("layout of a complete help file", broken);
    return 0;
  }
  if (status != helpc::kExitReported) Fail("exit status", std::to_string(status));
  if (diagnostics.Written.empty()) Fail("status 1", "nothing printed");

  // A fatal error ends the run, so its line is the last; a located error
  // ends in its caret line, which holds only blanks and a caret.
  const std::string& d = diagnostics.Written;
  const std::size_t last_line = d.rfind("\r\n", d.size() - 3);
  const bool fatal = d.compare(last_line == std::string::npos ? 0 : last_line + 2, 23, "LORECAST Fatal error - ") == 0;
  if (fatal || report.FailedPass == 1) {
    if (!help.empty()) Fail("file after a failure in pass 1", std::to_string(help.size()) + " bytes");
  } else {
    const std::string broken = helpc::testing::CheckBodiesOnly(help, static_cast<std::size_t>(report.Sections));
    if (!broken.empty()) Fail("file after a located error in pass 2", broken);
  }
  return 0;
}
