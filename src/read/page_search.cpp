#include "read/page_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"
#include "read/cp437.h"
#include "scan/arguments.h"

namespace helpc::read {

namespace {

// A to Z as a to z, and byte 0 as the blank that it shows as: the bytes as
// the search compares them.
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  for (int b = 'A'; b <= 'Z'; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 'A' + 'a');
  t[0] = ' ';
  return t;
}();

unsigned char Folded(unsigned char b) { return kFolded[b]; }

// How often a byte stands in text, roughly: the scan looks for the byte of
// the words that is met least, so that it stops seldom.
int Commonness(unsigned char b) {
  static constexpr std::string_view kLetters = "zqxjkvbpygfwmucldrhsnioate";  // rarest first
  if (b == ' ') return 100;
  const std::size_t letter = kLetters.find(static_cast<char>(b));
  if (letter != std::string_view::npos) return 10 + static_cast<int>(letter);
  if (b == '.' || b == ',' || (b >= '0' && b <= '9')) return 8;
  return 0;
}

// The byte that shows glyph c, or nothing: byte 0 and the blank both show
// U+0020, and the blank stands for both.
std::optional<unsigned char> ByteOf(char32_t c) {
  static const std::array<std::pair<char32_t, unsigned char>, 255> kByGlyph = [] {
    std::array<std::pair<char32_t, unsigned char>, 255> t{};
    for (int b = 1; b < 256; ++b) t[static_cast<std::size_t>(b - 1)] = {Cp437Glyph(static_cast<unsigned char>(b)), static_cast<unsigned char>(b)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  const auto at = std::lower_bound(kByGlyph.begin(), kByGlyph.end(), std::pair<char32_t, unsigned char>(c, 0));
  if (at == kByGlyph.end() || at->first != c) return std::nullopt;
  return at->second;
}

// The matches of folded words in one line of cells, none overlapping.
void MatchesInLine(const PageLine& line, std::u32string_view folded, std::size_t index, std::vector<PageMatch>& out) {
  const std::size_t m = folded.size();
  if (m == 0 || line.size() < m) return;
  const auto fold = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; };
  for (std::size_t at = 0; at + m <= line.size();) {
    std::size_t k = 0;
    while (k < m && fold(line[at + k].Glyph) == folded[k]) ++k;
    if (k == m) {
      out.push_back({index, at, at + m});
      at += m;
    } else {
      ++at;
    }
  }
}

}  // namespace

std::u32string FoldedWords(std::u32string_view words) {
  std::u32string s(words);
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return s;
}

std::optional<std::u32string> SearchWordsOf(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Char c = DecodeUtf8(utf8, at);
    if (c.Length == 0) return std::nullopt;
    out += c.Value;
    at += c.Length;
  }
  return out;
}

std::vector<PageMatch> SearchPage(const Page& page, std::u32string_view words) {
  std::vector<PageMatch> found;
  const std::u32string folded = FoldedWords(words);
  for (std::size_t line = 0; line < page.Lines.size(); ++line) MatchesInLine(page.Lines[line], folded, line, found);
  return found;
}

SearchWords::SearchWords(std::u32string_view words) : Glyphs(FoldedWords(words)) {
  for (const char32_t g : Glyphs) {
    const std::optional<unsigned char> b = ByteOf(g);
    if (!b) {
      Showable = false;
      return;
    }
    Bytes += static_cast<char>(*b);
  }
  // The anchor is a byte with one after it where the words have two: the
  // scan tries the byte after the anchor before anything else.
  const auto score = [&](std::size_t k) {
    const int here = Commonness(static_cast<unsigned char>(Bytes[k]));
    return k + 1 < Bytes.size() ? 2 * here + Commonness(static_cast<unsigned char>(Bytes[k + 1])) : 3 * here + 60;
  };
  for (std::size_t k = 0; k < Bytes.size(); ++k) {
    if (score(k) < score(Anchor)) Anchor = k;
  }
}

