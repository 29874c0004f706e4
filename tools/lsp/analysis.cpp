#include "analysis.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "compile/session.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"
#include "read/contents.h"
#include "scan/body_scan.h"
#include "scan/classify.h"
#include "scan/heading.h"
#include "scan/line_ends.h"
#include "scan/line_reader.h"
#include "scan/name.h"

namespace helpc::lsp {

namespace {


// ------------------------------------------------------------ line places

// Where the characters of one logical line stand in the source, from the
// places of its physical lines that the line reader noted: each keeps its
// first 255 bytes, and each but the last loses the backslash that
// continues it.
class LineLayout {
 public:
  void Set(std::span<const PhysicalLine> pieces) {
    Pieces.assign(pieces.begin(), pieces.end());
    Count = 0;
    for (std::size_t i = 0; i < Pieces.size(); ++i) Count += Chars(i);
    const PhysicalLine& last = Pieces.back();
    Begin = static_cast<std::uint32_t>(Pieces.front().Start);
    End = Count == 0 ? static_cast<std::uint32_t>(last.Start) : At(Count) + 1;
    LineEnd = static_cast<std::uint32_t>(last.Start + last.Span);
    if (End > LineEnd) LineEnd = End;
  }

  // The source byte of position `col`; L + 1 and beyond stand just behind
  // the last character.
  std::uint32_t At(int col) const {
    if (col < 1 || col > Count) return End;
    int c = col - 1;
    for (std::size_t i = 0; i < Pieces.size(); ++i) {
      const int n = Chars(i);
      if (c < n) return static_cast<std::uint32_t>(Pieces[i].Start) + static_cast<std::uint32_t>(c);
      c -= n;
    }
    return End;
  }

  // Positions from..to (to exclusive) as source bytes.
  ByteRange Span(int from, int to) const {
    const std::uint32_t b = At(from);
    std::uint32_t e = to - 1 >= 1 && to - 1 <= Count ? At(to - 1) + 1 : At(to);
    if (e < b) e = b;
    return {b, e};
  }

  ByteRange Whole() const { return {Begin, LineEnd}; }

  int Count = 0;              // characters of the logical line
  std::uint32_t Begin = 0;    // the start of its first physical line
  std::uint32_t End = 0;      // just behind its last character: position L + 1
  std::uint32_t LineEnd = 0;  // the end of its last physical line, before the line end

 private:
  int Chars(std::size_t i) const {
    const int kept = static_cast<int>(Pieces[i].Kept);
    return i + 1 < Pieces.size() && kept > 0 ? kept - 1 : kept;
  }
  std::vector<PhysicalLine> Pieces;
};

// ------------------------------------------------------------ helpers

bool IsLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
}  // namespace

std::string WrittenName(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\'') {
      std::size_t j = i + 2;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      if (j < s.size() && s[j] == '\'') ++j;
      i = j;
      continue;
    }
    if (s[i] == '\\' && i + 1 < s.size()) {
      r += s[i];
      r += s[i + 1];
      i += 2;
      continue;
    }
    r += s[i++];
  }
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.pop_back();
  return r;
}

namespace {

// What pass 1 learnt of one logical line, for pass 2 and the extents.
struct LineRecord {
  std::uint32_t Begin = 0;
  std::uint32_t LineEnd = 0;
  LineKind Kind = LineKind::kBody;
  Directive Word = Directive::kNone;
  bool Pass1Error = false;
  int Section = -1;         // a heading that registered this section
  std::uint32_t FirstLink = 0;
  std::uint32_t LinkCount = 0;
};

class Analyser final : public CompileWatcher {
 public:
  Analyser(std::string_view bytes, const AnalyseLimits& limits)
      : Bytes(bytes), Limits(limits), Out(limits.CompilerOutput ? DiagnosticList::kBoth : DiagnosticList::kValues) {
    const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
    TextSize = static_cast<std::uint32_t>(z != nullptr ? static_cast<const char*>(z) - bytes.data() : bytes.size());
  }

  Analysis Run();

  void Read(const LineRead& line) override;
  void Registered(const SectionRegistered& section) override;
  void Opened(const AreaOpened& area) override;
  void Closed(const SectionClosed& section) override;
  void Handled(const LineHandled& line) override;
  void Ended(const PassEnded& pass) override;

