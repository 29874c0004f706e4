// Prints how long helpc-lsp takes to re-check a source: for each FILE, the
// median wall time of the analysis alone and of a whole change through the
// server (didChange in, diagnostics out as JSON), over RUNS turns.
//
//   lsp_bench [--runs=N] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include "json.h"
#include <string>
#include <vector>

#include "analysis.h"
#include "code_page.h"
#include "server.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--runs=")) {
      runs = std::max(1, std::stoi(a.substr(7)));
    } else {
      files.push_back(a);
    }
  }
  std::printf("%-28s %10s %9s %8s %8s %12s %12s\n", "source", "bytes", "sections", "links", "diags", "analysis ms",
              "change ms");
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    helpc::lsp::Analysis a;
    std::vector<double> analysis, change;
    for (int r = 0; r < runs; ++r) analysis.push_back(TimeMs([&] { a = helpc::lsp::Analyse(bytes); }));
    std::size_t sent = 0;
    helpc::lsp::Server server({}, [&](const std::string& json) { sent += json.size(); });
    const std::string text = helpc::lsp::BytesToUtf8(helpc::lsp::CodePage::kCp437, bytes);
    using Json = nlohmann::json;
    server.Handle(Json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", Json::object()}}.dump());
    server.Handle(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", "file:///b.txt"}, {"version", 1}, {"text", text}}}}}}.dump());
    for (int r = 0; r < runs; ++r) {
      const std::string message =
          Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
               {"params", {{"textDocument", {{"uri", "file:///b.txt"}, {"version", r + 2}}},
                           {"contentChanges", Json::array({Json{{"text", text}}})}}}}.dump();
      change.push_back(TimeMs([&] { server.Handle(message); }));
    }
    std::printf("%-28s %10zu %9zu %8zu %8zu %12.2f %12.2f\n", file.substr(file.size() > 28 ? file.size() - 28 : 0).c_str(),
                bytes.size(), a.Sections.size(), a.Links.size(), a.Diagnostics.size(), Median(analysis), Median(change));
  }
  return 0;
}
