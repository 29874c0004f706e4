#include "compile/threaded_pass.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "compile/body_line.h"
#include "compile/dispatch.h"
#include "compile/section.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/file_system.h"
#include "ground/records.h"
#include "scan/classify.h"
#include "scan/line_reader.h"
#include "scan/quick_scan.h"

namespace helpc {

namespace {

// A chunk ends with the first line that takes it to this many bytes.
// Larger chunks hand on less often (each hand-on may wake a thread); more
// of them in flight keep more builders busy, in more memory.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kMostChunks = 12;
// A chunk holds two kinds of record. A line: kLineRecord, its length,
// where its first backslash stands (its length when it holds none; 0 when
// that was not looked for), its characters. A run of lines without a
// backslash as they lie in the source, each ended by a CR and at most one
// LF after it: kPlainRun, the count of its bytes and of its lines (32 bits
// each), its bytes; the builders cut its lines apart. Lines that pass 2
// leaves alone (comments, \area and unknown directives), and in pass 1
// the runs of lines without a backslash too: kSkipped and their count (32
// bits).
constexpr unsigned char kLineRecord = 0;
constexpr unsigned char kPlainRun = 1;
constexpr unsigned char kSkipped = 2;
constexpr std::size_t kSkipHead = 5;
// A chunk also ends at so many lines (comments take no room in it).
constexpr std::uint32_t kChunkLines = 1u << 20;
constexpr std::size_t kLineHead = 3;
constexpr std::size_t kRunHead = 9;
constexpr std::size_t kChunkRoom = kChunkBytes + kRunHead + SourceReader::kBlockSize;

// What the taker does at a line of a chunk besides storing body lines.
enum class LineStep : unsigned char {
  kSkip,      // a comment or a directive that pass 2 leaves alone
  kHeading,   // a \section line; its stored heading follows in Stored when Valid
  kReported,  // a body line whose scan reported something; its stored line follows
  kDirective, // pass 1: an \area or \section line, at Found in the chunk's lines
};

struct LineEvent {
  LineStep Step = LineStep::kSkip;
  bool Valid = false;         // kHeading: the heading named a section
  std::uint32_t Line = 0;     // the line's index in the chunk
  std::uint32_t Lines = 1;    // kSkip: the lines skipped from there
  std::size_t StoredAt = 0;   // where the stored lines stood when it came
  std::size_t ReportsEnd = 0; // its diagnostics end here in Reports
  int Found = -1;             // kHeading: the section the lookup gave; kDirective: where the line stands
  int Count = 0;              // kDirective: the line's length
  int Word = 0;               // kDirective: where its directive's word starts
};

constexpr std::size_t kNoSkipped = ~std::size_t{0};
constexpr std::size_t kStoredRoom = kChunkRoom + kChunkRoom / 4;
constexpr std::size_t kEventsRoom = 256;

template <typename T>
std::vector<T> WithRoom(std::size_t n) {
  std::vector<T> v;
  v.reserve(n);
  return v;
}

struct Chunk {
  // Read: whole logical lines, each LineNumber one more than the one before.
  std::unique_ptr<unsigned char[]> Lines = std::make_unique_for_overwrite<unsigned char[]>(kChunkRoom);
  std::size_t LinesUsed = 0;
  std::uint32_t Count = 0;
  // Where the last record stands when it is a kSkipped one.
  std::size_t SkippedAt = kNoSkipped;
  std::int64_t FirstLine = 0;
  bool Last = false;  // the reading of the pass ended with this chunk
  // How the reading ended, after the lines of the chunk, and what it
  // reported before it ended.
  std::exception_ptr ReadFailure;
  std::vector<Diagnostic> ReadReports;

  // Built: the stored body lines and headings, back to back, and the steps
  // between them, with their diagnostics.
  // Had with the chunk, before the threads start (a builder then needs
  // no memory of its own for an ordinary chunk); it grows only for lines
  // whose links' numbers take more room than the lines themselves.
  std::unique_ptr<unsigned char[]> Stored = std::make_unique_for_overwrite<unsigned char[]>(kStoredRoom);
  std::size_t StoredRoom = kStoredRoom;
  std::size_t StoredUsed = 0;
  std::vector<LineEvent> Events = WithRoom<LineEvent>(kEventsRoom);
  std::vector<Diagnostic> Reports;
  std::exception_ptr BuildFailure;

