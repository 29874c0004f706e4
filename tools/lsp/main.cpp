// helpc-lsp: the language server of help sources on standard input and
// output, or `helpc-lsp check FILE...`, the same analysis in batch.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "check.h"
#include "code_page.h"
#include "ground/diagnostics.h"
#include "ground/sinks.h"
#include "server.h"

#include "helpc_version.h"

namespace {

// Goes to standard error after a problem and to standard output under --help, which adds its
// longer text below it.
constexpr const char* kUsage =
    "usage: helpc-lsp [--code-page=cp437|latin1]\n"
    "       helpc-lsp check [--werror] [--code-page=cp437|latin1] FILE...\n"
    "       helpc-lsp --help | --version\n";

// Hands back the exit status, so main can report a problem and leave in one statement: `return
// Usage(...)`.
int Usage(const std::string& problem) {
  std::cerr << "helpc-lsp: " << problem << "\n" << kUsage;
  return helpc::lsp::kCheckUsage;
}

}  // namespace

int main(int argc, char** argv) {
  helpc::UseBinaryStandardStreams();
  // Has to come before the first use of the streams. From here std::cout and stdout buffer apart,
  // so a run must not mix them: --help and --version write to std::cout, a check through sinks
  // over stdout.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The word counts as the command in first place alone: in `--code-page=latin1 check` it lands
  // among the files and ends as "unknown command 'check'".
  const bool check = !args.empty() && args[0] == "check";
  if (check) args.erase(args.begin());
  helpc::lsp::CheckOptions options;
  std::vector<std::string> files;
  bool options_done = false;
  for (const std::string& a : args) {
    // The test for an empty argument guards a[0]. After `--` words with a leading dash are files
    // too; a lone `-` before it is refused as an unknown option.
    if (options_done || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage
                << "\nWithout a command, the language server of helpc's help sources speaks the\n"
                   "Language Server Protocol on standard input and output. `check` prints the\n"
                   "same diagnostics, one per line as FILE:LINE:COL: error|warning|note: MESSAGE\n"
                   "[code]; its exit status is 1 when an error (with --werror, also a warning)\n"
                   "was found, 2 when a file cannot be read, 0 otherwise.\n";
      return 0;
    } else if (a == "--version") {
      std::cout << "helpc-lsp " HELPC_VERSION "\n";
      return 0;
    } else if (a == "--werror" && check) {
      options.Werror = true;
    } else if (a.starts_with("--code-page=")) {
      // 12 is the length of "--code-page=".
      const auto page = helpc::lsp::ParseCodePage(a.substr(12));
      if (!page) return Usage("unknown code page '" + a.substr(12) + "'");
      options.Page = *page;
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  if (check) {
    if (files.empty()) return Usage("check needs a FILE");
    helpc::FileSink out(stdout, "standard output", false);
    helpc::FileSink err(stderr, "standard error", false);
    const int status = helpc::lsp::RunCheck(files, options, out, err);
    // The check's own status counts once its output has been written out; otherwise a script could
    // take lost diagnostics for a finished check.
    if (out.Finish()) return status;
    err.Write(helpc::WithReason("helpc-lsp: cannot write standard output", out.Error) + "\n");
    return helpc::lsp::kCheckUsage;
  }
  if (!files.empty()) return Usage("unknown command '" + files[0] + "'");
  return helpc::lsp::Serve(std::cin, std::cout, std::cerr, helpc::lsp::ServerOptions{options.Page});
}