// The search in one body. A line's cells are its bytes, each its glyph,
// where the line holds no backslash. Where it holds one, the escapes take
// bytes out of what shows (an attribute, a link's number, blank and
// brackets, one of two backslashes) and a code list \{...} puts glyphs in;
// every other cell shows a byte of the line, in order. So outside code
// lists, where the words show, each byte of them stands in the line, and
// from any one of them on the bytes of the words follow in the line up to
// the words' end or up to where something was taken out: a backslash, or
// the closing bracket of a link. The scan looks for the words' rarest byte
// and tries that; only a line that passes (or holds a code list) has its
// cells made, by the display model, and searched.
class BodySearch {
 public:
  BodySearch(const SearchWords& words, int last_section) : W(words), Cells(last_section) {}

  // The first match (forward) or the last (backward) of a body that begins
  // at lo or after it and before hi; false when there is none, or when the
  // body's strings do not hold together.
  bool Find(std::span<const unsigned char> body, bool forward, SearchPlace lo, SearchPlace hi, PageMatch& found) {
    if (!Lines(body)) return false;
    Mark(body);
    const std::size_t count = Starts.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t s = forward ? k : count - 1 - k;
      if (s == 0 || !Marked[s]) continue;  // string 0 is the heading, no line
      const std::size_t line = s - 1;
      if (line < lo.Line || line > hi.Line) continue;
      Matches.clear();
      LineMatches(body, s, Matches);
      const auto in_range = [&](const PageMatch& m) { return !Before(m, lo) && Before(m, hi); };
      if (forward) {
        const auto m = std::find_if(Matches.begin(), Matches.end(), in_range);
        if (m != Matches.end()) return found = *m, true;
      } else {
        const auto m = std::find_if(Matches.rbegin(), Matches.rend(), in_range);
        if (m != Matches.rend()) return found = *m, true;
      }
    }
    return false;
  }

  // Every match of the body that Find looked at last, in order.
  void All(std::span<const unsigned char> body, std::vector<PageMatch>& out) {
    for (std::size_t s = 1; s < Starts.size(); ++s) {
      if (Marked[s]) LineMatches(body, s, out);
    }
  }

  static bool Before(const PageMatch& m, SearchPlace p) { return m.Line < p.Line || (m.Line == p.Line && m.From < p.Cell); }

 private:

  // Where each string's characters begin, and their length; false when a
  // length runs past the body.
  bool Lines(std::span<const unsigned char> body) {
    Starts.clear();
    Lengths.clear();
    std::size_t at = 0;
    while (at < body.size()) {
      const std::size_t n = body[at];
      if (n > body.size() - at - 1) return false;
      Starts.push_back(static_cast<std::uint32_t>(at + 1));
      Lengths.push_back(static_cast<std::uint32_t>(n));
      at += 1 + n;
    }
    Marked.assign(Starts.size(), 0);
    CutsOf.assign(Starts.size(), {kNotFound, 0});
    CutList.clear();
    return true;
  }

  // The string that holds byte `at`, from string `s` on; Starts.size() past
  // the last.
  std::size_t StringAt(std::size_t at, std::size_t s) const {
    while (s < Starts.size() && at >= Starts[s] + Lengths[s]) ++s;
    return s;
  }

  std::string_view StringOf(std::span<const unsigned char> body, std::size_t s) const {
    return {reinterpret_cast<const char*>(body.data() + Starts[s]), Lengths[s]};
  }

  bool HasBackslash(std::span<const unsigned char> body, std::size_t s) const {
    return std::memchr(body.data() + Starts[s], '\\', Lengths[s]) != nullptr;
  }

  // Marks each line in which the words may show.
  void Mark(std::span<const unsigned char> body) {
    const unsigned char* p = body.data();
    const std::size_t n = body.size();
    // A code list shows the glyphs of its list: a list that shows a byte of
    // the words (or that the scanner cannot read) has its line searched by
    // its cells; any other is as if it were taken out.
    for (const void* q = std::memchr(p, '{', n); q != nullptr;) {
      const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(q) - p);
      if (at > 0 && p[at - 1] == '\\') {
        const std::size_t s = StringAt(at, 0);
        if (s < Starts.size() && at > Starts[s] && !Marked[s] && ListMayShow(body, s, at)) Marked[s] = 1;
      }
      q = at + 1 < n ? std::memchr(p + at + 1, '{', n - at - 1) : nullptr;
    }
    const auto anchor = static_cast<unsigned char>(W.Bytes[W.Anchor]);
    // (b | mask) == anchor holds for every byte that folds to the anchor
    // (A for a, byte 0 for the blank), and for few others.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t mask = (anchor & 0x20) != 0 ? 0x20 * kOnes : 0;
    const std::uint64_t want = anchor * kOnes;
    std::size_t s = 0;
    const bool has_next = W.Anchor + 1 < W.Bytes.size();
    const auto next = has_next ? static_cast<unsigned char>(W.Bytes[W.Anchor + 1]) : 0;
    const auto at_byte = [&](std::size_t at) {
      if (Folded(p[at]) != anchor) return;
      if (has_next && at + 1 < n) {
        // The byte after it is the words' next, or something is cut out there.
        const unsigned char b = p[at + 1];
        if (Folded(b) != next && b != '\\' && b != '>' && b != ']') return;
      }
      s = StringAt(at, s);
      if (s < Starts.size() && at >= Starts[s] && !Marked[s] && MayShow(body, s, at)) Marked[s] = 1;
    };
    // Eight bytes at a time: a byte that may be the anchor, and where the
    // words go on after it, with a byte after it that may be their next or
    // a cut. The tests let through no fewer bytes than at_byte takes.
    const auto zeros = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const std::uint64_t next_mask = (next & 0x20) != 0 ? 0x20 * kOnes : 0;
    const std::uint64_t next_want = next * kOnes;
    std::size_t at = 0;
    for (; at + 9 <= n; at += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + at, 8);
      std::uint64_t hits = zeros((v | mask) ^ want);
      if (hits == 0) continue;
      if (has_next) {
        std::uint64_t after;
        std::memcpy(&after, p + at + 1, 8);
        hits &= zeros((after | next_mask) ^ next_want) | zeros((after | kOnes) ^ (0x5D * kOnes)) |
                zeros(after ^ (0x3E * kOnes));
      }
      while (hits != 0) {
        at_byte(at + static_cast<std::size_t>(std::countr_zero(hits)) / 8);
        hits &= hits - 1;
      }
    }
    for (; at < n; ++at) at_byte(at);
  }

  // Whether the code list whose '{' is byte `at` of string s may show a
  // byte of the words.
  bool ListMayShow(std::span<const unsigned char> body, std::size_t s, std::size_t at) const {
    DiscardSink discard;
    ScanState state = ScanOf(StringOf(body, s), discard);
    int q = static_cast<int>(at - Starts[s]) + 1;  // the '{', counted from 1
    const Text chars = ScanCodeList(state, q);
    if (state.ErrorSeen) return true;
    for (int i = 1; i <= chars.Length(); ++i) {
      if (W.Bytes.find(static_cast<char>(Folded(chars.At(i)))) != std::string::npos) return true;
    }
    return false;
  }

  // Where something may have been taken out of what string s shows: its
  // backslashes, and where it holds one, its closing brackets. Found for
  // each line when first asked for.
  std::span<const std::uint32_t> Cuts(std::span<const unsigned char> body, std::size_t s) {
    if (CutsOf[s].first == kNotFound) FindCuts(body, s);
    return std::span<const std::uint32_t>(CutList).subspan(CutsOf[s].first, CutsOf[s].second);
  }

  static constexpr std::uint32_t kNotFound = static_cast<std::uint32_t>(-1);

  void FindCuts(std::span<const unsigned char> body, std::size_t s) {
    const std::size_t first = CutList.size();
    const std::size_t start = Starts[s], end = start + Lengths[s];
    bool backslash = false;
    for (std::size_t at = start; at < end; ++at) {
      const unsigned char b = body[at];
      if (b != '\\' && b != '>' && b != ']') continue;
      backslash = backslash || b == '\\';
      CutList.push_back(static_cast<std::uint32_t>(at));
    }
    if (!backslash) CutList.resize(first);
    CutsOf[s] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(CutList.size() - first)};
  }

  // Whether the words may show in string s with their anchor at byte `at`:
  // the bytes of the words run in the line from the anchor to their end and
  // back to their start, where they may go on after (before) something
  // taken out. The number of tries is bounded; past it the line is searched.
  bool MayShow(std::span<const unsigned char> body, std::size_t s, std::size_t at) {
    const std::span<const std::uint32_t> cuts = Cuts(body, s);
    int tries = 64;
    return Ahead(body, s, cuts, at + 1, W.Anchor + 1, tries) && Behind(body, s, cuts, at, W.Anchor, tries);
  }

  static bool IsCut(unsigned char b) { return b == '\\' || b == '>' || b == ']'; }

  // Whether what was taken out may end with byte e - 1 of a line, so that
  // what shows goes on at byte e: the blank after a link's number (or the
  // byte after its digits), a bracket, the end of an attribute or a code
  // list, a backslash.
  static bool MayEndCut(std::span<const unsigned char> body, std::size_t start, std::size_t e) {
    if (e <= start) return false;
    const unsigned char b = body[e - 1];
    const auto digit = [](unsigned char d) { return d >= '0' && d <= '9'; };
    return b == ' ' || b == ')' || b == '}' || b == '<' || b == '[' || IsCut(b) || digit(b) ||
           (e - 1 > start && digit(body[e - 2]));
  }

  // Whether bytes k to the end of the words may show from byte q of string
  // s on: they follow in the line, or go on after something taken out, which
  // begins at a cut.
  bool Ahead(std::span<const unsigned char> body, std::size_t s, std::span<const std::uint32_t> cuts, std::size_t q,
             std::size_t k, int& tries) const {
    const std::string_view w = W.Bytes;
    const std::size_t start = Starts[s], end = start + Lengths[s];
    for (;; ++q, ++k) {
      if (k == w.size()) return true;
      if (q >= end) return false;
      if (IsCut(body[q]) && std::binary_search(cuts.begin(), cuts.end(), static_cast<std::uint32_t>(q))) {
        for (std::size_t r = q + 1; r < end; ++r) {
          if (Folded(body[r]) != static_cast<unsigned char>(w[k]) || !MayEndCut(body, start, r)) continue;
          if (--tries <= 0 || Ahead(body, s, cuts, r, k, tries)) return true;
        }
      }
      if (Folded(body[q]) != static_cast<unsigned char>(w[k])) return false;
    }
  }

  // Whether bytes 0 to k - 1 of the words may show just before byte e of
  // string s: they stand in the line before it, or before something taken
  // out that ends there.
  bool Behind(std::span<const unsigned char> body, std::size_t s, std::span<const std::uint32_t> cuts, std::size_t e,
              std::size_t k, int& tries) const {
    const std::string_view w = W.Bytes;
    const std::size_t start = Starts[s];
    for (;; --e, --k) {
      if (k == 0) return true;
      if (!cuts.empty() && MayEndCut(body, start, e)) {
        for (auto c = std::lower_bound(cuts.begin(), cuts.end(), static_cast<std::uint32_t>(e)); c != cuts.begin();) {
          --c;
          if (*c <= start || Folded(body[*c - 1]) != static_cast<unsigned char>(w[k - 1])) continue;
          if (--tries <= 0 || Behind(body, s, cuts, *c, k, tries)) return true;
        }
      }
      if (e <= start || Folded(body[e - 1]) != static_cast<unsigned char>(w[k - 1])) return false;
    }
  }

  // The matches in string s, a body line, in order.
  void LineMatches(std::span<const unsigned char> body, std::size_t s, std::vector<PageMatch>& out) {
    const std::string_view text = StringOf(body, s);
    const std::size_t line = s - 1;
    if (!HasBackslash(body, s)) {
      const std::string_view w = W.Bytes;
      for (std::size_t at = 0; at + w.size() <= text.size();) {
        std::size_t k = 0;
        while (k < w.size() && Folded(static_cast<unsigned char>(text[at + k])) == static_cast<unsigned char>(w[k])) ++k;
        if (k == w.size()) {
          out.push_back({line, at, at + w.size()});
          at += w.size();
        } else {
          ++at;
        }
      }
      return;
    }
    PageLinks.clear();
    Cells.Make(text, line, PageLinks, LineOfCells);
    MatchesInLine(LineOfCells, W.Glyphs, line, out);
  }

  const SearchWords& W;
  StoredLineCells Cells;
  PageLine LineOfCells;
  std::vector<std::uint32_t> Starts, Lengths;
  std::vector<unsigned char> Marked;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> CutsOf;  // each string's cuts in CutList: first, count
  std::vector<std::uint32_t> CutList;
  std::vector<PageMatch> Matches;
  std::vector<PageLink> PageLinks;
};