 private:
  // Keeps a diagnostic, or counts it past the limit; whether it was kept.
  bool Add(ByteRange range, DiagnosticId id, std::string message, int pass = 0, int line = 0) {
    const DiagnosticClass cls = RowOf(id).Class;
    const Severity level = cls == DiagnosticClass::kWarning ? Severity::kWarning
                           : cls == DiagnosticClass::kNote  ? Severity::kInformation
                                                            : Severity::kError;
    if (Result.Diagnostics.size() >= Limits.MostDiagnostics) {
      if (Result.DiagnosticsLeftOut == 0) {
        Result.LeftOutPhase = Phase;
        Result.LeftOutLine = Phase == 2 ? static_cast<int>(LineNumber) : 0;
        Result.LeftOutError = level == Severity::kError;
      }
      ++Result.DiagnosticsLeftOut;
      Result.ErrorsLeftOut = Result.ErrorsLeftOut || level == Severity::kError;
      return false;
    }
    Diagnostic d;
    d.Range = range;
    d.Level = level;
    d.Id = id;
    d.Code = std::string(CodeOf(id));
    d.Message = std::move(message);
    d.Pass = pass;
    d.Line = line;
    Result.Diagnostics.push_back(std::move(d));
    return true;
  }
  // The compiler's diagnostics from `from` on, of the line `line` (or of
  // none, null).
  void AddTaken(std::size_t from, const LineLayout* line, int pass, const ByteRange* fatal_place);
  // The compiler's diagnostics of a line are dropped once taken, so that
  // a source with an error on every line holds each only as a value of its
  // own (its text stays in Out.Written).
  void Forget() {
    Out.All.clear();
    Taken = 0;
  }
  void Pass1();
  void Pass2();
  void CollectLinks(LineRecord& rec);
  void CheckDirective(const LineRecord& rec, int word);
  void CheckCutLinks(const LineRecord& rec, std::string_view stored);
  void NoteCutLines(std::span<const PhysicalLine> layout);
  void Finish();

  std::string_view Bytes;
  AnalyseLimits Limits;
  std::uint32_t TextSize = 0;  // the bytes before a ^Z
  DiagnosticList Out;
  std::unique_ptr<CompileSession> Session;
  std::vector<LineRecord> Lines;
  std::vector<ByteRange> CutLines;   // the physical lines the reader cuts, with their lengths
  std::vector<std::uint64_t> CutSpans;
  bool FatalSeen = false;
  Analysis Result;

  // The line in hand.
  int Pass = 1;
  int Phase = 1;  // pass 1, pass 2, the notes on the whole source (3)
  std::int64_t LineNumber = 0;
  LineLayout Cur;
  Text Line;  // as pass 1 read it
  LineRecord Rec;
  int Word = 0;
  bool BeforeFirstSection = false;
  int LastSection = -1;   // registered so far
  std::size_t Taken = 0;  // diagnostics taken before the line
  std::size_t TextAt = 0;  // the compiler's output before the line

