#include "hlptool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "contents.h"
#include "decompile.h"
#include "helpc_version.h"
#include "preview.h"

namespace helpc::tool {

namespace {

constexpr std::string_view kUsage =
    "usage: hlptool check FILE\n"
// dump --json is offered only where this build has it.
#if HLPTOOL_HAVE_JSON
    "       hlptool dump [--json] FILE\n"
#else
    "       hlptool dump FILE\n"
#endif
    "       hlptool view [--all] [--color=WHEN] FILE [SECTION]\n"
    "       hlptool html FILE OUTDIR\n"
    "       hlptool decompile FILE [OUT]\n"
    "       hlptool --help | --version\n";

constexpr std::string_view kHelp =
    "Checks, lists and previews help files written by helpc.\n"
    "\n"
    "  check FILE        report every fault of FILE, one line each, naming its\n"
    "                    byte offset; silent when FILE is sound\n"
    "  dump FILE         list the trailer, the areas and every section of FILE\n"
    "                    with its strings and links\n"
#if HLPTOOL_HAVE_JSON
    "  dump --json FILE  the same listing as one JSON document\n"
#endif
    "  view FILE [SECTION]\n"
    "                    show a section (by name or number; the first when\n"
#ifdef HLPTOOL_HAVE_CURSES
    "                    none is named) as its reader sees it: on a terminal\n"
    "                    interactively, otherwise as text\n"
#else
    "                    none is named) as its reader sees it, as text\n"
#endif
    "    --all           as text: every section in order\n"
    "    --color=WHEN    colours in the text: auto (on a terminal), always,\n"
    "                    never; NO_COLOR in the environment turns them off\n"
    "  html FILE OUTDIR  write FILE as a web site into OUTDIR\n"
    "  decompile FILE [OUT]\n"
    "                    write a help source that helpc compiles back to\n"
    "                    FILE's bytes, to OUT or to standard output\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 when FILE is sound, 1 when it has faults or cannot be\n"
    "read (or, for decompile, holds a string that no source gives), 2 when\n"
    "the command line is wrong.\n";

int Usage(OutputSink& err, const std::string& problem) {
  err.Write("hlptool: " + problem + "\n");
  err.Write(kUsage);
  return kToolUsage;
}

}  // namespace

std::filesystem::path PathOf(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  return _wfopen(PathOf(name).c_str(), wide_mode.c_str());
#else
  return std::fopen(name.c_str(), mode);
#endif
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& name, std::string& problem) {
  std::FILE* f = OpenFile(name, "rb");
  if (f == nullptr) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<unsigned char> bytes;
  // Room for the whole file at once where its size can be learnt, so that
  // reading it takes no more memory than the file.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(PathOf(name), ignored)) {
    const std::uintmax_t size = std::filesystem::file_size(PathOf(name), ignored);
    if (size != static_cast<std::uintmax_t>(-1) && size <= bytes.max_size()) {
      bytes.reserve(static_cast<std::size_t>(size));
    }
  }
  unsigned char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) != 0) bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    problem = std::strerror(error);
    return std::nullopt;
  }
  return bytes;
}

std::string FaultLines(const std::string& file, const std::vector<HelpFault>& faults) {
  std::string lines;
  for (const HelpFault& f : faults) lines += file + ": offset " + Num(f.Offset) + ": " + f.What + "\n";
  return lines;
}

std::vector<HelpFault> CheckHelpFile(std::span<const unsigned char> bytes) { return ReadHelpContents(bytes).Faults; }

namespace {

int RunCommandLine(const std::vector<std::string>& args, OutputSink& out, OutputSink& err) {
  std::vector<std::string> operands, preview_options;
  bool json = false;
  bool options_done = false;
  for (const std::string& a : args) {
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      operands.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      out.Write(kUsage);
      out.Write("\n");
      out.Write(kHelp);
      return kToolSound;
    } else if (a == "--version") {
      out.Write("hlptool " HELPC_VERSION "\n");
      return kToolSound;
    } else if (a == "--json") {
      json = true;
    } else if (IsPreviewOption(a)) {
      preview_options.push_back(a);
    } else {
      return Usage(err, "unknown option '" + a + "'");
    }
  }
  if (operands.empty()) return Usage(err, "missing command");
  const std::string& command = operands[0];
  if (command == "view" || command == "html") {
    const std::string problem = json ? "--json goes with dump only" : PreviewUsageProblem(operands, preview_options);
    return problem.empty() ? RunPreview(operands, preview_options, out, err) : Usage(err, problem);
  }
  const bool decompile = command == "decompile";
  if (command != "check" && command != "dump" && !decompile) return Usage(err, "unknown command '" + command + "'");
  if (!preview_options.empty()) return Usage(err, preview_options[0] + " goes with view only");
  if (json && command != "dump") return Usage(err, "--json goes with dump only");
  if (json && !HLPTOOL_HAVE_JSON) {
    err.Write("hlptool: dump --json is not in this build (it needs nlohmann-json, Debian package nlohmann-json3-dev)\n");
    return kToolUsage;
  }
  if (operands.size() < 2) return Usage(err, "missing FILE for " + command);
  if (operands.size() > (decompile ? 3u : 2u)) return Usage(err, "too many operands for " + command);
  const std::string& file = operands[1];

  std::string problem;
  const auto bytes = ReadWholeFile(file, problem);
  if (!bytes) {
    err.Write("hlptool: cannot read " + file + ": " + problem + "\n");
    return kToolFaults;
  }
  if (decompile) return RunDecompile(file, *bytes, operands.size() > 2 ? &operands[2] : nullptr, out, err);
  const HelpContents contents = ReadHelpContents(*bytes);
  const bool sound = contents.Faults.empty();
  if (command == "check") {
    if (contents.File.BodiesOnly != 0) {
      out.Write(file + ": no tables: section bodies only (" + Num(contents.File.BodiesOnly) +
                " bodies), as a compile that failed in its second pass leaves it\n");
    }
    out.Write(FaultLines(file, contents.Faults));
  } else {
    DumpContents(contents, json, out);
    err.Write(FaultLines(file, contents.Faults));
  }
  return sound ? kToolSound : kToolFaults;
}

}  // namespace

int RunHlptool(const std::vector<std::string>& args, OutputSink& out, OutputSink& err) {
  try {
    return RunCommandLine(args, out, err);
  } catch (const std::bad_alloc&) {
    err.Write("hlptool: out of memory\n");
    return kToolFaults;
  }
}

}  // namespace helpc::tool
