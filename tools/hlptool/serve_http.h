// The HTTP server of `hlptool serve`: HTTP/1.1 on 127.0.0.1, GET and HEAD
// only, one request a connection, answers made whole by a handler. What a
// client can take is bounded: a request's head (its lines, its bytes and
// the time it takes to arrive) is read by one thread for every connection
// at once, so that a slow or endless head holds no worker; a body is
// refused unread; an answer is sent within a time; the connections
// waiting for their heads are counted. Only a head read whole and sound
// reaches a worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ground/sinks.h"

namespace helpc::tool {

struct HttpRequest {
  std::string Method;  // GET or HEAD
  std::string Path;    // the target's path, its %XX decoded, without its query
  std::string Host;    // the Host header, or empty
};

struct HttpAnswer {
  int Status = 200;
  std::string Type;  // the media type of the body
  std::string Body;
  // When set, the body is what it writes, sent as it is written (so that
  // no more than a piece of it is held) and ended by the close of the
  // connection, with no Content-Length; Body is then empty.
  std::function<void(OutputSink&)> Stream;
  std::vector<std::pair<std::string, std::string>> Headers;  // beyond Content-Type and Content-Length
};

struct HttpLimits {
  std::size_t HeadBytes = 16 * 1024;  // the request line and the headers, with their line ends
  std::size_t HeadLines = 100;
  std::chrono::milliseconds HeadTime{10000};  // from the connection to the end of its head
  std::chrono::milliseconds SendTime{20000};  // for an answer to be taken
  std::size_t Waiting = 256;                  // connections whose heads are being read
  std::size_t Ready = 64;                     // heads read whole, waiting for a worker
  int Workers = 8;
};

// A head that ends (at its empty line) read into a request, or the status
// of its refusal: 400 (malformed), 405 (a method other than GET and HEAD),
// 413 (it announces a body), 431 (more lines than `limits` allow), 505 (not
// HTTP/1). 0 when it is sound.
int ReadHead(std::string_view head, const HttpLimits& limits, HttpRequest& request);

// The reason phrase of a status.
std::string_view StatusText(int status);

// The whole answer as sent: the status line, the headers (Connection:
// close among them) and, unless `head_only`, the body (for a streamed
// answer, the head alone).
std::string AnswerBytes(const HttpAnswer& answer, bool head_only);

class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;

  explicit HttpServer(Handler handler, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free one): the port, or -1 with
  // `problem` set. Connections wait in the system until Start.
  int Listen(int port, std::string& problem);
  // Starts the threads that answer.
  void Start();
  // Ends every connection and the threads.
  void Stop();
  // The heads read whole so far, refused ones included.
  long Requests() const;

 private:
  struct Connection {
    int Socket = -1;
    std::chrono::steady_clock::time_point Until;  // its head's, or its closing's end
    std::string Head;                             // the head so far
    std::size_t Drained = 0;                      // bytes read and dropped while closing
  };
  struct Task {
    int Socket = -1;
    HttpRequest Request;
  };

  void Gate();
  void Work();
  void Refuse(Connection& c, int status);
  void Closing(int socket);  // shuts down the sending side and hands the socket to the gate
  void Wake();

  Handler Answer;
  HttpLimits Limits;
  int Listener = -1;
  int WakeRead = -1, WakeWrite = -1;
  std::vector<Connection> Reading, Draining;  // the gate's own

  mutable std::mutex Lock;
  std::condition_variable Queued;
  std::deque<Task> Tasks;
  std::vector<int> Finished;  // sockets answered, for the gate to close
  bool Stopping = false;
  std::atomic<bool> Ending = false;  // Stopping, for the sends in progress
  long Heads = 0;

  std::thread GateThread;
  std::vector<std::thread> Workers;
};

}  // namespace helpc::tool
