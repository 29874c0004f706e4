#include "decompile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "files.h"
#include "ground/records.h"
#include "line_search.h"
#include "read/contents.h"

namespace helpc::tool {

namespace {

class Decompiler {
 public:
  Decompiler(const HelpContents& h, std::string_view name, OutputSink& out) : H(h), Name(name), Out(out) {}

  void Run();
  // Hands what is left of the source to the sink.
  void Finish() {
    Out.Write(Source);
    Source.clear();
  }

  std::string Source;  // the lines not yet handed to the sink
  std::string Report;
  bool Exact = true;

 private:
  void Line(std::string_view text) {
    Source.append(text);
    Source.append("\r\n");
    if (Source.size() >= 65536) Finish();
  }
  void NotWritten(std::size_t section, std::size_t string, const StoredString& s, const std::string& why);
  void PlanAreas(std::vector<int>& anchors);

  const HelpContents& H;
  std::string Name;
  OutputSink& Out;
  int LastSection = -1;
};

void Decompiler::NotWritten(std::size_t section, std::size_t string, const StoredString& s, const std::string& why) {
  Exact = false;
  std::string where = Name + ": section " + Num(section);
  if (const std::string* n = H.NameOf(section)) where += " (" + Readable(*n) + ")";
  Report += where + ", string " + Num(string) + " at offset " + Num(s.Offset) + ": no source line gives it: " + why +
            "\n    " + Quoted(s.Text) + "\n";
}

// The \area lines: area k goes in front of the heading of section
// anchors[k - 1] (or behind the last section). A source with the areas so
// placed gives each area the entry that is compared with the file's.
void Decompiler::PlanAreas(std::vector<int>& anchors) {
  const std::vector<HelpAreaView>& areas = H.File.Areas;
  const int count = static_cast<int>(areas.size());
  const int end = LastSection + 1;
  // An area with sections goes where its first section is; an empty one
  // behind the section its Last names, within the areas around it.
  anchors.assign(areas.size(), 0);
  int previous = 0;
  for (int k = 0; k < count; ++k) {
    const AreaEntry& a = areas[static_cast<std::size_t>(k)].Entry;
    int want = a.First;
    if (want == -1) {
      int bound = end;
      for (int j = k + 1; j < count && bound == end; ++j) {
        if (areas[static_cast<std::size_t>(j)].Entry.First != -1)
          bound = std::max<int>(areas[static_cast<std::size_t>(j)].Entry.First, previous);
      }
      want = std::min(k + 1 < count ? a.Last + 1 : end, bound);
    }
    if (k == 0) want = 0;  // a section before the first \area is an error
    anchors[static_cast<std::size_t>(k)] = previous = std::clamp(want, previous, end);
  }
  for (int k = 0; k < count; ++k) {
    const int lo = anchors[static_cast<std::size_t>(k)];
    const int hi = k + 1 < count ? anchors[static_cast<std::size_t>(k) + 1] : end;
    const int first = lo < hi ? lo : -1;
    const int last = lo < hi ? hi - 1 : k + 1 < count ? lo - 1 : 0;
    const AreaEntry& a = areas[static_cast<std::size_t>(k)].Entry;
    if (first == a.First && last == a.Last) continue;
    if (a.First != -1 && !H.Faults.empty()) continue;  // check has named it
    Exact = false;
    Report += Name + ": area " + Num(k + 1) + ": First " + Num(int{a.First}) + " and Last " + Num(int{a.Last}) +
              " come from no source; the closest gives First " + Num(first) + " and Last " + Num(last) + "\n";
  }
}

// ------------------------------------------------------------------ the file

void Decompiler::Run() {
  std::string comment = "\\* Decompiled by hlptool from \"";
  for (const char ch : Name.substr(0, 200)) {
    const auto b = static_cast<unsigned char>(ch);
    comment += b < 32 || b == 127 ? '?' : ch;
  }
  Line(comment + "\"");
  for (const HelpFault& f : H.Faults) Report += Name + ": offset " + Num(f.Offset) + ": " + f.What + "\n";
  if (!H.Faults.empty()) {
    Exact = false;
    Report += Name + ": the file has faults: the source gives a different file\n";
  }
  if (!H.File.TablesRead) return;
  LastSection = H.File.Trailer.LastSection;
  LineSearch search(H);
  std::vector<int> anchors;
  PlanAreas(anchors);
  std::size_t next_area = 0;
  const auto areas_before = [&](int section) {
    while (next_area < anchors.size() && anchors[next_area] <= section) {
      Line("\\area " + Num(next_area + 1));
      ++next_area;
    }
  };
  for (std::size_t n = 0; n < H.Sections.size(); ++n) {
    areas_before(static_cast<int>(n));
    const SectionContents& section = H.Sections[n];
    const SectionBody stored = ReadSectionBody(H, n);
    const std::int16_t identifier = H.File.Sections[n].Entry.Identifier;
    std::size_t first_body = 1;
    if (!section.Name || stored.Strings.empty()) {
      // check has named the fault (a body not read, or one without a
      // heading line), or the body cannot be read again as it was (the
      // file changed: the run says so); a heading of its own keeps the
      // numbers of the sections after it.
      Exact = false;
      Line(StandInHeading(n) + (identifier >= 0 ? "\\'" + Num(identifier) + "'" : ""));
      first_body = 0;
    } else {
      const Outcome heading = search.WriteHeading(stored.Strings.front().Text, identifier);
      if (!heading.Exact) NotWritten(n, 0, stored.Strings.front(), heading.Why);
      Line(heading.Line);
    }
    for (std::size_t k = first_body; k < stored.Strings.size(); ++k) {
      const StoredString& s = stored.Strings[k];
      const Outcome body = search.WriteBody(s.Text, s.Links);
      if (!body.Exact) NotWritten(n, k, s, body.Why);
      Line(body.Line);
    }
  }
  areas_before(LastSection + 1);
}

}  // namespace

int DecompileContents(const HelpContents& contents, std::string_view source_name, OutputSink& out, OutputSink& err) {
  Decompiler d(contents, source_name, out);
  d.Run();
  d.Finish();
  err.Write(d.Report);
  return d.Exact ? kToolSound : kToolFaults;
}

int DecompileHelpFile(std::span<const unsigned char> bytes, std::string_view source_name, OutputSink& out,
                      OutputSink& err) {
  return DecompileContents(ReadHelpContents(bytes), source_name, out, err);
}

int RunDecompile(const InputFile& file, const std::string* out_name, OutputSink& out, OutputSink& err) {
  if (out_name == nullptr) return DecompileContents(*file.Contents, file.Name, out, err);
  // The source goes to OUT (under a temporary name) as it is written.
  int status = kToolSound;
  const Producer source = [&](OutputSink& sink) { status = DecompileContents(*file.Contents, file.Name, sink, err); };
  if (const std::optional<FileFailure> failed = WriteOutputFile(*out_name, source, file)) {
    err.Write("hlptool: " + failed->Message + "\n");
    return failed->Status;
  }
  return status;
}

int RunDecompileCommand(const CommandLine& line, OutputSink& out, OutputSink& err) {
  int unread = kToolFaults;
  const std::optional<InputFile> input = ReadInputOrSay(line.Operands[1], err, unread);
  if (!input) return unread;
  const int status = RunDecompile(*input, line.Operands.size() > 2 ? &line.Operands[2] : nullptr, out, err);
  return ReadFailed(input->Name, *input->Contents, err) ? kToolFaults : status;
}

}  // namespace helpc::tool
