#include "hints.h"

#include <cstdio>
#include <memory>

#include "driver/files.h"
#include "driver/run.h"
#include "ground/diagnostics.h"
#include "ground/sinks.h"
#include "scan/classify.h"
#include "scan/line_reader.h"

namespace helpc {

namespace {

constexpr std::string_view kHint = "helpc: hint: ";
// As much of the source as the line ends are judged by: the first block
// that the line reader reads.
constexpr std::size_t kHeadSize = 64 * 1024;

void AddHint(std::string& hints, std::string_view text) {
  hints.append(kHint).append(text).append("\r\n");
}

bool LooksLikeOption(const NativeName& parameter) { return !parameter.empty() && parameter[0] == '-'; }

bool IsRegularFile(const NativeName& name, FileSystem& files) {
  FileIdentity identity;
  return files.IdentifyByName(name, identity) && identity.Regular;
}

// The source's first block; empty when it is no regular file (a pipe or a
// device is never opened a further time) or cannot be read.
std::string ReadHead(const NativeName& name, FileSystem& files) {
  if (!IsRegularFile(name, files)) return {};
  std::FILE* file = files.OpenForReading(name);
  if (file == nullptr) return {};
  std::string head(kHeadSize, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  return head;
}

NativeName SourceName(const NativeName& parameter) {
  NativeName name = NameText(parameter);
  return HasDot(name) ? name : WithSuffix(name, ".txt");
}

NativeName HelpFileName(const std::vector<NativeName>& parameters) {
  if (parameters.size() == 2) {
    NativeName name = NameText(parameters[1]);
    return HasDot(name) ? name : WithSuffix(name, ".hlp");
  }
  return WithSuffix(BeforeFirstDot(SourceName(parameters[0])), ".hlp");
}

// Whether the run could open the source. Only a regular file is opened to
// find out: a pipe or a device is taken as opened.
bool SourceOpens(const NativeName& name, FileSystem& files) {
  FileIdentity identity;
  if (!files.IdentifyByName(name, identity)) return false;
  if (!identity.Regular) return true;
  std::FILE* file = files.OpenForReading(name);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// A parameter that starts with "-" and names no file the run could open:
// an option that helpc does not have. The source is looked for as the run
// looked for it; the help file was not created when no file of its name
// is there after a run that failed.
std::string OptionTakenForName(const std::vector<NativeName>& parameters, FileSystem& files) {
  const NativeName source = SourceName(parameters[0]);
  if (LooksLikeOption(parameters[0])) {
    return SourceOpens(source, files) ? std::string() : ShownName(parameters[0]);
  }
  if (parameters.size() != 2 || !LooksLikeOption(parameters[1]) || !SourceOpens(source, files)) return {};
  FileIdentity identity;
  if (files.IdentifyByName(HelpFileName(parameters), identity)) return {};
  return ShownName(parameters[1]);
}

// How many ignored directive lines are named one by one.
constexpr int kMostIgnoredShown = 10;

}  // namespace

std::string IgnoredDirectiveHints(std::string_view head, const std::string& shown) {
  // A block that is not the whole source may end within a line: the
  // lines are judged up to its last line end.
  if (head.size() == kHeadSize) head = head.substr(0, head.rfind('\r') + 1);
  SourceReader reader;
  AttachSource(reader, head, shown);
  DiscardSink discard;
  ScanState state;
  state.Out = &discard;
  std::string hints;
  int ignored = 0;
  // The run stopped where a line could not be read (a fatal error): so do
  // the hints.
  try {
    while (ReadSourceLine(reader, state)) {
      const std::string_view line = state.CurrentLine.View();
      int word = 0;
      if (ClassifyLine(line, &word) != LineKind::kDirective) continue;
      const Directive directive = DirectiveAt(line, word);
      if (directive == Directive::kEnd) break;
      if (directive != Directive::kNone) continue;
      std::size_t end = static_cast<std::size_t>(word - 1);
      while (end < line.size() && ((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
        ++end;
      }
      const std::string_view written = line.substr(static_cast<std::size_t>(word - 1), end - static_cast<std::size_t>(word - 1));
      const MeantWord meant = MeantDirective(written);
      if (meant.Word == Directive::kNone) continue;
      if (++ignored > kMostIgnoredShown) continue;
      std::string text = "line " + std::to_string(state.LineNumber) + " of " + shown + ": \\";
      text.append(written).append(" is no directive, so helpc ignored the line; ");
      text.append(meant.CaseOnly ? "directive words are lower case: \\" : "did you mean \\");
      text.append(DirectiveWord(meant.Word)).append(meant.CaseOnly ? "" : "?");
      AddHint(hints, text);
    }
  } catch (const FatalError&) {
    // nothing more to read
  }
  CloseSource(reader);
  if (ignored > kMostIgnoredShown) {
    AddHint(hints, std::to_string(ignored - kMostIgnoredShown) + " more lines of " + shown +
                       " like these were ignored");
  }
  return hints;
}

std::string MakeHints(const std::vector<NativeName>& parameters, int status, FileSystem& files) {
  std::string hints;
  if (status == kExitUnchecked) return hints;
  if (parameters.empty() || parameters.size() > 2) {
    AddHint(hints, "usage: helpc SOURCE [HELPFILE]");
    AddHint(hints, "helpc takes no options: one or two parameters, each the name of a file; see helpc(1)");
    return hints;
  }
  if (status == kExitReported) {
    const std::string option = OptionTakenForName(parameters, files);
    if (!option.empty()) {
      AddHint(hints, "usage: helpc SOURCE [HELPFILE]");
      AddHint(hints, "helpc takes no options: " + option +
                         " was taken for the name of a file, which cannot be opened; see helpc(1)");
      return hints;
    }
  }
  const NativeName source = SourceName(parameters[0]);
  const std::string shown = ShownName(source);
  if (status == kExitReported && source != NameText(parameters[0]) && !SourceOpens(source, files)) {
    AddHint(hints, "helpc tried to open " + shown + ": a source name without any \".\" is given \".txt\"");
    return hints;
  }
  const std::string head = ReadHead(source, files);
  const LineEnds ends = JudgeLineEnds(head);
  if (ends != LineEnds::kLfAlone) hints += IgnoredDirectiveHints(head, shown);
  switch (ends) {
    case LineEnds::kUsual: break;
    case LineEnds::kLfAlone:
      if (status != kExitReported) break;
      AddHint(hints, "the lines of " + shown +
                         " end in LF alone; helpc ends a line at a CR, so it read the text as one line");
      AddHint(hints, "lines must end in CR LF: convert the file with unix2dos " + shown +
                         " (Debian package dos2unix) or sed -i 's/$/\\r/' " + shown);
      break;
    case LineEnds::kCrCrLf:
      AddHint(hints, "the lines of " + shown +
                         " end in CR CR LF; helpc ends a line at its first CR and reads the CR LF after it as an"
                         " empty line of its own, so every line is followed by an empty line");
      AddHint(hints, "convert the file to CR LF with dos2unix " + shown +
                         ", which turns each CR CR LF into CR LF (Debian package dos2unix)");
      break;
  }
  return hints;
}

}  // namespace helpc
