/*
 * Turns the text of one JSON-RPC message into an envelope or an error value, and builds the texts
 * sent back. Reading stops at the first failed check: syntax and depth, then the id, then the
 * method. Replies are built as JSON values and dumped, while a notification whose params are
 * already text is joined by hand.
 */
#include "rpc.h"

namespace helpc::lsp {

namespace {

// Not derived from Json::exception, so a message nested too deep gets its own catch and -32600,
// not the -32700 of malformed JSON.
struct TooDeep {};

}  // namespace

std::variant<Envelope, EnvelopeError> OpenEnvelope(std::string_view text) {
  Json msg;
  try {
    // The parser keeps its own stack on the heap; the depth is checked as it
    // goes, so that no deeper value is ever built or copied.
    msg = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      // The outermost object starts at depth 0, so a 65th nested array or object reports depth 64
      // and ends the parse.
      if (depth >= static_cast<int>(kMaxNesting)) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return EnvelopeError{nullptr, {kInvalidRequest, "a message nests deeper than " + std::to_string(kMaxNesting) + " levels"}};
  } catch (const Json::exception& e) {
    return EnvelopeError{nullptr, {kParseError, std::string("malformed JSON: ") + e.what()}};
  }
  if (!msg.is_object()) return EnvelopeError{nullptr, {kInvalidRequest, "a message is a JSON object"}};
  Envelope env;
  const auto id = msg.find("id");
  const bool has_id = id != msg.end();
  if (has_id) {
    // An explicit null id is refused here too; it does not make the message a notification.
    if (!id->is_string() && !id->is_number_integer()) {
      return EnvelopeError{nullptr, {kInvalidRequest, "a request's id is a string or an integer"}};
    }
    env.Id = std::move(*id);
  }
  const auto method = msg.find("method");
  if (method == msg.end() || !method->is_string()) {
    // A response to a request of ours (this server sends none) or junk.
    if (has_id && !msg.contains("result") && !msg.contains("error")) {
      return EnvelopeError{std::move(env.Id), {kInvalidRequest, "a request names its method"}};
    }
    env.Kind = MessageKind::kResponse;
    return env;
  }
  env.Kind = has_id ? MessageKind::kRequest : MessageKind::kNotification;
  env.Method = method->get<std::string>();
  const auto params = msg.find("params");
  // Params of another type, such as an array or null, pass through unchanged for the handler to
  // check.
  env.Params = params != msg.end() ? std::move(*params) : Json::object();
  return env;
}

std::string ResultText(const Json& id, Json result) {
  return Dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

std::string ErrorText(const Json& id, const RpcError& error) {
  return Dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", error.Code}, {"message", error.Message}}}});
}

std::string NotificationText(std::string_view method, Json params) {
  return Dump(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

std::string NotificationTextOf(std::string_view method, std::string_view params_json) {
  std::string out;
  // The fixed text and the method's quotes take 39 bytes, so 48 leaves some room for escapes.
  out.reserve(params_json.size() + method.size() + 48);
  out = R"({"jsonrpc":"2.0","method":)";
  AppendJsonString(out, method);
  out += R"(,"params":)";
  out += params_json;
  out += '}';
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // the start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else {
      out += "\\u00";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

}  // namespace helpc::lsp
