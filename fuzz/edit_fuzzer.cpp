// Fuzz target: the incremental analysis of edits against a full analysis.
// The fuzzer's bytes are a help source and, in their last 16 bytes, four
// edits (a place, how many bytes go, which of a few pieces an author types
// comes in). After each edit whose analysis the incremental path makes,
// that analysis must be the full analysis of the edited source, field by
// field.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "analysis.h"
#include "incremental.h"

namespace {

using namespace helpc::lsp;

// Aborting makes libFuzzer report the input as a crash and keep it; the text names only the kind
// of field that differed, not its index or values.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "edit_fuzzer: the incremental analysis differs from a full one: %s\n", what);
  std::abort();
}

bool Same(const ByteRange& a, const ByteRange& b) { return a.Begin == b.Begin && a.End == b.End; }

// Stops at the first difference. Each list's sizes are compared before its elements, since the
// loops run to the size of a's list and index b's with the same number.
void Compare(const Analysis& a, const Analysis& b) {
  if (a.Diagnostics.size() != b.Diagnostics.size()) Fail("diagnostics");
  for (std::size_t i = 0; i < a.Diagnostics.size(); ++i) {
    const Diagnostic& x = a.Diagnostics[i];
    const Diagnostic& y = b.Diagnostics[i];
    if (!Same(x.Range, y.Range) || x.Level != y.Level || x.Id != y.Id || x.Code != y.Code || x.Message != y.Message ||
        x.Pass != y.Pass || x.Line != y.Line || x.Fix != y.Fix || x.Printed != y.Printed ||
        x.Related.size() != y.Related.size()) {
      Fail("a diagnostic");
    }
    for (std::size_t k = 0; k < x.Related.size(); ++k) {
      if (!Same(x.Related[k].Range, y.Related[k].Range) || x.Related[k].Message != y.Related[k].Message) Fail("a related place");
    }
  }
  if (a.Sections.size() != b.Sections.size()) Fail("sections");
  for (std::size_t i = 0; i < a.Sections.size(); ++i) {
    const SectionInfo& x = a.Sections[i];
    const SectionInfo& y = b.Sections[i];
    if (x.Number != y.Number || x.Name != y.Name || x.Written != y.Written || x.Area != y.Area ||
        x.Identifier != y.Identifier || x.BodySize != y.BodySize || x.Lines != y.Lines || !Same(x.Heading, y.Heading) ||
        !Same(x.NameRange, y.NameRange) || !Same(x.Extent, y.Extent) || x.References != y.References) {
      Fail("a section");
    }
  }
  if (a.Areas.size() != b.Areas.size()) Fail("areas");
  for (std::size_t i = 0; i < a.Areas.size(); ++i) {
    if (a.Areas[i].Number != b.Areas[i].Number || !Same(a.Areas[i].Directive, b.Areas[i].Directive) ||
        !Same(a.Areas[i].Extent, b.Areas[i].Extent) || a.Areas[i].Sections != b.Areas[i].Sections) {
      Fail("an area");
    }
  }
  if (a.Links.size() != b.Links.size()) Fail("links");
  for (std::size_t i = 0; i < a.Links.size(); ++i) {
    const LinkInfo& x = a.Links[i];
    const LinkInfo& y = b.Links[i];
    // Targets are asked of the analysis each link belongs to, so what is compared is the target
    // each one gives for its link.
    if (!Same(x.Range, y.Range) || !Same(x.Text, y.Text) || !Same(x.TargetText, y.TargetText) || x.Close != y.Close ||
        a.Target(x) != b.Target(y) || x.Closing != y.Closing || x.Closed != y.Closed || x.HasTarget != y.HasTarget ||
        x.Section != y.Section) {
      Fail("a link");
    }
  }
  if (a.LineStarts != b.LineStarts) Fail("the lines");
  if (a.CompilerOutput != b.CompilerOutput) Fail("the compiler's output");
  if (a.Pass2Ran != b.Pass2Ran || a.CtrlZ != b.CtrlZ || a.DiagnosticsLeftOut != b.DiagnosticsLeftOut || a.ErrorsLeftOut != b.ErrorsLeftOut ||
      a.LeftOutPhase != b.LeftOutPhase || a.LeftOutLine != b.LeftOutLine || a.LeftOutError != b.LeftOutError ||
      a.Failure != b.Failure) {
    Fail("the totals");
  }
}

// An odd fourth byte of an edit picks one of these by its upper seven bits, modulo the number of
// entries: 37 gives 37 / 2 = 18, the section directive.
constexpr std::string_view kPieces[] = {
    "a", " ", "x ", ">", "]", "\\<A>", "\\[B]", "\\<A\\=B>", "\\<dummy>", "\\(1)", "\\{65*3}", "\\\\", "\\<", "\\(99)",
    "\\", "\\'3'", "\r\n", "\n", "\\section Q", "\x1a",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kEdits = 4, kEditBytes = 4;
  // An input of exactly 16 bytes is still used: its source is empty, and the edits start from
  // there.
  if (size < kEdits * kEditBytes) return 0;
  const std::uint8_t* ops = data + size - kEdits * kEditBytes;
  std::string text(reinterpret_cast<const char*>(data), size - kEdits * kEditBytes);
  // Both limits start again from the unedited text and replay the same four edits.
  for (const AnalyseLimits limits : {AnalyseLimits{}, AnalyseLimits{40, false}}) {
    std::string source = text;
    Analysis current = Analyse(source, limits);
    for (std::size_t k = 0; k < kEdits; ++k) {
      const std::uint8_t* op = ops + k * kEditBytes;
      SourceEdit edit;
      // The first two bytes are a little-endian number, reduced modulo size + 1 so that an edit
      // may also stand at the very end. In a source of 10 bytes, 0x2C 0x01 is 300, and 300 % 11
      // gives place 3.
      edit.Begin = static_cast<std::uint32_t>((op[0] | op[1] << 8) % (source.size() + 1));
      // Zero to three bytes go, cut off at the end of the source: with 10 bytes, a Begin of 9 and
      // a count of 3, End is 10 and one byte goes.
      edit.End = static_cast<std::uint32_t>(std::min<std::size_t>(source.size(), edit.Begin + op[2] % 4));
      edit.Text = op[3] % 2 == 0 ? std::string_view() : kPieces[op[3] / 2 % std::size(kPieces)];
      std::string after = source;
      after.replace(edit.Begin, edit.End - edit.Begin, edit.Text);
      // The last argument is the removed text, a view into the source before the edit, so source
      // must stay unchanged until this call is done.
      std::optional<Analysis> next = AnalyseEdit(current, after, edit, std::string_view(source).substr(edit.Begin, edit.End - edit.Begin), limits);
      Analysis full = Analyse(after, limits);
      if (next) Compare(*next, full);
      // The incremental result is carried on where there is one, so later edits build on earlier
      // incremental work; where the incremental path gives none, the full analysis takes its
      // place.
      current = next ? std::move(*next) : std::move(full);
      source = std::move(after);
    }
  }
  return 0;
}