  void Clear() {
    LinesUsed = 0;
    Count = 0;
    SkippedAt = kNoSkipped;
    Last = false;
    ReadFailure = nullptr;
    ReadReports.clear();
    StoredUsed = 0;
    Events.clear();
    Reports.clear();
    BuildFailure = nullptr;
  }
};

// Keeps the diagnostics handed to it in a vector of the chunk's.
class KeptReports final : public DiagnosticSink {
 public:
  std::vector<Diagnostic>* To = nullptr;
  void Take(const Diagnostic& d) override { To->push_back(d); }
};

void AddLine(Chunk& k, const unsigned char* chars, int count, int backslash_from) {
  k.SkippedAt = kNoSkipped;
  unsigned char* at = k.Lines.get() + k.LinesUsed;
  at[0] = kLineRecord;
  at[1] = static_cast<unsigned char>(count);
  at[2] = static_cast<unsigned char>(backslash_from);
  std::memcpy(at + kLineHead, chars, static_cast<std::size_t>(count));
  k.LinesUsed += kLineHead + static_cast<std::size_t>(count);
  ++k.Count;
}

// A run of at most one block's bytes.
void AddPlainRun(Chunk& k, const unsigned char* bytes, std::size_t size, std::size_t lines) {
  k.SkippedAt = kNoSkipped;
  unsigned char* at = k.Lines.get() + k.LinesUsed;
  at[0] = kPlainRun;
  Put32(at + 1, static_cast<std::uint32_t>(size));
  Put32(at + 5, static_cast<std::uint32_t>(lines));
  std::memcpy(at + kRunHead, bytes, size);
  k.LinesUsed += kRunHead + size;
  k.Count += static_cast<std::uint32_t>(lines);
}

void AddSkipped(Chunk& k, std::uint32_t lines = 1) {
  k.Count += lines;
  if (k.SkippedAt != kNoSkipped) {
    unsigned char* at = k.Lines.get() + k.SkippedAt;
    Put32(at + 1, Get32(at + 1) + lines);
    return;
  }
  k.SkippedAt = k.LinesUsed;
  unsigned char* at = k.Lines.get() + k.LinesUsed;
  at[0] = kSkipped;
  Put32(at + 1, lines);
  k.LinesUsed += kSkipHead;
}

// What the reader does with a line that holds a backslash.
enum class LineUse { kKeep, kSkip, kEnd };

LineUse UseOf(const LineView& line, int pass) {
  const std::string_view text(reinterpret_cast<const char*>(line.Chars), static_cast<std::size_t>(line.Count));
  int word = 0;
  switch (ClassifyLine(text, &word)) {
    case LineKind::kBody: return LineUse::kKeep;
    case LineKind::kComment: return LineUse::kSkip;
    case LineKind::kDirective: break;
  }
  switch (DirectiveAt(text, word)) {
    case Directive::kSection: return LineUse::kKeep;
    case Directive::kEnd: return LineUse::kEnd;
    case Directive::kArea: return pass == 1 ? LineUse::kKeep : LineUse::kSkip;  // nothing in pass 2
    case Directive::kNone: break;
  }
  return LineUse::kSkip;
}

// The chunks in flight, in a ring of slots: the reader fills slot n % size
// with chunk n once the taker has given it back, builders take the chunks
// in the order read, the taker takes them built in the same order.
class ChunkRing {
 public:
  explicit ChunkRing(std::size_t slots) : Slots(slots), States(slots, State::kFree) {}

  // The slot for chunk n, once free; nullptr when the pass is given up.
  Chunk* ForReading(std::uint64_t n) {
    std::unique_lock lock(M);
    FreeSlot.wait(lock, [&] { return Stopped || States[n % Slots.size()] == State::kFree; });
    if (Stopped) return nullptr;
    return &Slots[n % Slots.size()];
  }

  void Read(std::uint64_t n, bool last) {
    {
      std::lock_guard lock(M);
      States[n % Slots.size()] = State::kRead;
      ReadCount = n + 1;
      ReadEnded = last;
    }
    ReadSlot.notify_one();
  }

