// helpc-lsp as a client meets it: the built binary spawned with pipes for
// its standard streams, hostile bytes written to it, its replies read back
// as frames. Each case shows that the server answers, or exits with a
// message on standard error, and that its peak memory stays bounded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "json.h"

namespace helpc::lsp {
namespace {

std::string Frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

std::string Request(int id, const std::string& method, const std::string& params) {
  return Frame(R"({"jsonrpc": "2.0", "id": )" + std::to_string(id) + R"(, "method": ")" + method + R"(", "params": )" + params + "}");
}

std::string Notification(const std::string& method, const std::string& params) {
  return Frame(R"({"jsonrpc": "2.0", "method": ")" + method + R"(", "params": )" + params + "}");
}

const std::string kStart = Request(0, "initialize", "{}") + Notification("initialized", "{}");
const std::string kStop = Request(99, "shutdown", "null") + Notification("exit", "{}");

struct Outcome {
  std::vector<Json> Messages;  // every frame the server wrote
  bool Framed = true;          // and its output was nothing but frames
  std::string Errors;
  int Status = -1;
  long PeakKiB = 0;

  const Json* Reply(int id) const {
    for (const Json& m : Messages) {
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return &m;
    }
    return nullptr;
  }
  int ErrorCode(int id) const {
    const Json* r = Reply(id);
    return r != nullptr && r->contains("error") ? (*r)["error"].value("code", 0) : 0;
  }
  std::vector<const Json*> Notes(const std::string& method) const {
    std::vector<const Json*> r;
    for (const Json& m : Messages) {
      if (m.value("method", "") == method) r.push_back(&m["params"]);
    }
    return r;
  }
};

std::vector<Json> ParseFrames(const std::string& s, bool& framed) {
  std::vector<Json> messages;
  std::size_t at = 0;
  constexpr std::string_view kHead = "Content-Length: ";
  while (at < s.size()) {
    const std::size_t blank = s.find("\r\n\r\n", at);
    if (blank == std::string::npos || s.compare(at, kHead.size(), kHead) != 0) {
      framed = false;
      break;
    }
    const std::size_t length = std::stoul(s.substr(at + kHead.size(), blank - at - kHead.size()));
    if (blank + 4 + length > s.size()) {
      framed = false;
      break;
    }
    messages.push_back(Json::parse(s.substr(blank + 4, length)));
    at = blank + 4 + length;
  }
  return messages;
}

// Spawns helpc-lsp, writes what `write` produces (chunk by chunk, until it
// returns false or the server stops reading), closes its input and reads
// everything it writes until it exits.
Outcome Spawn(const std::function<bool(std::string&)>& write) {
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execl(HELPC_LSP, HELPC_LSP, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::thread writer([fd = in[1], &write] {
    std::string chunk;
    while (write(chunk)) {
      std::size_t done = 0;
      while (done < chunk.size()) {
        const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          close(fd);
          return;  // the server has stopped reading
        }
        done += static_cast<std::size_t>(n);
      }
      chunk.clear();
    }
    close(fd);
  });
  std::string output, errors;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : fds) {
      if (p.fd < 0 || p.revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n > 0) {
        (p.fd == out[0] ? output : errors).append(buf, static_cast<std::size_t>(n));
      } else {
        close(p.fd);
        p.fd = -1;
        --open;
      }
    }
  }
  writer.join();
  Outcome r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.PeakKiB = usage.ru_maxrss;
  r.Errors = errors;
  r.Messages = ParseFrames(output, r.Framed);
  return r;
}

Outcome Spawn(const std::string& input) {
  bool sent = false;
  return Spawn([&](std::string& chunk) {
    if (sent) return false;
    chunk = input;
    sent = true;
    return true;
  });
}

// Writes `head`, then `count` chunks of `fill`, then `tail`.
Outcome SpawnStream(const std::string& head, const std::string& fill, std::size_t count, const std::string& tail) {
  std::size_t step = 0;
  return Spawn([&](std::string& chunk) {
    if (step == 0) {
      chunk = head;
    } else if (step <= count) {
      chunk = fill;
    } else if (step == count + 1) {
      chunk = tail;
    } else {
      return false;
    }
    ++step;
    return true;
  });
}

// The peak of a server that did nothing but start and stop.
long IdlePeakKiB() {
  static const long peak = Spawn(kStart + kStop).PeakKiB;
  return peak;
}

