#include "check.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "document.h"
#include "fix.h"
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
// the reason otherwise.
bool ReadFile(const std::string& name, std::string& bytes, std::string& problem) {
#ifdef O_NONBLOCK
  // Opened without waiting, so that a FIFO is refused, not waited on.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (f == nullptr && fd >= 0) close(fd);
#else
  std::FILE* f = std::fopen(name.c_str(), "rb");
#endif
  if (f == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) {
    problem = std::strerror(errno);
    std::fclose(f);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    std::fclose(f);
    return false;
  }
  const auto too_large = [&] {
    problem = "larger than the limit of " + std::to_string(kMaxCheckedSource) + " bytes";
    std::fclose(f);
    return false;
  };
  if (static_cast<std::uint64_t>(info.st_size) > kMaxCheckedSource) return too_large();
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) != 0) {
    // A file that grows while it is read is held to the limit too.
    if (got > kMaxCheckedSource - bytes.size()) return too_large();
    bytes.append(block, got);
  }
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) problem = std::strerror(error);
  return !failed;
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
