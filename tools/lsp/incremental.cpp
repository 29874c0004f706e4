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
#include "scan/heading.h"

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

// Puts each of `made` where it belongs among `into`, which is in order of
// byte and rank: after those at its byte of its rank or below.
void InsertInOrder(std::vector<Diagnostic>& into, std::vector<Diagnostic>& made) {
  const auto before = [](const Diagnostic& a, const Diagnostic& b) {
    return a.Range.Begin != b.Range.Begin ? a.Range.Begin < b.Range.Begin : Rank(a) < Rank(b);
  };
  std::stable_sort(made.begin(), made.end(), before);
  for (Diagnostic& d : made) {
    const auto at = std::upper_bound(into.begin(), into.end(), d, before);
    into.insert(at, std::move(d));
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


// The one physical line an edit is made in, before and after it.
struct LineEdit {
  std::string_view After;
  const SourceEdit& Edit;
  std::size_t Start = 0;       // of the line
  std::size_t End = 0;         // its end before the edit
  std::string_view Line;       // after the edit
  std::string_view WasLine;    // before it
  std::size_t Index = 0;       // its logical line, from 0
  std::int64_t Delta = 0;      // bytes added
};

// The places of an analysis moved past an edit of `delta` bytes at
// [edit.Begin, edit.End), whose line ended at `end` before it.
struct Mover {
  const SourceEdit& Edit;
  std::int64_t Delta;
  std::size_t End;
  std::uint32_t Moved(std::uint32_t x) const { return static_cast<std::uint32_t>(static_cast<std::int64_t>(x) + Delta); }
  std::uint32_t Shift(std::uint32_t x) const { return x >= Edit.End ? Moved(x) : x; }
  // The end of a range moves once past the edit, or where it is the line's
  // end (a section's extent), and stays where it ends right before
  // inserted text (an LF's warning).
  void Range(ByteRange& r) const {
    r.Begin = Shift(r.Begin);
    r.End = r.End > Edit.End || (r.End == Edit.End && r.End == End) ? Moved(r.End) : r.End;
  }
  // What stands around bytes the edit leaves as they are moves as a whole.
  void Whole(ByteRange& r) const {
    const std::uint32_t length = r.End - r.Begin;
    r.Begin = Shift(r.Begin);
    r.End = r.Begin + length;
  }
};

// Warnings on the links of a line whose stored line is cut at 255
// characters: those past the cut lose their numbers.
std::size_t CutLinks(const Text& stored, std::size_t links, int last) {
  if (stored.Length() < Text::kMax || links == 0) return 0;
  std::size_t whole = 0;
  for (const read::FoundLink& l : read::FindLinks(stored.View(), last)) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
  return links > whole ? links - whole : 0;
}

Diagnostic Note(DiagnosticId id, ByteRange range, Severity level, std::string message) {
  Diagnostic d;
  d.Range = range;
  d.Level = level;
  d.Id = id;
  d.Code = std::string(CodeOf(id));
  d.Message = std::move(message);
  return d;
}

// An edit inside the heading of a registered section that leaves it a
// heading of a name no other section has, with the same identifier: the
// section takes the new name, and the links that name the old or the new
// one are resolved again, with the lines that hold them through both passes
// (their link numbers, and so their sections' sizes, change).
bool RenameHeading(Analysis& p, const LineEdit& e, const AnalyseLimits& limits) {
  if (p.DiagnosticsLeftOut != 0 || limits.CompilerOutput) return false;
  // The edit stands in the name, which blanks part from the word: the
  // directive's word, and what is said of it, stay as they were.
  const int name_at = HeadingNameAt(e.WasLine);
  if (name_at <= HeadingWordEnd(e.WasLine) || HeadingNameAt(e.Line) != name_at ||
      e.Edit.Begin < e.Start + static_cast<std::size_t>(name_at - 1)) {
    return false;
  }
  const auto home = std::lower_bound(p.Sections.begin(), p.Sections.end(), static_cast<std::uint32_t>(e.Start),
                                     [](const SectionInfo& s, std::uint32_t at) { return s.Heading.Begin < at; });
  if (home == p.Sections.end() || home->Heading.Begin != e.Start) return false;
  const int n = home->Number;
  for (const Diagnostic& d : p.Diagnostics) {
    if (d.Id == DiagnosticId::kSectionTooLong || d.Id == DiagnosticId::kDuplicateIdentifier) return false;
  }
  CheckedSections old_names, new_names;
  const int last = p.Sections.back().Number;
  const LineCheck was = [&] {
    for (const SectionInfo& s : p.Sections) old_names.Name(s.Number, Text(s.Name));
    old_names.SetLast(last);
    return old_names.Check(e.WasLine);
  }();
  const LineCheck now = old_names.Check(e.Line);
  if (!was.Heading || !now.Heading || was.First || now.First || !was.SameName || !now.SameName) return false;
  if (was.Identifier != now.Identifier || was.Name.View() != home->Name) return false;
  const std::string old_name = home->Name, new_name = now.Name.Str();
  if (old_name == kDummyName || new_name == kDummyName) return false;
  for (const SectionInfo& s : p.Sections) {
    if (s.Number != n && s.Name == new_name) return false;
    new_names.Name(s.Number, Text(s.Number == n ? std::string_view(new_name) : std::string_view(s.Name)));
  }
  new_names.SetLast(last);

  // The lines that hold a link naming either name: each one physical body
  // line of a section, checked again before and after.
  struct Relinked {
    std::size_t Index;        // logical line
    std::size_t FirstLink, Links;
    int Section;
    LineCheck Was, Now;
  };
  std::vector<Relinked> lines;
  const bool renamed = old_name != new_name;
  std::int64_t refs = 0;
  std::vector<std::int64_t> sizes(p.Sections.size(), 0);
  sizes[static_cast<std::size_t>(n)] += now.Stored.Length() - was.Stored.Length();
  for (std::size_t k = 0; renamed && k < p.Links.size(); ++k) {
    const LinkInfo& link = p.Links[k];
    const std::string_view target = p.Target(link);
    if (target != old_name && target != new_name) continue;
    refs += target == new_name ? 1 : 0;
    const auto at = std::upper_bound(p.LineStarts.begin(), p.LineStarts.end(), link.Range.Begin);
    const auto index = static_cast<std::size_t>(at - p.LineStarts.begin()) - 1;
    if (!lines.empty() && lines.back().Index == index) continue;
    if (index == e.Index) return false;
    // The line in the edited source (it stands before or after the edit).
    const Mover m{e.Edit, e.Delta, e.End};
    const std::uint32_t begin = m.Shift(p.LineStarts[index]);
    const std::size_t cr = e.After.substr(begin, static_cast<std::size_t>(Text::kMax) + 1).find(static_cast<char>(kCR));
    if (cr == std::string_view::npos) {
      if (e.After.size() - begin > static_cast<std::size_t>(Text::kMax)) return false;
    }
    const std::string_view text = e.After.substr(begin, cr == std::string_view::npos ? std::string_view::npos : cr);
    if (text.empty() || text.back() == '\\' || ClassifyLine(text) != LineKind::kBody) return false;
    const auto section = std::upper_bound(p.Sections.begin(), p.Sections.end(), link.Range.Begin,
                                          [](std::uint32_t x, const SectionInfo& s) { return x <= s.Heading.Begin; });
    if (section == p.Sections.begin() || link.Range.Begin > (section - 1)->Extent.End) return false;
    std::size_t first = k;
    while (first > 0 && p.Links[first - 1].Range.Begin >= p.LineStarts[index]) --first;
    std::size_t count = first;
    while (count < p.Links.size() && (index + 1 >= p.LineStarts.size() || p.Links[count].Range.Begin < p.LineStarts[index + 1])) ++count;
    Relinked r{index, first, count - first, (section - 1)->Number, old_names.Check(text), new_names.Check(text)};
    if (r.Was.FirstPass == 1 || r.Now.FirstPass == 1) return false;
    sizes[static_cast<std::size_t>(r.Section)] += r.Now.Stored.Length() - r.Was.Stored.Length();
    lines.push_back(std::move(r));
  }
  if (!renamed) {
    refs = home->References;
  }
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    if (sizes[k] != 0 && p.Sections[k].BodySize + sizes[k] > static_cast<std::int64_t>(kMaxBodySize)) return false;
  }
  // The diagnostics of the lines again, and the count that must stay
  // within the limit.
  std::vector<Diagnostic> made;
  std::int64_t count = static_cast<std::int64_t>(p.Diagnostics.size());
  const Mover m{e.Edit, e.Delta, e.End};
  for (const Relinked& r : lines) {
    const int number = static_cast<int>(r.Index) + 1;
    const std::uint32_t begin = m.Shift(p.LineStarts[r.Index]);
    const std::size_t cr = e.After.find(static_cast<char>(kCR), begin);
    const auto line_end = static_cast<std::uint32_t>(cr == std::string_view::npos ? e.After.size() : cr);
    for (const helpc::Diagnostic& x : r.Now.Pass2) {
      Diagnostic d = Note(x.Id, PlaceOf(x.Column, begin, static_cast<int>(line_end - begin), line_end), Severity::kError, x.Message.Str());
      d.Pass = 2;
      d.Line = number;
      made.push_back(std::move(d));
    }
    for (std::size_t k = r.Links - CutLinks(r.Now.Stored, r.Links, last); k < r.Links; ++k) {
      ByteRange range = p.Links[r.FirstLink + k].Range;
      m.Whole(range);
      made.push_back(Note(DiagnosticId::kCutLinkNumber, range, Severity::kWarning, MessageOf(DiagnosticId::kCutLinkNumber)));
    }
    count += static_cast<std::int64_t>(r.Now.Pass2.size()) - static_cast<std::int64_t>(r.Was.Pass2.size());
    count += static_cast<std::int64_t>(CutLinks(r.Now.Stored, r.Links, last)) - static_cast<std::int64_t>(CutLinks(r.Was.Stored, r.Links, last));
  }
  count += (refs == 0 && n != 0 ? 1 : 0) - (home->References == 0 && n != 0 ? 1 : 0);
  if (count > static_cast<std::int64_t>(limits.MostDiagnostics)) return false;

  // From here on the analysis is changed.
  const std::uint32_t old_name_at = home->NameRange.Begin;  // where its note stood
  if (e.Delta != 0) {
    for (std::size_t k = e.Index + 1; k < p.LineStarts.size(); ++k) p.LineStarts[k] = m.Moved(p.LineStarts[k]);
    for (LinkInfo& link : p.Links) {
      if (link.Range.Begin < e.Edit.End) continue;
      m.Whole(link.Range);
      m.Whole(link.Text);
      m.Whole(link.TargetText);
      link.Close = m.Shift(link.Close);
    }
  }
  for (SectionInfo& s : p.Sections) {
    if (s.Extent.End < e.Edit.End) continue;
    m.Range(s.Heading);
    m.Range(s.NameRange);
    m.Range(s.Extent);
  }
  for (AreaInfo& a : p.Areas) {
    m.Range(a.Directive);
    m.Range(a.Extent);
  }
  SectionInfo& section = p.Sections[static_cast<std::size_t>(n)];
  section.Name = new_name;
  section.NameRange = {static_cast<std::uint32_t>(e.Start) + static_cast<std::uint32_t>(name_at - 1),
                       static_cast<std::uint32_t>(e.Start + e.Line.size())};
  section.Written = WrittenName(e.Line.substr(static_cast<std::size_t>(name_at - 1)));
  section.References = static_cast<int>(refs);
  for (std::size_t k = 0; k < sizes.size(); ++k) p.Sections[k].BodySize += static_cast<int>(sizes[k]);
  for (const Relinked& r : lines) {
    for (std::size_t k = 0; k < r.Links; ++k) {
      LinkInfo& link = p.Links[r.FirstLink + k];
      const std::string_view target = p.Target(link);
      if (target == new_name) link.Section = n;
      else if (target == old_name) link.Section = -1;
    }
  }
  // The diagnostics: those of the lines and the section's note made anew,
  // the others where they now stand.
  std::vector<std::size_t> relinked;  // their logical lines, in order
  for (const Relinked& r : lines) relinked.push_back(r.Index);
  const auto relinked_line = [&](std::uint32_t at) {  // a place after the edit
    const auto it = std::upper_bound(p.LineStarts.begin(), p.LineStarts.end(), at);
    return it != p.LineStarts.begin() &&
           std::binary_search(relinked.begin(), relinked.end(), static_cast<std::size_t>(it - p.LineStarts.begin()) - 1);
  };
  std::size_t w = 0;
  for (std::size_t k = 0; k < p.Diagnostics.size(); ++k) {
    Diagnostic& d = p.Diagnostics[k];
    const bool note = d.Id == DiagnosticId::kUnreferencedSection && d.Range.Begin == old_name_at;
    m.Whole(d.Range);
    if (note || (d.Pass == 2 && std::binary_search(relinked.begin(), relinked.end(), static_cast<std::size_t>(d.Line - 1))) ||
        (d.Id == DiagnosticId::kCutLinkNumber && relinked_line(d.Range.Begin))) {
      continue;
    }
    for (RelatedPlace& place : d.Related) m.Whole(place.Range);
    if (w != k) p.Diagnostics[w] = std::move(d);
    ++w;
  }
  p.Diagnostics.resize(w);
  if (refs == 0 && n != 0) {
    made.push_back(Note(DiagnosticId::kUnreferencedSection, section.NameRange, Severity::kInformation,
                        MessageOf(DiagnosticId::kUnreferencedSection, {section.Name})));
  }
  InsertInOrder(p.Diagnostics, made);
  return true;
}

}  // namespace

