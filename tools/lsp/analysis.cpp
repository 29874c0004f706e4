#include "analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "compile/area.h"
#include "compile/dispatch.h"
#include "compile/registry.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "contents.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/body_scan.h"
#include "scan/classify.h"
#include "scan/line_reader.h"
#include "scan/name.h"

namespace helpc::lsp {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kCtrlZ = 26;

// ------------------------------------------------------------ line map

// One physical line: where it starts, how many bytes stand before its line
// end, and how many of them the reader keeps.
struct Physical {
  std::uint32_t Start = 0;
  std::uint32_t Span = 0;
  std::uint32_t Kept = 0;
};

// One logical line: the source byte of each of its characters.
struct Logical {
  std::vector<std::uint32_t> Offsets;
  std::uint32_t Begin = 0;    // the start of its first physical line
  std::uint32_t End = 0;      // just behind its last character: position L + 1
  std::uint32_t LineEnd = 0;  // the end of its last physical line, before the line end
};

enum class Step { kLine, kEnd, kMissingContinuation, kTooLong };

// The physical and logical lines of the source by the reader's rules: a CR
// (with one LF right after it) ends a line, a ^Z ends the text, a physical
// line keeps 255 characters, a line ending in a backslash goes on in the
// next physical line.
class LineMap {
 public:
  explicit LineMap(std::string_view bytes) : Bytes(bytes) {
    const void* z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
    Size = static_cast<std::uint32_t>(z != nullptr ? static_cast<const char*>(z) - bytes.data() : bytes.size());
  }

  // The next logical line; for a fatal step, `place` is the physical line
  // at fault.
  Step Next(Logical& line, ByteRange& place) {
    if (AtEnd()) return Step::kEnd;
    Physical p = ReadPhysical();
    line.Offsets.clear();
    line.Offsets.reserve(p.Kept);
    line.Begin = p.Start;
    for (std::uint32_t i = 0; i < p.Kept; ++i) line.Offsets.push_back(p.Start + i);
    while (!line.Offsets.empty() && Bytes[line.Offsets.back()] == '\\') {
      if (AtEnd()) {
        place = {p.Start, p.Start + p.Span};
        return Step::kMissingContinuation;
      }
      const Physical next = ReadPhysical();
      line.Offsets.pop_back();
      if (line.Offsets.size() + next.Kept > static_cast<std::size_t>(Text::kMax)) {
        place = {next.Start, next.Start + next.Span};
        return Step::kTooLong;
      }
      for (std::uint32_t i = 0; i < next.Kept; ++i) line.Offsets.push_back(next.Start + i);
      p = next;
    }
    line.End = line.Offsets.empty() ? p.Start : line.Offsets.back() + 1;
    line.LineEnd = p.Start + p.Span;
    if (line.End > line.LineEnd) line.LineEnd = line.End;
    return Step::kLine;
  }

  const std::vector<Physical>& Lines() const { return Phys; }
  std::uint32_t TextSize() const { return Size; }

 private:
  bool AtEnd() const { return Pos >= Size; }

  Physical ReadPhysical() {
    Physical p;
    p.Start = Pos;
    const void* cr = std::memchr(Bytes.data() + Pos, kCR, Size - Pos);
    const std::uint32_t stop =
        cr != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(cr) - Bytes.data()) : Size;
    p.Span = stop - Pos;
    p.Kept = std::min<std::uint32_t>(p.Span, Text::kMax);
    Pos = stop;
    if (cr != nullptr) {
      ++Pos;
      if (Pos < Size && static_cast<unsigned char>(Bytes[Pos]) == kLF) ++Pos;
    }
    Phys.push_back(p);
    return p;
  }

  std::string_view Bytes;
  std::uint32_t Size = 0;
  std::uint32_t Pos = 0;
  std::vector<Physical> Phys;
};

// The source byte of position `col` of a logical line; L + 1 and beyond
// stand just behind its last character.
std::uint32_t At(const Logical& line, int col) {
  if (col >= 1 && static_cast<std::size_t>(col) <= line.Offsets.size()) return line.Offsets[col - 1];
  return line.End;
}

// Positions from..to (to exclusive) of a logical line as source bytes.
ByteRange Span(const Logical& line, int from, int to) {
  const std::uint32_t b = At(line, from);
  std::uint32_t e = to - 1 >= 1 && static_cast<std::size_t>(to - 1) <= line.Offsets.size() ? At(line, to - 1) + 1 : At(line, to);
  if (e < b) e = b;
  return {b, e};
}

