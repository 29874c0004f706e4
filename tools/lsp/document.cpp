#include "document.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace helpc::lsp {

EditorLines::EditorLines(std::string_view bytes, std::vector<std::uint32_t> wide)
    : Wide(std::move(wide)), Size(static_cast<std::uint32_t>(bytes.size())) {
  Starts.push_back(0);
  for (std::uint32_t i = 0; i < Size; ++i) {
    const char ch = bytes[i];
    if (ch != '\r' && ch != '\n') continue;
    Ends.push_back(i);
    if (ch == '\r' && i + 1 < Size && bytes[i + 1] == '\n') ++i;
    Starts.push_back(i + 1);
  }
  Ends.push_back(Size);
}

Position EditorLines::ToPosition(std::uint32_t offset) const {
  offset = std::min(offset, Size);
  const auto it = std::upper_bound(Starts.begin(), Starts.end(), offset);
  const auto line = static_cast<std::size_t>(it - Starts.begin()) - 1;
  const std::uint32_t start = Starts[line];
  const std::uint32_t at = std::min(offset, Ends[line]);
  const auto w0 = std::lower_bound(Wide.begin(), Wide.end(), start);
  const auto w1 = std::lower_bound(w0, Wide.end(), at);
  return {static_cast<std::uint32_t>(line), at - start + static_cast<std::uint32_t>(w1 - w0)};
}

std::uint32_t EditorLines::ToOffset(Position p) const {
  if (p.Line >= Starts.size()) return Size;
  const std::uint32_t start = Starts[p.Line];
  const std::uint32_t end = Ends[p.Line];
  std::uint32_t off = start;
  std::uint32_t units = 0;
  for (auto w = std::lower_bound(Wide.begin(), Wide.end(), start); w != Wide.end() && *w < end; ++w) {
    if (units + (*w - off) >= p.Character) break;
    units += (*w - off) + 2;
    off = *w + 1;
    if (units >= p.Character) return std::min(off, end);
  }
  return std::min(off + (p.Character - std::min(p.Character, units)), end);
}

namespace {

// `bytes` with a CR before every LF alone, and the wide characters' offsets
// moved on by the CRs before them.
std::string WithCrLf(std::string_view bytes, std::vector<std::uint32_t>& wide) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  std::size_t w = 0;
  std::uint32_t added = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    while (w < wide.size() && wide[w] == i) wide[w++] += added;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      out += '\r';
      ++added;
    }
    out += bytes[i];
  }
  while (w < wide.size()) wide[w++] += added;
  return out;
}

// The editor's UTF-8 as the document's bytes.
std::string BytesOf(const Document& d, CodePage page, std::string_view utf8, std::vector<std::uint32_t>& wide) {
  std::string bytes = Utf8ToBytes(page, utf8, &wide);
  if (d.CrLf && bytes.find('\n') != std::string::npos) bytes = WithCrLf(bytes, wide);
  return bytes;
}

}  // namespace

bool HoldsCr(std::string_view utf8) { return utf8.find('\r') != std::string_view::npos; }

void UseCrLf(Document& d) {
  d.CrLf = true;
  std::size_t lone = 0;
  for (std::size_t i = d.Bytes.find('\n'); i != std::string::npos; i = d.Bytes.find('\n', i + 1)) {
    if (i == 0 || d.Bytes[i - 1] != '\r') ++lone;
  }
  if (lone == 0) return;
  d.Bytes = WithCrLf(d.Bytes, d.Wide);
  d.Lines = EditorLines(d.Bytes, d.Wide);
  d.Stale = true;
}

bool FileEndsLinesCrLf(std::string_view uri) {
  // file:///path or file://localhost/path, with %XX escapes.
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return false;
  uri.remove_prefix(kScheme.size());
  if (uri.starts_with("localhost/")) uri.remove_prefix(9);
  if (!uri.starts_with("/")) return false;
  std::string path;
  const auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;
    } else {
      path += uri[i];
    }
  }
  if (path.find('\0') != std::string::npos) return false;
#ifdef O_NONBLOCK
  // Opened without waiting, and read only as a regular file: a FIFO of
  // that name is not waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (f == nullptr && fd >= 0) close(fd);
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
  if (f == nullptr) return false;
  struct stat info {};
  if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(f);
    return false;
  }
  char block[65536];
  const std::size_t got = std::fread(block, 1, sizeof block, f);
  std::fclose(f);
  const std::string_view head(block, got);
  const std::size_t lf = head.find('\n');
  return lf != std::string_view::npos && lf > 0 && head[lf - 1] == '\r';
}

std::string ForEditor(const Document& d, std::string_view bytes) {
  if (!d.CrLf) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

void SetText(Document& d, CodePage page, std::string_view utf8) {
  d.Wide.clear();
  d.Bytes = BytesOf(d, page, utf8, d.Wide);
  d.Lines = EditorLines(d.Bytes, d.Wide);
}

void ReplaceText(Document& d, CodePage page, std::uint32_t a, std::uint32_t b, std::string_view utf8) {
  // Splice the bytes, and shift the wide characters after the range.
  b = std::max(a, b);
  std::vector<std::uint32_t> wide;
  const std::string bytes = BytesOf(d, page, utf8, wide);
  std::vector<std::uint32_t> all;
  for (const std::uint32_t w : d.Wide) {
    if (w < a) all.push_back(w);
  }
  for (const std::uint32_t w : wide) all.push_back(a + w);
  for (const std::uint32_t w : d.Wide) {
    if (w >= b) all.push_back(w - (b - a) + static_cast<std::uint32_t>(bytes.size()));
  }
  d.Bytes.replace(a, b - a, bytes);
  d.Wide = std::move(all);
  d.Lines = EditorLines(d.Bytes, d.Wide);
}

void Reanalyse(Document& d) { d.Result = Analyse(d.Bytes); }

}  // namespace helpc::lsp
