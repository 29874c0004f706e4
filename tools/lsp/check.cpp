#include "check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document.h"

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
  constexpr char kHex[] = "0123456789abcdef";
  std::string bytes;
  for (const char ch : message) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) {
      bytes += "\\x";
      bytes += kHex[b >> 4];
      bytes += kHex[b & 15];
    } else {
      bytes += ch;
    }
  }
  return BytesToUtf8(page, bytes);
}

bool ReadFile(const std::string& name, std::string& bytes, std::string& problem) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) != 0) bytes.append(block, got);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) problem = std::strerror(error);
  return !failed;
}

}  // namespace

std::string FormatDiagnostics(std::string_view file, std::string_view bytes, const Analysis& a, CodePage page) {
  const EditorLines lines(bytes);
  std::string out;
  for (const Diagnostic& d : a.Diagnostics) {
    const Position p = lines.ToPosition(d.Range.Begin);
    out += std::string(file) + ":" + std::to_string(p.Line + 1) + ":" + std::to_string(p.Character + 1) + ": " +
           LevelName(d.Level) + ": " + Shown(d.Message, page) + " [" + d.Code + "]\n";
  }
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
    std::string bytes, problem;
    if (!ReadFile(file, bytes, problem)) {
      err.Write("helpc-lsp: cannot read " + file + ": " + problem + "\n");
      status = kCheckUsage;
      continue;
    }
    const Analysis a = Analyse(bytes);
    out.Write(FormatDiagnostics(file, bytes, a, options.Page));
    if (Fails(a, options.Werror) && status == kCheckClean) status = kCheckFailed;
  }
  return status;
}

}  // namespace helpc::lsp
