#include "check.h"

#include <cstdint>
#include <new>

#include "document.h"
#include "fix.h"
#include "ground/file_system.h"
#include "ground/text.h"

namespace helpc::lsp {

namespace {

const char* LevelName(Severity s) {
  switch (s) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kInformation: return "note";
  }
  return "note";
}

std::string Shown(std::string_view message, CodePage page) {
  std::string bytes;
  for (const char ch : message) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) {
      AppendHexEscape(bytes, b);
    } else {
      bytes += ch;
    }
  }
  return BytesToUtf8(page, bytes);
}

// Reads a regular file of at most kMaxCheckedSource bytes whole; false with
// the reason otherwise (a folder, too, is no regular file to check).
bool ReadFile(const std::string& name, std::string& bytes, std::string& problem) {
  FileRefusal refusal = FileRefusal::kNone;
  if (ReadWholeFile(name, kMaxCheckedSource, bytes, refusal, problem)) return true;
  if (refusal == FileRefusal::kFolder) refusal = FileRefusal::kNotRegular;
  if (refusal != FileRefusal::kUnknown) {
    problem = RefusalReason(refusal, "larger than the limit of " + std::to_string(kMaxCheckedSource) + " bytes");
  }
  return false;
}

}  // namespace

namespace {

// Each line as it is made, to `emit`.
template <class Emit>
void EachLine(std::string_view file, std::string_view bytes, const Analysis& a, CodePage page, Emit&& emit) {
  if (a.Diagnostics.empty()) return;  // a clean source needs no lines
  const EditorLines lines(bytes);
  const auto place = [&](std::uint32_t offset) {
    const Position p = lines.ToPosition(offset);
    return std::string(file) + ":" + std::to_string(p.Line + 1) + ":" + std::to_string(p.Character + 1) + ": ";
  };
  // Each diagnostic at the column the compiler names, an undefined target
  // at its link's (the compiler names none), a duplicate name at the name;
  // and its related places after it as notes, as compilers print them:
  // "did you mean" with each nearest name, the heading that has a
  // duplicate name first.
  const std::vector<Diagnostic> shown = EditorDiagnostics(bytes, lines, a);
  for (std::size_t i = 0; i < a.Diagnostics.size(); ++i) {
    const Diagnostic& d = a.Diagnostics[i];
    const Diagnostic& e = shown[i];
    const bool moved = d.Id == DiagnosticId::kUndefinedTarget || d.Id == DiagnosticId::kDuplicateSectionName;
    emit(place(moved ? e.Range.Begin : d.Range.Begin) + LevelName(d.Level) + ": " + Shown(d.Message, page) + " [" + d.Code + "]\n");
    for (const RelatedPlace& r : e.Related) emit(place(r.Range.Begin) + "note: " + Shown(r.Message, page) + "\n");
  }
}

}  // namespace

std::string FormatDiagnostics(std::string_view file, std::string_view bytes, const Analysis& a, CodePage page) {
  std::string out;
  EachLine(file, bytes, a, page, [&](const std::string& line) { out += line; });
  return out;
}

bool Fails(const Analysis& a, bool werror) {
  for (const Diagnostic& d : a.Diagnostics) {
    if (d.Level == Severity::kError || (werror && d.Level == Severity::kWarning)) return true;
  }
  return false;
}

int RunCheck(const std::vector<std::string>& files, const CheckOptions& options, OutputSink& out, OutputSink& err) {
  int status = kCheckClean;
  for (const std::string& file : files) {
    // A failure of the check itself (a file it cannot read, memory it cannot
    // have) is said as what it is, on standard error, and gives status 2;
    // it is never shown as a fault of the source.
    try {
      std::string bytes, problem;
      if (!ReadFile(file, bytes, problem)) {
        err.Write("helpc-lsp: cannot read " + file + ": " + problem + "\n");
        status = kCheckUsage;
        continue;
      }
      AnalyseLimits limits;
      limits.CompilerOutput = false;  // what helpc would print is not shown
      const Analysis a = Analyse(bytes, limits);
      if (!a.Failure.empty()) {
        err.Write("helpc-lsp: cannot check " + file + ": " + a.Failure + "\n");
        status = kCheckUsage;
        continue;
      }
      // Written line by line: a source with an error on every line has
      // millions of them.
      EachLine(file, bytes, a, options.Page, [&](const std::string& line) { out.Write(line); });
      if (Fails(a, options.Werror) && status == kCheckClean) status = kCheckFailed;
    } catch (const std::bad_alloc&) {
      err.Write("helpc-lsp: cannot check " + file + ": out of memory\n");
      status = kCheckUsage;
    }
  }
  return status;
}

}  // namespace helpc::lsp
