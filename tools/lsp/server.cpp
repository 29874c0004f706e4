/*
 * Runs the message loop and decides what each message may do. Serve reads a frame and passes its
 * body to Server::Handle, where State opens the envelope, checks the life cycle, looks up the
 * method and runs its handler on the shared Session. Replies, notifications and logs all leave
 * through the one Send callback. Documents left stale by changes are analysed before a request is
 * answered or once the input goes quiet.
 */
#include "server.h"

#include <exception>
#include <new>
#include <utility>
#include <variant>

#include "rpc.h"

namespace helpc::lsp {

struct Server::State {
  Session Doc;
  Send Out;
  bool Exited = false;

  void Log(int type, const std::string& message) { Out(NotificationText("window/logMessage", {{"type", type}, {"message", message}})); }

  void Handle(std::string_view text) {
    auto opened = OpenEnvelope(text);
    if (auto* bad = std::get_if<EnvelopeError>(&opened)) {
      Out(ErrorText(bad->Id, bad->Error));
      return;
    }
    Envelope& env = std::get<Envelope>(opened);
    if (env.Kind == MessageKind::kResponse) return;
    const bool request = env.Kind == MessageKind::kRequest;
    // Tested ahead of the life cycle checks, so exit works before initialize and after shutdown,
    // and gets no reply even if it carries an id.
    if (env.Method == "exit") {
      Exited = true;
      return;
    }
    if (!Doc.Initialized && env.Method != "initialize") {
      if (request) Out(ErrorText(env.Id, {kServerNotInitialized, "the server is not initialized yet"}));
      return;
    }
    // Once ShutDown is set, even initialize is refused; only exit still has an effect.
    if (Doc.ShutDown) {
      if (request) Out(ErrorText(env.Id, {kInvalidRequest, "the server is shutting down"}));
      return;
    }
    // The kind is part of the lookup: a name the table holds only as a notification is an unknown
    // method when sent with an id.
    const Method* method = FindMethod(env.Method, request);
    if (method == nullptr) {
      // Every other notification (initialized, didSave, $/cancelRequest,
      // ...) asks nothing of this server.
      if (request) Out(ErrorText(env.Id, {kMethodNotFound, "unknown method " + env.Method}));
      return;
    }
    // A request is answered from the documents as they now stand.
    if (request) AnalyseStale(Doc);
    Result<Json> result = Run(*method, env.Params);
    if (request) {
      // An error of a notification has no id to be answered under, so it goes to the client's log
      // instead.
      Out(result ? ResultText(env.Id, std::move(*result)) : ErrorText(env.Id, result.Error()));
    } else if (!result) {
      Log(1, env.Method + ": " + result.Error().Message);
    }
  }

  // The handler, with what no handler expects (memory running out, a fault
  // of the library) answered as an internal error.
  Result<Json> Run(const Method& method, const Json& params) {
    try {
      return method.Run(Doc, params);
    } catch (const std::bad_alloc&) {
      return RpcError{kInternalError, "out of memory"};
    } catch (const std::exception& e) {
      return RpcError{kInternalError, e.what()};
    }
  }
};

Server::Server(ServerOptions options, Send send) : S(std::make_unique<State>()) {
  S->Doc.Options = options;
  S->Out = std::move(send);
  // Both callbacks hold this, which stays valid because a Server can be neither copied nor moved.
  S->Doc.Notify = [this](std::string_view method, Json params) { S->Out(NotificationText(method, std::move(params))); };
  S->Doc.NotifyJson = [this](std::string_view method, std::string_view params) { S->Out(NotificationTextOf(method, params)); };
}

// Defined here, where State is complete; unique_ptr could not delete it from the header.
Server::~Server() = default;

bool Server::Handle(std::string_view json, bool more_waiting) {
  // Set before the message is handled, because the handlers read it from the session.
  S->Doc.MoreWaiting = more_waiting;
  S->Handle(json);
  if (!more_waiting && !S->Exited) AnalyseStale(S->Doc);
  return !S->Exited;
}

void Server::Idle() { AnalyseStale(S->Doc); }

void Server::Log(int type, const std::string& message) { S->Log(type, message); }

void Server::Refuse(const RpcError& error) { S->Out(ErrorText(nullptr, error)); }

// Both steps are needed: input that ends after shutdown but without exit gives 1.
int Server::ExitStatus() const { return S->Doc.ShutDown && S->Exited ? 0 : 1; }

int Serve(std::istream& in, std::ostream& out, std::ostream& err, ServerOptions options, const FrameLimits& limits) {
  bool written = true;
  // Once a write fails, written stays false and later texts are dropped without another write; the
  // loop sees it before reading the next frame.
  Server server(options, [&](const std::string& json) { written = written && WriteFrame(out, json); });
  while (true) {
    if (!written) {
      err << "helpc-lsp: cannot write to the client (standard output); the server stops\n";
      err.flush();
      return 1;
    }
    Frame f = ReadFrame(in, limits);
    switch (f.Kind) {
      case FrameKind::kMessage: {
        // A message that already waits behind this one is read before
        // any document is analysed: typing does not queue analyses. The
        // message's text goes before the analysis: an open holds the
        // whole document.
        const bool more = in.rdbuf()->in_avail() > 0;
        // Always passes true, so that Handle leaves the analysis to Idle below, after the body is
        // released.
        if (!server.Handle(f.Body, true)) return server.ExitStatus();
        // Swapping with an empty string gives the buffer back; clear() could keep its capacity.
        std::string().swap(f.Body);
        if (!more) server.Idle();
        break;
      }
      case FrameKind::kNoLength:
        server.Log(1, "a message header without a valid Content-Length; skipped");
        break;
      case FrameKind::kTooLong:
        server.Refuse({kInvalidRequest, "a message of " + std::to_string(f.Length) + " bytes is longer than the " +
                                            std::to_string(limits.Body) + " bytes allowed; skipped"});
        break;
      // Unlike the two cases above, which skip one message and read on, this one ends the loop.
      case FrameKind::kBroken:
        err << "helpc-lsp: the input is no longer a stream of messages (" << f.Problem << "); the server stops\n";
        err.flush();
        return 1;
      case FrameKind::kEnd:
        // Changes still waiting when the input ends get their diagnostics published before the
        // server stops.
        server.Idle();
        return server.ExitStatus();
    }
  }
}

}  // namespace helpc::lsp
