#include "incremental.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compile/line_check.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/text.h"
#include "read/contents.h"
#include "scan/classify.h"

namespace helpc::lsp {

namespace {

// A line end or a ^Z: what would change the lines of the source.
bool HoldsLineBytes(std::string_view s) {
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == kCR || b == kLF || b == kCtrlZ) return true;
  }
  return false;
}

// Where a diagnostic comes among those at one byte, in the order the
// analysis adds them: pass 1's, pass 2's, then the notes and warnings on
// the whole source.
int Rank(const Diagnostic& d) {
  switch (d.Id) {
    case DiagnosticId::kCutLinkNumber: return 1;
    case DiagnosticId::kUnreferencedSection: return 2;
    case DiagnosticId::kDuplicateIdentifier: return 3;
    case DiagnosticId::kLineCut: return 4;
    case DiagnosticId::kLfLineEnd: return 5;
    case DiagnosticId::kCrCrLfLineEnd: return 6;
    default: return d.Pass == 2 ? 1 : 0;
  }
}

// The bytes of a column of a line of `count` characters at `start`, as
// the analysis places a diagnostic of pass 2 on a line of one physical
// line.
ByteRange PlaceOf(int column, std::uint32_t start, int count, std::uint32_t line_end) {
  const std::uint32_t end = start + static_cast<std::uint32_t>(count);
  if (column == 0) return {start, line_end};
  if (column > count + 1) return {end, end};
  const auto at = [&](int col) { return col >= 1 && col <= count ? start + static_cast<std::uint32_t>(col - 1) : end; };
  const std::uint32_t b = at(column);
  std::uint32_t e = column >= 1 && column <= count ? at(column) + 1 : at(column + 1);
  if (e < b) e = b;
  return {b, e};
}

}  // namespace

