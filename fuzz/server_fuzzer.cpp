// Fuzz target: the language server's transport and dispatch, on the
// fuzzer's bytes as the stream a client writes. Every run must end (the
// input is finite), and everything the server wrote must be a sequence of
// well-formed frames, each a JSON-RPC 2.0 object: a response (an id, and a
// result or an error with an integer code) or a notification (a method and
// params). Where the framing breaks, the server stops with a line on its
// error stream and nothing half-written on its output. The responses
// answer the client: each id a response carries is one a message of the
// client carried (no more often than the client sent it), and every
// well-formed request the client sent before "exit" (or before its framing
// broke) is answered, by its id or, where the server could not read it, by
// an error with a null id.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "json.h"
#include "server.h"
#include "transport.h"

namespace {

using helpc::lsp::Json;

void CheckAt(bool ok, int line) {
  if (!ok) {
    std::fprintf(stderr, "server_fuzzer: the check at line %d fails\n", line);
    std::abort();
  }
}
#define Check(ok) CheckAt((ok), __LINE__)

void CheckMessage(std::string_view body) {
  const Json m = Json::parse(body, nullptr, false);
  Check(!m.is_discarded() && m.is_object());
  Check(m.value("jsonrpc", "") == "2.0");
  if (m.contains("method")) {
    Check(m["method"].is_string() && m.contains("params") && !m.contains("id"));
    return;
  }
  Check(m.contains("id") && (m["id"].is_null() || m["id"].is_string() || m["id"].is_number_integer()));
  Check(m.contains("result") != m.contains("error"));
  if (m.contains("error")) Check(m["error"].is_object() && m["error"].value("code", Json()).is_number_integer());
}

// The ids of the client's messages, and of the well-formed requests among
// them, read from its stream as the server reads it.
struct ClientIds {
  std::map<std::string, int> Carried, Requests;
};

ClientIds IdsOf(const std::string& stream, const helpc::lsp::FrameLimits& limits) {
  ClientIds ids;
  std::istringstream in(stream);
  while (true) {
    const helpc::lsp::Frame f = helpc::lsp::ReadFrame(in, limits);
    if (f.Kind == helpc::lsp::FrameKind::kEnd || f.Kind == helpc::lsp::FrameKind::kBroken) break;
    if (f.Kind != helpc::lsp::FrameKind::kMessage) continue;
    const Json m = Json::parse(f.Body, nullptr, false);
    if (m.is_discarded() || !m.is_object()) continue;
    if (m.contains("method") && m["method"] == "exit") break;
    if (!m.contains("id")) continue;
    const Json& id = m["id"];
    ++ids.Carried[id.dump()];
    const bool well_formed = m.value("jsonrpc", Json()) == "2.0" && m.contains("method") && m["method"].is_string() &&
                             (id.is_number_integer() || id.is_string()) && !m.contains("result") &&
                             !m.contains("error") &&
                             (!m.contains("params") || m["params"].is_object() || m["params"].is_array());
    if (well_formed) ++ids.Requests[id.dump()];
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  helpc::lsp::FrameLimits limits;
  limits.HeaderLine = 256;  // small limits, so that the fuzzer meets them
  limits.HeaderLines = 8;
  limits.Body = 1u << 16;
  const int status = helpc::lsp::Serve(in, out, err, {}, limits);
  Check(status == 0 || status == 1);
  // The output, frame by frame through the transport's own reader, and
  // nothing else: written again, the frames give the output byte for byte.
  const std::string written = out.str();
  std::istringstream back(written);
  std::ostringstream again;
  ClientIds client = IdsOf(std::string(reinterpret_cast<const char*>(data), size), limits);
  int unread = 0;  // errors with a null id: messages the server could not read
  while (true) {
    const helpc::lsp::Frame f = helpc::lsp::ReadFrame(back, helpc::lsp::FrameLimits{64, 1, ~std::size_t{0}});
    if (f.Kind == helpc::lsp::FrameKind::kEnd) break;
    Check(f.Kind == helpc::lsp::FrameKind::kMessage);
    CheckMessage(f.Body);
    const Json m = Json::parse(f.Body);
    if (m.contains("id") && m["id"].is_null()) ++unread;
    if (m.contains("id") && !m["id"].is_null()) {
      const std::string id = m["id"].dump();
      Check(client.Carried[id]-- > 0);  // an id the client sent, as often as it sent it
      if (client.Requests[id] > 0) --client.Requests[id];
    }
    helpc::lsp::WriteFrame(again, f.Body);
  }
  // A request the server could not read (nested too deep for it, say) is
  // answered by an error with a null id.
  int unanswered = 0;
  for (const auto& [id, left] : client.Requests) unanswered += left;
  Check(unanswered <= unread);
  Check(again.str() == written);
  const std::string errors = err.str();
  Check(errors.find('\n') == errors.rfind('\n'));  // one line at most
  return 0;
}