SearchCursor StartSearch(SearchPlace origin, bool forward, bool wrap) { return {origin, forward, wrap, 0}; }

SearchCursor StartSearchFromContents(const HelpContents& h, bool forward, bool wrap) {
  constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  const std::size_t count = h.Sections.size();
  return forward ? StartSearch({0, 0, 0}, true, wrap) : StartSearch({count == 0 ? 0 : count - 1, kEnd, kEnd}, false, wrap);
}

SearchOutcome SearchPages(const HelpContents& h, const SearchWords& words, SearchCursor& cursor,
                          std::uint64_t budget, SearchHit& hit, SearchMemo* memo) {
  constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  const std::size_t count = h.Sections.size();
  const std::size_t origin = cursor.Origin.Section;
  if (!words.CanMatch() || origin >= count) return SearchOutcome::kNotFound;
  const std::size_t steps = cursor.Wrap ? count + 1 : cursor.Forward ? count - origin : origin + 1;
  const SearchPlace place{0, cursor.Origin.Line, cursor.Origin.Cell};
  const SearchPlace top{0, 0, 0}, end{0, kEnd, kEnd};
  BodySearch search(words, h.File.LastSectionShown());
  std::vector<unsigned char> body;
  std::uint64_t read = 0;
  for (; cursor.Step < steps; ++cursor.Step) {
    if (read >= budget) return SearchOutcome::kPaused;
    const std::size_t k = cursor.Step % count;
    const std::size_t n = cursor.Forward ? (origin + k) % count : (origin + count - k) % count;
    // The origin's section: from the place on first, up to it when the
    // search comes round to it again.
    const bool first = cursor.Step == 0, again = cursor.Step == count;
    SearchPlace lo = top, hi = end;
    if (first) (cursor.Forward ? lo : hi) = place;
    if (again) (cursor.Forward ? hi : lo) = place;
    if (memo != nullptr && memo->Section == n && memo->Words == words.Folded()) {
      // The matches of this section are known from the call before.
      const auto in_range = [&](const PageMatch& m) { return !BodySearch::Before(m, lo) && BodySearch::Before(m, hi); };
      const std::vector<PageMatch>& known = memo->Matches;
      const auto f = std::find_if(known.begin(), known.end(), in_range);
      const auto b = std::find_if(known.rbegin(), known.rend(), in_range);
      if (cursor.Forward ? f != known.end() : b != known.rend()) {
        ++cursor.Step;
        hit = {n, cursor.Forward ? *f : *b};
        return SearchOutcome::kFound;
      }
      continue;
    }
    const HelpSectionView& section = h.File.Sections[n];
    const BodyOutcome outcome = ReadBody(h.File, section, body);
    if (outcome == BodyOutcome::kNotRead) continue;
    if (outcome == BodyOutcome::kChanged) return SearchOutcome::kChanged;
    if (outcome == BodyOutcome::kFailed) return SearchOutcome::kFailed;
    read += body.size();
    PageMatch m;
    if (search.Find(body, cursor.Forward, lo, hi, m)) {
      if (memo != nullptr) {
        memo->Section = n;
        memo->Words = words.Folded();
        memo->Matches.clear();
        search.All(body, memo->Matches);
      }
      ++cursor.Step;
      hit = {n, m};
      return SearchOutcome::kFound;
    }
  }
  return SearchOutcome::kNotFound;
}

}  // namespace helpc::read
