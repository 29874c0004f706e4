/*
 * Answers an editor's questions about one place or range in a document, or about the whole of it,
 * by looking things up in the document's last analysis, and changes nothing in the document. An
 * offset is first matched to a link or a heading, which gives a section number; that number serves
 * as an index into Sections, and the answer is built from the ranges and names found there. All
 * ranges count bytes of the text the analysis was made of, so a stale document has to be
 * reanalysed before these functions are called.
 */
#include "feature.h"

#include <algorithm>
#include <cstdio>

#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/escapes.h"
#include "scan/heading.h"

namespace helpc::lsp {

namespace {

bool Within(ByteRange r, std::uint32_t offset) { return offset >= r.Begin && offset <= r.End; }

// Null for a negative number or one past the last section, which is how callers pass over links
// that lead to no section.
const SectionInfo* SectionOf(const Analysis& a, int n) {
  return n >= 0 && n < static_cast<int>(a.Sections.size()) ? &a.Sections[static_cast<std::size_t>(n)] : nullptr;
}

std::string HoverText(const SectionInfo& s) {
  std::string t = "section " + std::to_string(s.Number) + ": " + s.Name + "\n\n";
  t += s.Area == 0 ? std::string("in no area") : "area " + std::to_string(s.Area);
  t += s.Identifier == -1 ? std::string(", no identifier") : ", identifier " + std::to_string(s.Identifier);
  // A negative size means it is not known, so the count of strings is left out with it.
  if (s.BodySize >= 0) {
    t += ", body of " + std::to_string(s.BodySize) + " bytes in " + std::to_string(s.Lines) + " strings";
  } else {
    t += ", body size known once the source compiles";
  }
  t += ", " + std::to_string(s.References) + (s.References == 1 ? " link leads here" : " links lead here");
  return t;
}

Symbol SectionSymbol(const SectionInfo& s) {
  Symbol sym;
  sym.Name = s.Written.empty() ? s.Name : s.Written;
  sym.Detail = "section " + std::to_string(s.Number);
  sym.Range = s.Extent;
  sym.Selection = s.NameRange;
  return sym;
}

}  // namespace

const LinkInfo* LinkAt(const Analysis& a, std::uint32_t offset) {
  const auto& links = a.Links;
  // Links stand in the order of the source; find the last that starts at
  // or before the offset.
  auto it = std::upper_bound(links.begin(), links.end(), offset,
                             [](std::uint32_t off, const LinkInfo& l) { return off < l.Range.Begin; });
  // The end of a closed link is outside it, that of an unclosed one inside, as its text may still
  // be being typed. For a link over [10, 18), offset 17 is in it either way, offset 18 only if it
  // is not closed. The walk goes on to an earlier link only past a closed one that ends exactly at
  // the offset.
  while (it != links.begin()) {
    --it;
    if (offset < it->Range.End || (offset == it->Range.End && !it->Closed)) return &*it;
    if (it->Range.End < offset) break;
  }
  return nullptr;
}

// Headings are tried before links. Callers index Sections with the result unchecked, which holds
// only while each section's Number is its place in Sections.
std::optional<int> SectionAt(const Analysis& a, std::uint32_t offset) {
  for (const SectionInfo& s : a.Sections) {
    if (Within(s.Heading, offset)) return s.Number;
  }
  const LinkInfo* link = LinkAt(a, offset);
  if (link != nullptr && SectionOf(a, link->Section) != nullptr) return link->Section;
  return std::nullopt;
}

// Asks for a link alone, so an offset in a heading outside any link gives nothing.
std::optional<ByteRange> Definition(const Document& d, std::uint32_t offset) {
  const LinkInfo* link = LinkAt(d.Result, offset);
  if (link == nullptr) return std::nullopt;
  const SectionInfo* s = SectionOf(d.Result, link->Section);
  if (s == nullptr) return std::nullopt;
  return s->Heading;
}

// No value means that the offset names no section; an empty list means that it names one to which
// no link leads.
std::optional<std::vector<ByteRange>> References(const Document& d, std::uint32_t offset, bool declaration) {
  const auto n = SectionAt(d.Result, offset);
  if (!n) return std::nullopt;
  std::vector<ByteRange> list;
  if (declaration) list.push_back(d.Result.Sections[static_cast<std::size_t>(*n)].NameRange);
  for (const LinkInfo& l : d.Result.Links) {
    if (l.Section == *n) list.push_back(l.Range);
  }
  return list;
}

std::optional<HoverInfo> Hover(const Document& d, std::uint32_t offset) {
  const LinkInfo* link = LinkAt(d.Result, offset);
  if (const auto n = SectionAt(d.Result, offset)) {
    const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(*n)];
    return HoverInfo{HoverText(s), link != nullptr ? link->Range : s.NameRange};
  }
  // A link that comes this far leads to no entry in Sections: it is either DUMMY or a name that
  // was not found.
  if (link == nullptr) return std::nullopt;
  if (link->Section == kDummySection) {
    return HoverInfo{"the reserved target DUMMY: the link leads nowhere (number 32767)", link->Range};
  }
  std::string text = "'";
  text.append(d.Result.Target(*link));
  text.append("' names no section");
  return HoverInfo{std::move(text), link->Range};
}

Completions Complete(const Document& d, std::uint32_t offset) {
  // The search sees the text from the start of the line, so its offsets are relative to that. With
  // a line starting at 100 and link text found at 5, the range to replace begins at 105.
  const std::uint32_t start = d.Lines.LineStart(d.Lines.ToPosition(offset).Line);
  const auto open = FindOpenLink(std::string_view(d.Bytes).substr(start), offset - start);
  Completions c;
  if (!open) return c;
  c.Replace = {start + static_cast<std::uint32_t>(open->Text), offset};
  for (const SectionInfo& s : d.Result.Sections) {
    char order[16];
    // Padded with zeros because the order is compared as text: 00002 sorts before 00010, while 2
    // would sort after 10.
    std::snprintf(order, sizeof order, "%05d", s.Number);
    c.Items.push_back({s.Written,
                       "section " + std::to_string(s.Number) + (s.Area != 0 ? ", area " + std::to_string(s.Area) : ""),
                       order, LinkTextOf(s.Written, open->Closing)});
  }
  return c;
}

