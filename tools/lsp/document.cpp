#include "document.h"

#include <algorithm>
#include <new>

#include "ground/file_system.h"

namespace helpc::lsp {

EditorLines::EditorLines(std::string_view bytes, std::vector<std::uint32_t> wide)
    : Wide(std::move(wide)), Size(static_cast<std::uint32_t>(bytes.size())) {
  // Counted first, so that the tables take 8 bytes a line and no more.
  std::size_t ends = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++ends;
  }
  Starts.reserve(ends + 1);
  Ends.reserve(ends + 1);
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

void EditorLines::Replace(std::string_view bytes, std::uint32_t a, std::uint32_t b, std::uint32_t inserted,
                          std::vector<std::uint32_t> wide) {
  Wide = std::move(wide);
  const std::int64_t delta = static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(b - a);
  const auto moved = [delta](std::uint32_t x) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(x) + delta); };
  // Whether an offset starts a line depends on the byte before it and on
  // itself: the starts up to a + inserted are read again from the start of
  // the line that holds the byte before a; the old starts from b + 1 on
  // stand where they stood, moved.
  const std::uint32_t before = a == 0 ? 0 : a - 1;
  const std::size_t first = static_cast<std::size_t>(std::upper_bound(Starts.begin(), Starts.end(), before) - Starts.begin()) - 1;
  const std::size_t kept = static_cast<std::size_t>(std::lower_bound(Starts.begin(), Starts.end(), b + 1) - Starts.begin());
  const std::uint32_t limit = a + inserted;
  const auto size = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint32_t> starts, ends;
  bool reached = false;  // a start past the limit: the kept lines follow
  for (std::uint32_t i = Starts[first]; i < size; ++i) {
    const char ch = bytes[i];
    if (ch != '\r' && ch != '\n') continue;
    ends.push_back(i);
    if (ch == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
    if (i + 1 > limit) {
      reached = true;
      break;
    }
    starts.push_back(i + 1);
  }
  if (!reached) ends.push_back(size);
  // Spliced in place: the lines read again for the old ones around the
  // edit, the lines after it moved.
  const auto splice = [](std::vector<std::uint32_t>& v, std::size_t from, std::size_t to, const std::vector<std::uint32_t>& with) {
    const std::size_t common = std::min(to - from, with.size());
    std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), v.begin() + static_cast<std::ptrdiff_t>(from));
    if (with.size() > common) {
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(from + common), with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
    } else {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(from + common), v.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return from + with.size();
  };
  const std::size_t tail = reached ? kept : Starts.size();
  const std::size_t moved_from = splice(Starts, first + 1, tail, starts);
  splice(Ends, first, tail, ends);
  if (reached) {
    for (std::size_t k = moved_from; k < Starts.size(); ++k) {
      Starts[k] = moved(Starts[k]);
      Ends[k] = moved(Ends[k]);
    }
  }
  Size = size;
}

Position EditorLines::ToPosition(std::uint32_t offset) const {
  offset = std::min(offset, Size);
  const auto it = std::upper_bound(Starts.begin(), Starts.end(), offset);
  const auto line = static_cast<std::size_t>(it - Starts.begin()) - 1;
  const std::uint32_t start = Starts[line];
  // An offset between CR and LF is shown at the end of the line's text.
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
    // With a wide character at byte 2 of the line, columns 3 and 4 both give byte 3: a column
    // inside the pair lands after it.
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
std::string BytesOf(const Document& d, CodePage page, std::string_view utf8, std::vector<std::uint32_t>& wide,
                    std::size_t room = 0) {
  std::string bytes = Utf8ToBytes(page, utf8, &wide, room);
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
  d.Edit.reset();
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
  // Opened without waiting, and read only as a regular file: a FIFO of
  // that name is not waited on.
  std::string head, problem;
  FileRefusal refusal = FileRefusal::kNone;
  if (!ReadFileStart(path, 65536, head, refusal, problem)) return false;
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
  // Room for what is typed next: the first keystroke copies no large
  // document.
  d.Bytes = BytesOf(d, page, utf8, d.Wide, std::min<std::size_t>(utf8.size() / 16, 1u << 20) + 256);
  d.Lines = EditorLines(d.Bytes, d.Wide);
  d.Stale = true;
  d.Edit.reset();
}

void ReplaceText(Document& d, CodePage page, std::uint32_t a, std::uint32_t b, std::string_view utf8) {
  // Splice the bytes, and shift the wide characters after the range; the
  // lines are read again around the edit only.
  b = std::max(a, b);
  std::vector<std::uint32_t> wide;
  const std::string bytes = BytesOf(d, page, utf8, wide);
  const auto inserted = static_cast<std::uint32_t>(bytes.size());
  // The first edit since the analysis is kept for the next one to start
  // from; a further one leaves it to be made afresh.
  if (d.Stale) {
    d.Edit.reset();
  } else {
    d.Edit = PendingEdit{a, inserted, d.Bytes.substr(a, b - a)};
  }
  d.Stale = true;
  const auto w0 = std::lower_bound(d.Wide.begin(), d.Wide.end(), a);
  const auto w1 = std::lower_bound(w0, d.Wide.end(), b);
  if (w0 != d.Wide.end() || !wide.empty()) {
    const auto first = static_cast<std::size_t>(w0 - d.Wide.begin());
    for (auto w = w1; w != d.Wide.end(); ++w) *w = *w - (b - a) + inserted;
    d.Wide.erase(w0, w1);
    for (std::uint32_t& w : wide) w += a;
    d.Wide.insert(d.Wide.begin() + static_cast<std::ptrdiff_t>(first), wide.begin(), wide.end());
  }
  d.Bytes.replace(a, b - a, bytes);
  d.Lines.Replace(d.Bytes, a, b, inserted, d.Wide);
}

void Reanalyse(Document& d, const Analysers& how) {
  const std::optional<PendingEdit> edit = std::move(d.Edit);
  d.Edit.reset();
  d.Stale = false;
  if (edit && how.AfterEdit != nullptr) {
    const std::string_view inserted = std::string_view(d.Bytes).substr(edit->At, edit->Inserted);
    const SourceEdit change{edit->At, edit->At + static_cast<std::uint32_t>(edit->Removed.size()), inserted};
    try {
      if (how.AfterEdit(d.Result, d.Bytes, change, edit->Removed)) return;
    } catch (const std::bad_alloc&) {
      // Made afresh below: the analysis may be half changed.
    }
  }
  d.Result = Analysis{};  // the old analysis goes before the new one is made
  d.Result = how.Afresh(d.Bytes);
}

namespace {
Analysis AnalyseWhole(std::string_view bytes) { return Analyse(bytes); }
bool AnalyseAfterEdit(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed) {
  return AnalyseEditInPlace(a, after, edit, removed);
}
}  // namespace

void Reanalyse(Document& d) { Reanalyse(d, {AnalyseWhole, AnalyseAfterEdit}); }

}  // namespace helpc::lsp