bool AnalyseEditInPlace(Analysis& p, std::string_view after, const SourceEdit& edit, std::string_view removed,
                        const AnalyseLimits& limits) {
  if (!p.Failure.empty() || !p.Pass2Ran || p.Sections.empty() || p.CtrlZ) return false;
  // Diagnostics past the limit were left out in the order they were made
  // (pass 1's, pass 2's line by line, the notes): an edit keeps the
  // diagnostics kept where it changes none of pass 2 before the first one
  // left out, or the line's lie past it.
  const bool left_out = p.DiagnosticsLeftOut != 0;
  // (The compiler's output of a line left out cannot be found in it.)
  if (left_out && ((p.LeftOutPhase != 2 && p.LeftOutPhase != 3) || limits.CompilerOutput)) return false;
  if (edit.Begin > edit.End || edit.End - edit.Begin != removed.size()) return false;
  if (edit.Begin > after.size() || after.size() - edit.Begin < edit.Text.size()) return false;
  if (HoldsLineBytes(removed) || HoldsLineBytes(edit.Text)) return false;
  const std::int64_t delta = static_cast<std::int64_t>(edit.Text.size()) - static_cast<std::int64_t>(removed.size());
  const std::size_t inserted_end = edit.Begin + edit.Text.size();  // in `after`
  const std::size_t before_size = after.size() - edit.Text.size() + removed.size();
  // A byte of the source before the edit.
  const auto before_at = [&](std::size_t i) {
    return i < edit.Begin ? after[i] : i < edit.End ? removed[i - edit.Begin] : after[i - edit.End + inserted_end];
  };
  // A line the edit may be made in holds at most Text::kMax bytes: the
  // line ends are looked for no further than that around the edit.
  constexpr std::size_t kReach = static_cast<std::size_t>(Text::kMax) + 2;

  // The physical line of the edit, which must be one logical line the
  // compiler read, a body line of a section before and after.
  std::size_t start = 0;
  if (edit.Begin > 0) {
    const std::size_t from = edit.Begin > kReach ? edit.Begin - kReach : 0;
    const std::size_t cr = after.substr(from, edit.Begin - from).rfind(static_cast<char>(kCR));
    if (cr == std::string_view::npos && from != 0) return false;
    if (cr != std::string_view::npos) {
      start = from + cr + 1;
      if (start < before_size && static_cast<unsigned char>(before_at(start)) == kLF) ++start;
    }
  }
  if (edit.Begin < start) return false;  // between a CR and its LF
  std::size_t line_end = after.substr(inserted_end, kReach).find(static_cast<char>(kCR));
  if (line_end == std::string_view::npos) {
    if (after.size() - inserted_end > kReach) return false;
    line_end = after.size();
  } else {
    line_end += inserted_end;
  }
  const std::size_t end = static_cast<std::size_t>(static_cast<std::int64_t>(line_end) - delta);  // before the edit
  const std::string_view line = after.substr(start, line_end - start);
  std::string was_line(after.substr(start, edit.Begin - start));
  was_line.append(removed);
  was_line.append(after.substr(inserted_end, line_end - inserted_end));
  if (was_line.size() > static_cast<std::size_t>(Text::kMax) || line.size() > static_cast<std::size_t>(Text::kMax)) {
    return false;
  }
  if ((!was_line.empty() && was_line.back() == '\\') || (!line.empty() && line.back() == '\\')) return false;
  // Line ends that the edit joins or parts: a CR and an LF that come
  // together as a CR LF, a CR CR LF made or undone by an empty line between
  // the CRs filled or emptied; and the last line, after the last line end,
  // which is a line only where it holds something.
  if (line_end == after.size() && was_line.empty() != line.empty()) return false;
  const bool after_cr = start > 0 && static_cast<unsigned char>(after[start - 1]) == kCR;
  if (after_cr && start < after.size() && static_cast<unsigned char>(after[start]) == kLF) return false;
  if (after_cr && line_end + 1 < after.size() && static_cast<unsigned char>(after[line_end + 1]) == kLF &&
      was_line.empty() != line.empty()) {
    return false;
  }
  const auto found = std::lower_bound(p.LineStarts.begin(), p.LineStarts.end(), static_cast<std::uint32_t>(start));
  if (found == p.LineStarts.end() || *found != start) return false;
  const std::size_t index = static_cast<std::size_t>(found - p.LineStarts.begin());
  const int number = static_cast<int>(index) + 1;
  if (HeadingWordEnd(was_line) != 0 && HeadingWordEnd(line) != 0) {
    const LineEdit e{after, edit, start, end, line, was_line, index, delta};
    return RenameHeading(p, e, limits);
  }
  if (ClassifyLine(was_line) != LineKind::kBody || ClassifyLine(line) != LineKind::kBody) return false;
  const auto section = std::upper_bound(p.Sections.begin(), p.Sections.end(), start,
                                        [](std::size_t at, const SectionInfo& s) { return at <= s.Heading.Begin; });
  if (section == p.Sections.begin()) return false;
  const SectionInfo& home = *(section - 1);
  if (start > home.Extent.End) return false;
  const int n = home.Number;

  // The line through both passes, before and after, against the sections.
  CheckedSections names;
  for (const SectionInfo& s : p.Sections) names.Name(s.Number, Text(s.Name));
  const int last = p.Sections.back().Number;
  names.SetLast(last);
  const LineCheck was = names.Check(was_line), now = names.Check(line);
  if (was.FirstPass == 1 || now.FirstPass == 1) return false;
  for (const Diagnostic& d : p.Diagnostics) {
    if (d.Id == DiagnosticId::kSectionTooLong) return false;
  }
  const std::int64_t size = static_cast<std::int64_t>(home.BodySize) - (was.Stored.Length() + 1) + (now.Stored.Length() + 1);
  if (size > static_cast<std::int64_t>(kMaxBodySize)) return false;
  // A section near its limit may have overflowed in a diagnostic left out.
  if (left_out && home.BodySize + Text::kMax + 1 > static_cast<std::int64_t>(kMaxBodySize)) return false;

  // The line's links anew, resolved against the names.
  const auto line_start = static_cast<std::uint32_t>(start);
  const auto new_end = static_cast<std::uint32_t>(start + line.size());
  std::vector<LinkInfo> fresh;
  std::string fresh_targets;
  const std::uint32_t line_links = LinksOfLine(line, line_start, fresh, fresh_targets);
  std::unordered_map<std::string_view, int> by_name;
  if (line_links != 0) {
    by_name.reserve(p.Sections.size());
    for (const SectionInfo& s : p.Sections) by_name.try_emplace(s.Name, s.Number);
  }
  for (LinkInfo& link : fresh) {
    const std::string_view target = std::string_view(fresh_targets).substr(link.TargetAt, link.TargetLength);
    const auto it = by_name.find(target);
    link.Section = target == kDummyName ? kDummySection : it != by_name.end() ? it->second : -1;
  }
  const auto in_line = [&](std::uint32_t x) { return x >= start && x <= end; };
  const auto links_from = std::lower_bound(p.Links.begin(), p.Links.end(), static_cast<std::uint32_t>(start),
                                           [](const LinkInfo& l, std::uint32_t at) { return l.Range.Begin < at; });
  auto links_to = links_from;
  while (links_to != p.Links.end() && in_line(links_to->Range.Begin)) ++links_to;
  const std::size_t first_link = static_cast<std::size_t>(links_from - p.Links.begin());
  const std::size_t old_links = static_cast<std::size_t>(links_to - links_from);

  // The references that change: the sections no link leads to before and
  // after, without counting every link again.
  const auto counted = [&](int s) { return s >= 0 && s < static_cast<int>(p.Sections.size()); };
  std::vector<std::pair<int, int>> changed;  // section, references added
  const auto note = [&](int s, int by) {
    if (!counted(s)) return;
    for (auto& c : changed) {
      if (c.first == s) {
        c.second += by;
        return;
      }
    }
    changed.emplace_back(s, by);
  };
  for (auto it = links_from; it != links_to; ++it) note(it->Section, -1);
  for (const LinkInfo& link : fresh) note(link.Section, 1);

  // The line's diagnostics of pass 2 anew, and the warnings on its links
  // that a cut stored line leaves without their numbers.
  std::vector<Diagnostic> made;
  std::string printed;
  for (helpc::Diagnostic e : now.Pass2) {
    e.Line = number;
    if (limits.CompilerOutput) printed += PrintDiagnostic(e);
    Diagnostic d;
    d.Range = PlaceOf(e.Column, line_start, static_cast<int>(line.size()), new_end);
    d.Level = Severity::kError;
    d.Id = e.Id;
    d.Code = std::string(CodeOf(e.Id));
    d.Message = e.Message.Str();
    d.Pass = 2;
    d.Line = number;
    made.push_back(std::move(d));
  }
  if (now.Stored.Length() >= Text::kMax && line_links != 0) {
    const std::vector<read::FoundLink> whole_links = read::FindLinks(now.Stored.View(), last);
    std::size_t whole = 0;
    for (const read::FoundLink& l : whole_links) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
    for (std::size_t k = whole; k < line_links; ++k) {
      Diagnostic d;
      d.Range = fresh[k].Range;
      d.Level = Severity::kWarning;
      d.Id = DiagnosticId::kCutLinkNumber;
      d.Code = std::string(CodeOf(d.Id));
      d.Message = MessageOf(d.Id);
      made.push_back(std::move(d));
    }
  }
  // The diagnostics of pass 2 that the line raised before the edit: its
  // errors, and the warnings on its links past a cut stored line.
  std::size_t was_made = was.Pass2.size();
  if (was.Stored.Length() >= Text::kMax && old_links != 0) {
    std::size_t whole = 0;
    for (const read::FoundLink& l : read::FindLinks(was.Stored.View(), last)) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
    was_made += old_links > whole ? old_links - whole : 0;
  }
  const auto dropped = [&](const Diagnostic& d) {
    return (d.Pass == 2 && d.Line == number) || (d.Id == DiagnosticId::kCutLinkNumber && in_line(d.Range.Begin));
  };
  std::size_t kept = 0;
  for (const Diagnostic& d : p.Diagnostics) kept += dropped(d) ? 0 : 1;
  std::size_t notes_added = 0, notes_gone = 0;
  for (const auto& [s, by] : changed) {
    const int was_refs = p.Sections[static_cast<std::size_t>(s)].References;
    if (s == 0 || by == 0) continue;
    if (was_refs == 0 && was_refs + by > 0) ++notes_gone;
    if (was_refs > 0 && was_refs + by == 0) ++notes_added;
  }
  // Whether the line's diagnostics, and the notes on sections no link
  // leads to, stand among those kept.
  bool line_kept = true, notes_kept = true;
  std::int64_t more_left_out = 0;
  if (!left_out) {
    if (kept - notes_gone + notes_added + made.size() > limits.MostDiagnostics) return false;
  } else if (p.LeftOutPhase == 3) {
    // Every diagnostic of pass 2 kept, and the first notes.
    if (made.size() != was_made || notes_added != 0 || notes_gone != 0) return false;
  } else {
    notes_kept = false;
    more_left_out = static_cast<std::int64_t>(notes_added) - static_cast<std::int64_t>(notes_gone);
    if (number == p.LeftOutLine) return false;
    if (number < p.LeftOutLine) {
      if (made.size() != was_made) return false;
    } else {
      // Left out as it was: an error is left out before it whatever the
      // line now raises.
      if (!p.LeftOutError) return false;
      line_kept = false;
      more_left_out += static_cast<std::int64_t>(made.size()) - static_cast<std::int64_t>(was_made);
    }
  }

  // From here on the analysis is changed: nothing refuses the edit.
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
  if (delta != 0) {
    for (std::size_t k = index + 1; k < p.LineStarts.size(); ++k) p.LineStarts[k] = moved(p.LineStarts[k]);
  }

  // Links: the line's in place of those it had, their target names where
  // the old ones stood when they fit there; the ones after where they now
  // stand.
  std::size_t old_target_bytes = 0;
  bool contiguous = true;
  for (std::size_t k = 0; k < old_links; ++k) {
    const LinkInfo& l = p.Links[first_link + k];
    if (k != 0 && l.TargetAt != p.Links[first_link + k - 1].TargetAt + p.Links[first_link + k - 1].TargetLength) contiguous = false;
    old_target_bytes += l.TargetLength;
  }
  std::size_t target_at = p.Targets.size();
  if (old_links != 0 && contiguous && fresh_targets.size() <= old_target_bytes) {
    target_at = p.Links[first_link].TargetAt;
    p.Targets.replace(target_at, fresh_targets.size(), fresh_targets);
    p.TargetsUnused += old_target_bytes - fresh_targets.size();
  } else {
    p.Targets.append(fresh_targets);
    p.TargetsUnused += old_target_bytes;
  }
  for (LinkInfo& link : fresh) link.TargetAt += static_cast<std::uint32_t>(target_at);
  {
    const std::size_t common = std::min(old_links, fresh.size());
    std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(common), links_from);
    const auto at = p.Links.begin() + static_cast<std::ptrdiff_t>(first_link + common);
    if (fresh.size() > common) {
      p.Links.insert(at, fresh.begin() + static_cast<std::ptrdiff_t>(common), fresh.end());
    } else {
      p.Links.erase(at, at + static_cast<std::ptrdiff_t>(old_links - common));
    }
  }
  if (delta != 0) {
    for (std::size_t k = first_link + fresh.size(); k < p.Links.size(); ++k) {
      LinkInfo& link = p.Links[k];
      shift_whole(link.Range);
      shift_whole(link.Text);
      shift_whole(link.TargetText);
      link.Close = shift(link.Close);
    }
  }
  if (p.TargetsUnused > p.Targets.size() / 2 && p.TargetsUnused > 4096) {
    // The names left behind by edits outgrow those in use: kept once more
    // in the links' order.
    std::string targets;
    targets.reserve(p.Targets.size() - p.TargetsUnused);
    for (LinkInfo& link : p.Links) {
      const std::string_view name = p.Target(link);
      link.TargetAt = static_cast<std::uint32_t>(targets.size());
      targets.append(name);
    }
    p.Targets = std::move(targets);
    p.TargetsUnused = 0;
  }

  // Sections and areas where they now stand, the references as they changed.
  for (SectionInfo& s : p.Sections) {
    if (s.Extent.End < edit.End) continue;
    shift_range(s.Heading);
    shift_range(s.NameRange);
    shift_range(s.Extent);
  }
  p.Sections[static_cast<std::size_t>(n)].BodySize = static_cast<int>(size);
  for (const auto& [s, by] : changed) p.Sections[static_cast<std::size_t>(s)].References += by;
  for (AreaInfo& a : p.Areas) {
    shift_range(a.Directive);
    shift_range(a.Extent);
  }

  // The compiler's output: the line's errors of pass 2 in place of those
  // it had.
  std::size_t from = p.CompilerOutput.size(), to = p.CompilerOutput.size();
  for (const Diagnostic& d : p.Diagnostics) {
    if (d.Pass != 2 || d.Line < number) continue;
    if (d.Line == number) from = std::min<std::size_t>(from, d.Printed);
    if (d.Line > number) to = std::min<std::size_t>(to, d.Printed);
  }
  if (from > to) from = to;
  const std::int64_t text_delta = static_cast<std::int64_t>(printed.size()) - static_cast<std::int64_t>(to - from);
  if (limits.CompilerOutput) p.CompilerOutput.replace(from, to - from, printed);

  // Diagnostics: the line's anew, the notes on sections no link leads to
  // as the references changed, the others where they now stand; in the
  // analysis's order.
  p.DiagnosticsLeftOut = static_cast<std::size_t>(static_cast<std::int64_t>(p.DiagnosticsLeftOut) + more_left_out);
  if (!line_kept) made.clear();
  const auto note_gone = [&](const Diagnostic& d) {
    if (!notes_kept || d.Id != DiagnosticId::kUnreferencedSection) return false;
    for (const auto& [s, by] : changed) {
      if (p.Sections[static_cast<std::size_t>(s)].References != 0 && p.Sections[static_cast<std::size_t>(s)].NameRange.Begin == shift(d.Range.Begin)) {
        return true;
      }
    }
    return false;
  };
  std::size_t w = 0;
  for (std::size_t k = 0; k < p.Diagnostics.size(); ++k) {
    Diagnostic& d = p.Diagnostics[k];
    if (dropped(d) || note_gone(d)) continue;
    shift_whole(d.Range);
    for (RelatedPlace& place : d.Related) shift_whole(place.Range);
    if (d.Pass == 2 && d.Line > number) d.Printed = static_cast<std::uint32_t>(static_cast<std::int64_t>(d.Printed) + text_delta);
    if (w != k) p.Diagnostics[w] = std::move(d);
    ++w;
  }
  p.Diagnostics.resize(w);
  for (Diagnostic& d : made) {
    if (d.Pass == 2) d.Printed = limits.CompilerOutput ? static_cast<std::uint32_t>(from) : 0;
  }
  for (const auto& [s, by] : changed) {
    const SectionInfo& info = p.Sections[static_cast<std::size_t>(s)];
    if (!notes_kept || info.Number == 0 || info.References != 0 || by == 0) continue;
    Diagnostic d;
    d.Range = info.NameRange;
    d.Level = Severity::kInformation;
    d.Id = DiagnosticId::kUnreferencedSection;
    d.Code = std::string(CodeOf(d.Id));
    d.Message = MessageOf(d.Id, {info.Name});
    made.push_back(std::move(d));
  }
  InsertInOrder(p.Diagnostics, made);
  return true;
}

std::optional<Analysis> AnalyseEdit(const Analysis& previous, std::string_view after, const SourceEdit& edit,
                                    std::string_view removed, const AnalyseLimits& limits) {
  Analysis r = previous;
  if (!AnalyseEditInPlace(r, after, edit, removed, limits)) return std::nullopt;
  return r;
}

}  // namespace helpc::lsp
