/*
 * A small HTTP/1.x server on the loopback address that takes GET and HEAD requests without a body,
 * one to a connection. One gate thread accepts connections, collects request heads and drains
 * sockets before they are closed, while a pool of workers runs the handler and sends its answers.
 * A socket moves from Reading to Tasks to a worker, then through Finished to Draining; a refused
 * one skips the workers. Lock guards Tasks, Finished, Stopping and the count of heads; Reading and
 * Draining belong to the gate thread until it is joined. Listen has to succeed before Start, and
 * Stop joins the threads before it closes what is left.
 */
#include "serve_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

namespace helpc::tool {

namespace {

using Clock = std::chrono::steady_clock;

// How long a socket that was answered or refused is read and dropped
// from before it is closed, so that the client reads its answer before
// the close resets the connection, and how much of it.
constexpr std::chrono::milliseconds kLinger{2000};
constexpr std::size_t kLingerBytes = 1 << 20;

// True for the characters HTTP allows in a method or header name: visible ASCII without the
// separators. A check with all_of passes an empty string, so ReadHead refuses empty names by
// position (sp1 == 0, colon == 0).
bool IsTokenChar(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  if (b <= 0x20 || b >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(ch) == std::string_view::npos;
}

// Header names compare without regard to case; only A to Z are folded, so the result does not hang
// on the locale.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The path of an origin-form target, its %XX decoded; false when it is no
// such target or holds a broken %.
bool DecodedPath(std::string_view target, std::string& path) {
  if (target.empty() || target[0] != '/') return false;
  // The query and the fragment are cut before decoding, so an encoded %3F stays part of the path.
  target = target.substr(0, target.find_first_of("?#"));
  path.clear();
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      path += target[i];
      continue;
    }
    // Both digits must lie inside the target: in "/%4" the % is at 1 and the size is 3, so 1 + 2
    // >= 3 refuses it.
    if (i + 2 >= target.size()) return false;
    const int high = HexDigit(target[i + 1]), low = HexDigit(target[i + 2]);
    if (high < 0 || low < 0) return false;
    // For %2F this is 2 * 16 + 15 = 47, a slash. The text is decoded once only: %2541 gives %41,
    // since the loop goes on after the two digits.
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The position after the empty line that ends a head, or npos.
std::size_t HeadEnd(std::string_view bytes) {
  const std::size_t crlf = bytes.find("\r\n\r\n");
  const std::size_t lf = bytes.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  // Whichever ending comes first wins, so that a blank line further on is not taken for the end of
  // the head. The CRLF form is four bytes long, the bare LF form two.
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) return crlf + 4;
  return lf + 2;
}

// Sends what fits at once; the refusals are small enough for a socket's
// buffer.
void SendNow(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Sends all of `bytes` before `until`; false when the client does not take
// them in time, went away, or the server stops.
bool SendBefore(int socket, std::string_view bytes, Clock::time_point until, const std::atomic<bool>& stopping) {
  while (!bytes.empty() && !stopping) {
    const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A full buffer or an interrupted call is worth another try; any other error means the
    // connection is lost.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{socket, POLLOUT, 0};
    // Waits in slices of at most 200 ms, so that a change of `stopping` is noticed soon even when
    // the client takes nothing and the deadline is far off.
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 200))) < 0 && errno != EINTR) return false;
  }
  return bytes.empty();
}

// What a streamed body is written to: each piece is sent as it comes;
// once a send fails the rest of the body is not made.
struct SentAway {};

// All pieces share the one deadline `until`, so it bounds the whole body and not each write.
class SocketSink final : public OutputSink {
 public:
  SocketSink(int socket, Clock::time_point until, const std::atomic<bool>& stopping)
      : Socket(socket), Until(until), Stopping(stopping) {}
  void Write(std::string_view bytes) override {
    if (!SendBefore(Socket, bytes, Until, Stopping)) throw SentAway{};
  }

 private:
  int Socket;
  Clock::time_point Until;
  const std::atomic<bool>& Stopping;
};

HttpAnswer Refusal(int status) {
  HttpAnswer a;
  a.Status = status;
  a.Type = "text/plain; charset=utf-8";
  a.Body = std::string(StatusText(status)) + "\n";
  // HTTP asks a 405 answer to name the methods that are allowed.
  if (status == 405) a.Headers.emplace_back("Allow", "GET, HEAD");
  return a;
}

}  // namespace

