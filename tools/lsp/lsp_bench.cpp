// Prints how long helpc-lsp takes to answer an edit, beside how long helpc
// takes to compile the same source: for each FILE, the median wall time of
// the analysis alone, of a whole change through the server (a one-character
// edit in the middle of the source as an incremental didChange in, the
// diagnostics out as JSON), of the open (the whole text in), and of helpc's
// compile of the file as a process (where --helpc names it), over RUNS
// turns; and the change's time as a multiple of the compile's.
//
//   lsp_bench [--runs=N] [--helpc=PATH] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis.h"
#include "code_page.h"
#include "document.h"
#include "json.h"
#include "server.h"

namespace {

using Json = nlohmann::json;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs helpc on `file` into `out` as a process of its own, its output
// streams closed; false when it could not be started.
bool RunHelpc(const std::string& helpc, const std::string& file, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = {helpc, file, out};
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, helpc.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string helpc;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(a.c_str() + 7));
    } else if (a.starts_with("--helpc=")) {
      helpc = a.substr(8);
    } else {
      files.push_back(a);
    }
  }
  std::printf("%-24s %10s %8s %7s %6s %11s %9s %9s %9s %7s\n", "source", "bytes", "sections", "links", "diags",
              "analysis ms", "change ms", "open ms", "helpc ms", "change/helpc");
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    helpc::lsp::Analysis a;
    std::vector<double> analysis, change, open, compile;
    for (int r = 0; r < runs; ++r) analysis.push_back(TimeMs([&] { a = helpc::lsp::Analyse(bytes); }));

    std::size_t sent = 0;
    helpc::lsp::Server server({}, [&](const std::string& json) { sent += json.size(); });
    const std::string text = helpc::lsp::BytesToUtf8(helpc::lsp::CodePage::kCp437, bytes);
    server.Handle(Json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", Json::object()}}.dump());
    const std::string open_message =
        Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
             {"params", {{"textDocument", {{"uri", "file:///b.txt"}, {"version", 1}, {"text", text}}}}}}.dump();
    open.push_back(TimeMs([&] { server.Handle(open_message); }));
    // The edit: a letter typed at the start of the middle line, then taken
    // away again, turn by turn.
    const helpc::lsp::EditorLines lines(bytes);
    const std::uint32_t middle = static_cast<std::uint32_t>(lines.LineCount() / 2);
    for (int r = 0; r < runs; ++r) {
      const Json at = {{"line", middle}, {"character", 0}};
      const Json after = {{"line", middle}, {"character", r % 2 == 0 ? 0 : 1}};
      const Json edit = {{"range", {{"start", at}, {"end", after}}}, {"text", r % 2 == 0 ? "x" : ""}};
      const std::string message = Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                       {"params", {{"textDocument", {{"uri", "file:///b.txt"}, {"version", r + 2}}},
                                                   {"contentChanges", Json::array({edit})}}}}.dump();
      change.push_back(TimeMs([&] { server.Handle(message); }));
    }
    double compile_ms = 0;
    if (!helpc.empty()) {
      const std::string out = "/tmp/lsp_bench." + std::to_string(::getpid()) + ".hlp";
      bool ran = true;
      for (int r = 0; r < runs && ran; ++r) compile.push_back(TimeMs([&] { ran = RunHelpc(helpc, file, out); }));
      if (!ran) {
        std::fprintf(stderr, "lsp_bench: cannot run %s\n", helpc.c_str());
        return 1;
      }
      std::remove(out.c_str());
      compile_ms = Median(compile);
    }
    const double change_ms = Median(change);
    std::printf("%-24s %10zu %8zu %7zu %6zu %11.2f %9.2f %9.2f", file.substr(file.size() > 24 ? file.size() - 24 : 0).c_str(),
                bytes.size(), a.Sections.size(), a.Links.size(), a.Diagnostics.size(), Median(analysis), change_ms,
                Median(open));
    if (compile_ms > 0) {
      std::printf(" %9.2f %7.2fx\n", compile_ms, change_ms / compile_ms);
    } else {
      std::printf(" %9s %7s\n", "-", "-");
    }
  }
  return 0;
}
