#include "read/contents.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/text.h"
#include "read/heading.h"
#include "scan/arguments.h"
#include "scan/body_scan.h"
#include "scan/classify.h"
#include "scan/heading.h"
#include "scan/name.h"

namespace helpc::read {

namespace {

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

HeadingInfo ReadHeading(std::string_view text, NameEvents* events) {
  HeadingInfo info;
  const int after = HeadingWordEnd(text);
  if (after == 0) return info;
  info.IsHeading = true;
  DiscardSink discard;
  ScanState s = ScanOf(text, discard);
  const HeadingScan heading = ScanHeading(s, after, events);
  if (!heading.Scanned) return info;  // the compiler's "Missing section name"
  info.Identifier = heading.Identifier;
  info.Name = heading.Name.Str();
  info.Malformed = heading.EscapeFault;
  return info;
}

int LinkTextStop(const Text& line, int start, unsigned char closing) {
  const std::size_t n = static_cast<std::size_t>(line.Length());
  std::size_t at = static_cast<std::size_t>(start - 1);
  // Eight bytes at a time while they lie in the line, then one at a time.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto zeros = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const std::uint64_t c = closing * kOnes, b = static_cast<std::uint64_t>('\\') * kOnes;
  for (; at + 8 <= n; at += 8) {
    std::uint64_t v;
    std::memcpy(&v, line.Chars + at, 8);
    std::uint64_t hits = zeros(v ^ c) | zeros(v ^ b);
    // The lowest flagged byte is a true one (a false flag stands only above
    // a true one); little-endian order puts the first byte lowest.
    if constexpr (std::endian::native == std::endian::little) {
      if (hits != 0) return static_cast<int>(at + static_cast<std::size_t>(std::countr_zero(hits)) / 8) + 1;
    } else if (hits != 0) {
      break;
    }
  }
  for (; at < n; ++at) {
    if (line.Chars[at] == closing || line.Chars[at] == '\\') break;
  }
  return static_cast<int>(at) + 1;
}

FoundLink ClassifyLink(std::string_view text, int start, int last_section) {
  const int length = static_cast<int>(text.size() < static_cast<std::size_t>(Text::kMax) ? text.size() : Text::kMax);
  const auto at = [&](int p) { return static_cast<unsigned char>(text[static_cast<std::size_t>(p - 1)]); };
  FoundLink link;
  link.Position = start;
  int p = start;
  std::uint32_t value = 0;
  while (p <= length && IsDigit(at(p))) {
    if (value < 1000000) value = value * 10 + (at(p) - '0');
    ++p;
  }
  const int digits = p - start;
  link.Number = value;
  if (p > length && length == Text::kMax) {
    link.Kind = LinkKind::kCut;
  } else if (digits == 0 || p > length || at(p) != ' ') {
    link.Kind = LinkKind::kNoNumber;
  } else if (digits > 1 && at(start) == '0') {
    link.Kind = LinkKind::kLeadingZero;
  } else if (value == static_cast<std::uint32_t>(kDummySection)) {
    link.Kind = LinkKind::kDummy;
  } else if (value <= static_cast<std::uint32_t>(last_section)) {
    link.Kind = LinkKind::kSection;
  } else {
    link.Kind = LinkKind::kNoSection;
  }
  return link;
}

namespace {

// Finds the links of a stored line the way the compiler's scan of pass 2
// met them, from the line as stored.
//
// In pass 2, after inserting a link's number (k characters, digits and a
// blank) the compiler's scan went on at the character after the closing
// character as it stood before the insertion, that is k - 1 characters
// before the closing character; an escape among those last characters of
// the link text was scanned again, and a link found there got a number of
// its own, inserted inside the first link's text. Such a link's text may
// run past the first link's closing character and swallow a link that was
// then never scanned and has no number. So the scan here goes on where the
// compiler's did: at c = the closing character's position - (k - 1) - I,
// where I is the length of the numbers that the links found from c on
// inserted before that closing character. The c that fits is sought among
// the few positions before the closing character (the smallest that fits
// is the one: a larger one fits too when it merely skips the link inside).
//
// The scan from a position is the compiler's body scan started there; its
// results are kept per position, so that a line costs a bounded number of
// scans.
class LinkScan {
 public:
  LinkScan(std::string_view text, int last_section) : Line(text), LastSection(last_section) {
    Length = static_cast<int>(text.size() < static_cast<std::size_t>(Text::kMax) ? text.size() : Text::kMax);
    Scan = ScanOf(text, Discard);
  }

