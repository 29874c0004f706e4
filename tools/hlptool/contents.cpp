#include "contents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "driver/state.h"
#include "driver/text.h"
#include "escapes/body.h"
#include "escapes/name.h"
#include "output/records.h"
#include "structure/classify.h"

namespace helpc::tool {

namespace {

class DiscardSink final : public OutputSink {
 public:
  void Write(std::string_view) override {}
};

// The compiler state the scanners run on: allocated once for the thread,
// in pass 1 so that no scanner edits the line, with its diagnostics going
// nowhere. Each use starts from a clean error flag.
Compiler& ScratchCompiler(std::string_view line) {
  static thread_local DiscardSink discard;
  static thread_local std::unique_ptr<Compiler> scratch;
  if (!scratch) scratch = std::make_unique<Compiler>();
  Compiler& c = *scratch;
  c.Out = &discard;
  c.Pass = 1;
  c.ErrorSeen = false;
  c.LineNumber = 0;
  c.PendingIdentifier = -1;
  c.CurrentLine = Text(line);
  return c;
}

std::string Num(std::uint64_t v) { return std::to_string(v); }

std::string SectionLabel(std::size_t n) { return "section " + Num(n) + ": "; }

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

HeadingInfo ReadHeading(std::string_view text) {
  HeadingInfo info;
  if (!IsHeadingLine(text)) return info;
  info.is_heading = true;
  Compiler& c = ScratchCompiler(text);
  const Text& line = c.CurrentLine;
  int p = 0;
  ClassifyLine(text, &p);  // the position of the word "section"
  p += 7;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  if (p > line.Length()) return info;  // the compiler's "Missing section name"
  const Text name = ScanName(c, p, 0, true);
  info.name = name.Str();
  info.malformed = c.ErrorSeen;
  info.identifier = c.PendingIdentifier;
  return info;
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
// The scan from a position is the compiler's body scan over the line with
// everything before that position blanked out; its results are kept per
// position, so that a line costs a bounded number of scans.
class LinkScan {
 public:
  LinkScan(std::string_view text, int last_section) : text_(text), last_section_(last_section) {
    length_ = static_cast<int>(text.size() < static_cast<std::size_t>(Text::kMax) ? text.size() : Text::kMax);
  }

  std::vector<LinkInfo> All() {
    std::vector<LinkInfo> links;
    for (int from = 1;;) {
      const Step& step = At(from);
      if (!step.has_link) break;
      links.push_back(step.link);
      from = step.next;
    }
    return links;
  }

 private:
  struct Step {
    bool computed = false;
    bool has_link = false;
    LinkInfo link;
    int closing = 0;  // where the link's name scan stopped
    int inserted = 0;  // the length of its number and blank, 0 when it has none
    int next = 0;      // where the scan went on
  };

  // The longest run of inserted numbers that may stand in front of a
  // closing character: more than the links that fit into the few
  // characters scanned again could insert.
  static constexpr int kMaxInserted = 32;

  int NextBackslash(int from) const {
    if (from > length_) return length_ + 1;
    const std::size_t at = text_.find('\\', static_cast<std::size_t>(from - 1));
    return at == std::string_view::npos || at >= static_cast<std::size_t>(length_) ? length_ + 1
                                                                                    : static_cast<int>(at) + 1;
  }

  const Step& At(int from) {
    const int key = NextBackslash(from);  // the scan from `from` first meets this backslash
    Step& step = steps_[static_cast<std::size_t>(key)];
    if (step.computed) return step;
    step.computed = true;
    if (key > length_) return step;
    int start = 0, closing = 0;
    if (!FirstLink(key, start, closing)) return step;
    step.has_link = true;
    step.closing = closing;
    step.link = Classify(start);
    const bool numbered = step.link.kind != LinkKind::kNoNumber && step.link.kind != LinkKind::kCut;
    if (closing > length_) {
      step.next = length_ + 1;  // the line lost the closing character: nothing more to find
    } else if (!numbered) {
      step.next = closing;
    } else {
      int digits = 0;
      while (start + digits <= length_ && IsDigit(At1(start + digits))) ++digits;
      step.inserted = digits + 1;
      const int plain = closing - digits;  // where the scan went on with nothing inserted inside
      step.next = plain;
      const int lowest = std::max(start + 1, plain - kMaxInserted);
      for (int c = lowest; c <= plain; ++c) {
        int inside = 0;
        for (const Step* s = &At(c); s->has_link && s->link.position < closing; s = &At(s->next)) inside += s->inserted;
        if (c + inside == plain) {
          step.next = c;
          break;
        }
      }
    }
    return step;
  }

  unsigned char At1(int p) const { return static_cast<unsigned char>(text_[static_cast<std::size_t>(p - 1)]); }

  // The first link that the compiler's body scan meets from `from` on.
  bool FirstLink(int from, int& start, int& closing) {
    const auto n = static_cast<std::size_t>(length_);
    const auto blanks = static_cast<std::size_t>(from - 1);
    std::memset(blanked_.data(), ' ', blanks);
    std::memcpy(blanked_.data() + blanks, text_.data() + blanks, n - blanks);
    Compiler& c = ScratchCompiler(std::string_view(blanked_.data(), n));
    bool found = false;
    ScanBodyEscapes(c, [&](int link_start, const Text&, int& p) {
      found = true;
      start = link_start;
      closing = p;
      p = c.CurrentLine.Length() + 1;  // ends the scan
    });
    return found;
  }

  LinkInfo Classify(int start) const {
    LinkInfo link;
    link.position = start;
    int p = start;
    std::uint32_t value = 0;
    while (p <= length_ && IsDigit(At1(p))) {
      if (value < 1000000) value = value * 10 + (At1(p) - '0');
      ++p;
    }
    const int digits = p - start;
    link.number = value;
    if (p > length_ && length_ == Text::kMax) {
      link.kind = LinkKind::kCut;
    } else if (digits == 0 || p > length_ || At1(p) != ' ') {
      link.kind = LinkKind::kNoNumber;
    } else if (digits > 1 && At1(start) == '0') {
      link.kind = LinkKind::kLeadingZero;
    } else if (value == static_cast<std::uint32_t>(kDummySection)) {
      link.kind = LinkKind::kDummy;
    } else if (value <= static_cast<std::uint32_t>(last_section_)) {
      link.kind = LinkKind::kSection;
    } else {
      link.kind = LinkKind::kNoSection;
    }
    return link;
  }

  std::string_view text_;
  int last_section_;
  int length_ = 0;
  std::array<Step, Text::kMax + 2> steps_{};
  std::array<char, Text::kMax> blanked_{};
};

}  // namespace

std::vector<LinkInfo> FindLinks(std::string_view text, int last_section) {
  return LinkScan(text, last_section).All();
}

bool IsLinkFault(LinkKind kind) {
  return kind == LinkKind::kNoNumber || kind == LinkKind::kLeadingZero || kind == LinkKind::kNoSection;
}

HelpContents ReadHelpContents(std::span<const unsigned char> bytes) {
  HelpContents h;
  h.file = ReadHelpFile(bytes);
  HelpFileView& v = h.file;
  h.names.resize(v.sections.size());
  std::unordered_map<std::string, std::size_t> seen;
  const int last_section = v.trailer.LastSection;
  for (std::size_t n = 0; n < v.sections.size(); ++n) {
    const HelpSectionView& s = v.sections[n];
    bool first = true;
    ForEachString(v, s, [&](std::uint64_t offset, std::string_view text) {
      if (first) {
        first = false;
        const HeadingInfo heading = ReadHeading(text);
        if (!heading.is_heading) return;  // the reader has named that fault
        h.names[n] = heading.name;
        if (heading.name.empty()) {
          AddHelpFault(v, offset, SectionLabel(n) + "the heading line names no section");
        } else if (heading.name.size() > static_cast<std::size_t>(kMaxNameLength)) {
          AddHelpFault(v, offset,
                       SectionLabel(n) + "the section name has " + Num(heading.name.size()) + " characters, more than 80");
        } else {
          const auto [it, fresh] = seen.emplace(heading.name, n);
          if (!fresh) {
            AddHelpFault(v, offset, SectionLabel(n) + "its name is the name of section " + Num(it->second) + " too");
          }
        }
        if (heading.malformed) AddHelpFault(v, offset, SectionLabel(n) + "the heading line holds a malformed escape");
        if (heading.identifier != -1) {
          AddHelpFault(v, offset, SectionLabel(n) + "the heading line still holds a section identifier \\'n'");
        }
        return;
      }
      for (const LinkInfo& link : FindLinks(text, last_section)) {
        const std::uint64_t at = offset + static_cast<std::uint64_t>(link.position);
        switch (link.kind) {
          case LinkKind::kNoNumber:
            AddHelpFault(v, at, SectionLabel(n) + "a link carries no section number");
            break;
          case LinkKind::kLeadingZero:
            AddHelpFault(v, at, SectionLabel(n) + "a link number is written with a leading zero");
            break;
          case LinkKind::kNoSection:
            AddHelpFault(v, at,
                         SectionLabel(n) + "link number " + Num(link.number) + " names no section (0.." +
                             std::to_string(last_section) + ", or 32767)");
            break;
          default:
            break;
        }
      }
    });
  }
  h.faults = v.faults;
  std::stable_sort(h.faults.begin(), h.faults.end(),
                   [](const HelpFault& a, const HelpFault& b) { return a.offset < b.offset; });
  if (v.faults_not_listed != 0) {
    h.faults.push_back({bytes.size(), "and " + Num(v.faults_not_listed) + " more faults, not listed"});
  }
  return h;
}

}  // namespace helpc::tool