  // Pass 2.
  bool Clean = false;
  std::vector<int> Counts;
  std::vector<int> Sizes;
  std::vector<int> PendingSizes;  // kept once the pass ends
};

void Analyser::AddTaken(std::size_t from, const LineLayout* line, int pass, const ByteRange* fatal_place) {
  for (std::size_t i = from; i < Out.All.size(); ++i) {
    const helpc::Diagnostic& p = Out.All[i];
    const bool fatal = p.Kind == DiagnosticKind::kFatal;
    ByteRange range;
    if (fatal && fatal_place != nullptr) {
      range = *fatal_place;
    } else if (line == nullptr) {
      range = {0, 0};
    } else if (p.Column == 0) {
      range = line->Whole();
    } else if (pass == 2 && p.Column > line->Count + 1) {
      range = {line->End, line->End};
    } else {
      range = line->Span(p.Column, p.Column + 1);
    }
    if (Add(range, p.Id, p.Message.Str(), pass, static_cast<int>(p.Line)) && pass == 2) {
      Result.Diagnostics.back().Printed = static_cast<std::uint32_t>(TextAt);
    }
  }
}

void Analyser::CheckDirective(const LineRecord& rec, int word) {
  const Text& t = Line;
  int end = word;
  while (end <= t.Length() && IsLetter(t.At(end))) ++end;
  const std::string written(t.View().substr(static_cast<std::size_t>(word - 1), static_cast<std::size_t>(end - word)));
  const ByteRange range = Cur.Span(word - 1, end);
  if (rec.Word == Directive::kNone) {
    const MeantWord meant = MeantDirective(written);
    if (meant.Word == Directive::kNone) return;
    const std::string_view w = DirectiveWord(meant.Word);
    const DiagnosticId id = meant.CaseOnly ? DiagnosticId::kDirectiveCase : DiagnosticId::kDirectiveMisspelt;
    if (Add(range, id, MessageOf(id, {written, w}))) Result.Diagnostics.back().Fix = "\\" + std::string(w);
    return;
  }
  const std::string_view w = DirectiveWord(rec.Word);
  if (written.size() > w.size()) {
    Add(range, DiagnosticId::kDirectiveRunOn,
        MessageOf(DiagnosticId::kDirectiveRunOn, {written, w, std::string_view(written).substr(w.size())}));
  }
}

// The links of the logical line `line`, whose characters stand where
// `cur` says, appended to `links` with their target names to `targets`;
// how many.
std::uint32_t CollectLinksOf(const Text& line, const LineLayout& cur, std::vector<LinkInfo>& links, std::string& targets) {
  // Most body lines hold no backslash, and so no link.
  if (std::memchr(line.Chars, '\\', static_cast<std::size_t>(line.Length())) == nullptr) return 0;
  const auto add_target = [&](LinkInfo& link, const Text& name) {
    link.TargetAt = static_cast<std::uint32_t>(targets.size());
    link.TargetLength = static_cast<std::uint8_t>(name.Length());
    targets.append(name.View());
  };
  std::uint32_t count = 0;
  DiscardSink discard;
  ScanState s = ScanOf(line.View(), discard);
  // Each link as the scan meets it: `name` is its target as pass 1 reads
  // it, and pass 2's too where the link holds no \=.
  ScanBodyLinks(s, 1, [&](int start, const Text& name, int& stop) {
    LinkInfo link;
    const unsigned char opening = line.At(start - 1);
    link.Closing = opening == '<' ? '>' : ']';
    link.Closed = stop <= line.Length();
    link.Range = cur.Span(start - 2, link.Closed ? stop + 1 : line.Length() + 1);
    link.Text = cur.Span(start, stop);
    link.Close = cur.At(stop);
    for (int i = start; i < stop && i < line.Length(); ++i) {
      if (line.At(i) != '\\') continue;
      if (line.At(i + 1) == '=') {
        link.HasTarget = true;
        link.TargetText = cur.Span(i + 2, stop);
        break;
      }
      ++i;
    }
    // After a \= the target is read as pass 2 reads it, from a copy of
    // the line (pass 2 cuts the text before it away).
    if (link.HasTarget) {
      ScanState t = ScanOf(line.View(), discard);
      t.Pass = 2;
      int q = start;
      add_target(link, ScanName(t, q, static_cast<unsigned char>(link.Closing)));
    } else {
      add_target(link, name);
    }
    links.push_back(link);
    ++count;
  });
  return count;
}

}  // namespace

std::uint32_t LinksOfLine(std::string_view line, std::uint32_t at, std::vector<LinkInfo>& links, std::string& targets) {
  const PhysicalLine piece{at, line.size(), static_cast<std::uint32_t>(line.size())};
  LineLayout cur;
  cur.Set(std::span<const PhysicalLine>(&piece, 1));
  return CollectLinksOf(Text(line), cur, links, targets);
}

