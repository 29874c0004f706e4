#include "analysis.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "compile/area.h"
#include "compile/registry.h"
#include "compile/session.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "read/contents.h"
#include "scan/body_scan.h"
#include "scan/classify.h"
#include "scan/line_reader.h"
#include "scan/name.h"

namespace helpc::lsp {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kCtrlZ = 26;

// ------------------------------------------------------------ line places

// Where the characters of one logical line stand in the source, from the
// places of its physical lines that the line reader noted: each keeps its
// first 255 bytes, and each but the last loses the backslash that
// continues it.
class LineLayout {
 public:
  void Set(const std::vector<PhysicalLine>& pieces) {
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

// ------------------------------------------------------------ the compiler's output

// Keeps the compiler's diagnostics as values, and their text as helpc
// prints it.
class PieceSink final : public DiagnosticSink {
 public:
  void Take(const helpc::Diagnostic& d) override {
    if (KeepText) All.append(PrintDiagnostic(d));
    Pieces.push_back(d);
  }
  bool KeepText = true;
  std::string All;
  std::vector<helpc::Diagnostic> Pieces;
};

// ------------------------------------------------------------ helpers

bool IsLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

int EditDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Drops every \'n' escape (quote and digits) from a heading's name text.
std::string WithoutIdentifiers(std::string_view s) {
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

// The help file of the analysis's pass 2: its bodies are counted and go
// nowhere, so that nothing is written to disk.
class NoHelpFile final : public FileSystem {
 public:
  bool Write(int, const unsigned char*, std::size_t count, std::size_t& written) override {
    written = count;
    return true;
  }
  bool Close(int) override { return true; }
};

// What pass 1 learnt of one logical line, for pass 2 and the extents.
struct LineRecord {
  std::uint32_t Begin = 0;
  std::uint32_t LineEnd = 0;
  LineKind Kind = LineKind::kBody;
  Directive Word = Directive::kNone;
  bool Pass1Error = false;
  bool Registered = false;  // a heading that registered its section with no error but "Section outside any area"
  int Section = -1;         // a heading that registered this section
  std::uint32_t FirstLink = 0;
  std::uint32_t LinkCount = 0;
};

class Analyser final : public LineHook {
 public:
  Analyser(std::string_view bytes, const AnalyseLimits& limits) : Bytes(bytes), Limits(limits) {
    Out.KeepText = limits.CompilerOutput;
    const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
    TextSize = static_cast<std::uint32_t>(z != nullptr ? static_cast<const char*>(z) - bytes.data() : bytes.size());
  }

  Analysis Run();

  bool Before(Compiler& c) override { return Pass == 1 ? Before1(c) : Before2(c); }
  void After(Compiler& c) override { Pass == 1 ? After1(c) : After2(c); }
  void AtEnd(Compiler& c) override;

 private:
  // Keeps a diagnostic, or counts it past the limit; whether it was kept.
  bool Add(ByteRange range, Severity level, std::string code, std::string message, int pass = 0, int line = 0) {
    if (Result.Diagnostics.size() >= Limits.MostDiagnostics) {
      ++Result.DiagnosticsLeftOut;
      Result.ErrorsLeftOut = Result.ErrorsLeftOut || level == Severity::kError;
      return false;
    }
    Diagnostic d;
    d.Range = range;
    d.Level = level;
    d.Code = std::move(code);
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
  // own (its text stays in Out.All).
  void Forget() {
    Out.Pieces.clear();
    Taken = 0;
  }
  void Pass1();
  void Pass2();
  bool Before1(Compiler& c);
  void After1(Compiler& c);
  bool Before2(Compiler& c);
  void After2(Compiler& c);
  void CollectLinks(LineRecord& rec);
  void AddTarget(LinkInfo& link, const Text& name) {
    link.TargetAt = static_cast<std::uint32_t>(Result.Targets.size());
    link.TargetLength = static_cast<std::uint8_t>(name.Length());
    Result.Targets.append(name.View());
  }
  void CheckDirective(const LineRecord& rec, int word);
  void CheckCutLinks(const LineRecord& rec, const Text& stored);
  void Finish();

  std::string_view Bytes;
  AnalyseLimits Limits;
  std::uint32_t TextSize = 0;  // the bytes before a ^Z
  PieceSink Out;
  std::unique_ptr<CompileSession> Session;
  std::vector<PhysicalLine> Layout;  // the reader's places of the line read
  std::vector<LineRecord> Lines;
  std::vector<ByteRange> CutLines;   // the physical lines the reader cuts, with their lengths
  std::vector<std::uint64_t> CutSpans;
  bool FatalSeen = false;
  Analysis Result;

  // The line in hand.
  int Pass = 1;
  LineLayout Cur;
  Text Line;  // as pass 1 read it
  LineRecord Rec;
  int Word = 0;
  int LastBefore = -1, AreaBefore = 0;
  bool BeforeFirstSection = false;
  std::size_t Taken = 0;  // diagnostics taken before the line

  // Pass 2.
  bool Clean = false;
  std::size_t Cursor = 0;
  std::vector<int> Counts;
};

void Analyser::AddTaken(std::size_t from, const LineLayout* line, int pass, const ByteRange* fatal_place) {
  for (std::size_t i = from; i < Out.Pieces.size(); ++i) {
    const helpc::Diagnostic& p = Out.Pieces[i];
    const bool fatal = p.Kind == DiagnosticKind::kFatal;
    const std::string message = p.Message.Str();
    const std::string code = CodeOfMessage(message, fatal);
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
    Add(range, Severity::kError, code, message, pass, static_cast<int>(p.Line));
  }
}

void Analyser::CheckDirective(const LineRecord& rec, int word) {
  const Text& t = Line;
  int end = word;
  while (end <= t.Length() && IsLetter(t.At(end))) ++end;
  const std::string written(t.View().substr(static_cast<std::size_t>(word - 1), static_cast<std::size_t>(end - word)));
  std::string lower;
  for (const char ch : written) lower += Lower(ch);
  const ByteRange range = Cur.Span(word - 1, end);
  static constexpr std::string_view kWords[] = {"area", "section", "end"};
  if (rec.Word == Directive::kNone) {
    for (const std::string_view w : kWords) {
      const int distance = EditDistance(lower, w);
      if (lower.starts_with(w) || (lower.size() >= 3 && distance <= (w.size() >= 5 ? 2 : 1))) {
        const bool case_only = lower.starts_with(w);
        const bool kept = Add(range, Severity::kWarning, "misspelt-directive",
            "\\" + written + " is no directive (" +
                (case_only ? "directive words are lower case: \\" : "did you mean \\") + std::string(w) +
                (case_only ? "" : "?") + "); the compiler ignores this line");
        if (kept) Result.Diagnostics.back().Fix = "\\" + std::string(w);
        return;
      }
    }
    return;
  }
  const std::string_view w = rec.Word == Directive::kArea ? kWords[0] : rec.Word == Directive::kSection ? kWords[1] : kWords[2];
  if (written.size() > w.size()) {
    Add(range, Severity::kWarning, "misspelt-directive",
        "\\" + written + " is read as \\" + std::string(w) + " followed by \"" + written.substr(w.size()) + "\"");
  }
}

void Analyser::CollectLinks(LineRecord& rec) {
  rec.FirstLink = static_cast<std::uint32_t>(Result.Links.size());
  rec.LinkCount = 0;
  // Most body lines hold no backslash, and so no link.
  if (std::memchr(Line.Chars, '\\', static_cast<std::size_t>(Line.Length())) == nullptr) return;
  DiscardSink discard;
  ScanState s = ScanOf(Line.View(), discard);
  const Text& line = Line;
  // Each link as the scan meets it: `name` is its target as pass 1 reads
  // it, and pass 2's too where the link holds no \=.
  ScanBodyLinks(s, 1, [&](int start, const Text& name, int& stop) {
    LinkInfo link;
    const unsigned char opening = line.At(start - 1);
    link.Closing = opening == '<' ? '>' : ']';
    link.Closed = stop <= line.Length();
    link.Range = Cur.Span(start - 2, link.Closed ? stop + 1 : line.Length() + 1);
    link.Text = Cur.Span(start, stop);
    link.Close = Cur.At(stop);
    for (int i = start; i < stop && i < line.Length(); ++i) {
      if (line.At(i) != '\\') continue;
      if (line.At(i + 1) == '=') {
        link.HasTarget = true;
        link.TargetText = Cur.Span(i + 2, stop);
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
      AddTarget(link, ScanName(t, q, static_cast<unsigned char>(link.Closing)));
    } else {
      AddTarget(link, name);
    }
    Result.Links.push_back(link);
    ++rec.LinkCount;
  });
}

bool Analyser::Before1(Compiler& c) {
  Cur.Set(Layout);
  for (const PhysicalLine& p : Layout) {
    if (p.Span <= p.Kept) continue;
    CutLines.push_back({static_cast<std::uint32_t>(p.Start + p.Kept), static_cast<std::uint32_t>(p.Start + p.Span)});
    CutSpans.push_back(p.Span);
  }
  Line = c.Scan.CurrentLine;
  Rec = LineRecord{};
  Rec.Begin = Cur.Begin;
  Rec.LineEnd = Cur.LineEnd;
  Word = 0;
  Rec.Kind = ClassifyLine(Line.View(), &Word);
  if (Rec.Kind == LineKind::kDirective) Rec.Word = DirectiveAt(Line.View(), Word);
  LastBefore = c.LastSection;
  AreaBefore = c.CurrentArea;
  BeforeFirstSection = c.CurrentSection == -1;
  Taken = Out.Pieces.size();
  return true;
}

void Analyser::After1(Compiler& c) {
  LineRecord& rec = Rec;
  rec.Pass1Error = Out.Pieces.size() != Taken;
  AddTaken(Taken, &Cur, 1, nullptr);

  if (rec.Kind == LineKind::kDirective) CheckDirective(rec, Word);
  if (rec.Kind == LineKind::kBody) {
    CollectLinks(rec);
    if (BeforeFirstSection && Line.View().find_first_not_of(' ') != std::string_view::npos) {
      Add(Cur.Whole(), Severity::kWarning, "body-before-section",
          "body line before the first section: the help file does not keep it");
    }
  }
  if (rec.Word == Directive::kSection && c.LastSection > LastBefore) {
    const int n = c.LastSection;
    rec.Section = n;
    rec.Registered = true;
    for (std::size_t i = Taken; i < Out.Pieces.size(); ++i) {
      if (!(Out.Pieces[i].Message == "Section outside any area")) rec.Registered = false;
    }
    SectionInfo s;
    s.Number = n;
    s.Name = std::string(reinterpret_cast<const char*>(c.Names.Chars[n]), c.Names.Length[n]);
    s.Area = c.CurrentArea;
    s.Identifier = c.SectionTable[n].Identifier;
    s.Heading = Cur.Whole();
    int p = 0;
    DirectiveAt(Line.View(), Word, &p);
    while (p <= Line.Length() && Line.At(p) == ' ') ++p;
    s.NameRange = Cur.Span(p, Line.Length() + 1);
    s.Written = WithoutIdentifiers(Line.View().substr(static_cast<std::size_t>(p - 1)));
    Result.Sections.push_back(std::move(s));
    if (c.CurrentArea >= 1 && c.CurrentArea <= static_cast<int>(Result.Areas.size())) {
      Result.Areas[static_cast<std::size_t>(c.CurrentArea - 1)].Sections.push_back(n);
    }
  }
  if (rec.Word == Directive::kArea && c.CurrentArea != AreaBefore) {
    AreaInfo a;
    a.Number = c.CurrentArea;
    a.Directive = Cur.Whole();
    Result.Areas.push_back(std::move(a));
  }
  Lines.push_back(rec);
  Forget();
}

void Analyser::AtEnd(Compiler& c) {
  if (Pass == 1) {
    Forget();
    return;
  }
  if (c.CurrentSection != -1) Counts[static_cast<std::size_t>(c.CurrentSection)] = static_cast<int>(c.SectionLineCount);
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
  EachByte(bytes, '\r', [&](std::size_t) { ++crs; });
  links.reserve(brackets);
  lines.reserve(crs + 1);
}

void Analyser::Pass1() {
  ReserveFor(Bytes.substr(0, TextSize), Result.Links, Lines);
  Session = std::make_unique<CompileSession>(Bytes, "the source in memory", Out);
  Compiler& c = Session->State();
  c.Source.Layout = &Layout;
  Pass = 1;
  try {
    Session->RunPass1(this);
    // The "No sections" check, or nothing, after the loop.
    AddTaken(Taken, Lines.empty() ? nullptr : &Cur, 1, nullptr);
  } catch (const FatalError&) {
    FatalSeen = true;
    // A fatal error of the reader names the physical line at fault: the
    // last one it read.
    ByteRange place{TextSize, TextSize};
    if (!Layout.empty()) {
      const PhysicalLine& p = Layout.back();
      place = {static_cast<std::uint32_t>(p.Start), static_cast<std::uint32_t>(p.Start + p.Span)};
      for (const PhysicalLine& q : Layout) {
        if (q.Span <= q.Kept) continue;
        CutLines.push_back({static_cast<std::uint32_t>(q.Start + q.Kept), static_cast<std::uint32_t>(q.Start + q.Span)});
        CutSpans.push_back(q.Span);
      }
    }
    AddTaken(Taken, nullptr, 1, &place);
  }
}

void Analyser::CheckCutLinks(const LineRecord& rec, const Text& stored) {
  if (stored.Length() < Text::kMax || rec.LinkCount == 0) return;
  const std::vector<read::FoundLink> found = read::FindLinks(stored.View(), Session->State().LastSection);
  std::size_t whole = 0;
  for (const read::FoundLink& l : found) whole += l.Kind != read::LinkKind::kCut ? 1 : 0;
  for (std::size_t k = whole; k < rec.LinkCount; ++k) {
    Add(Result.Links[rec.FirstLink + k].Range, Severity::kWarning, "cut-link-number",
        "pass 2 writes the link numbers into this line and cuts it at 255 characters: this link does not reach the "
        "help file whole");
  }
}

bool Analyser::Before2(Compiler& c) {
  if (Cursor >= Lines.size()) {
    // Pass 2 reads the very lines of pass 1; nothing is left to pair with.
    c.EndSeen = true;
    return false;
  }
  Rec = Lines[Cursor++];
  const bool heading = Rec.Word == Directive::kSection;
  if (heading && c.CurrentSection >= 0) Counts[static_cast<std::size_t>(c.CurrentSection)] = static_cast<int>(c.SectionLineCount);
  if (!Clean && heading && !Rec.Registered) {
    // A heading that pass 2 would not find again: the lines up to the
    // next heading belong to no section.
    if (c.CurrentSection != -1) FlushSection(c);
    c.CurrentSection = -1;
    StartBodies(c);
    return false;
  }
  Cur.Set(Layout);
  Taken = Out.Pieces.size();
  return true;
}

void Analyser::After2(Compiler& c) {
  // A line with errors of pass 1 would read otherwise once they are
  // mended: what pass 2 makes of it now says nothing.
  if (Clean || !Rec.Pass1Error) AddTaken(Taken, &Cur, 2, nullptr);
  if (Rec.Kind == LineKind::kBody) CheckCutLinks(Rec, c.Scan.CurrentLine);
  Forget();
}

void Analyser::Pass2() {
  Compiler& c = Session->State();
  if (FatalSeen || c.LastSection < 0) return;
  Clean = !c.Scan.ErrorSeen;
  const std::size_t pass1_text = Out.All.size();
  NoHelpFile no_help_file;
  AttachHelpFile(c.Help, no_help_file, 0, "the help file", NativeName(), FileIdentity());
  Pass = 2;
  Counts.assign(static_cast<std::size_t>(c.LastSection + 1), 0);
  std::vector<int> sizes(Counts.size(), -1);
  try {
    Session->RunPass2(this);
    if (Clean) {
      for (std::size_t n = 0; n < sizes.size(); ++n) sizes[n] = c.SectionTable[n].BodySize;
    }
  } catch (const FatalError&) {
  } catch (const UncheckedFailure&) {
  }
  AbandonHelpFile(c.Help);
  if (Clean) {
    Result.Pass2Ran = true;
    for (SectionInfo& s : Result.Sections) {
      s.BodySize = sizes[static_cast<std::size_t>(s.Number)];
      s.Lines = Counts[static_cast<std::size_t>(s.Number)];
    }
  } else {
    Out.All.resize(pass1_text);
  }
}

void Analyser::Finish() {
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
    Add(s.NameRange, Severity::kInformation, "unreferenced-section", "no link leads to section " + s.Name);
  }
  // Two sections with one identifier.
  std::map<int, const SectionInfo*> by_identifier;
  for (const SectionInfo& s : Result.Sections) {
    if (s.Identifier == -1) continue;
    const auto [it, fresh] = by_identifier.emplace(s.Identifier, &s);
    if (fresh) continue;
    if (!Add(s.NameRange, Severity::kWarning, "duplicate-identifier",
             "section " + s.Name + " has the identifier " + std::to_string(s.Identifier) + " of section " +
                 it->second->Name)) {
      continue;
    }
    Result.Diagnostics.back().Related.push_back(
        {it->second->NameRange, "section " + it->second->Name + " has identifier " + std::to_string(s.Identifier)});
  }
  // Physical lines the reader cuts, and line ends of LF alone.
  for (std::size_t i = 0; i < CutLines.size(); ++i) {
    const std::uint64_t span = CutSpans[i];
    Add(CutLines[i], Severity::kWarning, "line-cut",
        "physical line of " + std::to_string(span) + " characters: the compiler keeps the first 255 and drops the other " +
            std::to_string(span - Text::kMax) + " without a word");
  }
  // Line ends of LF alone, and of CR CR LF: the compiler ends a line at
  // the first CR and takes the CR LF after it as a line of its own.
  std::size_t lone = 0, doubled = 0;
  std::uint32_t first_lone = 0, first_doubled = 0;
  EachByte(Bytes.substr(0, TextSize), static_cast<char>(kLF), [&](std::size_t at) {
    const auto i = static_cast<std::uint32_t>(at);
    if (i == 0 || static_cast<unsigned char>(Bytes[i - 1]) != kCR) {
      if (lone++ == 0) first_lone = i;
    } else if (i >= 2 && static_cast<unsigned char>(Bytes[i - 2]) == kCR) {
      if (doubled++ == 0) first_doubled = i - 2;
    }
  });
  if (lone != 0) {
    Add({first_lone, first_lone + 1}, Severity::kWarning, "lf-line-end",
        "line end of LF alone (" + std::to_string(lone) +
            " in the file): the compiler ends lines at CR or CR LF only, so the lines around it run together");
  }
  if (doubled != 0) {
    Add({first_doubled, first_doubled + 3}, Severity::kWarning, "cr-cr-lf-line-end",
        "line end of CR CR LF (" + std::to_string(doubled) +
            " in the file): the compiler ends the line at the first CR and reads the CR LF after it as an empty line, "
            "so every such line is followed by an empty line");
  }
  std::stable_sort(Result.Diagnostics.begin(), Result.Diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.Range.Begin < b.Range.Begin; });
  Result.CompilerOutput = std::move(Out.All);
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

std::string CodeOfMessage(std::string_view message, bool fatal) {
  if (!fatal && message.starts_with("'") && message.ends_with("' undefined")) return "undefined-target";
  std::string code;
  for (const char ch : message) {
    const char l = Lower(ch);
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
      code += l;
    } else if (!code.empty() && code.back() != '-') {
      code += '-';
    }
  }
  while (!code.empty() && code.back() == '-') code.pop_back();
  return code.empty() ? "error" : code;
}

Analysis Analyse(std::string_view bytes, const AnalyseLimits& limits) { return Analyser(bytes, limits).Run(); }

}  // namespace helpc::lsp