  // The next chunk to build and its number; nullptr when there is none
  // left.
  Chunk* ForBuilding(std::uint64_t& n) {
    std::unique_lock lock(M);
    ReadSlot.wait(lock, [&] { return Stopped || BuildNext < ReadCount || ReadEnded; });
    if (Stopped || BuildNext == ReadCount) return nullptr;
    n = BuildNext++;
    return &Slots[n % Slots.size()];
  }

  void Built(std::uint64_t n) {
    {
      std::lock_guard lock(M);
      States[n % Slots.size()] = State::kBuilt;
    }
    BuiltSlot.notify_one();
  }

  Chunk& ForTaking(std::uint64_t n) {
    std::unique_lock lock(M);
    BuiltSlot.wait(lock, [&] { return States[n % Slots.size()] == State::kBuilt; });
    return Slots[n % Slots.size()];
  }

  void Taken(std::uint64_t n) {
    {
      std::lock_guard lock(M);
      States[n % Slots.size()] = State::kFree;
    }
    FreeSlot.notify_one();
  }

  void Stop() {
    {
      std::lock_guard lock(M);
      Stopped = true;
    }
    FreeSlot.notify_all();
    ReadSlot.notify_all();
  }

 private:
  enum class State : unsigned char { kFree, kRead, kBuilt };
  std::mutex M;
  std::condition_variable FreeSlot, ReadSlot, BuiltSlot;
  std::vector<Chunk> Slots;
  std::vector<State> States;
  std::uint64_t ReadCount = 0;
  std::uint64_t BuildNext = 0;
  bool ReadEnded = false;
  bool Stopped = false;
};

// The reading of pass 2: the loop of the one-thread pass short of handling
// the lines, each line put into the chunk instead. The reader keeps a scan
// state of its own (its line and LineNumber); what it reports is kept with
// the chunk that its failure ends.
class Reader {
 public:
  Reader(SourceReader& r, int pass, std::int64_t line_number) : Source(r) {
    Scan.Pass = pass;
    Scan.LineNumber = line_number;
    Scan.Out = &Kept;
  }

  void Run(ChunkRing& ring) {
    for (std::uint64_t n = 0;; ++n) {
      Chunk* k = ring.ForReading(n);
      if (k == nullptr) return;
      k->Clear();
      k->FirstLine = Scan.LineNumber + 1;
      Kept.To = &k->ReadReports;
      bool last = true;
      try {
        last = Fill(*k);
        if (last && Scan.Pass == 2) EndReread(Source);
      } catch (...) {
        k->ReadFailure = std::current_exception();
        last = true;
      }
      k->Last = last;
      ring.Read(n, last);
      if (last) return;
    }
  }

  ScanState Scan;
  bool EndSeen = false;
  // Pass 1: the last line read, as the one-thread loop leaves it in
  // CurrentLine while no section is registered ("No sections" shows it).
  Text LastLine;

 private:
  void KeepLast(const unsigned char* chars, std::size_t count) {
    if (Scan.Pass != 1) return;
    LastLine.Clear();
    LastLine.Append({reinterpret_cast<const char*>(chars), count});
  }

  // The last line of a plain run (each of its lines ends with a CR and at
  // most one LF), cut to 255 characters as the reader cuts it.
  void KeepLastOfRun(const unsigned char* bytes, std::size_t size) {
    if (Scan.Pass != 1 || size == 0) return;
    std::size_t end = size;
    if (bytes[end - 1] == '\n') --end;
    --end;  // its CR
    std::size_t from = end;
    while (from > 0 && bytes[from - 1] != '\r' && bytes[from - 1] != '\n') --from;
    const std::size_t span = end - from;
    KeepLast(bytes + from, span < static_cast<std::size_t>(Text::kMax) ? span : static_cast<std::size_t>(Text::kMax));
  }

  // True when the reading of the pass ended.
  bool Fill(Chunk& k) {
    LastInChunk = kNoLine;
    const bool ended = FillLines(k);
    // The last line kept in the chunk is copied once, at its end.
    if (LastInChunk != kNoLine) {
      const unsigned char* at = k.Lines.get() + LastInChunk;
      KeepLast(at + kLineHead, at[1]);
    }
    return ended;
  }

