/*
 * Reads and writes messages framed by a byte count. Header bytes come straight from the stream
 * buffer, one bounded line at a time, until an empty line; the body is then read through the
 * stream in one piece. A frame that is skipped leaves the input just past what was consumed, so
 * the caller can go on with the next read, whereas a broken one stops in the middle of a header. A
 * frame starts out with the kind for the end of input, which is why the early returns set nothing.
 */
#include "transport.h"

#include <algorithm>
#include <limits>

namespace helpc::lsp {

namespace {

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

enum class LineRead { kLine, kEnd, kTooLong };

// One header line, without its LF and a CR before it.
LineRead ReadHeaderLine(std::streambuf& in, std::size_t limit, std::string& line) {
  line.clear();
  using Traits = std::char_traits<char>;
  while (true) {
    const Traits::int_type c = in.sbumpc();
    // A line cut short by the end of the input counts as the end, not as a line.
    if (Traits::eq_int_type(c, Traits::eof())) return LineRead::kEnd;
    const char ch = Traits::to_char_type(c);
    if (ch == '\n') break;
    if (line.size() > limit) return LineRead::kTooLong;  // the CR of a line end may still come
    line += ch;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The loop lets in one byte past the limit. At a limit of 32, 32 bytes and a CR pass, but 33
  // bytes without a CR fail here.
  return line.size() > limit ? LineRead::kTooLong : LineRead::kLine;
}

// Skips n bytes, or up to the end of the input.
void Skip(std::istream& in, std::size_t n) {
  // A length can be as large as size_t allows, more than the signed count of ignore can hold, so
  // the skip goes in steps.
  constexpr auto kChunk = static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max());
  while (n > 0) {
    const std::size_t step = std::min(n, kChunk);
    in.ignore(static_cast<std::streamsize>(step));
    if (static_cast<std::size_t>(in.gcount()) != step) return;
    n -= step;
  }
}

}  // namespace

std::optional<std::size_t> ParseContentLength(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  std::size_t j = value.size();
  while (j > i && IsBlank(value[j - 1])) --j;
  if (i == j) return std::nullopt;
  std::size_t n = 0;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  for (; i < j; ++i) {
    const char ch = value[i];
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::size_t>(ch - '0');
    // The test comes before the multiplication, which could wrap. Were the maximum 255, 25
    // followed by 5 would give 255, and 25 followed by 6 would stick at 255. The loop still runs
    // on, so a later non-digit is refused.
    n = n > (kMax - digit) / 10 ? kMax : n * 10 + digit;
  }
  return n;
}

Frame ReadFrame(std::istream& in, const FrameLimits& limits) {
  Frame f;
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return f;
  std::optional<std::size_t> length;
  bool bad = false;
  std::size_t lines = 0;
  std::string line;
  while (true) {
    const LineRead r = ReadHeaderLine(*buf, limits.HeaderLine, line);
    if (r == LineRead::kTooLong) {
      f.Kind = FrameKind::kBroken;
      f.Problem = "a header line longer than " + std::to_string(limits.HeaderLine) + " bytes";
      return f;
    }
    if (r == LineRead::kEnd) return f;  // kEnd: nothing more, or a header cut short
    if (line.empty()) {
      if (lines > 0) break;
      continue;  // empty lines between messages
    }
    // Unrelated header lines count too; with a limit of 3 the fourth line breaks the frame.
    if (++lines > limits.HeaderLines) {
      f.Kind = FrameKind::kBroken;
      f.Problem = "a header of more than " + std::to_string(limits.HeaderLines) + " lines";
      return f;
    }
    constexpr std::string_view kLength = "content-length:";
    if (line.size() < kLength.size()) continue;
    bool match = true;
    // Only the input is lowered, since kLength is lower case already. The colon is part of the
    // match, so a blank before it makes the line an unrelated header.
    for (std::size_t i = 0; i < kLength.size() && match; ++i) match = Lower(line[i]) == kLength[i];
    if (!match) continue;
    const auto v = ParseContentLength(std::string_view(line).substr(kLength.size()));
    // One invalid length spoils the header even if a valid one follows; among several valid ones
    // the last counts.
    if (!v) bad = true;
    length = v;
  }
  if (!length || bad) {
    f.Kind = FrameKind::kNoLength;
    return f;
  }
  f.Length = *length;
  // Checked before the resize, so an announced length alone cannot cause a huge allocation.
  if (*length > limits.Body) {
    Skip(in, *length);  // where the input ends first, the next read finds its end
    f.Kind = FrameKind::kTooLong;
    return f;
  }
  f.Body.resize(*length);
  in.read(f.Body.data(), static_cast<std::streamsize>(*length));
  if (static_cast<std::size_t>(in.gcount()) != *length) {
    f.Body.clear();
    return f;  // the input ended inside the body
  }
  f.Kind = FrameKind::kMessage;
  return f;
}

bool WriteFrame(std::ostream& out, std::string_view body) {
  // The length is in bytes, not characters.
  out << "Content-Length: " << body.size() << "\r\n\r\n";
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  out.flush();
  // Tested after the flush, so that a failure to write out buffered bytes is reported too.
  return static_cast<bool>(out);
}

}  // namespace helpc::lsp
