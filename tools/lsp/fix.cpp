/*
 * Builds the repairs an editor offers for a range and the diagnostics it shows, both from the
 * document's last analysis. NearestSections ranks section names by edit distance, and both
 * CodeActions and EditorDiagnostics use it for links that lead nowhere, so the hints and the
 * offered repairs agree. EditorDiagnostics moves reports onto the text at fault in a copy of the
 * analysis's list; the analysis itself stays as it was.
 */
#include "fix.h"

#include <algorithm>
#include <utility>

#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/classify.h"
#include "scan/escapes.h"
#include "scan/name.h"

namespace helpc::lsp {

namespace {

// Levenshtein distance with one row in place of the full table: when round i starts, row[j] is the
// distance from the first i - 1 bytes of a to the first j of b. For cat and cart the result is 1,
// one insertion.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because the next column needs the previous round's
      // value as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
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
  // A third of the target's length, but at least 2: a target of 5 bytes allows 2 edits, one of 12
  // allows 4.
  const std::size_t within = std::max<std::size_t>(2, target.size() / 3);
  std::vector<std::pair<std::size_t, int>> near;
  for (const SectionInfo& s : a.Sections) {
    // Names that differ in length by more than the bound cannot be near.
    const std::size_t gap = s.Name.size() > target.size() ? s.Name.size() - target.size() : target.size() - s.Name.size();
    if (gap > within) continue;
    const std::size_t distance = EditDistance(s.Name, target);
    if (distance <= within) near.emplace_back(distance, s.Number);
  }
  // Stable, so names at equal distance keep the order of the sections.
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
    // Suggestions come nearest first, so the flag marks the closest match alone.
    bool first = true;
    for (const int n : NearestSections(d.Result, d.Result.Target(link))) {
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
    if (link.TargetLength != 0 && !target) {
      actions.push_back({"Add a section '" + std::string(name) + "'", false, {NewSection(d, link)}});
    }
  }
  // One conversion of the whole source is offered, however many such diagnostics meet the range.
  bool lone = false, doubled = false;
  for (const Diagnostic& diag : d.Result.Diagnostics) {
    if (!Overlaps(diag.Range, range)) continue;
    lone |= diag.Code == "lf-line-end";
    doubled |= diag.Code == "cr-cr-lf-line-end";
    if (!diag.Fix.empty()) {
      actions.push_back({"Write " + diag.Fix + " for " + std::string(Bytes(d, diag.Range)), true, {{diag.Range, diag.Fix}}});
    }
  }
  if (lone) {
    CodeAction convert{"Make every line end CR LF", false, {}};
    for (std::size_t i = 0; i < d.Bytes.size(); ++i) {
      // The CR goes in front of the LF: for a, LF, b the insertion is at 1. Offsets are not
      // adjusted for earlier insertions, since the edits refer to the text before them.
      if (d.Bytes[i] == '\n' && (i == 0 || d.Bytes[i - 1] != '\r')) {
        const auto at = static_cast<std::uint32_t>(i);
        convert.Edits.push_back({{at, at}, "\r"});
      }
    }
    actions.push_back(std::move(convert));
  }
  if (doubled) {
    CodeAction convert{"Make every CR CR LF line end CR LF", false, {}};
    // Written as i + 2 < size because size - 2 would wrap round for a source shorter than 2 bytes.
    for (std::size_t i = 0; i + 2 < d.Bytes.size(); ++i) {
      if (d.Bytes[i] == '\r' && d.Bytes[i + 1] == '\r' && d.Bytes[i + 2] == '\n') {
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

std::optional<HeadingName> HeadingOnLine(const Document& d, std::uint32_t line) {
  const std::uint32_t start = d.Lines.LineStart(line), end = d.Lines.LineEnd(line);
  const std::string_view text = std::string_view(d.Bytes).substr(start, end - start);
  if (text.size() > static_cast<std::size_t>(Text::kMax)) return std::nullopt;
  int word = 0, after = 0;
  // ClassifyLine must run first: it sets the position in word that DirectiveAt is given.
  if (ClassifyLine(text, &word) != LineKind::kDirective || DirectiveAt(text, word, &after) != Directive::kSection) {
    return std::nullopt;
  }
  DiscardSink discard;
  ScanState scan = ScanOf(text, discard);
  int p = after, identifier = -1;
  const Text name = ScanName(scan, p, 0, true, identifier);
  // The position in after is 1-based: with 9, the search for the name starts at offset 8 of the
  // line, and blanks before the name are skipped.
  std::uint32_t from = start + static_cast<std::uint32_t>(after - 1);
  while (from < end && (d.Bytes[from] == ' ' || d.Bytes[from] == '\t')) ++from;
  return HeadingName{{from, end}, name.Str()};
}

}  // namespace

std::vector<Diagnostic> EditorDiagnostics(const Document& d) {
  std::vector<Diagnostic> list = d.Result.Diagnostics;
  // The compiler reports a target it cannot resolve without a column; the
  // k-th such report on a line is the k-th link on it that leads nowhere,
  // and the report is moved onto that link.
  std::size_t link = 0;
  std::uint32_t last_line = ~0u;
  std::size_t nth = 0;
  for (Diagnostic& diag : list) {
    if (diag.Code == "undefined-target") {
      const std::uint32_t line = d.Lines.ToPosition(diag.Range.Begin).Line;
      // Counts the reports on one line, so the third picks the third unresolved link. This needs a
      // line's reports to come in link order, not mixed with those of other lines.
      nth = line == last_line ? nth + 1 : 0;
      last_line = line;
      const std::uint32_t start = d.Lines.LineStart(line);
      std::size_t seen = 0;
      for (link = 0; link < d.Result.Links.size(); ++link) {
        const LinkInfo& l = d.Result.Links[link];
        if (l.Section != -1 || l.Range.Begin < start || l.Range.Begin > diag.Range.End) continue;
        if (seen++ == nth) break;
      }
      // With no link to match, the report keeps its range.
      if (link == d.Result.Links.size()) continue;
      const LinkInfo& l = d.Result.Links[link];
      diag.Range = l.Range;
      for (const int n : NearestSections(d.Result, d.Result.Target(l))) {
        const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
        diag.Related.push_back({s.NameRange, "did you mean '" + s.Written + "' (section " + std::to_string(n) + ")?"});
      }
    } else if (diag.Pass != 0 && diag.Range.End == diag.Range.Begin + 1) {
      // An error at one character of an attribute or a code list (a number
      // out of range, a missing bracket) is marked on the whole escape.
      const std::uint32_t line = d.Lines.ToPosition(diag.Range.Begin).Line;
      const std::uint32_t start = d.Lines.LineStart(line);
      const std::string_view text = std::string_view(d.Bytes).substr(start, d.Lines.LineEnd(line) - start);
      const std::size_t at = diag.Range.Begin - start;
      if (at >= text.size()) continue;
      for (const EscapeSpan& e : BodyEscapes(text, text.size())) {
        if (e.Kind != EscapeKind::kAttribute && e.Kind != EscapeKind::kCodeList) continue;
        // One left open is at fault where its closing bracket should stand.
        const bool open = e.End > e.Begin && text[e.End - 1] != (e.Kind == EscapeKind::kAttribute ? ')' : '}');
        // An escape over [4, 9) without its bracket takes a report at 9 as well and is marked [4,
        // 10), so the range still covers the reported byte.
        if (e.Begin <= at && (at < e.End || (open && at == e.End))) {
          diag.Range = {start + static_cast<std::uint32_t>(e.Begin), start + static_cast<std::uint32_t>(std::max(e.End, at + 1))};
          break;
        }
      }
    } else if (diag.Code == "duplicate-section-name") {
      const auto heading = HeadingOnLine(d, d.Lines.ToPosition(diag.Range.Begin).Line);
      if (!heading) continue;
      diag.Range = heading->Range;
      for (const SectionInfo& s : d.Result.Sections) {
        // Names are compared as scanned, not as written, and the search stops at the first section
        // in the list that has the name.
        if (s.Name != heading->Name) continue;
        diag.Related.push_back({s.NameRange, "section " + std::to_string(s.Number) + " has this name first"});
        break;
      }
    }
  }
  return list;
}

}  // namespace helpc::lsp