  bool FillLines(Chunk& k) {
    LineView line;
    // Pass 1 keeps nothing of most lines: its chunks end at so many bytes
    // of source gone over, so that the builders share them.
    std::size_t covered = 0;
    while (k.LinesUsed < kChunkBytes && covered < kChunkSource && k.Count < kChunkLines) {
      // The lines that SkipPlainLines goes over lie in the block, at most
      // a block of them: the chunk has room for them.
      const std::size_t from = Source.Pos;
      const std::size_t lines = SkipPlainLines(Source, Scan);
      if (lines != 0 && Scan.Pass == 1) {
        // Pass 1 has nothing to check in them: they are only counted.
        LastInChunk = kNoLine;
        KeepLastOfRun(Source.Block.get() + from, Source.Pos - from);
        AddSkipped(k, static_cast<std::uint32_t>(lines));
        covered += Source.Pos - from;
      } else if (lines != 0) {
        AddPlainRun(k, Source.Block.get() + from, Source.Pos - from, lines);
      }
      if (k.LinesUsed >= kChunkBytes) break;
      if (!ReadSourceLineInPlace(Source, Scan, line)) return true;
      covered += static_cast<std::size_t>(line.Count) + 2;
      const LineUse use = line.BackslashFrom < line.Count ? UseOf(line, Scan.Pass) : LineUse::kKeep;
      if (use == LineUse::kKeep) {
        if (Scan.Pass == 1) LastInChunk = k.LinesUsed;
        AddLine(k, line.Chars, line.Count, line.BackslashFrom);
        continue;
      }
      LastInChunk = kNoLine;
      KeepLast(line.Chars, static_cast<std::size_t>(line.Count));
      if (use == LineUse::kEnd) {
        EndSeen = true;
        return true;
      }
      AddSkipped(k);
    }
    return false;
  }

  static constexpr std::size_t kNoLine = ~std::size_t{0};
  static constexpr std::size_t kChunkSource = 4 * kChunkBytes;
  // Pass 1: where the last line read stands in the chunk, when it was kept.
  std::size_t LastInChunk = kNoLine;

  SourceReader& Source;
  KeptReports Kept;
};

// Turns the lines of a chunk into what the taker stores and reports, as
// the one-thread loop handles them (ProcessLineInPlace), the section buffer
// and the help file left out.
class Builder {
 public:
  Builder(const Compiler& c, int pass) : Names(c.Names), LastSection(c.LastSection) {
    Scan.Pass = pass;
    Scan.Out = &Kept;
  }

  void Run(ChunkRing& ring) {
    std::uint64_t n = 0;
    while (Chunk* k = ring.ForBuilding(n)) {
      Rebuild(*k);
      ring.Built(n);
    }
  }

  // Builds the chunk again from its lines, whatever an earlier build left.
  void Rebuild(Chunk& k) {
    k.StoredUsed = 0;
    k.Events.clear();
    k.Reports.clear();
    k.BuildFailure = nullptr;
    try {
      Build(k);
    } catch (...) {
      k.BuildFailure = std::current_exception();
    }
  }

 private:
  // Room for one more stored line (a length byte and 255 characters). The
  // stored lines of a chunk take about as much as its lines read (the
  // links' numbers take a little more).
  unsigned char* Room(Chunk& k) {
    const std::size_t need = k.StoredUsed + 1 + Text::kMax;
    if (k.StoredRoom < need) {
      const std::size_t room = need + need / 4;
      auto grown = std::make_unique_for_overwrite<unsigned char[]>(room);
      std::memcpy(grown.get(), k.Stored.get(), k.StoredUsed);
      k.Stored = std::move(grown);
      k.StoredRoom = room;
    }
    return k.Stored.get() + k.StoredUsed;
  }

  void Store(Chunk& k, const Text& line) {
    unsigned char* at = Room(k);
    at[0] = static_cast<unsigned char>(line.Length());
    std::memcpy(at + 1, line.Chars, static_cast<std::size_t>(line.Length()));
    k.StoredUsed += 1 + static_cast<std::size_t>(line.Length());
  }

  void Note(Chunk& k, LineStep step, std::uint32_t line, std::size_t stored_at) {
    LineEvent e;
    e.Step = step;
    e.Line = line;
    e.StoredAt = stored_at;
    e.ReportsEnd = k.Reports.size();
    k.Events.push_back(e);
  }

