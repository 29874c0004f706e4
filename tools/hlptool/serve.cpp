// hlptool serve: the server on 127.0.0.1 (serve_http.h) and the loop that
// compiles the source again on every save; the pages ask which compile is
// the last and reload themselves.
#include "serve.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hlptool.h"
#include "read/help_reader.h"

#ifdef HLPTOOL_HAVE_SERVE
#include "live_site.h"
#include "serve_http.h"
#include "source_watch.h"
#endif

namespace helpc::tool {

namespace {

#ifdef HLPTOOL_HAVE_SERVE

constexpr int kDefaultPort = 8080;

// What the server's workers and the watch loop share.
struct Shared {
  std::mutex Lock;  // over Pages
  LivePages Pages;
  // One page or piece is made at a time, and none while one is sent.
  std::mutex Making;
};

// A sink that lets other pieces be made while its own are sent.
class UnlockedWhileSent final : public OutputSink {
 public:
  UnlockedWhileSent(OutputSink& out, std::unique_lock<std::mutex>& making) : Out(out), Making(making) {}
  void Write(std::string_view bytes) override {
    Making.unlock();
    // Taken again whatever the send does, for the maker that goes on.
    struct Again {
      std::unique_lock<std::mutex>& Lock;
      ~Again() { Lock.lock(); }
    } again{Making};
    Out.Write(bytes);
  }

 private:
  OutputSink& Out;
  std::unique_lock<std::mutex>& Making;
};

HttpAnswer Answer(Shared& shared, const HttpRequest& req, const std::string& here, const std::string& local,
                  const std::string& source) {
  HttpAnswer a;
  a.Headers = {{"Cache-Control", "no-store"},
               {"X-Content-Type-Options", "nosniff"},
               {"Content-Security-Policy", "default-src 'self'"}};
  // Only requests for this server by its own name: a page of another site
  // that names this address under a name of its own gets nothing.
  if (req.Host != here && req.Host != local) {
    a.Status = 403;
    a.Type = "text/plain; charset=utf-8";
    a.Body = "this server answers requests for " + here + " only\n";
    return a;
  }
  LivePages pages;
  {
    const std::lock_guard lock(shared.Lock);
    pages = shared.Pages;
  }
  LiveAnswer answer;
  {
    const std::lock_guard lock(shared.Making);
    answer = AnswerLive(pages, req.Path, source);
  }
  a.Status = answer.Status;
  a.Type = std::move(answer.Type);
  a.Body = std::move(answer.Body);
  if (answer.Write) {
    a.Stream = [write = std::move(answer.Write), &shared](OutputSink& out) {
      std::unique_lock making(shared.Making);
      UnlockedWhileSent sink(out, making);
      write(sink);
    };
  }
  return a;
}

int Serve(const CommandLine& line, OutputSink& err) {
  // A browser that goes away while it is sent something must not end the
  // server (the sends say so themselves).
  std::signal(SIGPIPE, SIG_IGN);
  const std::string source = line.Operands[1];
  // A source that is no file to compile again and again is refused at once,
  // as hlptool's other commands refuse what they do not read.
  if (const std::optional<std::string> refused = RefusedSource(source)) {
    err.Write("hlptool: cannot read " + source + ": " + *refused + "\n");
    return kToolUsage;
  }
  const std::string title = line.Title ? *line.Title : source.substr(source.find_last_of('/') + 1);
  const int wanted = line.Port.value_or(kDefaultPort);
  SourceWatch watch(source);  // from before the first compile, so that no save goes unseen
  Shared shared;
  shared.Pages = CompileLive(source, title, LivePages{});

  std::string here, local;
  HttpServer server([&](const HttpRequest& req) { return Answer(shared, req, here, local, source); });
  std::string problem;
  const int port = server.Listen(wanted, problem);
  if (port < 0) {
    err.Write("hlptool: cannot listen on 127.0.0.1:" + Num(wanted) + " (" + problem +
              "; is the port taken? --port N takes another)\n");
    return kToolFaults;
  }
  here = "127.0.0.1:" + Num(port);
  local = "localhost:" + Num(port);
  server.Start();  // the names are set before any request is answered
  err.Write("hlptool: serving " + source + " at http://" + here + "/\n");
  const auto report = [&](const LivePages& p) {
    err.Write(!p.Failed ? "hlptool: " + source + " compiled\n"
                        : "hlptool: " + source + " does not compile; the pages show why\n");
  };
  report(shared.Pages);

  const long max_requests = line.MaxRequests.value_or(0), exit_after = line.ExitAfter.value_or(0);
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (max_requests > 0 && server.Requests() >= max_requests) break;
    if (exit_after > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(exit_after)) break;
    if (!watch.Changed(std::chrono::milliseconds(200))) continue;
    LivePages last;
    {
      const std::lock_guard lock(shared.Lock);
      last = shared.Pages;
    }
    LivePages next = CompileLive(source, title, last);
    last = {};
    report(next);
    const std::lock_guard lock(shared.Lock);
    shared.Pages = std::move(next);
  }
  server.Stop();
  err.Write("hlptool: stopped after " + Num(server.Requests()) + " requests\n");
  return kToolSound;
}

#endif

}  // namespace

int RunServe([[maybe_unused]] const CommandLine& line, OutputSink&, OutputSink& err) {
#ifdef HLPTOOL_HAVE_SERVE
  return Serve(line, err);
#else
  err.Write("hlptool: serve is not in this build (it needs the POSIX sockets)\n");
  return kToolUsage;
#endif
}

}  // namespace helpc::tool
