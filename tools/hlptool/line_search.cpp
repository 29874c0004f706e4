#include "line_search.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compile/line_check.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/body_scan.h"
#include "scan/classify.h"
#include "scan/heading.h"
#include "scan/name.h"

namespace helpc::tool {

// A link of a stored body line, where the compiler's body scan met it.
struct LineSearch::StoredLink {
  int Position = 0;  // right after the bracket
  int Digits = 0;    // the digits standing there
  bool Blank = false;
  int Closing = 0;  // the closing character's position; 0 when the line lost it
  unsigned char ClosingChar = '>';
  LinkKind Kind = LinkKind::kNoNumber;
  std::uint32_t Number = 0;
};

// One source line tried for a stored line.
struct LineSearch::Attempt {
  std::string Line;
  bool Ok = false;
  int Mismatch = -1;  // the first link whose target is not the stored number's
  std::string Why;
};

namespace {

using StoredLink = LineSearch::StoredLink;
using Attempt = LineSearch::Attempt;

constexpr std::size_t kMaxLine = Text::kMax;
// Source lines tried for one stored line, at most: the first one nearly
// always gives it; the bound keeps a damaged file from costing much.
constexpr int kMaxTries = 256;


// ------------------------------------------------------------ link targets

// What the name scanner must collect for `name`: one blank more when it ends
// in a blank, since the scanner drops one trailing blank.
std::string Collected(const std::string& name) { return !name.empty() && name.back() == ' ' ? name + ' ' : name; }

// ------------------------------------------------------------ source lines

// What the compiler would report first for a line, by the one-line check.
std::string Reports(const LineCheck& check) {
  return "helpc would report \"" + (check.First ? check.First->Message.Str() : std::string()) + "\"";
}

// Why `line` cannot be one logical line of a source, or nothing: the line
// reader delivers at most 255 characters, ends a line at a CR and the text at
// a ^Z, and joins the next line to one that ends in a backslash.
std::string LineProblem(std::string_view line) {
  if (line.size() > kMaxLine) return "it would take " + std::to_string(line.size()) + " characters, more than 255";
  if (line.find(static_cast<char>(kCR)) != std::string_view::npos)
    return "it holds a CR (byte 13), which ends a source line";
  if (line.find(static_cast<char>(kCtrlZ)) != std::string_view::npos) {
    return "it holds a ^Z (byte 26), which ends the source text";
  }
  if (!line.empty() && line.back() == '\\') return "it ends in a backslash, which joins the next source line to it";
  return {};
}

std::vector<StoredLink> StoredLinks(std::string_view text, const std::vector<FoundLink>& infos) {
  std::vector<StoredLink> links;
  const int length = static_cast<int>(text.size());
  DiscardSink discard;
  ScanState s = ScanOf(text, discard);
  for (const FoundLink& info : infos) {
    StoredLink l;
    l.Position = info.Position;
    l.Kind = info.Kind;
    l.Number = info.Number;
    l.ClosingChar = text[static_cast<std::size_t>(info.Position - 2)] == '<' ? '>' : ']';
    int p = info.Position;
    while (p <= length && text[static_cast<std::size_t>(p - 1)] >= '0' && text[static_cast<std::size_t>(p - 1)] <= '9')
      ++p;
    l.Digits = p - info.Position;
    l.Blank = p <= length && text[static_cast<std::size_t>(p - 1)] == ' ' && l.Kind != LinkKind::kNoNumber;
    if (l.Kind == LinkKind::kNoNumber) l.Digits = 0;
    // The digits and blank are plain characters to the name scanner, so the
    // scan from the bracket finds the closing character the compiler found.
    int q = info.Position;
    ScanName(s, q, l.ClosingChar);
    l.Closing = q <= length ? q : 0;
    links.push_back(l);
  }
  return links;
}

// A line for the closest source: it stays one body or heading line that the
// compiler reads, whatever it then stores.
std::string Mended(std::string line, bool heading) {
  for (char& ch : line) {
    if (ch == static_cast<char>(kCR) || ch == static_cast<char>(kCtrlZ)) ch = ' ';
  }
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  if (!line.empty() && line.back() == '\\') {
    if (line.size() == kMaxLine) line.pop_back();
    line += heading ? "\\()" : "x";
    if (line.size() > kMaxLine) line.resize(kMaxLine - 1);
    while (!line.empty() && line.back() == '\\') line.pop_back();
  }
  if (!heading && ClassifyLine(line) != LineKind::kBody) {
    line.insert(line.find('\\'), "\\");  // \\ makes it a body line
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    while (!line.empty() && line.back() == '\\') line.pop_back();
  }
  return line;
}

// Where the name of the heading line `line` begins (past its length when
// none follows, or when it is no heading).
int NameAt(std::string_view line) {
  const int at = HeadingNameAt(line);
  return at == 0 ? static_cast<int>(line.size()) + 1 : at;
}

// The name a section of a damaged file is known by: its stand-in heading's.
std::string StandInName(std::size_t n) { return "(SECTION " + Num(n) + " NOT READ)"; }

}  // namespace

std::string Quoted(std::string_view s) {
  std::string q(1, '"');  // built up in steps: gcc 12 warns wrongly about "\"" + std::string
  q += Readable(s);
  q += '"';
  return q;
}

std::string StandInHeading(std::size_t n) { return "\\section (section " + Num(n) + " not read)"; }

LineSearch::LineSearch(const HelpContents& h) : H(h), LastSection(h.File.Trailer.LastSection) {
  Names = std::make_unique<CheckedSections>();
  Names->SetLast(LastSection);
  SectionName.clear();
  for (std::size_t n = 0; n < H.Sections.size(); ++n) {
    const std::string* name = H.NameOf(n);
    const bool sound = name != nullptr && !name->empty() && name->size() <= static_cast<std::size_t>(kMaxNameLength);
    SectionName.push_back(sound ? *name : name != nullptr ? std::string() : StandInName(n));
    if (!SectionName.back().empty()) Names->Name(static_cast<int>(n), Text(SectionName.back()));
  }
  for (auto& cache : TargetCache) cache.assign(H.Sections.size(), {});
}

LineSearch::~LineSearch() = default;

const std::string* LineSearch::TargetName(std::uint32_t number) const {
  static const std::string kDummy(kDummyName);
  if (number == static_cast<std::uint32_t>(kDummySection)) return &kDummy;
  if (number >= SectionName.size()) return nullptr;
  const std::string* name = &SectionName[number];
  // A link to DUMMY always gets 32767, so no link leads to a section of
  // that name.
  if (name->empty() || *name == kDummyName) return nullptr;
  return name;
}

std::string LineSearch::NoTarget(std::uint32_t number) const {
  const bool dummy = number < SectionName.size() && SectionName[number] == kDummyName;
  return "; no link text leads to section " + Num(number) +
         (dummy ? ", whose name is DUMMY" : ", whose name is not read");
}

// \= and the shortest text that names the section; empty when no link text
// leads there.
// The name as the section's heading writes it is taken where it reads as
// the same name in a link and is no longer.
std::string LineSearch::TargetText(std::uint32_t number, unsigned char closing) {
  const std::string* name = TargetName(number);
  if (name == nullptr) return {};
  const int kind = closing == '>' ? 0 : 1;
  const bool dummy = number == static_cast<std::uint32_t>(kDummySection);
  std::string& slot = dummy ? DummyTarget[kind] : TargetCache[kind][number];
  if (!slot.empty()) return slot;
  std::string text = EncodeNameChars(Collected(*name), -1, closing);
  if (!dummy && H.Sections[number].Name) {
    const std::string_view heading = H.Sections[number].Heading;
    const int at = NameAt(heading);
    std::string written(
        heading.substr(static_cast<std::size_t>(std::min<int>(at, static_cast<int>(heading.size()) + 1) - 1)));
    written = written.substr(0, written.find('\0'));
    const std::string probe = written + static_cast<char>(closing);
    if (written.size() <= text.size() && probe.size() <= kMaxLine) {
      DiscardSink discard;
      ScanState s = ScanOf(probe, discard);
      int p = 1;
      const Text read = ScanName(s, p, closing);
      if (!s.ErrorSeen && p == static_cast<int>(probe.size()) && read == *name) text = written;
    }
  }
  slot = "\\=" + text;
  return slot;
}

// ---------------------------------------------------------------- headings

std::string LineSearch::TryHeading(const std::string& line, std::string_view stored, int identifier) {
  if (std::string why = LineProblem(line); !why.empty()) return why;
  const LineCheck check = Names->Check(line);
  if (!check.Heading) return "it would not read as a \\section line";
  const auto fault = [&] {
    const DiagnosticId id = check.First->Id;
    if (id == DiagnosticId::kEmptySectionName || id == DiagnosticId::kSectionNameTooLong) {
      return "its name would have " + Num(check.Name.Length()) + " characters";
    }
    return Reports(check);
  };
  if (check.First && check.FirstPass == 1) return fault();
  if (check.Identifier != identifier) return "it would give the identifier " + Num(check.Identifier) + ", not " + Num(identifier);
  if (check.First) return fault();
  if (!check.SameName) return "its name would read differently in the two passes";
  if (check.Stored.View() != stored) return "it would be stored as " + Quoted(check.Stored.View());
  return {};
}

// The heading line, with its \'n' put back at its end, or where the name
// scan begins when that is the only place the scan reads it (a NUL ends
// the name).
Outcome LineSearch::WriteHeading(std::string_view stored, int identifier) {
  std::vector<std::string> tries;
  if (identifier < 0) {
    tries.emplace_back(stored);
  } else {
    const std::string id = "\\'" + Num(identifier) + "'";
    const int at = NameAt(stored);
    std::string inside(stored);
    inside.insert(static_cast<std::size_t>(std::min(at - 1, static_cast<int>(stored.size()))), id);
    tries.push_back(std::string(stored) + id);
    tries.push_back(inside);
  }
  std::string why;
  for (const std::string& line : tries) {
    const std::string problem = TryHeading(line, stored, identifier);
    if (problem.empty()) return {line, true, {}};
    if (why.empty()) why = problem;
  }
  return {Mended(tries.front(), true), false, why};
}

// -------------------------------------------------------------- body lines

// The source line for a stored line: each link's number taken out, the
// texts of `targets` put in front of the closing characters, `completion`
// at the end. `starts` receives each link's position in the source line.
std::string LineSearch::Build(std::string_view stored, const std::vector<StoredLink>& links,
                              const std::vector<std::string>& targets, std::string_view completion,
                              std::vector<int>* starts) {
  struct Edit {
    int At;
    int Remove;
    const std::string* Insert;
    std::size_t Link;
  };
  std::vector<Edit> edits;
  for (std::size_t j = 0; j < links.size(); ++j) {
    const StoredLink& l = links[j];
    edits.push_back({l.Position, l.Digits + (l.Blank ? 1 : 0), nullptr, j});
    if (!targets[j].empty() && l.Closing > 0) edits.push_back({l.Closing, 0, &targets[j], j});
  }
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.At < b.At; });
  if (starts != nullptr) starts->assign(links.size(), 0);
  std::string line;
  std::size_t from = 0;  // 0-based in the stored line
  for (const Edit& e : edits) {
    const auto at = static_cast<std::size_t>(e.At - 1);
    if (at < from || at > stored.size()) continue;
    line.append(stored.substr(from, at - from));
    from = at;
    if (e.Insert != nullptr) {
      line += *e.Insert;
    } else {
      if (starts != nullptr) (*starts)[e.Link] = static_cast<int>(line.size()) + 1;
      from = std::min(stored.size(), from + static_cast<std::size_t>(e.Remove));
    }
  }
  line.append(stored.substr(from));
  line.append(completion);
  return line;
}