namespace {

void Analyser::CollectLinks(LineRecord& rec) {
  rec.FirstLink = static_cast<std::uint32_t>(Result.Links.size());
  rec.LinkCount = CollectLinksOf(Line, Cur, Result.Links, Result.Targets);
}

void Analyser::Read(const LineRead& line) {
  Cur.Set(line.Layout);
  LineNumber = line.Number;
  Taken = Out.All.size();
  TextAt = Out.Written.size();
  if (Pass == 2) {
    // Pass 2 reads the lines of pass 1 again, each by its number.
    const auto k = static_cast<std::size_t>(line.Number - 1);
    Rec = k < Lines.size() ? Lines[k] : LineRecord{};
    return;
  }
  NoteCutLines(line.Layout);
  Line = Text(line.Line);
  Rec = LineRecord{};
  Rec.Begin = Cur.Begin;
  Rec.LineEnd = Cur.LineEnd;
  Rec.Kind = line.Kind;
  Rec.Word = line.Word;
  Word = line.WordAt;
  BeforeFirstSection = LastSection == -1;
}

void Analyser::Registered(const SectionRegistered& section) {
  const int n = section.Number;
  LastSection = n;
  Rec.Section = n;
  SectionInfo s;
  s.Number = n;
  s.Name = std::string(section.Name);
  s.Area = section.Area;
  s.Identifier = section.Identifier;
  s.Heading = Cur.Whole();
  const int p = HeadingNameAt(Line.View());
  s.NameRange = Cur.Span(p, Line.Length() + 1);
  s.Written = WrittenName(Line.View().substr(static_cast<std::size_t>(p - 1)));
  Result.Sections.push_back(std::move(s));
  if (section.Area >= 1 && section.Area <= static_cast<int>(Result.Areas.size())) {
    Result.Areas[static_cast<std::size_t>(section.Area - 1)].Sections.push_back(n);
  }
}

void Analyser::Opened(const AreaOpened& area) {
  AreaInfo a;
  a.Number = area.Number;
  a.Directive = Cur.Whole();
  Result.Areas.push_back(std::move(a));
}

void Analyser::Closed(const SectionClosed& section) {
  const auto n = static_cast<std::size_t>(section.Number);
  Counts[n] = static_cast<int>(section.Lines);
  PendingSizes[n] = static_cast<int>(section.Size);
}

void Analyser::Handled(const LineHandled& line) {
  if (Pass == 2) {
    // A line with errors of pass 1 would read otherwise once they are
    // mended: what pass 2 makes of it now says nothing.
    if (Clean || !Rec.Pass1Error) AddTaken(Taken, &Cur, 2, nullptr);
    if (Rec.Kind == LineKind::kBody) CheckCutLinks(Rec, line.Line);
    Forget();
    return;
  }
  LineRecord& rec = Rec;
  rec.Pass1Error = line.Errors;
  AddTaken(Taken, &Cur, 1, nullptr);
  if (rec.Kind == LineKind::kDirective) CheckDirective(rec, Word);
  if (rec.Kind == LineKind::kBody) {
    CollectLinks(rec);
    if (BeforeFirstSection && Line.View().find_first_not_of(' ') != std::string_view::npos) {
      Add(Cur.Whole(), DiagnosticId::kBodyBeforeSection, MessageOf(DiagnosticId::kBodyBeforeSection));
    }
  }
  Lines.push_back(rec);
  Forget();
}

void Analyser::Ended(const PassEnded& pass) {
  if (pass.Pass == 1) {
    // The "No sections" check, or nothing, after the loop.
    AddTaken(Taken, Lines.empty() ? nullptr : &Cur, 1, nullptr);
    Forget();
    LastSection = pass.LastSection;
    Clean = !pass.Errors;
    return;
  }
  Sizes = PendingSizes;
}

void Analyser::NoteCutLines(std::span<const PhysicalLine> layout) {
  for (const PhysicalLine& p : layout) {
    if (p.Span <= p.Kept) continue;
    CutLines.push_back({static_cast<std::uint32_t>(p.Start + p.Kept), static_cast<std::uint32_t>(p.Start + p.Span)});
    CutSpans.push_back(p.Span);
  }
}

// Room for the links and lines of the source, counted from above (a
// backslash before a bracket, a CR), so that the records of a large source
// are not held twice while a vector grows.
// The places of a byte in `bytes`, found block-wise.
template <class F>
void EachByte(std::string_view bytes, char ch, F&& at) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while ((p = static_cast<const char*>(std::memchr(p, ch, static_cast<std::size_t>(end - p)))) != nullptr) {
    at(static_cast<std::size_t>(p - bytes.data()));
    ++p;
  }
}