std::optional<Analysis> AnalyseEdit(const Analysis& previous, std::string_view after, const SourceEdit& edit,
                                    std::string_view removed, const AnalyseLimits& limits) {
  const Analysis& p = previous;
  if (!p.Failure.empty() || !p.Pass2Ran || p.DiagnosticsLeftOut != 0 || p.Sections.empty()) return std::nullopt;
  if (edit.Begin > edit.End || edit.End - edit.Begin != removed.size()) return std::nullopt;
  if (edit.Begin > after.size() || after.size() - edit.Begin < edit.Text.size()) return std::nullopt;
  if (HoldsLineBytes(removed) || HoldsLineBytes(edit.Text)) return std::nullopt;
  if (std::memchr(after.data(), kCtrlZ, after.size()) != nullptr) return std::nullopt;
  const std::int64_t delta = static_cast<std::int64_t>(edit.Text.size()) - static_cast<std::int64_t>(removed.size());
  const std::size_t inserted_end = edit.Begin + edit.Text.size();  // in `after`
  // A byte of the source before the edit.
  const auto before_at = [&](std::size_t i) {
    return i < edit.Begin ? after[i] : i < edit.End ? removed[i - edit.Begin] : after[i - edit.End + inserted_end];
  };

  // The physical line of the edit, which must be one logical line the
  // compiler read, a body line of a section before and after.
  std::size_t start = 0;
  if (edit.Begin > 0) {
    const std::size_t cr = after.rfind(static_cast<char>(kCR), edit.Begin - 1);
    if (cr != std::string_view::npos) {
      start = cr + 1;
      const std::size_t before_size = after.size() - edit.Text.size() + removed.size();
      if (start < before_size && static_cast<unsigned char>(before_at(start)) == kLF) ++start;
    }
  }
  if (edit.Begin < start) return std::nullopt;  // between a CR and its LF
  std::size_t line_end = after.find(static_cast<char>(kCR), inserted_end);
  if (line_end == std::string_view::npos) line_end = after.size();
  const std::size_t end = static_cast<std::size_t>(static_cast<std::int64_t>(line_end) - delta);  // before the edit
  const std::string_view line = after.substr(start, line_end - start);
  std::string was_line(after.substr(start, edit.Begin - start));
  was_line.append(removed);
  was_line.append(after.substr(inserted_end, line_end - inserted_end));
  if (was_line.size() > static_cast<std::size_t>(Text::kMax) || line.size() > static_cast<std::size_t>(Text::kMax)) {
    return std::nullopt;
  }
  if (ClassifyLine(was_line) != LineKind::kBody || ClassifyLine(line) != LineKind::kBody) return std::nullopt;
  if ((!was_line.empty() && was_line.back() == '\\') || (!line.empty() && line.back() == '\\')) return std::nullopt;
  const auto found = std::lower_bound(p.LineStarts.begin(), p.LineStarts.end(), static_cast<std::uint32_t>(start));
  if (found == p.LineStarts.end() || *found != start) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(found - p.LineStarts.begin());
  const int number = static_cast<int>(index) + 1;
  const auto section = std::find_if(p.Sections.rbegin(), p.Sections.rend(),
                                    [&](const SectionInfo& s) { return s.Heading.Begin < start; });
  if (section == p.Sections.rend() || start > section->Extent.End) return std::nullopt;
  const int n = section->Number;

  // The line through both passes, before and after, against the sections.
  CheckedSections names;
  for (const SectionInfo& s : p.Sections) names.Name(s.Number, Text(s.Name));
  const int last = p.Sections.back().Number;
  names.SetLast(last);
  const LineCheck was = names.Check(was_line), now = names.Check(line);
  if (was.FirstPass == 1 || now.FirstPass == 1) return std::nullopt;
  for (const Diagnostic& d : p.Diagnostics) {
    if (d.Id == DiagnosticId::kSectionTooLong) return std::nullopt;
  }
  const std::int64_t size = static_cast<std::int64_t>(section->BodySize) - (was.Stored.Length() + 1) + (now.Stored.Length() + 1);
  if (size > static_cast<std::int64_t>(kMaxBodySize)) return std::nullopt;

  // A place at or past the edit moves with it; the end of a range moves
  // once past the edit, or where it is the line's end (a section's extent),
  // and stays where it ends right before inserted text (an LF's warning).
  const auto moved = [&](std::uint32_t x) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(x) + delta); };
  const auto shift = [&](std::uint32_t x) { return x >= edit.End ? moved(x) : x; };
  const auto shift_range = [&](ByteRange& r) {
    r.Begin = shift(r.Begin);
    r.End = r.End > edit.End || (r.End == edit.End && r.End == end) ? moved(r.End) : r.End;
  };
  // What stands around bytes that the edit leaves as they are (a link of
  // another line, a warning on an LF) moves as a whole.
  const auto shift_whole = [&](ByteRange& r) {
    const std::uint32_t length = r.End - r.Begin;
    r.Begin = shift(r.Begin);
    r.End = r.Begin + length;
  };
  const auto in_line = [&](std::uint32_t x) { return x >= start && x <= end; };
  const auto line_start = static_cast<std::uint32_t>(start);
  const auto new_end = static_cast<std::uint32_t>(start + line.size());

  Analysis r;
  r.Pass2Ran = true;
  r.LineStarts = p.LineStarts;
  for (std::size_t k = index + 1; k < r.LineStarts.size(); ++k) r.LineStarts[k] = shift(r.LineStarts[k]);

  // Links: the line's anew, the others where they now stand, every target
  // name kept once more in order.
  std::vector<LinkInfo> fresh;
  std::string fresh_targets;
  const std::uint32_t line_links = LinksOfLine(line, line_start, fresh, fresh_targets);
  std::unordered_map<std::string_view, int> by_name;
  by_name.reserve(p.Sections.size());
  for (const SectionInfo& s : p.Sections) by_name.try_emplace(s.Name, s.Number);
  const auto resolve = [&](std::string_view target) {
    const auto it = by_name.find(target);
    return target == kDummyName ? kDummySection : it != by_name.end() ? it->second : -1;
  };
  r.Links.reserve(p.Links.size() + fresh.size());
  std::size_t first_fresh = 0;
  bool placed = false;
  const auto keep = [&](LinkInfo link, std::string_view target) {
    link.TargetAt = static_cast<std::uint32_t>(r.Targets.size());
    r.Targets.append(target);
    r.Links.push_back(link);
  };
  const auto place_fresh = [&] {
    first_fresh = r.Links.size();
    for (LinkInfo& link : fresh) {
      const std::string_view target = std::string_view(fresh_targets).substr(link.TargetAt, link.TargetLength);
      link.Section = resolve(target);
      keep(link, target);
    }
    placed = true;
  };
  for (const LinkInfo& old : p.Links) {
    if (in_line(old.Range.Begin)) continue;
    if (!placed && old.Range.Begin > end) place_fresh();
    LinkInfo link = old;
    shift_whole(link.Range);
    shift_whole(link.Text);
    shift_whole(link.TargetText);
    link.Close = shift(link.Close);
    keep(link, p.Target(old));
  }
  if (!placed) place_fresh();

  // Sections and areas where they now stand; the references counted again.
  r.Sections = p.Sections;
  for (SectionInfo& s : r.Sections) {
    shift_range(s.Heading);
    shift_range(s.NameRange);
    shift_range(s.Extent);
    s.References = 0;
  }
  r.Sections[static_cast<std::size_t>(n)].BodySize = static_cast<int>(size);
  for (const LinkInfo& link : r.Links) {
    if (link.Section >= 0 && link.Section < static_cast<int>(r.Sections.size())) {
      ++r.Sections[static_cast<std::size_t>(link.Section)].References;
    }
  }
  r.Areas = p.Areas;
  for (AreaInfo& a : r.Areas) {
    shift_range(a.Directive);
    shift_range(a.Extent);
  }

  // The compiler's output: the line's errors of pass 2 in place of those
  // it had.
  std::string printed;
  for (helpc::Diagnostic d : now.Pass2) {
    d.Line = number;
    if (limits.CompilerOutput) printed += PrintDiagnostic(d);
  }
  std::size_t from = p.CompilerOutput.size(), to = p.CompilerOutput.size();
  for (const Diagnostic& d : p.Diagnostics) {
    if (d.Pass != 2 || d.Line < number) continue;
    if (d.Line == number) from = std::min<std::size_t>(from, d.Printed);
    if (d.Line > number) to = std::min<std::size_t>(to, d.Printed);
  }
  if (from > to) from = to;
  const std::int64_t text_delta = static_cast<std::int64_t>(printed.size()) - static_cast<std::int64_t>(to - from);
  if (limits.CompilerOutput) {
    r.CompilerOutput.reserve(p.CompilerOutput.size() + printed.size());
    r.CompilerOutput.append(p.CompilerOutput, 0, from);
    r.CompilerOutput.append(printed);
    r.CompilerOutput.append(p.CompilerOutput, to, std::string::npos);
  }

  // Diagnostics: the line's anew, the notes on sections no link leads to
  // anew, the others where they now stand; in the analysis's order.
  for (const Diagnostic& old : p.Diagnostics) {
    if (old.Id == DiagnosticId::kUnreferencedSection) continue;
    if (old.Pass == 2 && old.Line == number) continue;
    if (old.Id == DiagnosticId::kCutLinkNumber && in_line(old.Range.Begin)) continue;
    Diagnostic d = old;
    shift_whole(d.Range);
    for (RelatedPlace& place : d.Related) shift_whole(place.Range);
    if (d.Pass == 2 && d.Line > number) d.Printed = static_cast<std::uint32_t>(static_cast<std::int64_t>(d.Printed) + text_delta);
    r.Diagnostics.push_back(std::move(d));
  }
  for (const helpc::Diagnostic& e : now.Pass2) {
    Diagnostic d;
    d.Range = PlaceOf(e.Column, line_start, static_cast<int>(line.size()), new_end);
    d.Level = Severity::kError;
    d.Id = e.Id;
    d.Code = std::string(CodeOf(e.Id));
    d.Message = e.Message.Str();
    d.Pass = 2;
    d.Line = number;
    d.Printed = limits.CompilerOutput ? static_cast<std::uint32_t>(from) : 0;
    r.Diagnostics.push_back(std::move(d));
  }
  if (now.Stored.Length() >= Text::kMax && line_links != 0) {
    const std::vector<read::FoundLink> whole_links = read::FindLinks(now.Stored.View(), last);
    std::size_t whole = 0;
    for (const read::FoundLink& l : whole_links) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
    for (std::size_t k = whole; k < line_links; ++k) {
      Diagnostic d;
      d.Range = r.Links[first_fresh + k].Range;
      d.Level = Severity::kWarning;
      d.Id = DiagnosticId::kCutLinkNumber;
      d.Code = std::string(CodeOf(d.Id));
      d.Message = MessageOf(d.Id);
      r.Diagnostics.push_back(std::move(d));
    }
  }
  for (const SectionInfo& s : r.Sections) {
    if (s.Number == 0 || s.References != 0) continue;
    Diagnostic d;
    d.Range = s.NameRange;
    d.Level = Severity::kInformation;
    d.Id = DiagnosticId::kUnreferencedSection;
    d.Code = std::string(CodeOf(d.Id));
    d.Message = MessageOf(d.Id, {s.Name});
    r.Diagnostics.push_back(std::move(d));
  }
  if (r.Diagnostics.size() > limits.MostDiagnostics) return std::nullopt;
  std::stable_sort(r.Diagnostics.begin(), r.Diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Range.Begin != b.Range.Begin ? a.Range.Begin < b.Range.Begin : Rank(a) < Rank(b);
  });
  return r;
}

}  // namespace helpc::lsp