// Runs both passes of the compiler's body scan over `line` and compares what
// pass 2 stores with `stored`.
Attempt LineSearch::Try(std::string_view stored, const std::vector<StoredLink>& links, std::string line) {
  Attempt a;
  a.Line = std::move(line);
  if (std::string why = LineProblem(a.Line); !why.empty()) {
    a.Why = why;
    return a;
  }
  const LineKind kind = ClassifyLine(a.Line);
  if (kind != LineKind::kBody) {
    a.Why = kind == LineKind::kComment ? "it reads as a comment line" : "it reads as a directive line";
    return a;
  }
  const LineCheck check = Names->Check(a.Line);
  if (check.First && check.FirstPass == 1) {
    a.Why = Reports(check);
    return a;
  }
  for (std::size_t index = 0; index < check.Links.size() && index < links.size(); ++index) {
    const StoredLink& l = links[index];
    const int number = check.Links[index].Section;
    if ((l.Kind == LinkKind::kSection || l.Kind == LinkKind::kDummy) && number != static_cast<int>(l.Number)) {
      a.Mismatch = static_cast<int>(index);
      a.Why = "the link at position " + Num(l.Position) + " leads to section " + Num(l.Number) +
              ", and its text names " + (number < 0 ? "no section" : "section " + Num(number));
      return a;
    }
  }
  if (check.First) {
    a.Why = Reports(check);
  } else if (check.Stored.View() != stored) {
    a.Why = "it would be stored as " + Quoted(check.Stored.View());
  } else {
    a.Ok = true;
  }
  return a;
}