std::vector<Symbol> Symbols(const Document& d) {
  std::vector<Symbol> list;
  for (const SectionInfo& s : d.Result.Sections) {
    if (s.Area == 0) list.push_back(SectionSymbol(s));
  }
  for (const AreaInfo& a : d.Result.Areas) {
    Symbol area;
    area.Name = "area " + std::to_string(a.Number);
    area.Area = true;
    area.Range = a.Extent;
    area.Selection = a.Directive;
    for (const int n : a.Sections) {
      if (const SectionInfo* s = SectionOf(d.Result, n)) area.Children.push_back(SectionSymbol(*s));
    }
    list.push_back(std::move(area));
  }
  return list;
}

std::vector<Fold> Folds(const Document& d) {
  std::vector<Fold> list;
  for (const SectionInfo& s : d.Result.Sections) {
    const Position a = d.Lines.ToPosition(s.Extent.Begin);
    const Position b = d.Lines.ToPosition(s.Extent.End);
    if (b.Line > a.Line) list.push_back({a.Line, b.Line});
  }
  return list;
}

std::optional<RenameSpot> PrepareRename(const Document& d, std::uint32_t offset) {
  const auto n = SectionAt(d.Result, offset);
  if (!n) return std::nullopt;
  const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(*n)];
  const LinkInfo* link = LinkAt(d.Result, offset);
  // In a heading the name is offered, elsewhere the link's own text; the placeholder is the
  // heading's spelling in both cases, even where the link's text differs.
  return RenameSpot{link != nullptr && !Within(s.Heading, offset) ? link->Text : s.NameRange, s.Written};
}

std::variant<std::vector<TextEdit>, RenameRefused> Rename(const Document& d, std::uint32_t offset, std::string_view name) {
  const auto n = SectionAt(d.Result, offset);
  if (!n) return RenameRefused{"no section heading or link to a section here"};
  if (name.find_first_of("\\\r\n") != std::string_view::npos) {
    return RenameRefused{"a section name for rename holds no backslash and no line end"};
  }
  // This limits the bytes as typed; the limit of 80 further down applies to the name as the
  // heading scan reads it.
  if (name.size() > static_cast<std::size_t>(Text::kMax)) return RenameRefused{"the new name is longer than 255 characters"};
  // The new name as the section directive reads it, by the heading's
  // rule (there, 1 to 80 characters).
  DiscardSink discard;
  ScanState scan = ScanOf(name, discard);
  const HeadingScan heading = ScanHeading(scan, 1);
  const Text& normal = heading.Name;
  if (!heading.Scanned || normal.Empty()) return RenameRefused{"the new name is empty"};
  if (!heading.Valid) return RenameRefused{"the new name is longer than 80 characters"};
  // Compared in the scanned form, as Name is. The section itself is skipped, so it can be given
  // another spelling of its present name.
  for (const SectionInfo& other : d.Result.Sections) {
    if (other.Number != *n && other.Name == normal.View()) {
      return RenameRefused{"section " + std::to_string(other.Number) + " has that name already"};
    }
  }
  const SectionInfo& section = d.Result.Sections[static_cast<std::size_t>(*n)];
  const std::string_view old_text =
      std::string_view(d.Bytes).substr(section.NameRange.Begin, section.NameRange.End - section.NameRange.Begin);
  std::vector<TextEdit> edits;
  // The edit replaces the whole name range, and the new name can hold no escapes, so those of the
  // old text are appended again.
  edits.push_back({section.NameRange, std::string(name) + IdentifierEscapes(old_text)});
  for (const LinkInfo& l : d.Result.Links) {
    if (l.Section != *n) continue;
    const std::string target = LinkTextOf(name, static_cast<unsigned char>(l.Closing));
    if (l.HasTarget) {
      edits.push_back({l.TargetText, target});
    } else {
      // An empty range inserts without removing: a link \<S1> renamed to S2 becomes \<S1\=S2>.
      edits.push_back({{l.Close, l.Close}, "\\=" + target});
    }
  }
  return edits;
}

std::vector<InlayHint> InlayHints(const Document& d, ByteRange range) {
  std::vector<InlayHint> hints;
  for (const LinkInfo& link : d.Result.Links) {
    if (!Overlaps(link.Range, range)) continue;
    if (link.Section == kDummySection) {
      // Two bytes on, past the backslash and the opening bracket: a link at 40 has its hint at 42.
      hints.push_back({link.Range.Begin + 2, link.Section, "DUMMY: the link leads nowhere"});
    } else if (const SectionInfo* s = SectionOf(d.Result, link.Section)) {
      hints.push_back({link.Range.Begin + 2, link.Section, "section " + std::to_string(s->Number) + ": " + s->Name});
    }
  }
  return hints;
}

std::vector<SectionLink> DocumentLinks(const Document& d) {
  std::vector<SectionLink> links;
  for (const LinkInfo& link : d.Result.Links) {
    // DUMMY needs no test of its own while Sections holds at most 32767 entries, as its number
    // then lies past the end.
    if (const SectionInfo* s = SectionOf(d.Result, link.Section)) {
      links.push_back({link.Range, s->Heading, "section " + std::to_string(s->Number) + ": " + s->Written});
    }
  }
  return links;
}

}  // namespace helpc::lsp