  std::vector<FoundLink> All() {
    std::vector<FoundLink> links;
    for (int from = 1;;) {
      const Step& step = At(from);
      if (!step.HasLink) break;
      links.push_back(step.Link);
      from = step.Next;
    }
    return links;
  }

 private:
  struct Step {
    bool Computed = false;
    bool HasLink = false;
    FoundLink Link;
    int Closing = 0;   // where the link's name scan stopped
    int Inserted = 0;  // the length of its number and blank, 0 when it has none
    int Next = 0;      // where the scan went on
  };

  // The longest run of inserted numbers that may stand in front of a
  // closing character: more than the links that fit into the few
  // characters scanned again could insert.
  static constexpr int kMaxInserted = 32;

  int NextBackslash(int from) const {
    if (from > Length) return Length + 1;
    const std::size_t at = Line.find('\\', static_cast<std::size_t>(from - 1));
    return at == std::string_view::npos || at >= static_cast<std::size_t>(Length) ? Length + 1
                                                                                    : static_cast<int>(at) + 1;
  }

  const Step& At(int from) {
    const int key = NextBackslash(from);  // the scan from `from` first meets this backslash
    Step& step = Steps[static_cast<std::size_t>(key)];
    if (step.Computed) return step;
    step.Computed = true;
    if (key > Length) return step;
    int start = 0, closing = 0;
    if (!FirstLink(key, start, closing)) return step;
    step.HasLink = true;
    step.Closing = closing;
    step.Link = Classify(start);
    const bool numbered = step.Link.Kind != LinkKind::kNoNumber && step.Link.Kind != LinkKind::kCut;
    int digits = 0;
    while (start + digits <= Length && IsDigit(At1(start + digits))) ++digits;
    // A link that lost its closing character still moved the text behind
    // its number, which a link around it must count.
    if (numbered) step.Inserted = digits + 1;
    if (closing > Length) {
      step.Next = Length + 1;  // the line lost the closing character: nothing more to find
    } else if (!numbered) {
      step.Next = closing;
    } else {
      const int plain = closing - digits;  // where the scan went on with nothing inserted inside
      step.Next = plain;
      const int lowest = std::max(start + 1, plain - kMaxInserted);
      for (int c = lowest; c <= plain; ++c) {
        int inside = 0;
        for (const Step* s = &At(c); s->HasLink && s->Link.Position < closing; s = &At(s->Next)) inside += s->Inserted;
        if (c + inside == plain) {
          step.Next = c;
          break;
        }
      }
    }
    return step;
  }

  unsigned char At1(int p) const { return static_cast<unsigned char>(Line[static_cast<std::size_t>(p - 1)]); }

  // The first link that the compiler's body scan meets from `from` on.
  bool FirstLink(int from, int& start, int& closing) {
    bool found = false;
    ScanBodyLinks(Scan, from, [&](int link_start, const Text&, int& p) {
      found = true;
      start = link_start;
      closing = p;
      p = Scan.CurrentLine.Length() + 1;  // ends the scan
    });
    return found;
  }

  FoundLink Classify(int start) const { return ClassifyLink(Line, start, LastSection); }