// The open link `open` (its closing character lost at the 255-character cut)
// needs an end in the source: whatever closes the escape its visible text
// stops in, the rest of the target's name or \= and the name, and the
// closing character. For a number the cut shortened, every section whose
// number begins with the digits left will do. Shortest first.
std::vector<std::string> LineSearch::OpenLinkCompletions(std::string_view stored, const std::vector<StoredLink>& links,
                                                         std::size_t open) {
  const StoredLink& l = links[open];
  std::vector<std::uint32_t> numbers;
  if (l.Kind == LinkKind::kCut) {
    const std::string digits(
        stored.substr(static_cast<std::size_t>(l.Position - 1), static_cast<std::size_t>(l.Digits)));
    for (std::uint32_t n = 0; n <= static_cast<std::uint32_t>(LastSection); ++n) {
      if (Num(n).starts_with(digits)) numbers.push_back(n);
    }
    if (Num(kDummySection).starts_with(digits)) numbers.push_back(static_cast<std::uint32_t>(kDummySection));
  } else if (l.Kind == LinkKind::kSection || l.Kind == LinkKind::kDummy) {
    numbers.push_back(l.Number);
  }
  std::vector<int> starts;
  const std::string core = Build(stored, links, std::vector<std::string>(links.size()), {}, &starts);
  if (starts[open] == 0) return {};
  const std::string visible = core.substr(static_cast<std::size_t>(starts[open] - 1));
  const char closing = static_cast<char>(l.ClosingChar);
  DiscardSink discard;
  // What the name scanner collects from the visible text when `closer`
  // follows it, or false when that leaves an escape open or malformed: Q is
  // a plain character, collected only where every escape has ended.
  const auto collects = [&](const std::string& closer, std::string& have) {
    const std::string probe = visible + closer + "Q" + closing;
    if (probe.size() > kMaxLine) return false;
    ScanState s = ScanOf(probe, discard);
    int p = 1;
    const Text collected = ScanName(s, p, l.ClosingChar);
    if (s.ErrorSeen || p != static_cast<int>(probe.size()) || collected.Empty() || collected.Last() != 'Q')
      return false;
    have.assign(collected.View().substr(0, static_cast<std::size_t>(collected.Length() - 1)));
    return true;
  };
  struct Way {
    std::string Closer;  // what ends the visible text's escape
    NameStart Start;     // where the scanner then stands
    std::string Have;    // what it has collected
  };
  std::vector<Way> ways;
  std::string have;
  if (collects("", have)) {
    ways.push_back({"", NameStart::kTop, have});
  } else if (!visible.empty() && visible.back() == '\\' && collects("()", have)) {
    ways.push_back({"", NameStart::kEscape, have});
  } else if (collects("}", have)) {
    std::string after_item;
    ways.push_back({"", collects(",}", after_item) ? NameStart::kListNext : NameStart::kListItem, have});
    for (int d = 0; d <= 255; ++d) {
      if (collects(Num(d) + "}", have)) ways.push_back({Num(d) + "}", NameStart::kTop, have});
    }
  } else {
    for (const std::string closer : {")", "0)"}) {
      if (collects(closer, have)) ways.push_back({closer, NameStart::kTop, have});
    }
  }
  // A link around this one that lost the same closing bracket reads the
  // text first: a \= for its target goes behind this one's name.
  std::vector<std::string> around;
  for (std::size_t j = 0; j < open; ++j) {
    const StoredLink& o = links[j];
    if (o.Closing == 0 && o.ClosingChar == l.ClosingChar &&
        (o.Kind == LinkKind::kSection || o.Kind == LinkKind::kDummy)) {
      if (std::string t = TargetText(o.Number, o.ClosingChar); !t.empty()) around.push_back(t);
    }
  }
  std::vector<std::string> found;
  for (const Way& way : ways) {
    const int prev = way.Have.empty() ? -1 : static_cast<unsigned char>(way.Have.back());
    for (const std::uint32_t n : numbers) {
      const std::string* name = TargetName(n);
      if (name == nullptr) continue;
      // The name scanner drops one blank at the end of what it collected.
      std::vector<std::string> wants = {Collected(*name)};
      if (wants.front() == *name) wants.push_back(*name + " ");
      for (const std::string& want : wants) {
        if (!want.starts_with(way.Have)) continue;
        const std::string end = way.Closer + EncodeNameChars(std::string_view(want).substr(way.Have.size()), prev,
                                                             l.ClosingChar, way.Start);
        found.push_back(end + closing);
        for (const std::string& t : around) found.push_back(end + t + closing);
      }
      // Or \= and the name: the backslash left last, or a list closed first.
      const std::string target = TargetText(n, l.ClosingChar);
      switch (way.Start) {
        case NameStart::kTop:
          found.push_back(way.Closer + target + closing);
          break;
        case NameStart::kEscape:
          found.push_back(target.substr(1) + closing);
          break;
        default:
          found.push_back("}" + target + closing);
          break;
      }
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  std::vector<std::string> unique;
  for (const std::string& f : found) {
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  }
  return unique;
}

// What may stand behind the stored line's text in the source, to be cut off
// again by the inserted numbers: nothing, the end of an open link, or a
// character behind a backslash that the cut left last.
std::vector<std::string> LineSearch::Completions(std::string_view stored, const std::vector<StoredLink>& links) {
  for (std::size_t j = links.size(); j-- > 0;) {
    if (links[j].Closing == 0) return OpenLinkCompletions(stored, links, j);
  }
  if (!stored.empty() && stored.back() == '\\') return {"x", "()", "\\x"};
  return {""};
}

Outcome LineSearch::WriteBody(std::string_view stored, const std::vector<FoundLink>& infos) {
  const std::vector<StoredLink> links = StoredLinks(stored, infos);
  for (const StoredLink& l : links) {
    if (IsLinkFault(l.Kind)) {
      const std::string core = Build(stored, links, std::vector<std::string>(links.size()), {});
      return {Mended(core, false), false,
              "the link at position " + Num(l.Position) + " has no section number helpc writes"};
    }
  }
  int tries = 0;
  const Outcome first = WriteBody(stored, links, tries);
  if (first.Exact || links.empty() || links.back().Closing != 0) return first;
  // The last link lost its closing bracket, so where the compiler's scan
  // went on after its number is not known: a few characters before that
  // bracket, which may still have been in the line, so that the scan found
  // links in its text and numbered them. Each place the scan may have gone
  // on at gives the links it finds from there.
  const StoredLink& open = links.back();
  const int length = static_cast<int>(stored.size());
  std::vector<FoundLink> previous;
  for (int r = open.Position + open.Digits + 1; r <= length && tries < kMaxTries; ++r) {
    if (stored[static_cast<std::size_t>(r - 1)] != '\\') continue;
    std::string masked(stored);
    std::fill(masked.begin(), masked.begin() + (r - 1), 'x');
    const std::vector<FoundLink> inside = FindLinks(masked, LastSection);
    if (inside.empty()) break;
    if (!previous.empty() && inside.size() == previous.size() && inside.front().Position == previous.front().Position)
      continue;
    previous = inside;
    std::vector<StoredLink> again = links;
    for (const StoredLink& l : StoredLinks(stored, inside)) again.push_back(l);
    const Outcome other = WriteBody(stored, again, tries);
    if (other.Exact) return other;
  }
  return first;
}

Outcome LineSearch::WriteBody(std::string_view stored, const std::vector<StoredLink>& links, int& tries) {
  const std::vector<std::string> completions = Completions(stored, links);
  const bool open_link = std::any_of(links.begin(), links.end(), [](const StoredLink& l) { return l.Closing == 0; });
  Attempt closest;
  bool have_closest = false;
  for (const std::string& completion : completions) {
    std::vector<std::string> targets(links.size());
    Attempt a;
    // Each pass gives \= to the first link whose text names another target.
    while (tries < kMaxTries) {
      ++tries;
      a = Try(stored, links, Build(stored, links, targets, completion));
      if (a.Ok) return {a.Line, true, {}};
      const auto m = static_cast<std::size_t>(a.Mismatch);
      if (a.Mismatch < 0 || !targets[m].empty() || links[m].Closing == 0) break;
      const auto around = std::find_if(links.begin(), links.begin() + a.Mismatch,
                                       [&](const StoredLink& l) { return l.Closing == links[m].Closing; });
      if (around != links.begin() + a.Mismatch) {
        a.Why += "; a \\= there would be read by the link at position " + Num(around->Position) +
                 ", which ends at the same bracket";
        break;
      }
      targets[m] = TargetText(links[m].Number, links[m].ClosingChar);
      if (targets[m].empty()) {
        a.Why += NoTarget(links[m].Number);
        break;
      }
    }
    if (!have_closest) {
      closest = a;
      have_closest = true;
    }
    // A character behind a backslash the cut left last must be cut off by
    // the number that cut the line, which takes as many characters in front
    // of it as the line had then. Where a \= behind that link was cut out
    // after it, and the one here is shorter or missing (its text names the
    // target anyway), a \= with blanks in front of the name makes up the
    // difference.
    if (!completion.empty() && !open_link) {
      for (std::size_t j = links.size(); j-- > 0 && tries < kMaxTries;) {
        const StoredLink& l = links[j];
        if (l.Closing == 0 || (l.Kind != LinkKind::kSection && l.Kind != LinkKind::kDummy)) continue;
        const auto shares = [&](const StoredLink& o) { return &o != &l && o.Closing == l.Closing; };
        if (std::any_of(links.begin(), links.end(), shares)) continue;
        const std::string target = targets[j];
        const std::string name = target.empty() ? TargetText(l.Number, l.ClosingChar) : target;
        if (name.empty()) continue;
        for (std::size_t pad = target.empty() ? 0 : 1; tries < kMaxTries; ++pad) {
          targets[j] = "\\=" + std::string(pad, ' ') + name.substr(2);
          const std::string line = Build(stored, links, targets, completion);
          if (line.size() > kMaxLine) break;
          ++tries;
          const Attempt padded = Try(stored, links, line);
          if (padded.Ok) return {padded.Line, true, {}};
        }
        targets[j] = target;
      }
    }
    if (tries >= kMaxTries) break;
  }
  if (!have_closest) {
    closest.Line = Build(stored, links, std::vector<std::string>(links.size()), {});
    closest.Why = "no end of its open link fits into 255 characters";
  }
  return {Mended(closest.Line, false), false, closest.Why};
}

}  // namespace helpc::tool
