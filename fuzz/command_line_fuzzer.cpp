// Fuzz target: the command lines of helpc and hlptool, and helpc's hints.
// The input is cut at NUL bytes into parameters; its first byte chooses the
// program. The runs happen in a private folder holding a help source
// (help.txt) and the help file helpc writes from it (help.hlp); a "/" in a
// parameter becomes "_" and a leading ".." "_.", so that no run reaches
// outside the folder, and
// hlptool's serve (a server) and view on a terminal are not run. What must
// hold:
//   helpc:   the exit status is 0, 1 or 2; standard output is lines that
//            end in CR LF; every line on standard error begins "helpc: "
//            and ends in CR LF (where a parameter holds a CR or an LF, which
//            a message shows as it is, only the first and the last); with no parameters or more than two, the
//            one fatal error "Invalid number of command line parameters",
//            status 1, the usage among the hints, and no file made; the
//            help source (help.txt, where the first parameter names it) is
//            never changed.
//   hlptool: the exit status is 0, 1 or 2; status 2 comes with the usage
//            on standard error, or with one line naming the FILE that is
//            no help file to read; an option that hlptool does not document
//            (before a "--", and without --help or --version, which
//            answer whatever stands beside them) gives status 2; --help
//            alone gives status 0;
//            the help source and the help file are never changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "ground/file_system.h"
#include "ground/sinks.h"
#include "help_input.h"
#include "hints.h"
#include "hlptool.h"
#include "temp_folder.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "command_line_fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

constexpr std::string_view kSource = "\\area 1\r\n\\section Intro\r\nSee \\<Next>.\r\n\\section Next\r\nBye\r\n";

bool LinesEndInCrLf(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
  }
  return s.empty() || s.ends_with("\r\n");
}

bool EveryLineBegins(const std::string& s, std::string_view prefix) {
  for (std::size_t at = 0; at < s.size();) {
    if (s.compare(at, prefix.size(), prefix) != 0) return false;
    const std::size_t end = s.find('\n', at);
    if (end == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

// The options hlptool documents (docs/hlptool.md), and whether each takes
// a value after "=" or as the next parameter.
bool DocumentedOption(const std::string& arg) {
  for (const std::string_view option : {"--help", "-h", "--version", "--json", "--all", "--"}) {
    if (arg == option) return true;
  }
  for (const std::string_view option : {"--color=", "--title=", "--port="}) {
    if (arg.starts_with(option)) return true;
  }
  return arg == "--port" || arg == "--color" || arg == "--title";
}

std::vector<unsigned char> Bytes(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return {};
  return helpc::fuzz::ReadFileBytes(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const helpc::fuzz::TempFolder folder("command-line-fuzz");
  if (size == 0) return 0;
  // The runs name their files relative to the folder; libFuzzer reads its
  // corpus relative to where it started.
  struct Inside {
    std::filesystem::path Before = std::filesystem::current_path();
    Inside() { std::filesystem::current_path(folder.Dir); }
    ~Inside() { std::filesystem::current_path(Before); }
  } inside;
  std::vector<std::string> args;
  std::string arg;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += data[i] == '/' ? '_' : static_cast<char>(data[i]);
    }
  }
  if (size > 1) args.push_back(arg);
  if (args.size() > 6) return 0;
  // ".." would name the folder above (an OUTDIR or OUT there).
  for (std::string& a : args) {
    if (a.starts_with("..")) a[0] = '_';
  }

  // The folder as every run finds it: the source and its help file alone.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir)) std::filesystem::remove_all(entry, ec);
  {
    std::FILE* out = std::fopen("help.txt", "wb");
    if (out == nullptr || std::fwrite(kSource.data(), 1, kSource.size(), out) != kSource.size() || std::fclose(out) != 0) {
      std::abort();
    }
  }
  helpc::StringSink ignored_out, ignored_err;
  if (helpc::RunHelpc({"help.txt", "help.hlp"}, ignored_out, ignored_err) != helpc::kExitClean) std::abort();
  const std::vector<unsigned char> source = Bytes("help.txt"), help = Bytes("help.hlp");

  helpc::StringSink out, err;
  if (data[0] & 1) {
    const std::vector<helpc::NativeName> parameters(args.begin(), args.end());
    const int status = helpc::RunHelpc(parameters, out, err);
    const std::string hints = helpc::MakeHints(parameters, status, helpc::PlatformFiles());
    if (status < 0 || status > 2) Fail("helpc exits with another status", std::to_string(status));
    // A name is shown as given, line ends and all: the lines are told
    // apart only where no parameter holds one.
    bool plain = true;
    for (const std::string& a : args) plain = plain && a.find_first_of("\r\n") == std::string::npos;
    if (!(out.Written.empty() || out.Written.ends_with("\r\n")) || (plain && !LinesEndInCrLf(out.Written))) {
      Fail("helpc writes a line without CR LF", out.Written);
    }
    const std::string errors = err.Written + hints;
    if (!(errors.empty() || (errors.starts_with("helpc: ") && errors.ends_with("\r\n"))) ||
        (plain && (!EveryLineBegins(errors, "helpc: ") || !LinesEndInCrLf(errors)))) {
      Fail("helpc writes a line on standard error that is no line of its own", errors);
    }
    if (args.empty() || args.size() > 2) {
      if (status != 1 || out.Written != "LORECAST Fatal error - Invalid number of command line parameters\r\n" ||
          hints.find("helpc: hint: usage: helpc SOURCE [HELPFILE]\r\n") == std::string::npos) {
        Fail("helpc takes a wrong number of parameters otherwise", out.Written + hints);
      }
      if (std::distance(std::filesystem::directory_iterator(folder.Dir), {}) != 2) {
        Fail("helpc makes a file with a wrong number of parameters");
      }
    }
    // help.txt is the source where the first parameter names it (a second
    // parameter may name it as the help file to write).
    const bool is_source = !args.empty() && args.size() <= 2 && (args[0] == "help" || args[0] == "help.txt");
    if (is_source && Bytes("help.txt") != source) Fail("helpc changes its help source");
    return 0;
  }
  // Options may stand before the command, "--" too: serve and view are
  // left out wherever they stand.
  for (const std::string& a : args) {
    if (a == "serve" || a == "view") return 0;
  }
  const int status = helpc::tool::RunHlptool(args, out, err);
  if (status < 0 || status > 2) Fail("hlptool exits with another status", std::to_string(status));
  // Status 2: a wrong command line, with the usage; or a FILE that is no
  // help file to read (a folder, a device), named on one line.
  const bool one_line = err.Written.starts_with("hlptool: ") && err.Written.find('\n') == err.Written.size() - 1;
  if (status == 2 && err.Written.find("usage") == std::string::npos && !one_line) {
    Fail("hlptool's status 2 without its usage or a reason", err.Written);
  }
  // --help (or -h) and --version answer whatever else stands beside them.
  bool answers = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    answers = answers || a == "--help" || a == "-h" || a == "--version";
  }
  for (const std::string& a : args) {
    if (a == "--" || answers) break;
    if (a.size() > 1 && a[0] == '-' && !DocumentedOption(a) && status != 2) {
      Fail("hlptool takes an option it does not document", a);
    }
  }
  if (args.size() == 1 && args[0] == "--help" && (status != 0 || out.Written.empty())) Fail("hlptool --help fails");
  if (Bytes("help.txt") != source || Bytes("help.hlp") != help) Fail("hlptool changes its input");
  return 0;
}
