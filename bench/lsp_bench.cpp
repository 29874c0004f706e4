// Drives helpc-lsp as an editor does and prints how long it takes from a
// change to its diagnostics. For each FILE the server is started as a
// process of its own (posix_spawn, pipes), the file opened, and then, one
// keystroke at a time, as incremental didChange notifications, each waited
// for until the server publishes the diagnostics of its version:
//
//   body       a letter typed at the end of a body line in the middle of
//              the document, and taken away again, turn by turn
//   rename     a letter typed at the end of the middle section's heading
//              (a renamed heading: every link to it leads nowhere), and
//              taken away again
//   undefined  body keystrokes once headings have been renamed until
//              5000 links lead nowhere (4900 shown at least)
//
// It prints the median and 99th percentile of each, the open, the server's
// resident memory after the open, and with --helpc the time and peak memory
// of `helpc-lsp check FILE` beside helpc's compile of FILE; each figure is
// held against its target and marked "holds" or "MISSED".
//
//   lsp_bench [--runs=N] [--server=PATH] [--helpc=PATH] [--no-server] FILE...
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

const char* Verdict(bool ok) { return ok ? "holds" : "MISSED"; }

template <class... A>
std::string Format(const char* format, A... a) {
  char line[512];
  std::snprintf(line, sizeof line, format, a...);
  return line;
}

// The source's bytes as the editor's UTF-8 (latin-1: each high byte one
// character; the server is started with --code-page=latin1).
std::string Utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// The editor's lines: ends at CR LF, CR or LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