// Parses a whole head and returns 0, or the status to refuse it with. `request` is filled only at
// the end, so a refused head leaves it as it was. The checks run in order and the first failure
// decides: a POST with a broken target gets 405, not 400.
int ReadHead(std::string_view head, const HttpLimits& limits, HttpRequest& request) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    if (line.empty()) break;
    // The request line counts towards the limit too.
    if (lines.size() == limits.HeadLines) return 431;
    lines.push_back(line);
  }
  if (lines.empty()) return 400;
  // METHOD SP TARGET SP HTTP/1.x
  const std::string_view start = lines[0];
  // The first and the last blank frame the target; if they are the same, a part is missing.
  // Further blanks end up inside the target and are refused below.
  const std::size_t sp1 = start.find(' '), sp2 = start.rfind(' ');
  if (sp1 == std::string_view::npos || sp1 == sp2 || sp1 == 0) return 400;
  const std::string_view method = start.substr(0, sp1), target = start.substr(sp1 + 1, sp2 - sp1 - 1),
                         version = start.substr(sp2 + 1);
  if (!std::all_of(method.begin(), method.end(), IsTokenChar)) return 400;
  if (!version.starts_with("HTTP/")) return 400;
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return 505;
  if (method != "GET" && method != "HEAD") return 405;
  std::string path;
  if (target.find(' ') != std::string_view::npos || !DecodedPath(target, path)) return 400;
  bool body = false, host_seen = false;
  std::string host;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    // A line folded onto the one before, or a name with blanks: malformed.
    if (colon == std::string_view::npos || colon == 0) return 400;
    const std::string_view name = line.substr(0, colon), value = Trimmed(line.substr(colon + 1));
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return 400;
    if (SameLetters(name, "Host")) {
      // A second Host is refused rather than letting one of them win, because the handler may
      // decide by this value.
      if (host_seen) return 400;
      host_seen = true;
      host = value;
    } else if (SameLetters(name, "Transfer-Encoding")) {
      // Any transfer coding announces a body, whatever its value.
      body = true;
    } else if (SameLetters(name, "Content-Length")) {
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return 400;
      }
      // "0" and "00" mean no body and pass. Looking for a nonzero digit avoids converting the
      // number, so a very long one cannot overflow.
      if (value.find_first_not_of('0') != std::string_view::npos) body = true;
    }
  }
  // Bodies are never read, so a request that announces one is refused; this waits until every
  // header line has been checked, so a malformed line gives 400 first.
  if (body) return 413;
  request.Method = method;
  request.Path = std::move(path);
  request.Host = std::move(host);
  return 0;
}

std::string_view StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string AnswerBytes(const HttpAnswer& answer, bool head_only) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.Status) + " " + std::string(StatusText(answer.Status)) +
                    "\r\nContent-Type: " + answer.Type + "\r\n";
  // The length of a streamed body is not known beforehand; the client sees its end when the
  // connection closes. A HEAD answer still carries the length of the body it leaves out.
  if (!answer.Stream) out += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : answer.Headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (!head_only) out += answer.Body;
  return out;
}

HttpServer::HttpServer(Handler handler, HttpLimits limits) : Answer(std::move(handler)), Limits(limits) {}

HttpServer::~HttpServer() { Stop(); }

// Returns the port really bound, or -1 with `problem` set. Descriptors opened before a failure
// stay in the members, for Stop to close.
int HttpServer::Listen(int port, std::string& problem) {
  const auto fail = [&](const char* what) {
    // errno is read here, so `fail` must be called before anything else can change it.
    problem = std::string(what) + ": " + std::error_code(errno, std::generic_category()).message();
    return -1;
  };
  Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Listener < 0) return fail("socket");
  const int on = 1;
  setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("bind");
  if (listen(Listener, 128) != 0) return fail("listen");
  socklen_t size = sizeof address;
  // Asks for the address back because port 0 lets the system choose one.
  if (getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) return fail("getsockname");
  int pipe_ends[2];
  // Both ends do not block: the gate reads until the pipe is empty, and a wake must not hang on a
  // full one.
  if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  WakeRead = pipe_ends[0];
  WakeWrite = pipe_ends[1];
  return ntohs(address.sin_port);
}

// The gate polls the listener and the wake pipe, so Listen must have set them up. The handler may
// be called from several threads at once from here on.
void HttpServer::Start() {
  GateThread = std::thread([this] { Gate(); });
  for (int i = 0; i < Limits.Workers; ++i) Workers.emplace_back([this] { Work(); });
}