  void Build(Chunk& k) {
    Kept.To = &k.Reports;
    const unsigned char* at = k.Lines.get();
    const unsigned char* const end = at + k.LinesUsed;
    std::uint32_t i = 0;
    while (at != end) {
      if (at[0] == kSkipped) {
        const std::uint32_t lines = static_cast<std::uint32_t>(Get32(at + 1));
        if (Scan.Pass == 2) {
          Note(k, LineStep::kSkip, i, k.StoredUsed);
          k.Events.back().Lines = lines;
        }
        i += lines;
        at += kSkipHead;
        continue;
      }
      if (at[0] == kPlainRun) {
        const std::size_t size = Get32(at + 1);
        at += kRunHead;
        i += static_cast<std::uint32_t>(CutPlainRun(k, at, size));
        at += size;
        continue;
      }
      const int count = at[1];
      const int backslash_from = at[2];
      const unsigned char* chars = at + kLineHead;
      at += kLineHead + static_cast<std::size_t>(count);
      if (Scan.Pass == 1) {
        if (backslash_from != count) CheckLine(k, i, chars, count, backslash_from);
      } else if (backslash_from == count) {
        StorePlain(k, chars, count);
      } else {
        BuildLine(k, i, chars, count, backslash_from);
      }
      ++i;
    }
  }

  void StorePlain(Chunk& k, const unsigned char* chars, int count) {
    unsigned char* room = Room(k);
    room[0] = static_cast<unsigned char>(count);
    std::memcpy(room + 1, chars, static_cast<std::size_t>(count));
    k.StoredUsed += 1 + static_cast<std::size_t>(count);
  }

  // The lines of a plain run, each cut to 255 characters as the reader
  // cuts it; their count.
  std::size_t CutPlainRun(Chunk& k, const unsigned char* bytes, std::size_t size) {
    std::size_t lines = 0;
    std::size_t pos = 0;
    while (pos != size) {
      const auto* cr = static_cast<const unsigned char*>(std::memchr(bytes + pos, '\r', size - pos));
      const std::size_t span = static_cast<std::size_t>(cr - bytes) - pos;
      StorePlain(k, bytes + pos, span < static_cast<std::size_t>(Text::kMax) ? static_cast<int>(span) : Text::kMax);
      ++lines;
      pos += span + 1;
      if (pos != size && bytes[pos] == '\n') ++pos;
    }
    return lines;
  }

  // Pass 1: a line with a backslash checked as the one-thread loop checks
  // it; a directive that registers is left to the taker.
  void CheckLine(Chunk& k, std::uint32_t i, const unsigned char* chars, int count, int backslash_from) {
    const std::string_view text(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(count));
    int word = 0;
    switch (ClassifyLine(text, &word)) {
      case LineKind::kComment:
        return;
      case LineKind::kDirective: {
        const Directive d = DirectiveAt(text, word);
        if (d != Directive::kSection && d != Directive::kArea) return;
        LineEvent e;
        e.Step = LineStep::kDirective;
        e.Line = i;
        e.ReportsEnd = k.Reports.size();
        e.Found = static_cast<int>(chars - k.Lines.get());
        e.Count = count;
        e.Word = word;
        k.Events.push_back(e);
        return;
      }
      case LineKind::kBody:
        break;
    }
    if (QuickBodyCheck(chars, count, backslash_from)) return;
    Scan.CurrentLine = Text(text);
    Scan.LineNumber = k.FirstLine + i;
    const std::size_t before = k.Reports.size();
    // Pass 1 resolves no link: the names are not looked at.
    ScanBodyLine(Scan, Names, -1);
    if (k.Reports.size() != before) Note(k, LineStep::kReported, i, k.StoredUsed);
  }