class Client {
 public:
  bool Start(const std::string& server) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (const int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::string a0 = server, a1 = "--code-page=latin1";
    char* args[] = {a0.data(), a1.data(), nullptr};
    const int started = posix_spawn(&Pid, server.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    To = in[1];
    From = out[0];
    return started == 0;
  }

  bool Send(const Json& message) { return SendText(message.dump()); }
  bool SendText(const std::string& body) {
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t done = 0;
    while (done < frame.size()) {
      const ssize_t n = write(To, frame.data() + done, frame.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next message, or none when the server's output ended; Arrived says
  // when its last byte was read (the client's parse of it is not the
  // server's time).
  Clock::time_point Arrived;
  std::optional<Json> Next() {
    while (true) {
      const std::size_t blank = Buffer.find("\r\n\r\n", Begin);
      if (blank != std::string::npos) {
        const std::size_t at = Buffer.find("Content-Length: ", Begin);
        const std::size_t length = std::strtoul(Buffer.c_str() + at + 16, nullptr, 10);
        if (Buffer.size() >= blank + 4 + length) {
          Arrived = Clock::now();
          Json j = Json::parse(Buffer.begin() + static_cast<std::ptrdiff_t>(blank + 4),
                               Buffer.begin() + static_cast<std::ptrdiff_t>(blank + 4 + length));
          Begin = blank + 4 + length;
          if (Begin > (1u << 20)) {
            Buffer.erase(0, Begin);
            Begin = 0;
          }
          return j;
        }
      }
      char block[1 << 16];
      const ssize_t n = read(From, block, sizeof block);
      if (n <= 0) return std::nullopt;
      Buffer.append(block, static_cast<std::size_t>(n));
    }
  }

  // Waits for the diagnostics of `version`; the number of undefined
  // targets among them (-1: the server stopped).
  int Diagnostics(std::int64_t version) {
    while (auto m = Next()) {
      if (m->value("method", "") != "textDocument/publishDiagnostics") continue;
      const Json& p = (*m)["params"];
      if (p.value("version", std::int64_t{-1}) != version) continue;
      int undefined = 0;
      for (const Json& d : p["diagnostics"]) undefined += d.value("code", "") == "undefined-target" ? 1 : 0;
      return undefined;
    }
    return -1;
  }

  // The server's resident memory now, in bytes (0 where unknown).
  long Resident() const {
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string word;
    while (status >> word) {
      if (word == "VmRSS:") {
        long kib = 0;
        status >> kib;
        return kib * 1024;
      }
    }
    return 0;
  }

  void Stop() {
    Send({{"jsonrpc", "2.0"}, {"id", 999999}, {"method", "shutdown"}});
    Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
    close(To);
    while (Next()) {
    }
    close(From);
    int status = 0;
    waitpid(Pid, &status, 0);
  }

 private:
  pid_t Pid = 0;
  int To = -1, From = -1;
  std::string Buffer;
  std::size_t Begin = 0;
};

// A program run once as a process of its own, its output to /dev/null:
// wall time and peak memory (bytes), or none where it could not run.
struct Run {
  double Ms = 0;
  long Peak = 0;
};
std::optional<Run> RunProcess(std::vector<std::string> words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int started = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  return Run{Ms(Clock::now() - t0), usage.ru_maxrss * 1024};
}

struct Doc {
  Client* C;
  std::string Uri = "file:///bench/source.txt";
  std::int64_t Version = 1;

  // One keystroke: `text` replaces [line:from, line:to); the time until
  // its diagnostics, and their undefined targets.
  double Key(std::size_t line, std::size_t from, std::size_t to, const std::string& text, int* undefined = nullptr) {
    ++Version;
    const Json change = {{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
                         {"text", text}};
    const std::string message = Json{{"jsonrpc", "2.0"},
                                     {"method", "textDocument/didChange"},
                                     {"params", {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                                                 {"contentChanges", Json::array({change})}}}}.dump();
    const auto t0 = Clock::now();
    C->SendText(message);
    const int u = C->Diagnostics(Version);
    if (undefined != nullptr) *undefined = u;
    return Ms(C->Arrived - t0);
  }

  // Typed and taken away at the end of `line` (of `length`), `runs` times.
  std::vector<double> Type(std::size_t line, std::size_t length, int runs) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
      t.push_back(r % 2 == 0 ? Key(line, length, length, "x") : Key(line, length, length + 1, ""));
    }
    if (runs % 2 == 1) Key(line, length, length + 1, "");
    return t;
  }
};

void Row(const char* what, const std::vector<double>& t, double median_target, double p99_target) {
  const double m = Quantile(t, 0.5), p = Quantile(t, 0.99);
  std::printf("  %-10s median %8.2f ms  p99 %8.2f ms   target <= %g / %g ms: %s\n", what, m, p, median_target, p99_target,
              Verdict(m <= median_target && p <= p99_target));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is made
  int runs = 51;
  std::string server = "helpc-lsp", helpc;
  bool serve = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--runs=")) {
      runs = std::max(2, std::atoi(a.c_str() + 7));
    } else if (a.starts_with("--server=")) {
      server = a.substr(9);
    } else if (a.starts_with("--helpc=")) {
      helpc = a.substr(8);
    } else if (a == "--no-server") {
      serve = false;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: lsp_bench [--runs=N] [--server=PATH] [--helpc=PATH] [--no-server] FILE...\n");
    return 2;
  }
  std::vector<std::string> checks;
  for (const std::string& file : files) {
    checks.emplace_back();
    // A spawned process's peak counts what it shared with this one
    // before exec: the processes run first, while this one holds no
    // document.
    if (!helpc.empty()) {
      const std::string out = "/tmp/lsp_bench." + std::to_string(::getpid()) + ".hlp";
      std::vector<double> compile, check;
      long compile_peak = 0, check_peak = 0;
      for (int r = 0; r < 3; ++r) {
        const auto a = RunProcess({helpc, file, out});
        const auto b = RunProcess({server, "check", file});
        if (!a || !b) {
          std::fprintf(stderr, "lsp_bench: cannot run %s or %s\n", helpc.c_str(), server.c_str());
          return 1;
        }
        compile.push_back(a->Ms);
        check.push_back(b->Ms);
        compile_peak = std::max(compile_peak, a->Peak);
        check_peak = std::max(check_peak, b->Peak);
      }
      std::remove(out.c_str());
      const double ratio = Quantile(check, 0.5) / Quantile(compile, 0.5);
      checks.back() = Format("  check      %8.2f ms, peak %ld MiB; helpc %8.2f ms, peak %ld MiB: %.2f x (target <= 2 x, <= 64 MiB): %s\n",
                  Quantile(check, 0.5), check_peak >> 20, Quantile(compile, 0.5), compile_peak >> 20, ratio,
                  Verdict(ratio <= 2 && check_peak <= (64l << 20)));
    }
  }
  std::vector<double> body_medians;
  for (const std::string& file : files) {
    std::printf("%s\n%s", file.c_str(), checks[&file - files.data()].c_str());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string text = Utf8(bytes);
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::size_t> headings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("\\section ")) headings.push_back(i);
    }
    std::printf("  %zu bytes, %zu lines, %zu headings\n", bytes.size(), lines.size(), headings.size());
    if (serve && !headings.empty()) {
      Client c;
      if (!c.Start(server)) {
        std::fprintf(stderr, "lsp_bench: cannot start %s\n", server.c_str());
        return 1;
      }
      Doc d{&c};
      c.Send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
      c.Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
      const std::string open = Json{{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didOpen"},
                                    {"params", {{"textDocument", {{"uri", d.Uri}, {"languageId", "helpc"}, {"version", 1}, {"text", text}}}}}}
                                   .dump();
      if (open.size() > (64u << 20)) {
        // Past the largest message the server takes: no editor opens it.
        std::printf("  (the open is a message of %zu bytes, past the server's 64 MiB: not opened)\n", open.size());
        c.Stop();
        continue;
      }
      const auto t0 = Clock::now();
      c.SendText(open);
      if (c.Diagnostics(1) < 0) {
        std::fprintf(stderr, "lsp_bench: the server stopped on the open of %s\n", file.c_str());
        return 1;
      }
      const double open_ms = Ms(c.Arrived - t0);
      const long resident = c.Resident();
      std::printf("  open       %8.2f ms; resident %ld MiB = %.2f x the document (target <= 2 x): %s\n", open_ms,
                  resident >> 20, static_cast<double>(resident) / static_cast<double>(bytes.size()),
                  Verdict(static_cast<double>(resident) <= 2.0 * static_cast<double>(bytes.size())));
      // A body line in the middle: the first one after the middle heading
      // that is neither a directive nor empty.
      const std::size_t middle = headings[headings.size() / 2];
      std::size_t body = middle + 1;
      while (body < lines.size() && (lines[body].empty() || lines[body][0] == '\\')) ++body;
      if (body >= lines.size()) body = middle + 1;
      const std::vector<double> typed = d.Type(body, lines[body].size(), runs);
      Row("body", typed, 5, 16);
      body_medians.push_back(Quantile(typed, 0.5));
      Row("rename", d.Type(middle, lines[middle].size(), runs), 50, 50);
      // Headings renamed from the middle on until 5000 links lead nowhere,
      // in changes of 8, 16, 32, ... headings at a time (as a replace-all
      // sends them).
      int undefined = 0;
      std::size_t renamed = 0;
      for (std::size_t batch = 8; renamed < headings.size() / 2 && undefined < 4900; batch *= 2) {
        Json changes = Json::array();
        for (std::size_t k = 0; k < batch && renamed < headings.size() / 2; ++k, ++renamed) {
          const std::size_t line = headings[headings.size() / 2 + renamed];
          const std::size_t end = lines[line].size();
          changes.push_back({{"range", {{"start", {{"line", line}, {"character", end}}}, {"end", {{"line", line}, {"character", end}}}}},
                             {"text", "q"}});
        }
        ++d.Version;
        c.Send({{"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", d.Uri}, {"version", d.Version}}}, {"contentChanges", changes}}}});
        undefined = c.Diagnostics(d.Version);
      }
      std::printf("  (%zu headings renamed: %d links lead nowhere)\n", renamed, undefined);
      Row("undefined", d.Type(body, lines[body].size(), runs), 20, 20);
      c.Stop();
    }
  }
  if (body_medians.size() > 1) {
    const double lo = *std::min_element(body_medians.begin(), body_medians.end());
    const double hi = *std::max_element(body_medians.begin(), body_medians.end());
    std::printf("body keystroke, largest median over smallest: %.2f x (target <= 2 x, independent of size): %s\n", hi / lo,
                Verdict(hi <= 2 * lo));
  }
  return 0;
}
