// Fuzz target: the language server's analysis of the fuzzer's bytes as a
// help source, held against helpc's own run of the same bytes. Every
// analysis must
//   - not fail itself (the bytes fit in memory many times over);
//   - print, as helpc would, exactly what helpc prints for the source;
//   - find an error exactly when helpc's run fails;
//   - place every diagnostic, section, area and link inside the source;
//   - give one line of the batch check per diagnostic, in order, with
//     only notes of its related places between them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "analysis.h"
#include "check.h"
#include "driver/run.h"
#include "ground/sinks.h"
#include "temp_folder.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "analysis_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

void Inside(const helpc::lsp::ByteRange& r, std::size_t size, const char* what) {
  if (r.Begin > r.End || r.End > size) {
    Fail(what, std::to_string(r.Begin) + ".." + std::to_string(r.End) + " of " + std::to_string(size) + " bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::CompileFolder& f = helpc::fuzz::PrivateCompileFolder();
  f.WriteSource(data, size);
  helpc::StringSink diagnostics, errors;
  const int status = helpc::RunHelpc({f.Source, f.Help}, diagnostics, errors);
  if (status == helpc::kExitUnchecked) Fail("helpc", errors.Written);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const helpc::lsp::Analysis a = helpc::lsp::Analyse(bytes);
  if (!a.Failure.empty()) Fail("the analysis failed", a.Failure);
  if (a.CompilerOutput != diagnostics.Written) Fail("compiler output", "differs from helpc's");
  if (a.HasErrors() != (status != helpc::kExitClean)) {
    Fail("errors", "an error found where helpc found none, or none where it did");
  }
  for (const helpc::lsp::Diagnostic& d : a.Diagnostics) {
    Inside(d.Range, size, "a diagnostic");
    for (const helpc::lsp::RelatedPlace& p : d.Related) Inside(p.Range, size, "a related place");
  }
  for (const helpc::lsp::SectionInfo& s : a.Sections) {
    Inside(s.Heading, size, "a heading");
    Inside(s.NameRange, size, "a section name");
    Inside(s.Extent, size, "a section's extent");
  }
  for (const helpc::lsp::AreaInfo& r : a.Areas) Inside(r.Extent, size, "an area's extent");
  for (const helpc::lsp::LinkInfo& l : a.Links) {
    Inside(l.Range, size, "a link");
    Inside(l.Text, size, "a link's text");
  }
  // One line of the batch check per diagnostic, in order, ending in its
  // code; between them only the notes of its related places.
  const std::string lines = helpc::lsp::FormatDiagnostics("f", bytes, a, helpc::lsp::CodePage::kCp437);
  std::size_t next = 0;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) Fail("batch check", "a line without its end");
    const std::string_view line(lines.data() + at, end - at);
    at = end + 1;
    if (next < a.Diagnostics.size() && line.ends_with(" [" + a.Diagnostics[next].Code + "]")) {
      ++next;
    } else if (next == 0 || !line.starts_with("f:") || line.find(": note: ") == std::string_view::npos) {
      Fail("batch check", "a line that is neither a diagnostic in its order nor a note: " + std::string(line));
    }
  }
  if (next != a.Diagnostics.size()) Fail("batch check", "not one line per diagnostic");
  return 0;
}