  void BuildLine(Chunk& k, std::uint32_t i, const unsigned char* chars, int count, int backslash_from) {
    const std::string_view text(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(count));
    const std::size_t stored_at = k.StoredUsed;
    int word = 0;
    switch (ClassifyLine(text, &word)) {
      case LineKind::kComment:
        Note(k, LineStep::kSkip, i, stored_at);
        return;
      case LineKind::kDirective: {
        Scan.CurrentLine = Text(text);
        Scan.LineNumber = k.FirstLine + i;
        int after = 0;
        if (DirectiveAt(text, word, &after) != Directive::kSection) {
          // The reader drops these (UseOf) and \end ends its reading; a
          // line kept all the same would be left alone like them.
          Note(k, LineStep::kSkip, i, stored_at);
          return;
        }
        const HeadingScan heading = ScanHeading(Scan, after);
        LineEvent e;
        e.Step = LineStep::kHeading;
        e.Line = i;
        e.StoredAt = stored_at;
        e.ReportsEnd = k.Reports.size();
        e.Valid = heading.Valid;
        if (heading.Valid) {
          e.Found = FindSection(Names, LastSection, heading.Name);
          Store(k, Scan.CurrentLine);
        }
        k.Events.push_back(e);
        return;
      }
      case LineKind::kBody:
        break;
    }
    const LineView line{chars, count, false, backslash_from};
    const int length = BuildStoredLine(Names, LastSection, line, Room(k));
    if (length >= 0) {
      k.StoredUsed += 1 + static_cast<std::size_t>(length);
      return;
    }
    Scan.CurrentLine = Text(text);
    Scan.LineNumber = k.FirstLine + i;
    const std::size_t before = k.Reports.size();
    ScanBodyLine(Scan, Names, LastSection);
    if (k.Reports.size() != before) Note(k, LineStep::kReported, i, stored_at);
    Store(k, Scan.CurrentLine);
  }

  const SectionNames& Names;
  const int LastSection;
  ScanState Scan;
  KeptReports Kept;
};

// The taker: the chunks in order, each one's steps as the one-thread loop
// takes them, on the compiler state itself.
class Taker {
 public:
  explicit Taker(Compiler& c) : C(c) {}

  void Take(Chunk& k) {
    if (k.BuildFailure) std::rethrow_exception(k.BuildFailure);
    if (C.Scan.Pass == 1) {
      TakeChecked(k);
    } else {
      TakeBuilt(k);
    }
    if (k.ReadFailure) {
      for (const Diagnostic& d : k.ReadReports) {
        if (d.Kind == DiagnosticKind::kLocated) C.Scan.ErrorSeen = true;
        C.Scan.Out->Take(d);
      }
      std::rethrow_exception(k.ReadFailure);
    }
  }

 private:
  // Pass 1: the reports in order, and the directives on the compiler state
  // between them, as the one-thread loop meets them.
  void TakeChecked(Chunk& k) {
    K = &k;
    Report = 0;
    for (const LineEvent& e : k.Events) {
      HandOn(e.ReportsEnd);
      if (e.Step != LineStep::kDirective) continue;
      ScanState& s = C.Scan;
      s.CurrentLine = Text(std::string_view(reinterpret_cast<const char*>(k.Lines.get() + e.Found),
                                            static_cast<std::size_t>(e.Count)));
      s.LineNumber = k.FirstLine + e.Line;
      DispatchDirective(C, e.Word);
    }
  }

  void TakeBuilt(Chunk& k) {
    K = &k;
    Stored = k.Stored.get();
    Pos = 0;
    Line = 0;
    Report = 0;
    for (const LineEvent& e : k.Events) {
      StoreLines(e.Line, e.StoredAt);
      switch (e.Step) {
        case LineStep::kSkip:
          break;
        case LineStep::kHeading:
          if (C.CurrentSection != -1) FlushSection(C);
          HandOn(e.ReportsEnd);
          if (e.Valid) {
            const int length = Stored[Pos];
            const Text heading(std::string_view(reinterpret_cast<const char*>(Stored + Pos + 1), static_cast<std::size_t>(length)));
            Pos += 1 + static_cast<std::size_t>(length);
            StartFoundSection(C, e.Found, heading);
          }
          break;
        case LineStep::kReported:
          HandOn(e.ReportsEnd);
          StoreLines(e.Line + 1, Pos + 1 + Stored[Pos]);
          break;
        case LineStep::kDirective:
          break;
      }
      Line = e.Line + (e.Step == LineStep::kSkip ? e.Lines : 1);
    }
    StoreLines(k.Count, k.StoredUsed);
  }

