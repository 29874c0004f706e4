// hlptool serve: the command line, the HTTP server (cpp-httplib) on
// 127.0.0.1 and the loop that compiles the source again on every save and
// tells the open pages through server-sent events.
#include "serve.h"

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "hlptool.h"
#include "read/help_reader.h"

#ifdef HLPTOOL_HAVE_SERVE
#include <httplib.h>

#include "live_site.h"
#include "source_watch.h"
#endif

namespace helpc::tool {

namespace {

constexpr std::string_view kServeUsage =
    "usage: hlptool serve SOURCE [--port N] [--title=TEXT] [--exit-after=SECONDS] [--max-requests=N]\n";

constexpr std::string_view kServeHelp =
    "Compiles SOURCE as helpc would and serves its web site on\n"
    "http://127.0.0.1:N/ (this machine only); every save of SOURCE compiles\n"
    "it again and reloads the pages open in a browser. While SOURCE does not\n"
    "compile, the pages show helpc's diagnostics.\n"
    "\n"
    "  --port N            the port (default 8080; 0: any free one)\n"
    "  --title=TEXT        what ends every page's title (default: SOURCE's name)\n"
    "  --exit-after=SECONDS, --max-requests=N\n"
    "                      stop after that long, or after that many requests\n"
    "                      (for scripts and tests)\n";

constexpr int kDefaultPort = 8080;

struct ServeOptions {
  std::string Source;
  std::string Title;
  int Port = kDefaultPort;
  long ExitAfter = 0;    // seconds, 0 for no end
  long MaxRequests = 0;  // 0 for no end
};

std::optional<long> Number(std::string_view text, long most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long v = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  if (v > most) return std::nullopt;
  return v;
}

// The options, or the problem with them; `help` is set by --help.
std::string ParseServe(const std::vector<std::string>& args, ServeOptions& o, bool& help) {
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string_view option) -> std::optional<std::string> {
      if (a.starts_with(std::string(option) + "=")) return a.substr(option.size() + 1);
      return std::nullopt;
    };
    if (a == "--help" || a == "-h") {
      help = true;
      return {};
    }
    std::optional<std::string> port = value("--port");
    if (a == "--port") {
      if (i + 1 == args.size()) return "--port takes a number";
      port = args[++i];
    }
    if (port) {
      const auto n = Number(*port, 65535);
      if (!n) return "--port takes a number from 0 to 65535, not '" + *port + "'";
      o.Port = static_cast<int>(*n);
    } else if (const auto t = value("--title")) {
      o.Title = *t;
    } else if (const auto s = value("--exit-after")) {
      const auto n = Number(*s, 86400);
      if (!n || *n == 0) return "--exit-after takes a number of seconds from 1 to 86400, not '" + *s + "'";
      o.ExitAfter = *n;
    } else if (const auto r = value("--max-requests")) {
      const auto n = Number(*r, 100000000);
      if (!n || *n == 0) return "--max-requests takes a number from 1, not '" + *r + "'";
      o.MaxRequests = *n;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "' for serve";
    } else {
      operands.push_back(a);
    }
  }
  if (operands.empty()) return "missing SOURCE for serve";
  if (operands.size() > 1) return "too many operands for serve";
  o.Source = operands[0];
  if (o.Title.empty()) o.Title = o.Source.substr(o.Source.find_last_of('/') + 1);
  return {};
}

#ifdef HLPTOOL_HAVE_SERVE

// What the server's threads and the watch loop share.
struct Shared {
  std::mutex Lock;
  std::condition_variable Compiled;  // Pages changed, or Stopping was set
  LivePages Pages;
  bool Stopping = false;
  std::atomic<long> Requests = 0;
};

void Headers(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy", "default-src 'self'");
}

