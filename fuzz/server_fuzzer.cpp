// Fuzz target: the language server's transport and dispatch, on the
// fuzzer's bytes as the stream a client writes. Every run must end (the
// input is finite), and everything the server wrote must be a sequence of
// well-formed frames, each a JSON-RPC 2.0 object: a response (an id, and a
// result or an error with an integer code) or a notification (a method and
// params). Where the framing breaks, the server stops with a line on its
// error stream and nothing half-written on its output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "json.h"
#include "server.h"
#include "transport.h"

namespace {

using helpc::lsp::Json;

void Check(bool ok) {
  if (!ok) std::abort();
}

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
  while (true) {
    const helpc::lsp::Frame f = helpc::lsp::ReadFrame(back, helpc::lsp::FrameLimits{64, 1, ~std::size_t{0}});
    if (f.Kind == helpc::lsp::FrameKind::kEnd) break;
    Check(f.Kind == helpc::lsp::FrameKind::kMessage);
    CheckMessage(f.Body);
    helpc::lsp::WriteFrame(again, f.Body);
  }
  Check(again.str() == written);
  const std::string errors = err.str();
  Check(errors.find('\n') == errors.rfind('\n'));  // one line at most
  return 0;
}