  std::string_view Line;
  int LastSection;
  int Length = 0;
  DiscardSink Discard;
  ScanState Scan;
  std::array<Step, Text::kMax + 2> Steps{};
};

}  // namespace

namespace {

// The links of a line whose links hold no backslash in their text, as the
// body scan meets them (attributes and code lists read by its own
// scanners): there the name scanner stops at the first closing character,
// and no escape stands among the characters that pass 2 scanned again, so
// that the links of pass 2 are the links of the one scan. False, with
// `links` as it was, where a link's text holds a backslash.
bool QuickLinks(std::string_view text, int last_section, std::vector<FoundLink>& links) {
  if (std::memchr(text.data(), '\\', text.size()) == nullptr) return true;
  const std::size_t before = links.size();
  DiscardSink discard;
  ScanState s;
  s.Out = &discard;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(Text::kMax));
  CopyLineBytes(s.CurrentLine.Chars, reinterpret_cast<const unsigned char*>(text.data()), n);
  s.CurrentLine.Count = static_cast<int>(n);
  const Text& line = s.CurrentLine;
  const int length = line.Length();
  int p = 1;
  while ((p = FindBackslash(line, p)) != 0) {
    if (++p > length) break;  // a line cut at 255 may end in a backslash
    const unsigned char ch = line.At(p);
    if (ch == '(') {
      int foreground, background;
      ScanAttribute(s, p, foreground, background);
    } else if (ch == '{') {
      ScanCodeList(s, p);
    } else if (ch == '<' || ch == '[') {
      const int start = ++p;
      const unsigned char closing = ch == '<' ? '>' : ']';
      p = LinkTextStop(line, start, closing);
      if (p <= length && line.At(p) == '\\') {
        links.resize(before);
        return false;
      }
      links.push_back(ClassifyLink(text, start, last_section));
    }
  }
  return true;
}

// FindLinks into `links`, which is emptied first.
void LinksInto(std::string_view text, int last_section, std::vector<FoundLink>& links) {
  links.clear();
  if (!QuickLinks(text, last_section, links)) links = LinkScan(text, last_section).All();
}

}  // namespace

std::vector<FoundLink> FindLinks(std::string_view text, int last_section) {
  std::vector<FoundLink> links;
  LinksInto(text, last_section, links);
  return links;
}

std::vector<FoundLink> RescanLinks(std::string_view text, int last_section) {
  return LinkScan(text, last_section).All();
}

bool IsLinkFault(LinkKind kind) {
  return kind == LinkKind::kNoNumber || kind == LinkKind::kLeadingZero || kind == LinkKind::kNoSection;
}

namespace {

// The faults that the contents add, kept apart from the reader's while the
// file is read: they are listed after them, and as many of them as the
// reader's leave room for.
struct LaterFaults {
  std::vector<HelpFault> Faults;
  std::uint64_t NotListed = 0;
  void Add(std::uint64_t offset, std::string what) {
    if (Faults.size() < kMaxListedFaults) {
      Faults.push_back({offset, std::move(what)});
    } else {
      ++NotListed;
    }
  }
};

void ReadLinks(std::size_t n, std::uint64_t offset, std::string_view text, int last_section, LaterFaults& faults,
               std::vector<FoundLink>& links) {
  LinksInto(text, last_section, links);
  for (const FoundLink& link : links) {
    const std::uint64_t at = offset + static_cast<std::uint64_t>(link.Position);
    switch (link.Kind) {
      case LinkKind::kNoNumber:
        faults.Add(at, SectionLabel(n) + "a link carries no section number");
        break;
      case LinkKind::kLeadingZero:
        faults.Add(at, SectionLabel(n) + "a link number is written with a leading zero");
        break;
      case LinkKind::kNoSection:
        faults.Add(at, SectionLabel(n) + "link number " + Num(link.Number) + " names no section (0.." +
                           Num(last_section) + ", or " + Num(kDummySection) + ")");
        break;
      default:
        break;
    }
  }
}

void ReadName(std::size_t n, std::uint64_t offset, std::string_view text, SectionContents& section,
              std::unordered_map<std::string, std::size_t>& seen, LaterFaults& faults) {
  const HeadingInfo heading = ReadHeading(text);
  if (!heading.IsHeading) return;  // the reader has named that fault
  section.Name = heading.Name;
  section.Heading = std::string(text);
  if (heading.Name.empty()) {
    faults.Add(offset, SectionLabel(n) + "the heading line names no section");
  } else if (heading.Name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    faults.Add(offset, SectionLabel(n) + "the section name has " + Num(heading.Name.size()) + " characters, more than " +
                           Num(kMaxNameLength));
  } else {
    const auto [it, fresh] = seen.emplace(heading.Name, n);
    if (!fresh) faults.Add(offset, SectionLabel(n) + "its name is the name of section " + Num(it->second) + " too");
  }
  if (heading.Malformed) faults.Add(offset, SectionLabel(n) + "the heading line holds a malformed escape");
  if (heading.Identifier != -1) {
    faults.Add(offset, SectionLabel(n) + "the heading line still holds a section identifier \\'n'");
  }
}

}  // namespace

HelpContents ReadHelpContents(std::unique_ptr<ByteSource> source) {
  HelpContents h;
  h.Source = std::move(source);
  std::unordered_map<std::string, std::size_t> seen;
  LaterFaults later;
  std::vector<FoundLink> links;  // those of one line at a time
  // Each body is taken in as the reader walks it: its heading and the
  // faults of its lines.
  h.File = ReadHelpFile(*h.Source, [&](const HelpFileView& v, std::size_t n, std::span<const unsigned char> body) {
    h.Sections.resize(v.Sections.size());
    const int last_section = v.LastSectionShown();
    bool first = true;
    ForEachString(body, v.Sections[n].Entry.BodyOffset, [&](std::uint64_t offset, std::string_view text) {
      if (first) {
        first = false;
        ReadName(n, offset, text, h.Sections[n], seen, later);
      } else {
        ReadLinks(n, offset, text, last_section, later, links);
      }
    });
  });
  HelpFileView& v = h.File;
  h.Sections.resize(v.Sections.size());
  // The reader's faults first, then the contents', as many as are listed
  // in all.
  h.Faults = std::move(v.Faults);
  v.Faults.clear();
  std::uint64_t not_listed = v.FaultsNotListed + later.NotListed;
  for (HelpFault& f : later.Faults) {
    if (h.Faults.size() < kMaxListedFaults) {
      h.Faults.push_back(std::move(f));
    } else {
      ++not_listed;
    }
  }
  std::stable_sort(h.Faults.begin(), h.Faults.end(),
                   [](const HelpFault& a, const HelpFault& b) { return a.Offset < b.Offset; });
  if (not_listed != 0) h.Faults.push_back({v.Size, "and " + Num(not_listed) + " more faults, not listed"});
  return h;
}

HelpContents ReadHelpTables(std::unique_ptr<ByteSource> source) {
  HelpContents h;
  h.Source = std::move(source);
  h.File = ReadHelpTables(*h.Source);
  h.Sections.resize(h.File.Sections.size());
  h.Faults = std::move(h.File.Faults);
  h.File.Faults.clear();
  std::stable_sort(h.Faults.begin(), h.Faults.end(),
                   [](const HelpFault& a, const HelpFault& b) { return a.Offset < b.Offset; });
  return h;
}

namespace {

// The faults found since the tables were read, among those listed before
// them, in the order of their offsets.
void TakeFaults(HelpContents& h, std::vector<HelpFault>& found) {
  for (HelpFault& f : found) {
    if (h.Faults.size() >= kMaxListedFaults) break;
    const auto at = std::upper_bound(h.Faults.begin(), h.Faults.end(), f.Offset,
                                     [](std::uint64_t offset, const HelpFault& g) { return offset < g.Offset; });
    h.Faults.insert(at, std::move(f));
  }
  found.clear();
}

// The names met so far, for the fault of a name that stands twice.
std::unordered_map<std::string, std::size_t> NamesSeen(const HelpContents& h, std::size_t but) {
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    if (n != but && h.Sections[n].Name && !h.Sections[n].Name->empty()) seen.emplace(*h.Sections[n].Name, n);
  }
  return seen;
}

}  // namespace

