// The language server: JSON-RPC messages of the Language Server Protocol,
// each handled in turn. The server keeps the open documents as bytes of the
// source's code page and analyses a document whenever it changes; every
// feature answers from the last analysis.
//
// The whole server runs in-process: Handle takes one message's JSON text,
// and the replies and notifications go to the `send` function; Serve adds
// the framing (Content-Length headers) over two streams.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "code_page.h"

namespace helpc::lsp {

struct ServerOptions {
  CodePage Page = CodePage::kCp437;
};

class Server {
 public:
  using Send = std::function<void(const std::string& json)>;

  Server(ServerOptions options, Send send);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Handles one message; false once the client has sent exit.
  bool Handle(std::string_view json);
  // Sends a log message to the client.
  void Log(int type, const std::string& message);
  // The exit status the protocol asks for: 0 after shutdown then exit, 1
  // otherwise.
  int ExitStatus() const;

 private:
  struct State;
  std::unique_ptr<State> S;
};

// Reads framed messages from `in` and writes framed messages to `out` until
// exit or the end of the input; returns the exit status.
int Serve(std::istream& in, std::ostream& out, ServerOptions options);

}  // namespace helpc::lsp