void ReserveFor(std::string_view bytes, std::vector<LinkInfo>& links, std::vector<LineRecord>& lines) {
  std::size_t brackets = 0, crs = 0;
  EachByte(bytes, '\\', [&](std::size_t i) { brackets += i + 1 < bytes.size() && (bytes[i + 1] == '<' || bytes[i + 1] == '[') ? 1 : 0; });
  EachByte(bytes, static_cast<char>(kCR), [&](std::size_t) { ++crs; });
  links.reserve(brackets);
  lines.reserve(crs + 1);
}

void Analyser::Pass1() {
  ReserveFor(Bytes.substr(0, TextSize), Result.Links, Lines);
  Session = std::make_unique<CompileSession>(Bytes, "the source in memory", Out);
  Pass = 1;
  try {
    Session->RunPass1(this);
  } catch (const FatalError&) {
    FatalSeen = true;
    // A fatal error of the reader names the physical line at fault: the
    // last one it read.
    ByteRange place{TextSize, TextSize};
    const std::span<const PhysicalLine> layout = Session->LastLayout();
    if (!layout.empty()) {
      const PhysicalLine& p = layout.back();
      place = {static_cast<std::uint32_t>(p.Start), static_cast<std::uint32_t>(p.Start + p.Span)};
      NoteCutLines(layout);
    }
    AddTaken(Taken, nullptr, 1, &place);
  }
}

void Analyser::CheckCutLinks(const LineRecord& rec, std::string_view stored) {
  if (stored.size() < static_cast<std::size_t>(Text::kMax) || rec.LinkCount == 0) return;
  const std::vector<read::FoundLink> found = read::FindLinks(stored, LastSection);
  std::size_t whole = 0;
  for (const read::FoundLink& l : found) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
  for (std::size_t k = whole; k < rec.LinkCount; ++k) {
    Add(Result.Links[rec.FirstLink + k].Range, DiagnosticId::kCutLinkNumber, MessageOf(DiagnosticId::kCutLinkNumber));
  }
}

void Analyser::Pass2() {
  if (FatalSeen || LastSection < 0) return;
  const std::size_t pass1_text = Out.Written.size();
  Pass = 2;
  Phase = 2;
  Counts.assign(static_cast<std::size_t>(LastSection + 1), 0);
  Sizes.assign(Counts.size(), -1);
  PendingSizes = Sizes;
  try {
    Session->RunPass2Counted(*this);
  } catch (const FatalError&) {
  } catch (const UncheckedFailure&) {
  }
  if (Clean) {
    Result.Pass2Ran = true;
    for (SectionInfo& s : Result.Sections) {
      s.BodySize = Sizes[static_cast<std::size_t>(s.Number)];
      s.Lines = Counts[static_cast<std::size_t>(s.Number)];
    }
  } else {
    Out.Written.resize(pass1_text);
  }
}