void TakeHeadings(HelpContents& h, std::span<const std::pair<std::size_t, std::string_view>> headings) {
  std::unordered_map<std::string, std::size_t> seen = NamesSeen(h, h.Sections.size());
  LaterFaults later;
  for (const auto& [n, heading] : headings) {
    if (n >= h.Sections.size() || h.Sections[n].Name) continue;
    ReadName(n, h.File.Sections[n].Entry.BodyOffset, heading, h.Sections[n], seen, later);
  }
  TakeFaults(h, later.Faults);
}

bool TakeBody(HelpContents& h, std::size_t n) {
  if (n >= h.File.Sections.size()) return false;
  if (h.File.Sections[n].BodyRead) return true;
  std::vector<unsigned char> body;
  const bool sound = ReadAndCheckBody(h.File, n, body);
  LaterFaults later;
  if (sound) {
    const int last_section = h.File.Trailer.LastSection;
    bool first = true;
    const bool named = h.Sections[n].Name.has_value();
    std::unordered_map<std::string, std::size_t> seen;
    if (!named) seen = NamesSeen(h, n);
    std::vector<FoundLink> links;
    ForEachString(body, h.File.Sections[n].Entry.BodyOffset, [&](std::uint64_t offset, std::string_view text) {
      if (first) {
        first = false;
        if (!named) ReadName(n, offset, text, h.Sections[n], seen, later);
      } else {
        ReadLinks(n, offset, text, last_section, later, links);
      }
    });
  }
  std::vector<HelpFault> found = std::move(h.File.Faults);
  h.File.Faults.clear();
  found.insert(found.end(), std::make_move_iterator(later.Faults.begin()), std::make_move_iterator(later.Faults.end()));
  TakeFaults(h, found);
  return sound;
}