ByteRange WholeLine(const Logical& line) { return {line.Begin, line.LineEnd}; }

// ------------------------------------------------------------ the compiler's output

// Keeps the compiler's diagnostics as values, and their text as helpc
// prints it.
class PieceSink final : public DiagnosticSink {
 public:
  void Take(const helpc::Diagnostic& d) override {
    All.append(PrintDiagnostic(d));
    Pieces.push_back(d);
  }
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

// The source as a file for the compiler's reader: a temporary file that
// holds the bytes (a stream over memory would serve the reader's large
// unbuffered reads byte by byte).
std::FILE* OpenMemory(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  return f;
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

// What pass 1 learnt of one logical line.
struct LineRecord {
  Logical Map;
  Text Line;
  std::int64_t Number = 0;
  LineKind Kind = LineKind::kBody;
  Directive Word = Directive::kNone;
  bool Pass1Error = false;
  int Section = -1;        // a heading that registered this section
  bool Registered = false; // ... with no error but "Section outside any area"
  std::size_t FirstLink = 0;
  std::size_t LinkCount = 0;
};

class Analyser {
 public:
  explicit Analyser(std::string_view bytes) : Bytes(bytes), Map(bytes) {}

  Analysis Run();

 private:
  void Add(ByteRange range, Severity level, std::string code, std::string message, int pass = 0, int line = 0) {
    Diagnostic d;
    d.Range = range;
    d.Level = level;
    d.Code = std::move(code);
    d.Message = std::move(message);
    d.Pass = pass;
    d.Line = line;
    Result.Diagnostics.push_back(std::move(d));
  }
  // The compiler's diagnostics of one line (or of none, `line` null).
  void AddPrinted(const std::vector<helpc::Diagnostic>& pieces, std::size_t from, const LineRecord* line, int pass,
                  const ByteRange* fatal_place);
  void Pass1();
  void Pass2();
  void CollectLinks(LineRecord& rec);
  void CheckDirective(const LineRecord& rec, int word);
  void CheckCutLinks(const LineRecord& rec, const Text& stored);
  void Finish();

  std::string_view Bytes;
  LineMap Map;
  std::unique_ptr<Compiler> C;
  std::vector<LineRecord> Lines;
  PieceSink Out1;
  bool FatalSeen = false;
  Analysis Result;
  std::vector<Text> Targets;  // of Result.Links
};

void Analyser::AddPrinted(const std::vector<helpc::Diagnostic>& pieces, std::size_t from, const LineRecord* line, int pass,
                          const ByteRange* fatal_place) {
  for (std::size_t i = from; i < pieces.size(); ++i) {
    const helpc::Diagnostic& p = pieces[i];
    const bool fatal = p.Kind == DiagnosticKind::kFatal;
    const std::string message = p.Message.Str();
    const std::string code = CodeOfMessage(message, fatal);
    ByteRange range;
    if (fatal && fatal_place != nullptr) {
      range = *fatal_place;
    } else if (line == nullptr) {
      range = {0, 0};
    } else if (p.Column == 0) {
      range = WholeLine(line->Map);
    } else if (pass == 2 && p.Column > line->Line.Length() + 1) {
      range = {line->Map.End, line->Map.End};
    } else {
      range = Span(line->Map, p.Column, p.Column + 1);
    }
    Add(range, Severity::kError, code, message, pass, static_cast<int>(p.Line));
  }
}

void Analyser::CheckDirective(const LineRecord& rec, int word) {
  const Text& t = rec.Line;
  int end = word;
  while (end <= t.Length() && IsLetter(t.At(end))) ++end;
  const std::string written(t.View().substr(static_cast<std::size_t>(word - 1), static_cast<std::size_t>(end - word)));
  std::string lower;
  for (const char ch : written) lower += Lower(ch);
  const ByteRange range = Span(rec.Map, word - 1, end);
  static constexpr std::string_view kWords[] = {"area", "section", "end"};
  if (rec.Word == Directive::kNone) {
    for (const std::string_view w : kWords) {
      const int distance = EditDistance(lower, w);
      if (lower.starts_with(w) || (lower.size() >= 3 && distance <= (w.size() >= 5 ? 2 : 1))) {
        const bool case_only = lower.starts_with(w);
        Add(range, Severity::kWarning, "misspelt-directive",
            "\\" + written + " is no directive (" +
                (case_only ? "directive words are lower case: \\" : "did you mean \\") + std::string(w) +
                (case_only ? "" : "?") + "); the compiler ignores this line");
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
  DiscardSink discard;
  ScanState s = ScanOf(rec.Line.View(), discard);
  struct Found {
    int Escape, Start, Stop;
  };
  std::vector<Found> found;
  ScanBodyLinks(s, 1, [&](int start, const Text&, int& p) { found.push_back({start - 2, start, p}); });
  rec.FirstLink = Result.Links.size();
  rec.LinkCount = found.size();
  const Text& line = rec.Line;
  for (const Found& f : found) {
    LinkInfo link;
    const unsigned char opening = line.At(f.Start - 1);
    link.Closing = opening == '<' ? '>' : ']';
    link.Closed = f.Stop <= line.Length();
    link.Range = Span(rec.Map, f.Escape, link.Closed ? f.Stop + 1 : line.Length() + 1);
    link.Text = Span(rec.Map, f.Start, f.Stop);
    link.Close = At(rec.Map, f.Stop);
    for (int i = f.Start; i < f.Stop && i < line.Length(); ++i) {
      if (line.At(i) != '\\') continue;
      if (line.At(i + 1) == '=') {
        link.HasTarget = true;
        link.TargetText = Span(rec.Map, i + 2, f.Stop);
        break;
      }
      ++i;
    }
    // The target as pass 2 reads it, from a copy of the line.
    ScanState t = ScanOf(line.View(), discard);
    t.Pass = 2;
    int q = f.Start;
    Targets.push_back(ScanName(t, q, static_cast<unsigned char>(link.Closing)));
    link.Target = Targets.back().Str();
    Result.Links.push_back(std::move(link));
  }
}

void Analyser::Pass1() {
  C = std::make_unique<Compiler>();
  Compiler& c = *C;
  ResetTables(c);
  c.Scan.Out = &Out1;
  c.Scan.ErrorSeen = false;
  c.EndSeen = false;
  c.Scan.Pass = 1;
  c.CurrentSection = -1;
  c.Scan.LineNumber = 0;
  std::FILE* file = OpenMemory(Bytes);
  if (file != nullptr) AttachSource(c.Source, file, "the source in memory");
  ByteRange fatal_place{Map.TextSize(), Map.TextSize()};
  try {
    while (!c.EndSeen) {
      LineRecord rec;
      const Step step = Map.Next(rec.Map, fatal_place);
      const std::size_t before = Out1.Pieces.size();
      bool got = false;
      try {
        got = file != nullptr && ReadSourceLine(c.Source, c.Scan);
      } catch (const FatalError&) {
        if (step != Step::kMissingContinuation && step != Step::kTooLong) Result.ReaderAgrees = false;
        AddPrinted(Out1.Pieces, before, nullptr, 1, &fatal_place);
        throw;
      }
      if (!got) {
        if (step != Step::kEnd) Result.ReaderAgrees = false;
        break;
      }
      if (step != Step::kLine) {
        Result.ReaderAgrees = false;
        break;
      }
      rec.Line = c.Scan.CurrentLine;
      rec.Number = c.Scan.LineNumber;
      bool same = static_cast<int>(rec.Map.Offsets.size()) == rec.Line.Length();
      for (int i = 0; same && i < rec.Line.Length(); ++i) {
        same = static_cast<unsigned char>(Bytes[rec.Map.Offsets[static_cast<std::size_t>(i)]]) == rec.Line.Chars[i];
      }
      if (!same) Result.ReaderAgrees = false;

      int word = 0;
      rec.Kind = ClassifyLine(rec.Line.View(), &word);
      if (rec.Kind == LineKind::kDirective) rec.Word = DirectiveAt(rec.Line.View(), word);
      const int last_before = c.LastSection;
      const int area_before = c.CurrentArea;
      const bool before_first_section = c.CurrentSection == -1;
      ProcessLine(c);
      rec.Pass1Error = Out1.Pieces.size() != before;
      AddPrinted(Out1.Pieces, before, &rec, 1, nullptr);

      if (rec.Kind == LineKind::kDirective) CheckDirective(rec, word);
      if (rec.Kind == LineKind::kBody) {
        CollectLinks(rec);
        if (before_first_section && rec.Line.View().find_first_not_of(' ') != std::string_view::npos) {
          Add(WholeLine(rec.Map), Severity::kWarning, "body-before-section",
              "body line before the first section: the help file does not keep it");
        }
      }
      if (rec.Word == Directive::kSection && c.LastSection > last_before) {
        const int n = c.LastSection;
        rec.Section = n;
        rec.Registered = true;
        for (std::size_t i = before; i < Out1.Pieces.size(); ++i) {
          if (!(Out1.Pieces[i].Message == "Section outside any area")) rec.Registered = false;
        }
        SectionInfo s;
        s.Number = n;
        s.Name = std::string(reinterpret_cast<const char*>(c.Names.Chars[n]), c.Names.Length[n]);
        s.Area = c.CurrentArea;
        s.Identifier = c.SectionTable[n].Identifier;
        s.Heading = WholeLine(rec.Map);
        int p = 0;
        DirectiveAt(rec.Line.View(), word, &p);
        while (p <= rec.Line.Length() && rec.Line.At(p) == ' ') ++p;
        s.NameRange = Span(rec.Map, p, rec.Line.Length() + 1);
        s.Written = WithoutIdentifiers(rec.Line.View().substr(static_cast<std::size_t>(p - 1)));
        Result.Sections.push_back(std::move(s));
        if (c.CurrentArea >= 1 && c.CurrentArea <= static_cast<int>(Result.Areas.size())) {
          Result.Areas[static_cast<std::size_t>(c.CurrentArea - 1)].Sections.push_back(n);
        }
      }
      if (rec.Word == Directive::kArea && c.CurrentArea != area_before) {
        AreaInfo a;
        a.Number = c.CurrentArea;
        a.Directive = WholeLine(rec.Map);
        Result.Areas.push_back(std::move(a));
      }
      Lines.push_back(std::move(rec));
    }
    const std::size_t before = Out1.Pieces.size();
    if (c.LastSection < 0) {
      ReportError(c.Scan, "No sections", 0);
    } else {
      CloseLastArea(c);
    }
    AddPrinted(Out1.Pieces, before, Lines.empty() ? nullptr : &Lines.back(), 1, nullptr);
  } catch (const FatalError&) {
    FatalSeen = true;
  }
  CloseSource(c.Source);
}

void Analyser::CheckCutLinks(const LineRecord& rec, const Text& stored) {
  if (stored.Length() < Text::kMax || rec.LinkCount == 0) return;
  const std::vector<tool::LinkInfo> found = tool::FindLinks(stored.View(), C->LastSection);
  std::size_t whole = 0;
  for (const tool::LinkInfo& l : found) whole += l.Kind != tool::LinkKind::kCut ? 1 : 0;
  for (std::size_t k = whole; k < rec.LinkCount; ++k) {
    Add(Result.Links[rec.FirstLink + k].Range, Severity::kWarning, "cut-link-number",
        "pass 2 writes the link numbers into this line and cuts it at 255 characters: this link does not reach the "
        "help file whole");
  }
}

void Analyser::Pass2() {
  Compiler& c = *C;
  if (FatalSeen || c.LastSection < 0) return;
  const bool clean = !c.Scan.ErrorSeen;
  NoHelpFile no_help_file;
  AttachHelpFile(c.Help, no_help_file, 0, "the help file", NativeName(), FileIdentity());
  PieceSink out2;
  c.Scan.Out = &out2;
  c.EndSeen = false;
  c.Scan.Pass = 2;
  c.CurrentSection = -1;
  c.Scan.LineNumber = 0;
  std::vector<int> sizes(static_cast<std::size_t>(c.LastSection + 1), -1);
  std::vector<int> counts(sizes.size(), 0);
  try {
    StartBodies(c);
    for (const LineRecord& rec : Lines) {
      if (c.EndSeen) break;
      const bool heading = rec.Word == Directive::kSection;
      if (heading && c.CurrentSection >= 0) counts[static_cast<std::size_t>(c.CurrentSection)] = static_cast<int>(c.SectionLineCount);
      if (!clean && heading && !rec.Registered) {
        // A heading that pass 2 would not find again: the lines up to the
        // next heading belong to no section.
        if (c.CurrentSection != -1) FlushSection(c);
        c.CurrentSection = -1;
        StartBodies(c);
        continue;
      }
      c.Scan.CurrentLine = rec.Line;
      c.Scan.LineNumber = rec.Number;
      const std::size_t before = out2.Pieces.size();
      ProcessLine(c);
      // A line with errors of pass 1 would read otherwise once they are
      // mended: what pass 2 makes of it now says nothing.
      if (clean || !rec.Pass1Error) AddPrinted(out2.Pieces, before, &rec, 2, nullptr);
      if (rec.Kind == LineKind::kBody) CheckCutLinks(rec, c.Scan.CurrentLine);
    }
    if (c.CurrentSection != -1) {
      counts[static_cast<std::size_t>(c.CurrentSection)] = static_cast<int>(c.SectionLineCount);
      FlushSection(c);
    }
    if (clean) {
      for (std::size_t n = 0; n < sizes.size(); ++n) sizes[n] = c.SectionTable[n].BodySize;
    }
  } catch (const FatalError&) {
  } catch (const UncheckedFailure&) {
  }
  AbandonHelpFile(c.Help);
  if (clean) {
    Result.Pass2Ran = true;
    Out1.All += out2.All;
    for (SectionInfo& s : Result.Sections) {
      s.BodySize = sizes[static_cast<std::size_t>(s.Number)];
      s.Lines = counts[static_cast<std::size_t>(s.Number)];
    }
  }
}

void Analyser::Finish() {
  const Compiler& c = *C;
  // Links and the sections they lead to.
  for (std::size_t i = 0; i < Result.Links.size(); ++i) {
    LinkInfo& link = Result.Links[i];
    link.Section = Targets[i] == kDummyName ? kDummySection : FindSection(c.Names, c.LastSection, Targets[i]);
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
                           Result.Areas[next_area].Directive.Begin == rec.Map.Begin;
      if (rec.Word == Directive::kSection || rec.Word == Directive::kArea || rec.Word == Directive::kEnd) {
        open_section = nullptr;
      }
      if (is_area || rec.Word == Directive::kEnd) open_area = nullptr;
      if (rec.Section >= 0 && next_section < Result.Sections.size()) open_section = &Result.Sections[next_section++];
      if (is_area) open_area = &Result.Areas[next_area++];
      if (rec.Kind == LineKind::kComment && open_section == nullptr) continue;
      if (open_section != nullptr) open_section->Extent.End = rec.Map.LineEnd;
      if (open_area != nullptr) open_area->Extent.End = rec.Map.LineEnd;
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
    Add(s.NameRange, Severity::kWarning, "duplicate-identifier",
        "section " + s.Name + " has the identifier " + std::to_string(s.Identifier) + " of section " + it->second->Name);
    Result.Diagnostics.back().Related.push_back(
        {it->second->NameRange, "section " + it->second->Name + " has identifier " + std::to_string(s.Identifier)});
  }
  // Physical lines the reader cuts, and line ends of LF alone.
  for (const Physical& p : Map.Lines()) {
    if (p.Span <= p.Kept) continue;
    Add({p.Start + p.Kept, p.Start + p.Span}, Severity::kWarning, "line-cut",
        "physical line of " + std::to_string(p.Span) + " characters: the compiler keeps the first 255 and drops the other " +
            std::to_string(p.Span - p.Kept) + " without a word");
  }
  std::size_t lone = 0;
  std::uint32_t first_lone = 0;
  for (std::uint32_t i = 0; i < Map.TextSize(); ++i) {
    if (static_cast<unsigned char>(Bytes[i]) == kLF && (i == 0 || static_cast<unsigned char>(Bytes[i - 1]) != kCR)) {
      if (lone++ == 0) first_lone = i;
    }
  }
  if (lone != 0) {
    Add({first_lone, first_lone + 1}, Severity::kWarning, "lf-line-end",
        "line end of LF alone (" + std::to_string(lone) +
            " in the file): the compiler ends lines at CR or CR LF only, so the lines around it run together");
  }
  std::stable_sort(Result.Diagnostics.begin(), Result.Diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.Range.Begin < b.Range.Begin; });
  Result.CompilerOutput = std::move(Out1.All);
}

Analysis Analyser::Run() {
  try {
    Pass1();
    Pass2();
    Finish();
  } catch (const std::bad_alloc&) {
    Result = Analysis{};
    Add({0, 0}, Severity::kError, "out-of-memory", "out of memory while the source was analysed");
  } catch (const UncheckedFailure& f) {
    Add({0, 0}, Severity::kError, "unchecked-failure", f.What);
  }
  return std::move(Result);
}

}  // namespace

bool Analysis::HasErrors() const {
  return std::any_of(Diagnostics.begin(), Diagnostics.end(), [](const Diagnostic& d) { return d.Level == Severity::kError; });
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

Analysis Analyse(std::string_view bytes) { return Analyser(bytes).Run(); }

}  // namespace helpc::lsp
