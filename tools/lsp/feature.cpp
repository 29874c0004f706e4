#include "feature.h"

#include <algorithm>
#include <cstdio>

#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/classify.h"
#include "scan/escapes.h"
#include "scan/name.h"

namespace helpc::lsp {

namespace {

bool Within(ByteRange r, std::uint32_t offset) { return offset >= r.Begin && offset <= r.End; }

const SectionInfo* SectionOf(const Analysis& a, int n) {
  return n >= 0 && n < static_cast<int>(a.Sections.size()) ? &a.Sections[static_cast<std::size_t>(n)] : nullptr;
}

std::string HoverText(const SectionInfo& s) {
  std::string t = "section " + std::to_string(s.Number) + ": " + s.Name + "\n\n";
  t += s.Area == 0 ? std::string("in no area") : "area " + std::to_string(s.Area);
  t += s.Identifier == -1 ? std::string(", no identifier") : ", identifier " + std::to_string(s.Identifier);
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
  while (it != links.begin()) {
    --it;
    if (offset < it->Range.End || (offset == it->Range.End && !it->Closed)) return &*it;
    if (it->Range.End < offset) break;
  }
  return nullptr;
}

std::optional<int> SectionAt(const Analysis& a, std::uint32_t offset) {
  for (const SectionInfo& s : a.Sections) {
    if (Within(s.Heading, offset)) return s.Number;
  }
  const LinkInfo* link = LinkAt(a, offset);
  if (link != nullptr && SectionOf(a, link->Section) != nullptr) return link->Section;
  return std::nullopt;
}

std::optional<ByteRange> Definition(const Document& d, std::uint32_t offset) {
  const LinkInfo* link = LinkAt(d.Result, offset);
  if (link == nullptr) return std::nullopt;
  const SectionInfo* s = SectionOf(d.Result, link->Section);
  if (s == nullptr) return std::nullopt;
  return s->Heading;
}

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
  if (link == nullptr) return std::nullopt;
  return HoverInfo{link->Section == kDummySection ? "the reserved target DUMMY: the link leads nowhere (number 32767)"
                                                  : "'" + link->Target + "' names no section",
                   link->Range};
}

Completions Complete(const Document& d, std::uint32_t offset) {
  const std::uint32_t start = d.Lines.LineStart(d.Lines.ToPosition(offset).Line);
  const auto open = FindOpenLink(std::string_view(d.Bytes).substr(start), offset - start);
  Completions c;
  if (!open) return c;
  c.Replace = {start + static_cast<std::uint32_t>(open->Text), offset};
  for (const SectionInfo& s : d.Result.Sections) {
    char order[16];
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
  return RenameSpot{link != nullptr && !Within(s.Heading, offset) ? link->Text : s.NameRange, s.Written};
}

std::variant<std::vector<TextEdit>, RenameRefused> Rename(const Document& d, std::uint32_t offset, std::string_view name) {
  const auto n = SectionAt(d.Result, offset);
  if (!n) return RenameRefused{"no section heading or link to a section here"};
  if (name.find_first_of("\\\r\n") != std::string_view::npos) {
    return RenameRefused{"a section name for rename holds no backslash and no line end"};
  }
  if (name.size() > static_cast<std::size_t>(Text::kMax)) return RenameRefused{"the new name is longer than 255 characters"};
  // The new name as the section directive reads it.
  DiscardSink discard;
  ScanState scan = ScanOf(name, discard);
  int p = 1, identifier = -1;
  const Text normal = ScanName(scan, p, 0, true, identifier);
  if (normal.Empty()) return RenameRefused{"the new name is empty"};
  if (normal.Length() > kMaxNameLength) return RenameRefused{"the new name is longer than 80 characters"};
  for (const SectionInfo& other : d.Result.Sections) {
    if (other.Number != *n && other.Name == normal.View()) {
      return RenameRefused{"section " + std::to_string(other.Number) + " has that name already"};
    }
  }
  const SectionInfo& section = d.Result.Sections[static_cast<std::size_t>(*n)];
  const std::string_view old_text =
      std::string_view(d.Bytes).substr(section.NameRange.Begin, section.NameRange.End - section.NameRange.Begin);
  std::vector<TextEdit> edits;
  edits.push_back({section.NameRange, std::string(name) + IdentifierEscapes(old_text)});
  for (const LinkInfo& l : d.Result.Links) {
    if (l.Section != *n) continue;
    const std::string target = LinkTextOf(name, static_cast<unsigned char>(l.Closing));
    if (l.HasTarget) {
      edits.push_back({l.TargetText, target});
    } else {
      edits.push_back({{l.Close, l.Close}, "\\=" + target});
    }
  }
  return edits;
}

namespace {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool Overlaps(ByteRange r, ByteRange range) { return r.Begin <= range.End && range.Begin <= r.End; }

std::string_view Bytes(const Document& d, ByteRange r) { return std::string_view(d.Bytes).substr(r.Begin, r.End - r.Begin); }

// A new section named as the link writes its target, at the end of the
// link's area, or of the source where it stands in none.
TextEdit NewSection(const Document& d, const LinkInfo& link) {
  const std::string heading = "\\section " + std::string(Bytes(d, link.HasTarget ? link.TargetText : link.Text));
  const AreaInfo* area = nullptr;
  for (const AreaInfo& a : d.Result.Areas) {
    if (a.Directive.Begin <= link.Range.Begin) area = &a;
  }
  if (area != nullptr) return {{area->Extent.End, area->Extent.End}, "\r\n" + heading};
  const auto end = static_cast<std::uint32_t>(d.Bytes.size());
  const bool ended = !d.Bytes.empty() && (d.Bytes.back() == '\n' || d.Bytes.back() == '\r');
  return {{end, end}, ended ? heading + "\r\n" : "\r\n" + heading};
}

}  // namespace

std::vector<int> NearestSections(const Analysis& a, std::string_view target, std::size_t most) {
  const std::size_t within = std::max<std::size_t>(2, target.size() / 3);
  std::vector<std::pair<std::size_t, int>> near;
  for (const SectionInfo& s : a.Sections) {
    // Names that differ in length by more than the bound cannot be near.
    const std::size_t gap = s.Name.size() > target.size() ? s.Name.size() - target.size() : target.size() - s.Name.size();
    if (gap > within) continue;
    const std::size_t distance = EditDistance(s.Name, target);
    if (distance <= within) near.emplace_back(distance, s.Number);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> list;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) list.push_back(near[i].second);
  return list;
}

std::vector<CodeAction> CodeActions(const Document& d, ByteRange range) {
  std::vector<CodeAction> actions;
  for (const LinkInfo& link : d.Result.Links) {
    if (link.Section != -1 || !Overlaps(link.Range, range)) continue;
    const ByteRange replaced = link.HasTarget ? link.TargetText : link.Text;
    bool first = true;
    for (const int n : NearestSections(d.Result, link.Target)) {
      const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
      actions.push_back({"Link to '" + s.Written + "' (section " + std::to_string(n) + ")", first,
                         {{replaced, LinkTextOf(s.Written, static_cast<unsigned char>(link.Closing))}}});
      first = false;
    }
    // A target that a heading could not take (empty, or with a further \=)
    // gets no new section.
    const std::string_view name = Bytes(d, replaced);
    const auto spans = NameEscapes(name);
    const bool target = std::any_of(spans.begin(), spans.end(), [](const EscapeSpan& e) { return e.Kind == EscapeKind::kTarget; });
    if (!link.Target.empty() && !target) {
      actions.push_back({"Add a section '" + std::string(name) + "'", false, {NewSection(d, link)}});
    }
  }
  CodeAction convert{"Make every line end CR LF", false, {}};
  bool asked = false;
  for (const Diagnostic& diag : d.Result.Diagnostics) asked |= diag.Code == "lf-line-end" && Overlaps(diag.Range, range);
  if (asked) {
    for (std::size_t i = 0; i < d.Bytes.size(); ++i) {
      if (d.Bytes[i] == '\n' && (i == 0 || d.Bytes[i - 1] != '\r')) {
        const auto at = static_cast<std::uint32_t>(i);
        convert.Edits.push_back({{at, at}, "\r"});
      }
    }
    actions.push_back(std::move(convert));
  }
  return actions;
}

std::vector<InlayHint> InlayHints(const Document& d, ByteRange range) {
  std::vector<InlayHint> hints;
  for (const LinkInfo& link : d.Result.Links) {
    if (!Overlaps(link.Range, range)) continue;
    if (link.Section == kDummySection) {
      hints.push_back({link.Range.Begin + 2, link.Section, "DUMMY: the link leads nowhere"});
    } else if (const SectionInfo* s = SectionOf(d.Result, link.Section)) {
      hints.push_back({link.Range.Begin + 2, link.Section, "section " + std::to_string(s->Number) + ": " + s->Name});
    }
  }
  return hints;
}

namespace {

// The heading line of the editor's line `line`: the bytes of the name after
// \section, and the name as the section directive reads it.
struct HeadingName {
  ByteRange Range;
  std::string Name;
};

std::optional<HeadingName> HeadingOnLine(const Document& d, std::uint32_t line) {
  const std::uint32_t start = d.Lines.LineStart(line), end = d.Lines.LineEnd(line);
  const std::string_view text = std::string_view(d.Bytes).substr(start, end - start);
  if (text.size() > static_cast<std::size_t>(Text::kMax)) return std::nullopt;
  int word = 0, after = 0;
  if (ClassifyLine(text, &word) != LineKind::kDirective || DirectiveAt(text, word, &after) != Directive::kSection) {
    return std::nullopt;
  }
  DiscardSink discard;
  ScanState scan = ScanOf(text, discard);
  int p = after, identifier = -1;
  const Text name = ScanName(scan, p, 0, true, identifier);
  std::uint32_t from = start + static_cast<std::uint32_t>(after - 1);
  while (from < end && (d.Bytes[from] == ' ' || d.Bytes[from] == '\t')) ++from;
  return HeadingName{{from, end}, name.Str()};
}

}  // namespace

std::vector<Diagnostic> EditorDiagnostics(const Document& d) {
  std::vector<Diagnostic> list = d.Result.Diagnostics;
  // The compiler reports a target it cannot resolve without a column (and
  // the report keeps its line's range, which editors' tests rely on); the
  // k-th such report on a line is the k-th link on it that leads nowhere.
  std::size_t link = 0;
  std::uint32_t last_line = ~0u;
  std::size_t nth = 0;
  for (Diagnostic& diag : list) {
    if (diag.Code == "undefined-target") {
      const std::uint32_t line = d.Lines.ToPosition(diag.Range.Begin).Line;
      nth = line == last_line ? nth + 1 : 0;
      last_line = line;
      const std::uint32_t start = d.Lines.LineStart(line);
      std::size_t seen = 0;
      for (link = 0; link < d.Result.Links.size(); ++link) {
        const LinkInfo& l = d.Result.Links[link];
        if (l.Section != -1 || l.Range.Begin < start || l.Range.Begin > diag.Range.End) continue;
        if (seen++ == nth) break;
      }
      if (link == d.Result.Links.size()) continue;
      const LinkInfo& l = d.Result.Links[link];
      for (const int n : NearestSections(d.Result, l.Target)) {
        const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
        diag.Related.push_back({s.NameRange, "did you mean '" + s.Written + "' (section " + std::to_string(n) + ")?"});
      }
    } else if (diag.Code == "duplicate-section-name") {
      const auto heading = HeadingOnLine(d, d.Lines.ToPosition(diag.Range.Begin).Line);
      if (!heading) continue;
      diag.Range = heading->Range;
      for (const SectionInfo& s : d.Result.Sections) {
        if (s.Name != heading->Name) continue;
        diag.Related.push_back({s.NameRange, "section " + std::to_string(s.Number) + " has this name first"});
        break;
      }
    }
  }
  return list;
}

namespace {

void AddToken(std::vector<Token>& tokens, std::uint32_t base, std::size_t begin, std::size_t end, TokenKind kind) {
  if (end > begin) tokens.push_back({base + static_cast<std::uint32_t>(begin), base + static_cast<std::uint32_t>(end), kind});
}

void DirectiveTokens(std::vector<Token>& tokens, std::uint32_t base, std::string_view text, int word) {
  int after = 0;
  const Directive which = DirectiveAt(text, word, &after);
  if (which == Directive::kNone) return;
  AddToken(tokens, base, static_cast<std::size_t>(word - 2), static_cast<std::size_t>(after - 1), TokenKind::kKeyword);
  std::size_t i = static_cast<std::size_t>(after - 1);
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (which == Directive::kArea) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    AddToken(tokens, base, i, j, TokenKind::kNumber);
  } else if (which == Directive::kSection) {
    const std::string_view name = text.substr(i);
    std::size_t from = 0;
    for (const EscapeSpan& e : NameEscapes(name)) {
      if (e.Kind != EscapeKind::kIdentifier) continue;
      AddToken(tokens, base, i + from, i + e.Begin, TokenKind::kClass);
      AddToken(tokens, base, i + e.Begin, i + e.End, TokenKind::kNumber);
      from = e.End;
    }
    AddToken(tokens, base, i + from, text.size(), TokenKind::kClass);
  }
}

void BodyTokens(std::vector<Token>& tokens, std::uint32_t base, std::string_view text) {
  std::optional<std::size_t> link, target;
  for (const EscapeSpan& e : BodyEscapes(text, text.size())) {
    if (e.Kind == EscapeKind::kLinkOpen) {
      link = e.Begin;
    } else if (!link) {
      if (e.Kind == EscapeKind::kAttribute || e.Kind == EscapeKind::kCodeList) AddToken(tokens, base, e.Begin, e.End, TokenKind::kMacro);
    } else if (e.Kind == EscapeKind::kTarget && !target) {
      AddToken(tokens, base, *link, e.Begin, TokenKind::kFunction);
      target = e.Begin;
    } else if (e.Kind == EscapeKind::kLinkClose) {
      AddToken(tokens, base, target.value_or(*link), e.End, target ? TokenKind::kString : TokenKind::kFunction);
      link.reset();
      target.reset();
    }
  }
  if (link) AddToken(tokens, base, target.value_or(*link), text.size(), target ? TokenKind::kString : TokenKind::kFunction);
}

}  // namespace

std::vector<Token> SemanticTokens(const Document& d) {
  std::vector<Token> tokens;
  for (std::size_t line = 0; line < d.Lines.LineCount(); ++line) {
    const std::uint32_t start = d.Lines.LineStart(line);
    const std::string_view text = std::string_view(d.Bytes).substr(start, d.Lines.LineEnd(line) - start);
    int word = 0;
    switch (ClassifyLine(text, &word)) {
      case LineKind::kComment:
        AddToken(tokens, start, 0, text.size(), TokenKind::kComment);
        break;
      case LineKind::kDirective:
        DirectiveTokens(tokens, start, text, word);
        break;
      case LineKind::kBody:
        BodyTokens(tokens, start, text);
        break;
    }
  }
  return tokens;
}

}  // namespace helpc::lsp