HelpContents ReadHelpContents(std::span<const unsigned char> bytes) {
  return ReadHelpContents(std::make_unique<BorrowedBytes>(bytes));
}

namespace {

std::optional<HelpContents> OpenedContents(std::unique_ptr<ByteSource> source, std::string& problem) {
  if (source == nullptr) return std::nullopt;
  HelpContents h = ReadHelpContents(std::move(source));
  if (!h.Source->Problem().empty()) {
    problem = h.Source->Problem();
    return std::nullopt;
  }
  return h;
}

}  // namespace

std::optional<HelpContents> OpenHelpContents(const std::string& name, std::string& problem) {
  return OpenedContents(OpenFileBytes(name, problem), problem);
}

std::optional<HelpContents> OpenHelpContents(std::FILE* file, std::string& problem) {
  return OpenedContents(OpenFileBytes(file, problem), problem);
}

SectionBody ReadSectionBody(const HelpContents& h, std::size_t n) {
  SectionBody b;
  if (n >= h.File.Sections.size()) return b;
  b.Outcome = ReadBody(h.File, h.File.Sections[n], b.Bytes);
  if (b.Outcome != BodyOutcome::kRead) return b;
  const HelpSectionView& entry = h.File.Sections[n];
  const int last_section = h.File.LastSectionShown();
  b.Strings.reserve(entry.StringCount);
  ForEachString(b.Bytes, entry.Entry.BodyOffset, [&](std::uint64_t offset, std::string_view text) {
    StoredString& stored = b.Strings.emplace_back(StoredString{offset, text, {}});
    if (b.Strings.size() > 1) stored.Links = FindLinks(text, last_section);
  });
  return b;
}

}  // namespace helpc::read
