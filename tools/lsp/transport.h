// The transport of the language server: messages framed by a header of
// lines (only Content-Length counts), an empty line, and the body, over two
// byte streams. Reading is bounded: a header line, the number of header
// lines and a body each have a limit, so that no input makes the server hold
// more than the largest message allowed.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace helpc::lsp {

struct FrameLimits {
  std::size_t HeaderLine = 4096;    // bytes of one header line, without its line end
  std::size_t HeaderLines = 64;     // lines of one header
  std::size_t Body = 64u << 20;     // bytes of one message's body
};

enum class FrameKind {
  kMessage,   // Body holds a whole message
  kEnd,       // the input ended (between messages or inside one)
  kNoLength,  // a header without a valid Content-Length: skipped
  kTooLong,   // a body longer than the limit: skipped; Length says how long
  kBroken,    // the framing cannot be followed any further; Problem says why
};

struct Frame {
  FrameKind Kind = FrameKind::kEnd;
  std::string Body;
  std::size_t Length = 0;
  std::string Problem;
};

// The value of a Content-Length header: decimal digits, blanks around them
// allowed, nothing else; a value too large for size_t is taken as its
// largest value.
std::optional<std::size_t> ParseContentLength(std::string_view value);

// Reads the next frame.
Frame ReadFrame(std::istream& in, const FrameLimits& limits);

// Writes one message with its header; false when the stream failed.
bool WriteFrame(std::ostream& out, std::string_view body);

}  // namespace helpc::lsp