  // The stored body lines from Line up to line `end`, which end at `stored_end`.
  void StoreLines(std::uint32_t end, std::size_t stored_end) {
    if (AppendStoredLines(C, Stored + Pos, stored_end - Pos, end - Line)) {
      Pos = stored_end;
      Line = end;
      return;
    }
    for (; Line < end; ++Line) {
      const int length = Stored[Pos];
      if (!AppendBodyLine(C, Stored + Pos + 1, length)) {
        ScanState& s = C.Scan;
        s.LineNumber = K->FirstLine + Line;
        s.CurrentLine = Text(std::string_view(reinterpret_cast<const char*>(Stored + Pos + 1), static_cast<std::size_t>(length)));
        ReportError(s, DiagnosticId::kSectionTooLong, 0);
      }
      Pos += 1 + static_cast<std::size_t>(length);
    }
  }

  void HandOn(std::size_t end) {
    for (; Report < end; ++Report) {
      C.Scan.ErrorSeen = true;
      C.Scan.Out->Take(K->Reports[Report]);
    }
  }

  Compiler& C;
  Chunk* K = nullptr;
  const unsigned char* Stored = nullptr;
  std::size_t Pos = 0;
  std::uint32_t Line = 0;
  std::size_t Report = 0;
};

// The threads of the pass; whatever way the pass ends, they are stopped
// and joined before it returns.
struct Crew {
  ChunkRing& Ring;
  std::vector<std::thread> Threads;

  ~Crew() {
    Ring.Stop();
    for (std::thread& t : Threads) t.join();
  }

  // False when the thread cannot be had (its stack or its state).
  bool Start(auto&& work) {
    try {
      Threads.emplace_back(std::forward<decltype(work)>(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

// The prints of pass 1's stretches of the source, which the reader keeps
// as it reads: room for all of them is had before the threads start.
void ReserveFirstRead(Compiler& c) {
  std::uint64_t size = c.Source.MemorySize;
  FileIdentity identity;
  if (c.Source.File != nullptr && c.Help.Files != nullptr &&
      c.Help.Files->Identify(DescriptorOf(c.Source.File), identity)) {
    size = identity.Size;
  }
  constexpr std::uint64_t kStretch = SourceReader::kBlockSize * SourceReader::kStretchBlocks;
  c.Source.FirstRead.reserve(static_cast<std::size_t>(size / kStretch + 2));
}

bool OutOfMemory(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool RunPassThreaded(Compiler& c, int builders) {
  const int pass = c.Scan.Pass;
  // What the threads share is had before anything is read; when it cannot
  // be had the one-thread loop runs instead.
  const std::size_t slots = static_cast<std::size_t>(builders) + 4;
  std::unique_ptr<ChunkRing> ring;
  std::vector<std::unique_ptr<Builder>> crew_builders;
  std::unique_ptr<Builder> own;
  try {
    if (pass == 1) ReserveFirstRead(c);
    if (pass == 2) HaveReadAhead(c.Source);
    ring = std::make_unique<ChunkRing>(slots < kMostChunks ? slots : kMostChunks);
    own = std::make_unique<Builder>(c, pass);
    crew_builders.reserve(static_cast<std::size_t>(builders));
  } catch (const std::bad_alloc&) {
    return false;
  }
  Reader reader(c.Source, pass, c.Scan.LineNumber);
  {
    Crew crew{*ring, {}};
    for (int b = 0; b < builders; ++b) {
      try {
        crew_builders.push_back(std::make_unique<Builder>(c, pass));
      } catch (const std::bad_alloc&) {
        break;
      }
      Builder* builder = crew_builders.back().get();
      if (!crew.Start([builder, &ring = *ring] { builder->Run(ring); })) break;
    }
    if (crew.Threads.empty() || !crew.Start([&reader, &ring = *ring] { reader.Run(ring); })) return false;
    Taker taker(c);
    for (std::uint64_t n = 0;; ++n) {
      Chunk& k = ring->ForTaking(n);
      // A builder that could not have the memory of its chunk (a thread's
      // own arena under a small address space) costs only its speed: the
      // chunk is built again here, as one thread would build it.
      if (k.BuildFailure && OutOfMemory(k.BuildFailure)) own->Rebuild(k);
      const bool last = k.Last;
      taker.Take(k);
      ring->Taken(n);
      if (last) break;
    }
  }
  c.Scan.LineNumber = reader.Scan.LineNumber;
  c.Scan.CurrentLine = pass == 1 ? reader.LastLine : reader.Scan.CurrentLine;
  c.EndSeen = reader.EndSeen;
  return true;
}

}  // namespace helpc