// May be called again, as the destructor does after an explicit Stop; the second call returns at
// once. It waits for handlers that are still running, as nothing interrupts them.
void HttpServer::Stop() {
  {
    const std::lock_guard lock(Lock);
    if (Stopping) return;
    // Set under the lock, so that a worker cannot test its condition, miss the change and then
    // sleep through the notification.
    Stopping = true;
  }
  // Read by the sends without the lock; it cuts off answers that are under way, so that the joins
  // below do not wait for slow clients.
  Ending = true;
  Queued.notify_all();
  Wake();
  if (GateThread.joinable()) GateThread.join();
  for (std::thread& t : Workers) t.join();
  Workers.clear();
  // No thread is left, so the lists need no lock. Each socket is in just one of them, so none is
  // closed twice.
  for (const Task& t : Tasks) close(t.Socket);
  for (const int s : Finished) close(s);
  for (const Connection& c : Reading) close(c.Socket);
  for (const Connection& c : Draining) close(c.Socket);
  Tasks.clear();
  Finished.clear();
  Reading.clear();
  Draining.clear();
  for (int* fd : {&Listener, &WakeRead, &WakeWrite}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Counts heads that came to a verdict, refused ones included; connections that timed out or were
// turned away on arrival do not count.
long HttpServer::Requests() const {
  const std::lock_guard lock(Lock);
  return Heads;
}

void HttpServer::Wake() {
  if (WakeWrite >= 0) {
    const char byte = 0;
    // A failed write may be ignored: if the pipe is full it is readable already, and the gate
    // wakes anyway.
    [[maybe_unused]] const ssize_t n = write(WakeWrite, &byte, 1);
  }
}

// Gate thread only. Moves `c` into Draining, so the caller must drop its own entry afterwards and
// must not close the socket.
void HttpServer::Refuse(Connection& c, int status) {
  SendNow(c.Socket, AnswerBytes(Refusal(status), false));
  shutdown(c.Socket, SHUT_WR);
  c.Until = Clock::now() + kLinger;
  c.Head.clear();
  c.Head.shrink_to_fit();
  Draining.push_back(std::move(c));
}

// Called by a worker that is done with a socket. The gate does the lingering, so the worker is
// free for the next task; the wake makes the gate take the socket over now and not at its next
// timeout.
void HttpServer::Closing(int socket) {
  shutdown(socket, SHUT_WR);
  {
    const std::lock_guard lock(Lock);
    Finished.push_back(socket);
  }
  Wake();
}

void HttpServer::Gate() {
  std::vector<pollfd> polled;
  std::vector<char> buffer(16 * 1024);
  while (true) {
    std::vector<int> finished;
    {
      const std::lock_guard lock(Lock);
      // Sockets still in Finished are left there for Stop to close.
      if (Stopping) return;
      finished.swap(Finished);
    }
    const Clock::time_point now = Clock::now();
    for (const int s : finished) Draining.push_back({s, now + kLinger, {}, 0});

    // Whatever ran out of time: a head too slow is refused, a closing is
    // ended.
    for (std::size_t i = 0; i < Reading.size();) {
      // Until is set on accept and not extended by later bytes, so a client that sends a byte now
      // and then still runs out of time.
      if (Reading[i].Until <= now) {
        Refuse(Reading[i], 408);
        Reading.erase(Reading.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    std::erase_if(Draining, [&](const Connection& c) {
      if (c.Until > now) return false;
      close(c.Socket);
      return true;
    });

    Clock::time_point next = now + std::chrono::seconds(1);
    for (const Connection& c : Reading) next = std::min(next, c.Until);
    for (const Connection& c : Draining) next = std::min(next, c.Until);
    polled.clear();
    polled.push_back({WakeRead, POLLIN, 0});
    polled.push_back({Listener, POLLIN, 0});
    for (const Connection& c : Reading) polled.push_back({c.Socket, POLLIN, 0});
    for (const Connection& c : Draining) polled.push_back({c.Socket, POLLIN, 0});
    // The cast cuts fractions: with 0.4 ms left it gives 0, and poll would spin until the
    // deadline. Adding 1 rounds up. Expired entries are gone by now, so the wait is never
    // negative, which poll would take as endless.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    if (poll(polled.data(), polled.size(), static_cast<int>(wait)) < 0 && errno != EINTR) return;

    if (polled[0].revents != 0) {
      char drop[64];
      while (read(WakeRead, drop, sizeof drop) > 0) {
      }
    }
    // Reading and Draining change below: walk the polled entries by their
    // sockets, from the back, so that erasing keeps the indices.
    const std::size_t reading = Reading.size();
    // Draining comes before Reading because Refuse appends to it in the loop below, and those new
    // entries have no place in `polled`.
    for (std::size_t k = Draining.size(); k-- > 0;) {
      if (polled[2 + reading + k].revents == 0) continue;
      Connection& c = Draining[k];
      bool done = false;
      while (true) {
        const ssize_t n = recv(c.Socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
          c.Drained += static_cast<std::size_t>(n);
          // A client that keeps sending is cut off after 1 MiB, even within its linger time.
          if (c.Drained > kLingerBytes) done = true;
          if (!done) continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          break;
        } else {
          done = true;
        }
        break;
      }
      if (done) {
        close(c.Socket);
        Draining.erase(Draining.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    for (std::size_t k = reading; k-- > 0;) {
      if (polled[2 + k].revents == 0) continue;
      Connection& c = Reading[k];
      // A head kept for more reading holds at most HeadBytes, so there is always room for at least
      // one byte and a recv of 0 means that the client closed. The extra byte is what shows a head
      // to be too long.
      const std::size_t room = Limits.HeadBytes + 1 - c.Head.size();
      const ssize_t n = recv(c.Socket, buffer.data(), std::min(room, buffer.size()), MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) {
        close(c.Socket);
        Reading.erase(Reading.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      // The end may be split between two reads, so the search goes back three bytes. If 100 bytes
      // end in CR LF CR and the LF comes now, it starts at 97, finds the end at 4 and takes a head
      // of 101 bytes.
      const std::size_t from = c.Head.size() < 3 ? 0 : c.Head.size() - 3;
      c.Head.append(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t end = HeadEnd(std::string_view(c.Head).substr(from));
      const auto lines = static_cast<std::size_t>(std::count(c.Head.begin(), c.Head.end(), '\n'));
      int status = 0;
      Task task;
      if (end == std::string::npos) {
        // Checked before the head is complete, so that an endless one is refused early.
        if (c.Head.size() <= Limits.HeadBytes && lines <= Limits.HeadLines) continue;
        status = 431;
      } else {
        status = ReadHead(std::string_view(c.Head).substr(0, from + end), Limits, task.Request);
      }
      {
        const std::lock_guard lock(Lock);
        ++Heads;
        // A full queue turns the request away instead of letting it wait without bound.
        if (status == 0 && Tasks.size() >= Limits.Ready) status = 503;
        if (status == 0) {
          // From here the worker owns the socket; the entry in Reading is erased below without
          // closing it.
          task.Socket = c.Socket;
          Tasks.push_back(std::move(task));
        }
      }
      if (status == 0) {
        Queued.notify_one();
      } else {
        Refuse(c, status);
      }
      Reading.erase(Reading.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (polled[1].revents != 0) {
      while (true) {
        const int s = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The listener does not block, so the loop ends once no connection is pending.
        if (s < 0) break;
        Connection c{s, Clock::now() + Limits.HeadTime, {}, 0};
        if (Reading.size() >= Limits.Waiting) {
          // A surplus client is told 503 only while Draining has room; beyond that it is closed
          // without an answer, which bounds the number of open sockets.
          if (Draining.size() < Limits.Waiting) {
            Refuse(c, 503);
          } else {
            close(s);
          }
          continue;
        }
        Reading.push_back(std::move(c));
      }
    }
  }
}

void HttpServer::Work() {
  while (true) {
    Task task;
    {
      std::unique_lock lock(Lock);
      Queued.wait(lock, [&] { return Stopping || !Tasks.empty(); });
      // Tasks still queued at a stop are not answered; Stop closes their sockets.
      if (Stopping) return;
      task = std::move(Tasks.front());
      Tasks.pop_front();
    }
    HttpAnswer answer;
    try {
      // Runs without the lock, so the gate and the other workers go on meanwhile.
      answer = Answer(task.Request);
    } catch (const std::exception&) {
      answer = Refusal(500);
    }
    const bool head_only = task.Request.Method == "HEAD";
    // The time starts once the answer is made, and covers the head and the whole streamed body.
    const Clock::time_point until = Clock::now() + Limits.SendTime;
    if (SendBefore(task.Socket, AnswerBytes(answer, head_only), until, Ending) && answer.Stream && !head_only) {
      SocketSink sink(task.Socket, until, Ending);
      try {
        answer.Stream(sink);
      } catch (const SentAway&) {
        // The client went away or was too slow: the answer is cut.
      } catch (const std::exception&) {
        // Nothing more can be said once the head is sent.
      }
    }
    Closing(task.Socket);
  }
}

}  // namespace helpc::tool
