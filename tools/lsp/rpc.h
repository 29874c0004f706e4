// The JSON-RPC envelope of the language server's messages: a message's text
// parsed within bounds and read as a request, a notification or a response,
// errors as values with their JSON-RPC codes, and the texts of what the
// server sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json.h"

namespace helpc::lsp {

// JSON-RPC and protocol error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

struct RpcError {
  int Code = kInternalError;
  std::string Message;
};

// A value or the error that stands in its place.
template <class T>
class Result {
 public:
  Result(T value) : V(std::move(value)) {}  // NOLINT: a value converts
  Result(RpcError error) : V(std::move(error)) {}  // NOLINT: so does an error
  explicit operator bool() const { return V.index() == 0; }
  const T& operator*() const { return std::get<0>(V); }
  T& operator*() { return std::get<0>(V); }
  const T* operator->() const { return &std::get<0>(V); }
  const RpcError& Error() const { return std::get<1>(V); }

 private:
  std::variant<T, RpcError> V;
};

// How deep a message may nest (objects and arrays, the message itself
// counted): the protocol's own messages stay far below.
inline constexpr std::size_t kMaxNesting = 64;

enum class MessageKind { kRequest, kNotification, kResponse };

struct Envelope {
  MessageKind Kind = MessageKind::kNotification;
  Json Id;             // null for a notification
  std::string Method;  // empty for a response
  Json Params;         // an empty object where the message has none
};

// An envelope that cannot be read, with the id to answer it under.
struct EnvelopeError {
  Json Id;
  RpcError Error;
};

// Reads a message: malformed JSON is -32700; JSON nested deeper than
// kMaxNesting, a message that is not an object, an id that is neither a
// string nor an integer and a request without a method are -32600.
std::variant<Envelope, EnvelopeError> OpenEnvelope(std::string_view text);

// The texts the server sends.
std::string ResultText(const Json& id, Json result);
std::string ErrorText(const Json& id, const RpcError& error);
// A notification whose params are JSON text already made (a large list
// written as it is built, not first as values).
std::string NotificationTextOf(std::string_view method, std::string_view params_json);
// `text` as a JSON string, quotes included, appended to `out`; `text` is
// UTF-8.
void AppendJsonString(std::string& out, std::string_view text);
std::string NotificationText(std::string_view method, Json params);

}  // namespace helpc::lsp