void Analyser::Finish() {
  Phase = 3;
  // Links and the sections they lead to, by the registered names (a name
  // is registered once: a second heading with it is an error).
  std::unordered_map<std::string_view, int> by_name;
  by_name.reserve(Result.Sections.size());
  for (const SectionInfo& s : Result.Sections) by_name.try_emplace(s.Name, s.Number);
  for (std::size_t i = 0; i < Result.Links.size(); ++i) {
    LinkInfo& link = Result.Links[i];
    const std::string_view target = Result.Target(link);
    const auto found = by_name.find(target);
    link.Section = target == kDummyName ? kDummySection : found != by_name.end() ? found->second : -1;
    if (link.Section >= 0 && link.Section < static_cast<int>(Result.Sections.size())) {
      ++Result.Sections[static_cast<std::size_t>(link.Section)].References;
    }
  }
  // Extents: a section runs to the line before the next directive that
  // opens a section or an area, or ends the pass; an area to the line
  // before the next area.
  for (SectionInfo& s : Result.Sections) s.Extent = s.Heading;
  for (AreaInfo& a : Result.Areas) a.Extent = a.Directive;
  {
    SectionInfo* open_section = nullptr;
    AreaInfo* open_area = nullptr;
    std::size_t next_section = 0, next_area = 0;
    for (const LineRecord& rec : Lines) {
      const bool is_area = rec.Word == Directive::kArea && next_area < Result.Areas.size() &&
                           Result.Areas[next_area].Directive.Begin == rec.Begin;
      if (rec.Word == Directive::kSection || rec.Word == Directive::kArea || rec.Word == Directive::kEnd) {
        open_section = nullptr;
      }
      if (is_area || rec.Word == Directive::kEnd) open_area = nullptr;
      if (rec.Section >= 0 && next_section < Result.Sections.size()) open_section = &Result.Sections[next_section++];
      if (is_area) open_area = &Result.Areas[next_area++];
      if (rec.Kind == LineKind::kComment && open_section == nullptr) continue;
      if (open_section != nullptr) open_section->Extent.End = rec.LineEnd;
      if (open_area != nullptr) open_area->Extent.End = rec.LineEnd;
    }
  }
  // Sections no link leads to; the first section is where a reader starts.
  for (const SectionInfo& s : Result.Sections) {
    if (s.Number == 0 || s.References != 0) continue;
    Add(s.NameRange, DiagnosticId::kUnreferencedSection, MessageOf(DiagnosticId::kUnreferencedSection, {s.Name}));
  }
  // Two sections with one identifier.
  std::map<int, const SectionInfo*> by_identifier;
  for (const SectionInfo& s : Result.Sections) {
    if (s.Identifier == -1) continue;
    const auto [it, fresh] = by_identifier.emplace(s.Identifier, &s);
    if (fresh) continue;
    const std::string identifier = std::to_string(s.Identifier);
    if (!Add(s.NameRange, DiagnosticId::kDuplicateIdentifier,
             MessageOf(DiagnosticId::kDuplicateIdentifier, {s.Name, identifier, it->second->Name}))) {
      continue;
    }
    Result.Diagnostics.back().Related.push_back(
        {it->second->NameRange, MessageOf(DiagnosticId::kIdentifierHolder, {it->second->Name, identifier})});
  }
  // Physical lines the reader cuts.
  for (std::size_t i = 0; i < CutLines.size(); ++i) {
    const std::uint64_t span = CutSpans[i];
    Add(CutLines[i], DiagnosticId::kLineCut,
        MessageOf(DiagnosticId::kLineCut, {std::to_string(span), std::to_string(span - Text::kMax)}));
  }
  // Line ends of LF alone, and of CR CR LF: the compiler ends a line at
  // the first CR and takes the CR LF after it as a line of its own.
  const LineEndCount ends = CountLineEnds(Bytes.substr(0, TextSize));
  if (ends.LfAlone != 0) {
    const auto at = static_cast<std::uint32_t>(ends.FirstLfAlone);
    Add({at, at + 1}, DiagnosticId::kLfLineEnd, MessageOf(DiagnosticId::kLfLineEnd, {std::to_string(ends.LfAlone)}));
  }
  if (ends.CrCrLf != 0) {
    const auto at = static_cast<std::uint32_t>(ends.FirstCrCrLf);
    Add({at, at + 3}, DiagnosticId::kCrCrLfLineEnd, MessageOf(DiagnosticId::kCrCrLfLineEnd, {std::to_string(ends.CrCrLf)}));
  }
  std::stable_sort(Result.Diagnostics.begin(), Result.Diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.Range.Begin < b.Range.Begin; });
  Result.CompilerOutput = std::move(Out.Written);
  Result.CtrlZ = TextSize != Bytes.size();
  Result.LineStarts.reserve(Lines.size());
  for (const LineRecord& rec : Lines) Result.LineStarts.push_back(rec.Begin);
}

Analysis Analyser::Run() {
  try {
    Pass1();
    Pass2();
    Finish();
  } catch (const std::bad_alloc&) {
    // A failure of the analysis itself, not of the source: no diagnostic
    // says it.
    Result = Analysis{};
    Result.Failure = "out of memory while the source was analysed";
  } catch (const UncheckedFailure& f) {
    Result = Analysis{};
    Result.Failure = f.What;
  }
  return std::move(Result);
}

}  // namespace

bool Analysis::HasErrors() const {
  return ErrorsLeftOut || std::any_of(Diagnostics.begin(), Diagnostics.end(), [](const Diagnostic& d) { return d.Level == Severity::kError; });
}

Analysis Analyse(std::string_view bytes, const AnalyseLimits& limits) { return Analyser(bytes, limits).Run(); }

}  // namespace helpc::lsp
