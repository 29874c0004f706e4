#include "contents.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "driver/state.h"
#include "driver/text.h"
#include "escapes/body.h"
#include "escapes/name.h"
#include "output/records.h"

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
  int p = 1;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  p += 1 + 7;  // the backslash and the word "section"
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  if (p > line.Length()) return info;  // the compiler's "Missing section name"
  const Text name = ScanName(c, p, 0, true);
  info.name = name.Str();
  info.malformed = c.ErrorSeen;
  info.identifier = c.PendingIdentifier;
  return info;
}

std::vector<LinkInfo> FindLinks(std::string_view text, int last_section) {
  std::vector<LinkInfo> links;
  Compiler& c = ScratchCompiler(text);
  const Text& line = c.CurrentLine;
  ScanBodyEscapes(c, [&](int start, const Text&, int&) {
    LinkInfo link;
    link.position = start;
    int p = start;
    std::uint32_t value = 0;
    while (p <= line.Length() && IsDigit(line.At(p))) {
      if (value < 1000000) value = value * 10 + (line.At(p) - '0');
      ++p;
    }
    const int digits = p - start;
    link.number = value;
    if (p > line.Length() && line.Length() == Text::kMax) {
      link.kind = LinkKind::kCut;
    } else if (digits == 0 || p > line.Length() || line.At(p) != ' ') {
      link.kind = LinkKind::kNoNumber;
    } else if (digits > 1 && line.At(start) == '0') {
      link.kind = LinkKind::kLeadingZero;
    } else if (value == static_cast<std::uint32_t>(kDummySection)) {
      link.kind = LinkKind::kDummy;
    } else if (value <= static_cast<std::uint32_t>(last_section)) {
      link.kind = LinkKind::kSection;
    } else {
      link.kind = LinkKind::kNoSection;
    }
    links.push_back(link);
  });
  return links;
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