int Serve(const ServeOptions& o, OutputSink& err) {
  // A browser that goes away while it is sent something makes that send
  // fail; it must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  SourceWatch watch(o.Source);  // from before the first compile, so that no save goes unseen
  Shared shared;
  shared.Pages = CompileLive(o.Source, o.Title, LivePages{});
  httplib::Server server;
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(5);
  int port = o.Port;
  if (o.Port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", o.Port)) {
    port = -1;
  }
  if (port < 0) {
    err.Write("hlptool: cannot listen on 127.0.0.1:" + Num(o.Port) + " (is the port taken? --port N takes another)\n");
    return kToolFaults;
  }
  const std::string here = "127.0.0.1:" + Num(port), local = "localhost:" + Num(port);

  // Only requests for this server by its own name: a page of another site
  // that names this address under a name of its own gets nothing.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    ++shared.Requests;
    const std::string host = req.get_header_value("Host");
    if (host == here || host == local) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("this server answers requests for " + here + " only\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get(std::string(kLiveEvents), [&](const httplib::Request&, httplib::Response& res) {
    Headers(res);
    res.set_chunked_content_provider("text/event-stream", [&shared, told = 0](std::size_t, httplib::DataSink& sink) mutable {
      std::unique_lock lock(shared.Lock);
      shared.Compiled.wait_for(lock, std::chrono::seconds(15),
                               [&] { return shared.Stopping || shared.Pages.Generation != told; });
      if (shared.Stopping) return false;
      std::string event = ": still here\n\n";
      if (shared.Pages.Generation != told) {
        told = shared.Pages.Generation;
        event = "data: " + Num(told) + "\n\n";
      }
      lock.unlock();
      return sink.write(event.data(), event.size());
    });
  });
  server.Get("/.*", [&](const httplib::Request& req, httplib::Response& res) {
    LiveAnswer answer;
    {
      const std::lock_guard lock(shared.Lock);
      answer = AnswerLive(shared.Pages, req.path, o.Source);
    }
    Headers(res);
    res.status = answer.Status;
    res.set_content(std::move(answer.Body), answer.Type.c_str());
  });

  std::thread listener([&server] { server.listen_after_bind(); });
  err.Write("hlptool: serving " + o.Source + " at http://" + here + "/\n");
  const auto report = [&](const LivePages& p) {
    err.Write(p.Diagnostics.empty() ? "hlptool: " + o.Source + " compiled\n"
                                    : "hlptool: " + o.Source + " does not compile; the pages show why\n");
  };
  report(shared.Pages);

  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (o.MaxRequests > 0 && shared.Requests >= o.MaxRequests) break;
    if (o.ExitAfter > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(o.ExitAfter)) break;
    if (!watch.Changed(std::chrono::milliseconds(200))) continue;
    LivePages last;
    {
      const std::lock_guard lock(shared.Lock);
      last = shared.Pages;
    }
    LivePages next = CompileLive(o.Source, o.Title, last);
    report(next);
    {
      const std::lock_guard lock(shared.Lock);
      shared.Pages = std::move(next);
    }
    shared.Compiled.notify_all();
  }
  {
    const std::lock_guard lock(shared.Lock);
    shared.Stopping = true;
  }
  shared.Compiled.notify_all();
  server.stop();
  listener.join();
  err.Write("hlptool: stopped after " + Num(shared.Requests.load()) + " requests\n");
  return kToolSound;
}

#endif

}  // namespace

int RunServe(const CommandLine& line, OutputSink& out, OutputSink& err) {
  ServeOptions o;
  bool help = false;
  const std::string problem = ParseServe(line.Operands, o, help);
  if (help) {
    out.Write(kServeUsage);
    out.Write("\n");
    out.Write(kServeHelp);
    return kToolSound;
  }
  if (!problem.empty()) {
    err.Write("hlptool: " + problem + "\n");
    err.Write(kServeUsage);
    return kToolUsage;
  }
#ifdef HLPTOOL_HAVE_SERVE
  return Serve(o, err);
#else
  err.Write("hlptool: serve is not in this build (it needs cpp-httplib, Debian package libcpp-httplib-dev)\n");
  return kToolUsage;
#endif
}

}  // namespace helpc::tool
