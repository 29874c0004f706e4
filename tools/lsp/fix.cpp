#include "fix.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/escapes.h"
#include "scan/heading.h"

namespace helpc::lsp {

namespace {

// The edit distance of a and b where it is at most `most`, otherwise
// more than `most`: only the band of the table within `most` of its
// diagonal is filled, and the rows stop once all of it is past `most`.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most) {
  const std::size_t over = most + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) return over;
  std::vector<std::size_t> row(b.size() + 1, over);
  for (std::size_t j = 0; j <= std::min(b.size(), most); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > most ? i - most : 1;
    const std::size_t to = std::min(b.size(), i + most);
    std::size_t diagonal = row[from - 1];
    row[from - 1] = from == 1 && i <= most ? i : over;
    std::size_t least = row[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({std::min(row[j], over) + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      row[j] = std::min(row[j], over);
      diagonal = above;
      least = std::min(least, row[j]);
    }
    if (to + 1 <= b.size()) row[to + 1] = over;
    if (least > most) return over;
  }
  return row[b.size()];
}

std::string_view Bytes(const Document& d, ByteRange r) { return std::string_view(d.Bytes).substr(r.Begin, r.End - r.Begin); }

// A new section named as the link writes its target, at the end of the
// link's area, or of the source where it stands in none.
TextEdit NewSection(const Document& d, const LinkInfo& link) {
  // The raw bytes are copied, so escapes in the link's text reach the heading as written.
  const std::string heading = "\\section " + std::string(Bytes(d, link.HasTarget ? link.TargetText : link.Text));
  const AreaInfo* area = nullptr;
  for (const AreaInfo& a : d.Result.Areas) {
    // The last directive at or before the link wins, which relies on the areas standing in source
    // order.
    if (a.Directive.Begin <= link.Range.Begin) area = &a;
  }
  if (area != nullptr) return {{area->Extent.End, area->Extent.End}, "\r\n" + heading};
  const auto end = static_cast<std::uint32_t>(d.Bytes.size());
  // Without a line end after the last line, the heading needs one before it or it would join that
  // line.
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
    const std::size_t distance = EditDistance(s.Name, target, within);
    if (distance <= within) near.emplace_back(distance, s.Number);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> list;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) list.push_back(near[i].second);
  return list;
}

void NearestNames::Use(const Analysis& a) {
  // FNV-1a over the names, each closed by a byte no name holds.
  std::uint64_t h = 14695981039346656037ull;
  for (const SectionInfo& s : a.Sections) {
    for (const char ch : s.Name) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    h = (h ^ 0x100u) * 1099511628211ull;
  }
  if (h != Names || Known.size() > 100000) Known.clear();
  Names = h;
}

const std::vector<int>& NearestNames::Of(const Analysis& a, std::string_view target) {
  const auto found = Known.find(std::string(target));
  if (found != Known.end()) return found->second;
  return Known.emplace(std::string(target), NearestSections(a, target)).first->second;
}

std::vector<CodeAction> CodeActions(const Document& d, ByteRange range) {
  std::vector<CodeAction> actions;
  for (const LinkInfo& link : d.Result.Links) {
    if (link.Section != -1 || !Overlaps(link.Range, range)) continue;
    const ByteRange replaced = link.HasTarget ? link.TargetText : link.Text;
    bool first = true;
    for (const int n : NearestSections(d.Result, d.Result.Target(link))) {
      const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
      actions.push_back({"Link to '" + s.Written + "' (section " + std::to_string(n) + ")", first,
                         {{replaced, LinkTextOf(s.Written, static_cast<unsigned char>(link.Closing))}}, {}});
      first = false;
    }
    // A target that a heading could not take (empty, or with a further \=)
    // gets no new section.
    const std::string_view name = Bytes(d, replaced);
    const auto spans = NameEscapes(name);
    const bool target = std::any_of(spans.begin(), spans.end(), [](const EscapeSpan& e) { return e.Kind == EscapeKind::kTarget; });
    if (link.TargetLength != 0 && !target) {
      actions.push_back({"Add a section '" + std::string(name) + "'", false, {NewSection(d, link)}, {}});
    }
  }
  // The line-end fixes are offered anywhere on their warning's line, and on
  // every line that such a line end ends.
  const auto on_line = [&](std::uint32_t offset) {
    const std::uint32_t line = d.Lines.ToPosition(offset).Line;
    return Overlaps({d.Lines.LineStart(line), d.Lines.LineEnd(line) + 1}, range);
  };
  const auto range_ends_with = [&](auto&& ending) {
    const std::uint32_t first = d.Lines.ToPosition(range.Begin).Line, last = d.Lines.ToPosition(range.End).Line;
    for (std::uint32_t line = first; line <= last && line + 1 < d.Lines.LineCount(); ++line) {
      if (ending(d.Lines.LineEnd(line))) return true;
    }
    return false;
  };
  const auto lone_at = [&](std::uint32_t i) { return i < d.Bytes.size() && d.Bytes[i] == '\n'; };
  const auto doubled_at = [&](std::uint32_t i) {
    return i + 2 < d.Bytes.size() && d.Bytes[i] == '\r' && d.Bytes[i + 1] == '\r' && d.Bytes[i + 2] == '\n';
  };
  bool lone = false, doubled = false;
  for (const Diagnostic& diag : d.Result.Diagnostics) {
    if (diag.Id == DiagnosticId::kLfLineEnd) {
      lone = on_line(diag.Range.Begin) || range_ends_with(lone_at);
      continue;
    }
    if (diag.Id == DiagnosticId::kCrCrLfLineEnd) {
      doubled = on_line(diag.Range.Begin) || range_ends_with(doubled_at);
      continue;
    }
    if (!Overlaps(diag.Range, range)) continue;
    if (!diag.Fix.empty()) {
      actions.push_back({"Write " + diag.Fix + " for " + std::string(Bytes(d, diag.Range)), true, {{diag.Range, diag.Fix}}, {}});
    }
  }
  if (lone) {
    // Each LF alone replaced by CR LF (never a CR inserted before it: to
    // the protocol a CR alone is a line end of its own).
    CodeAction convert{"Make every line end CR LF", false, {}, std::string(kLineEndsCrLf)};
    for (std::size_t i = d.Bytes.find('\n'); i != std::string::npos; i = d.Bytes.find('\n', i + 1)) {
      if (i == 0 || d.Bytes[i - 1] != '\r') {
        const auto at = static_cast<std::uint32_t>(i);
        convert.Edits.push_back({{at, at + 1}, "\r\n"});
      }
    }
    actions.push_back(std::move(convert));
  }
  if (doubled) {
    CodeAction convert{"Make every CR CR LF line end CR LF", false, {}, {}};
    for (std::size_t i = 0; i + 2 < d.Bytes.size(); ++i) {
      if (doubled_at(static_cast<std::uint32_t>(i))) {
        const auto at = static_cast<std::uint32_t>(i);
        convert.Edits.push_back({{at, at + 1}, ""});
      }
    }
    actions.push_back(std::move(convert));
  }
  return actions;
}

namespace {

// The heading line of the editor's line `line`: the bytes of the name after
// \section, and the name as the section directive reads it.
struct HeadingName {
  ByteRange Range;
  std::string Name;
};

// The source and its analysis, as the editor's diagnostics are made of them.
struct SourceView {
  std::string_view Bytes;
  const EditorLines& Lines;
  const Analysis& Result;
};

std::optional<HeadingName> HeadingOnLine(const SourceView& d, std::uint32_t line) {
  const std::uint32_t start = d.Lines.LineStart(line), end = d.Lines.LineEnd(line);
  const std::string_view text = std::string_view(d.Bytes).substr(start, end - start);
  if (text.size() > static_cast<std::size_t>(Text::kMax)) return std::nullopt;
  const int after = HeadingWordEnd(text);
  if (after == 0) return std::nullopt;
  DiscardSink discard;
  ScanState scan = ScanOf(text, discard);
  const HeadingScan heading = ScanHeading(scan, after);
  return HeadingName{{start + static_cast<std::uint32_t>(heading.NameAt - 1), end}, heading.Name.Str()};
}

}  // namespace

std::vector<Diagnostic> EditorDiagnostics(const Document& doc, NearestNames* nearest_names) {
  return EditorDiagnostics(doc.Bytes, doc.Lines, doc.Result, nearest_names);
}

void EachEditorDiagnostic(std::string_view bytes, const EditorLines& lines, const Analysis& a, NearestNames* nearest_names,
                          const std::function<void(const Diagnostic&, ByteRange, const std::vector<RelatedPlace>&)>& each) {
  const SourceView d{bytes, lines, a};
  NearestNames local;
  NearestNames& names = nearest_names != nullptr ? *nearest_names : local;
  names.Use(a);
  const std::vector<LinkInfo>& links = d.Result.Links;
  // The compiler reports a target it cannot resolve without a column; the
  // k-th such report on a line is the k-th link on it that leads nowhere,
  // and the report is moved onto that link. The reports come in the order
  // of the source, and so do the links: one walk over both pairs them.
  std::size_t next = 0;  // the first link not yet passed
  std::uint32_t last_line = ~0u;
  // The nearest names of each target that leads nowhere, ranked once.
  std::unordered_map<std::string_view, std::vector<RelatedPlace>> nearest;
  // The section that has each name first, for duplicate names.
  std::unordered_map<std::string_view, const SectionInfo*> first_of;
  std::vector<RelatedPlace> own;
  for (const Diagnostic& diag : d.Result.Diagnostics) {
    ByteRange range = diag.Range;
    const std::vector<RelatedPlace>* related = &diag.Related;
    [&] {
      if (diag.Id == DiagnosticId::kUndefinedTarget) {
        const std::uint32_t line = d.Lines.ToPosition(diag.Range.Begin).Line;
        const std::uint32_t start = d.Lines.LineStart(line);
        if (line != last_line) {
          while (next < links.size() && links[next].Range.Begin < start) ++next;
          last_line = line;
        }
        std::size_t link = next;
        while (link < links.size() && links[link].Section != -1 && links[link].Range.Begin <= diag.Range.End) ++link;
        if (link == links.size() || links[link].Range.Begin > diag.Range.End) return;
        next = link + 1;
        const LinkInfo& l = links[link];
        range = l.Range;
        auto [it, fresh] = nearest.try_emplace(d.Result.Target(l));
        if (fresh) {
          for (const int n : names.Of(d.Result, d.Result.Target(l))) {
            const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
            it->second.push_back({s.NameRange, "did you mean '" + s.Written + "' (section " + std::to_string(n) + ")?"});
          }
        }
        related = &it->second;
      } else if (diag.Pass != 0 && diag.Range.End == diag.Range.Begin + 1) {
        // An error at one character of an attribute or a code list (a number
        // out of range, a missing bracket) is marked on the whole escape.
        const std::uint32_t line = d.Lines.ToPosition(diag.Range.Begin).Line;
        const std::uint32_t start = d.Lines.LineStart(line);
        const std::string_view text = std::string_view(d.Bytes).substr(start, d.Lines.LineEnd(line) - start);
        const std::size_t at = diag.Range.Begin - start;
        if (at >= text.size()) return;
        for (const EscapeSpan& e : BodyEscapes(text, text.size())) {
          if (e.Kind != EscapeKind::kAttribute && e.Kind != EscapeKind::kCodeList) continue;
          // One left open is at fault where its closing bracket should stand.
          const bool open = e.End > e.Begin && text[e.End - 1] != (e.Kind == EscapeKind::kAttribute ? ')' : '}');
          if (e.Begin <= at && (at < e.End || (open && at == e.End))) {
            range = {start + static_cast<std::uint32_t>(e.Begin), start + static_cast<std::uint32_t>(std::max(e.End, at + 1))};
            break;
          }
        }
      } else if (diag.Id == DiagnosticId::kDuplicateSectionName) {
        const auto heading = HeadingOnLine(d, d.Lines.ToPosition(diag.Range.Begin).Line);
        if (!heading) return;
        range = heading->Range;
        if (first_of.empty()) {
          for (const SectionInfo& s : d.Result.Sections) first_of.try_emplace(s.Name, &s);
        }
        own = diag.Related;
        const auto first = first_of.find(heading->Name);
        if (first != first_of.end()) {
          const SectionInfo& s = *first->second;
          own.push_back({s.NameRange, "section " + std::to_string(s.Number) + " has this name first"});
        }
        related = &own;
      }
    }();
    each(diag, range, *related);
  }
}

std::vector<Diagnostic> EditorDiagnostics(std::string_view bytes, const EditorLines& lines, const Analysis& a,
                                          NearestNames* nearest_names) {
  std::vector<Diagnostic> list;
  list.reserve(a.Diagnostics.size());
  EachEditorDiagnostic(bytes, lines, a, nearest_names, [&](const Diagnostic& d, ByteRange range, const std::vector<RelatedPlace>& related) {
    list.push_back(d);
    list.back().Range = range;
    list.back().Related = related;
  });
  return list;
}

}  // namespace helpc::lsp