// Nesting far past the limit, before and after initialize: -32600 under a
// null id, and the server goes on.
TEST(Pipe, DeepNestingIsRefused) {
  for (const std::size_t depth : {65u, 70000u, 200000u}) {
    SCOPED_TRACE(depth);
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    const Outcome r = Spawn(Request(1, "initialize", deep) + kStart + Request(2, "textDocument/hover", deep) + kStop);
    EXPECT_EQ(r.Status, 0) << r.Errors;
    EXPECT_TRUE(r.Framed);
    std::vector<int> null_codes;
    for (const Json& m : r.Messages) {
      if (m.contains("id") && m["id"].is_null()) null_codes.push_back(m["error"]["code"]);
    }
    EXPECT_EQ(null_codes, (std::vector<int>{-32600, -32600}));
    ASSERT_NE(r.Reply(0), nullptr);
    EXPECT_TRUE((*r.Reply(0)).contains("result"));
  }
  // The protocol's own depth still passes.
  const std::string ok = std::string(60, '[') + std::string(60, ']');
  const Outcome r = Spawn(kStart + Request(3, "$/frobnicate", ok) + kStop);
  EXPECT_EQ(r.ErrorCode(3), -32601);
}

// Numbers of the wrong type or out of range: -32602, and never a
// conversion (the sanitizer build runs this binary too).
TEST(Pipe, NumbersAreCheckedForTypeAndRange) {
  const std::string open = Notification("textDocument/didOpen",
                                        R"({"textDocument": {"uri": "file:///a.txt", "version": 1, "text": "\\section A\r\nx\r\n"}})");
  const char* positions[] = {
      R"({"line": 1e30, "character": 0})", R"({"line": 0, "character": 1e30})", R"({"line": -1, "character": 0})",
      R"({"line": 1.5, "character": 0})", R"({"line": "1", "character": 0})", R"({"line": 2147483648, "character": 0})",
      R"({"line": 18446744073709551615, "character": 0})",
      R"({"line": null, "character": 0})", R"({"character": 0})", R"([0, 0])",
  };
  std::string input = kStart + open;
  int id = 1;
  for (const char* p : positions) {
    input += Request(id++, "textDocument/hover", std::string(R"({"textDocument": {"uri": "file:///a.txt"}, "position": )") + p + "}");
  }
  const int edge = id++;
  input += Request(edge, "textDocument/hover", R"({"textDocument": {"uri": "file:///a.txt"}, "position": {"line": 2147483647, "character": 2147483647}})");
  input += kStop;
  const Outcome r = Spawn(input);
  EXPECT_EQ(r.Status, 0) << r.Errors;
  for (int i = 1; i < edge; ++i) EXPECT_EQ(r.ErrorCode(i), -32602) << positions[i - 1];
  ASSERT_NE(r.Reply(edge), nullptr);
  EXPECT_TRUE(r.Reply(edge)->contains("result"));
}

// A didOpen or didChange with a bad version is refused as a whole: no
// document is opened or changed, and the refusal is logged.
TEST(Pipe, ABadVersionRefusesTheWholeNotification) {
  const auto open = [](const std::string& uri, const std::string& version) {
    return Notification("textDocument/didOpen", R"({"textDocument": {"uri": ")" + uri + R"(", "version": )" + version +
                                                    R"(, "text": "\\section A\r\n"}})");
  };
  const auto symbols = [](int id, const std::string& uri) {
    return Request(id, "textDocument/documentSymbol", R"({"textDocument": {"uri": ")" + uri + R"("}})");
  };
  const Outcome r = Spawn(kStart + open("file:///a.txt", "1e30") + open("file:///b.txt", "\"2\"") + open("file:///c.txt", "3") +
                      Notification("textDocument/didChange", R"({"textDocument": {"uri": "file:///c.txt", "version": 1e30},
                          "contentChanges": [{"text": "\\section Changed\r\n"}]})") +
                      Notification("textDocument/didChange", R"({"textDocument": {"uri": "file:///c.txt", "version": 4},
                          "contentChanges": [{"text": "\\section Changed\r\n"}, {"range": {"start": {"line": 1e30, "character": 0},
                          "end": {"line": 0, "character": 0}}, "text": "x"}]})") +
                      symbols(1, "file:///a.txt") + symbols(2, "file:///b.txt") + symbols(3, "file:///c.txt") + kStop);
  EXPECT_EQ(r.Status, 0) << r.Errors;
  EXPECT_EQ(r.ErrorCode(1), -32803);
  EXPECT_EQ(r.ErrorCode(2), -32803);
  ASSERT_NE(r.Reply(3), nullptr);
  EXPECT_EQ((*r.Reply(3))["result"][0]["name"], "A");
  const auto published = r.Notes("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ((*published[0])["version"], 3);
  EXPECT_EQ(r.Notes("window/logMessage").size(), 4u);
}

// Typing does not queue analyses: changes that already wait in the pipe
// behind one another are analysed once, after the last, whose diagnostics
// are the ones published.
TEST(Pipe, WaitingChangesAreAnalysedOnce) {
  std::string input = kStart + Notification("textDocument/didOpen",
                                            R"({"textDocument": {"uri": "file:///a.txt", "version": 1, "text": "\\area 1\r\n\\section A\r\n"}})");
  for (int v = 2; v <= 51; ++v) {
    input += Notification("textDocument/didChange", R"({"textDocument": {"uri": "file:///a.txt", "version": )" +
                                                        std::to_string(v) + R"(}, "contentChanges": [{"range": {"start":
                          {"line": 2, "character": 0}, "end": {"line": 3, "character": 0}}, "text": "\\<T)" +
                                                        std::to_string(v) + R"(>\r\n"}]})");
  }
  const Outcome r = Spawn(input + kStop);
  EXPECT_EQ(r.Status, 0) << r.Errors;
  const auto published = r.Notes("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ((*published[0])["version"], 51);
  EXPECT_EQ((*published[0])["diagnostics"][0]["message"], "'T51' undefined");
}

// The text an editor sends for a CR LF file it holds with LF alone (Emacs's
// undecided-dos), through the built server: read as the file is on disk
// (its sections, no LF warning, an undefined target at its link), and the
// same text of a file that is LF on disk gets the LF warning.
TEST(Pipe, LfTextOfACrLfFileIsReadAsOnDisk) {
  const std::string dir = ::testing::TempDir();
  const std::string lf = R"(\\area 1\n\\section A\nsee \\<B>\n)";  // as JSON writes it
  for (const bool crlf : {true, false}) {
    SCOPED_TRACE(crlf ? "CR LF on disk" : "LF on disk");
    const std::string path = dir + "/lsp_pipe_line_ends_" + std::to_string(::getpid()) + (crlf ? "_crlf.txt" : "_lf.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(crlf ? "\\area 1\r\n\\section A\r\nsee \\<B>\r\n" : "\\area 1\n\\section A\nsee \\<B>\n", f);
    std::fclose(f);
    const Outcome r = Spawn(kStart + Notification("textDocument/didOpen", R"({"textDocument": {"uri": "file://)" + path +
                                                                               R"(", "version": 1, "text": ")" + lf + R"("}})") +
                            kStop);
    std::remove(path.c_str());
    EXPECT_EQ(r.Status, 0) << r.Errors;
    const auto published = r.Notes("textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 1u);
    std::vector<std::string> codes;
    for (const Json& d : (*published[0])["diagnostics"]) codes.push_back(d["code"].get<std::string>() + "@" + d["range"]["start"].dump());
    if (crlf) {
      EXPECT_EQ(codes, (std::vector<std::string>{R"(undefined-target@{"character":4,"line":2})"}));
    } else {
      EXPECT_EQ(codes, (std::vector<std::string>{R"(no-sections@{"character":0,"line":0})", R"(lf-line-end@{"character":7,"line":0})"}));
    }
  }
}

// What the flood below may add to an idle server's peak; AddressSanitizer
// keeps freed blocks in quarantine, so that its build holds more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFloodSlackKiB = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kFloodSlackKiB = 256 * 1024;
#else
constexpr long kFloodSlackKiB = 48 * 1024;
#endif
#else
constexpr long kFloodSlackKiB = 48 * 1024;
#endif

// A source with an error on each of 300,000 lines (every line past the
// section's limit): the editor gets the first diagnostics and a note of how
// many more there are, and the server holds little more than the source.
TEST(Pipe, AFloodOfErrorsIsBounded) {
  std::string text = "\\\\area 1\\r\\n\\\\section A\\r\\n";
  for (int i = 0; i < 300000; ++i) text += "x\\r\\n";
  const Outcome r = Spawn(kStart + Notification("textDocument/didOpen", R"({"textDocument": {"uri": "file:///a.txt", "version": 1, "text": ")" + text + R"("}})") + kStop);
  EXPECT_EQ(r.Status, 0) << r.Errors;
  const auto published = r.Notes("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 1u);
  const Json& diags = (*published[0])["diagnostics"];
  ASSERT_EQ(diags.size(), 5001u);
  EXPECT_EQ(diags[0]["message"], "Maximum section length exceeded");
  EXPECT_EQ(diags[5000]["code"], "diagnostics-left-out");
  EXPECT_EQ(diags[5000]["message"], "263006 more diagnostics after the first 5000 are not shown");
  EXPECT_LT(r.PeakKiB, IdlePeakKiB() + kFloodSlackKiB);
}

// Framing: a Content-Length that is not a number alone is refused (the
// header is logged and skipped, its body read as junk), a body past the
// limit is skipped with -32600 and the stream goes on, and a header line
// without end stops the server with a message, holding no more than a
// header line of it.
TEST(Pipe, HostileFraming) {
  {
    const std::string body = R"({"jsonrpc": "2.0", "id": 1, "method": "shutdown"})";
    const Outcome r = Spawn(kStart + "Content-Length: " + std::to_string(body.size()) + "xyz\r\n\r\n" + body + "\r\n\r\n" +
                        Request(2, "textDocument/frobnicate", "{}") + kStop);
    EXPECT_EQ(r.Status, 0) << r.Errors;
    EXPECT_EQ(r.Reply(1), nullptr);
    EXPECT_EQ(r.ErrorCode(2), -32601);
    EXPECT_GE(r.Notes("window/logMessage").size(), 1u);
  }
  {
    constexpr std::size_t kMiB = 1u << 20;
    const std::size_t length = 65 * kMiB;
    const Outcome r = SpawnStream(kStart + "Content-Length: " + std::to_string(length) + "\r\n\r\n", std::string(kMiB, ' '), 65,
                              Request(2, "textDocument/frobnicate", "{}") + kStop);
    EXPECT_EQ(r.Status, 0) << r.Errors;
    EXPECT_TRUE(r.Framed);
    bool refused = false;
    for (const Json& m : r.Messages) refused |= m.contains("id") && m["id"].is_null() && m["error"]["code"] == -32600;
    EXPECT_TRUE(refused);
    EXPECT_EQ(r.ErrorCode(2), -32601);
    EXPECT_LT(r.PeakKiB, IdlePeakKiB() + 16 * 1024) << "skipping a body holds none of it";
  }
  for (const char* start : {"", "Content-Length: 10\r\nX-Junk: "}) {
    SCOPED_TRACE(start);
    const Outcome r = SpawnStream(kStart + start, std::string(1u << 20, 'a'), 256, "\r\n\r\n" + kStop);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Errors.find("helpc-lsp: "), std::string::npos) << r.Errors;
    EXPECT_NE(r.Errors.find("header line longer than"), std::string::npos) << r.Errors;
    EXPECT_TRUE(r.Framed);
    EXPECT_NE(r.Reply(0), nullptr);
    EXPECT_LT(r.PeakKiB, IdlePeakKiB() + 8 * 1024);
  }
  {
    // Endless short header lines break the stream too.
    const Outcome r = SpawnStream(kStart, "X-Junk: 1\r\n", 1000, "\r\n" + kStop);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Errors.find("more than"), std::string::npos) << r.Errors;
  }
}

// An output that cannot be written is said on standard error, in the
// server (which stops) and in the batch check (status 2) alike.
TEST(Pipe, AFullOutputIsReported) {
  const auto run = [](const std::string& command) {
    std::string said;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    const int status = pclose(p);
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
  };
  const auto [check, check_said] =
      run(std::string(HELPC_LSP) + " check " HELPC_SOURCE_DIR "/tests/lsp/fixture/source.txt 2>&1 >/dev/full");
  EXPECT_EQ(check, 2);
  EXPECT_NE(check_said.find("helpc-lsp: cannot write standard output: "), std::string::npos) << check_said;
  const auto [serve, serve_said] = run("printf 'Content-Length: 21\\r\\n\\r\\n{\"id\":1,\"method\":\"x\"}' | " + std::string(HELPC_LSP) + " 2>&1 >/dev/full");
  EXPECT_EQ(serve, 1);
  EXPECT_NE(serve_said.find("helpc-lsp: cannot write to the client"), std::string::npos) << serve_said;
}

}  // namespace
}  // namespace helpc::lsp
