// The language server: JSON-RPC messages of the Language Server Protocol,
// each handled in turn. The server keeps the open documents as bytes of the
// source's code page and analyses a document after it changed, once no
// further message waits or before a request; every feature answers from the
// last analysis.
//
// The whole server runs in-process: Handle takes one message's JSON text,
// and the replies and notifications go to the `send` function; Serve adds
// the transport (framed messages over two streams).
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "methods.h"
#include "transport.h"

namespace helpc::lsp {

class Server {
 public:
  using Send = std::function<void(const std::string& json)>;

  Server(ServerOptions options, Send send);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Handles one message; false once the client has sent exit. Where
  // `more_waiting` says that a further message already waits, a change
  // leaves its document to be analysed later: before the next request, or
  // after the last message of the run that waits.
  bool Handle(std::string_view json, bool more_waiting = false);
  // Analyses the documents that changed since their last analysis.
  void Idle();
  // Sends a log message to the client (1 error, 2 warning, 3 info, 4 log).
  void Log(int type, const std::string& message);
  // Answers a message that could not be read whole with an error under a
  // null id.
  void Refuse(const RpcError& error);
  // The exit status the protocol asks for: 0 after shutdown then exit, 1
  // otherwise.
  int ExitStatus() const;

 private:
  struct State;
  std::unique_ptr<State> S;
};

// Reads framed messages from `in` and writes framed messages to `out` until
// exit or the end of the input; returns the exit status. Where the framing
// breaks (a header line past its limit) or the output fails, the server
// says why on `err` and ends with status 1.
int Serve(std::istream& in, std::ostream& out, std::ostream& err, ServerOptions options,
          const FrameLimits& limits = FrameLimits());

}  // namespace helpc::lsp
