// The transport and the envelope on their own: what a Content-Length may
// be, where the framing stops, and how a message's text is classified.
#include "transport.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <variant>

#include "rpc.h"

namespace helpc::lsp {
namespace {

TEST(Transport, ContentLength) {
  // The long run of nines does not fit in 64 bits and must come back as this maximum, not be
  // refused. Signs, hex, exponents and inner blanks are refused because only plain digits count.
  constexpr auto kMax = std::numeric_limits<std::size_t>::max();
  const struct {
    const char* Value;
    std::optional<std::size_t> Length;
  } cases[] = {
      {" 52", 52}, {"52", 52}, {"\t52 \t", 52}, {" 007", 7}, {" 0", 0}, {" 99999999999999999999999", kMax},
      {" 52xyz", std::nullopt}, {" 5 2", std::nullopt}, {" -1", std::nullopt}, {" +1", std::nullopt},
      {" 0x10", std::nullopt}, {" 1e3", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseContentLength(c.Value), c.Length) << c.Value;
}

TEST(Transport, FramesAndTheirLimits) {
  FrameLimits limits;
  // Small limits let short inputs land exactly on either side of each bound.
  limits.HeaderLine = 32;
  limits.HeaderLines = 3;
  limits.Body = 8;
  // All frames share one stream, so a read that consumed too much or too little would upset the
  // ones after it. The message with body 7 shows that reading recovers after a missing length and
  // a skipped body. The broken header comes last because nothing can be framed after it.
  std::istringstream in(
      "\r\n\r\ncontent-length: 2\r\n\r\n{}"          // empty lines between messages; any case
      "Content-Type: x\r\nContent-Length: 3\n\n[1]"  // LF alone ends a header line too
      "Content-Length: 3x\r\n\r\n"                   // no valid length
      "Content-Length: 9\r\n\r\n123456789"           // past the body limit
      "Content-Length: 1\r\n\r\n7"
      "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n");           // too many header lines
  // One expected kind for each read, in stream order; bodies runs parallel to it and is empty
  // wherever no message is delivered.
  const FrameKind kinds[] = {FrameKind::kMessage, FrameKind::kMessage, FrameKind::kNoLength, FrameKind::kTooLong,
                             FrameKind::kMessage, FrameKind::kBroken};
  const char* bodies[] = {"{}", "[1]", "", "", "7", ""};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const Frame f = ReadFrame(in, limits);
    EXPECT_EQ(f.Kind, kinds[i]) << i;
    EXPECT_EQ(f.Body, bodies[i]) << i;
  }
  // With 33 bytes the line is already over 32 when its CR arrives.
  std::istringstream line(std::string(33, 'x') + "\r\n");
  EXPECT_EQ(ReadFrame(line, limits).Kind, FrameKind::kBroken);
  // Exactly 32 bytes are accepted as a header line, so what fails is only the lack of a length.
  std::istringstream fits(std::string(32, 'x') + "\r\n\r\n");
  EXPECT_EQ(ReadFrame(fits, limits).Kind, FrameKind::kNoLength);
  // Five bytes are announced and three arrive: the partial body is reported as the end of the
  // input, not as a message.
  std::istringstream cut("Content-Length: 5\r\n\r\nabc");
  EXPECT_EQ(ReadFrame(cut, limits).Kind, FrameKind::kEnd);
}

TEST(Envelope, Classification) {
  const struct {
    const char* Text;
    // Any other value is the expected error code, and Kind is then not looked at.
    int Code;  // 0: read, as Kind
    MessageKind Kind;
  } cases[] = {
      {R"({"jsonrpc": "2.0", "id": 1, "method": "m"})", 0, MessageKind::kRequest},
      {R"({"jsonrpc": "2.0", "id": "a", "method": "m", "params": [1]})", 0, MessageKind::kRequest},
      {R"({"jsonrpc": "2.0", "method": "m"})", 0, MessageKind::kNotification},
      {R"({"jsonrpc": "2.0", "id": 1, "result": null})", 0, MessageKind::kResponse},
      {R"({"jsonrpc": "2.0", "id": 1})", kInvalidRequest, {}},
      {R"({"jsonrpc": "2.0", "id": 1.5, "method": "m"})", kInvalidRequest, {}},
      {R"({"jsonrpc": "2.0", "id": null, "method": "m"})", kInvalidRequest, {}},
      {R"([1])", kInvalidRequest, {}},
      {R"({"jsonrpc": )", kParseError, {}},
      {R"({"a": 1e400})", kParseError, {}},
  };
  for (const auto& c : cases) {
    // The result holds either an envelope or an error. A null or fractional id is refused although
    // the JSON is well formed, while 1e400, beyond the range of a double, counts as a parse error.
    const auto e = OpenEnvelope(c.Text);
    if (c.Code == 0) {
      // ASSERT leaves the test here, before std::get could throw on the wrong alternative.
      ASSERT_TRUE(std::holds_alternative<Envelope>(e)) << c.Text;
      EXPECT_EQ(std::get<Envelope>(e).Kind, c.Kind) << c.Text;
    } else {
      ASSERT_TRUE(std::holds_alternative<EnvelopeError>(e)) << c.Text;
      EXPECT_EQ(std::get<EnvelopeError>(e).Error.Code, c.Code) << c.Text;
    }
  }
  // The message's object and its params: kMaxNesting levels in all.
  const std::string at_limit = std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']');
  // One bracket is taken off each end, leaving kMaxNesting - 1 arrays inside the object. This text
  // has no jsonrpc member and is still accepted, so in the deeper one below only the extra level
  // can be the cause of the error.
  EXPECT_TRUE(std::holds_alternative<Envelope>(OpenEnvelope(R"({"method": "m", "params": )" + at_limit.substr(1, at_limit.size() - 2) + "}")));
  const auto deep = OpenEnvelope(R"({"method": "m", "params": )" + at_limit + "}");  // one level more
  ASSERT_TRUE(std::holds_alternative<EnvelopeError>(deep));
  // Too much nesting is an invalid request, not a parse error.
  EXPECT_EQ(std::get<EnvelopeError>(deep).Error.Code, kInvalidRequest);
}

}  // namespace
}  // namespace helpc::lsp
