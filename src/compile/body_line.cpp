#include "compile/body_line.h"

#include <cstring>
#include <string_view>

#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "scan/body_scan.h"
#include "scan/quick_scan.h"

namespace helpc {

namespace {

// The link number of section `number`: its decimal digits and a blank.
int LinkNumber(int number, char* link) {
  char digits[8];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (int i = 0; i < k; ++i) link[i] = digits[k - 1 - i];
  link[k] = ' ';
  return k + 1;
}

}  // namespace

// Pass 2 in place. Nothing is reported here: a name that is not found, a
// line that would grow past 255 characters (and be cut) or anything the
// quick scan does not take sends the line to the full scan.
//
// Without a cut the full scan's edits come to this: each link gets its
// number after the bracket and loses its \=target; and where the scan goes
// on after a link (in the last characters before the closing character, the
// inserted number and the shown text) there is no backslash, so no escape
// is met twice.
int BuildStoredLine(const SectionNames& names, int last, const LineView& line, unsigned char* room) {
  const unsigned char* chars = line.Chars;
  const int count = line.Count;
  unsigned char* out = room + 1;
  int length = count;  // of the line as edited so far
  int copied = 0;      // chars[0, copied) stands in out
  int k = line.BackslashFrom;
  QuickStops stops;
  MarkQuickStops(chars, count, k, stops);
  const bool quick = QuickWalkEscapes(stops, chars, count, k, [&](int at, unsigned char bracket, int& next) {
    const int start = at + 2;
    QuickLink link;
    if (!QuickLinkText(stops, chars, start, bracket == '<' ? '>' : ']', link)) return false;
    unsigned char name[Text::kMax];
    const int n = QuickName(chars, count, link.TargetBegin, link.Close, name);
    int number = kDummySection;
    if (std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(n)) != kDummyName) {
      number = FindSection(names, last, name, n);
      if (number < 0) return false;
    }
    // 16 bytes though a number takes at most 6: gcc cannot see that the
    // line copy takes no 16-byte piece of so short a length, and warns.
    char digits[16];
    const int width = LinkNumber(number, digits);
    length += width - (link.Close - link.ShownEnd);
    if (length > Text::kMax) return false;
    CopyLineBytes(out, chars + copied, static_cast<std::size_t>(start - copied));
    out += start - copied;
    CopyLineBytes(out, reinterpret_cast<const unsigned char*>(digits), static_cast<std::size_t>(width));
    out += width;
    CopyLineBytes(out, chars + start, static_cast<std::size_t>(link.ShownEnd - start));
    out += link.ShownEnd - start;
    copied = link.Close;
    next = link.Close;
    return true;
  });
  if (!quick) return -1;
  CopyLineBytes(out, chars + copied, static_cast<std::size_t>(count - copied));
  room[0] = static_cast<unsigned char>(length);
  return length;
}

int ResolveLink(ScanState& s, const SectionNames& names, int last, int start, const Text& name) {
  const int found = name == kDummyName ? kDummySection : FindSection(names, last, name);
  if (found < 0) ReportError(s, DiagnosticId::kUndefinedTarget, 0, name.View());
  char link[8];
  const int width = LinkNumber(found < 0 ? last + 1 : found, link);
  s.CurrentLine.Insert(start, {link, static_cast<std::size_t>(width)});
  return found;
}

void ScanBodyLine(ScanState& s, const SectionNames& names, int last, std::vector<ResolvedLink>* resolved) {
  ScanBodyLinks(s, 1, [&](int start, const Text& name, int& p) {
    if (s.Pass == 2) {
      const int found = ResolveLink(s, names, last, start, name);
      if (resolved != nullptr) resolved->push_back({start, found});
      ++p;
    }
  });
}

void ProcessBodyLine(Compiler& c) {
  ScanState& s = c.Scan;
  ScanBodyLine(s, c.Names, c.LastSection, c.Resolved);
  if (s.Pass != 2) return;
  if (!AppendBodyLine(c, s.CurrentLine)) ReportError(s, DiagnosticId::kSectionTooLong, 0);
}

bool ProcessBodyLineInPlace(Compiler& c, const LineView& line) {
  if (c.Scan.Pass != 2) return QuickBodyCheck(line.Chars, line.Count, line.BackslashFrom);
  unsigned char* room = BodyLineRoom(c);
  if (room == nullptr) return false;
  const int length = BuildStoredLine(c.Names, c.LastSection, line, room);
  if (length < 0) return false;
  CommitBodyLine(c, length);
  return true;
}

}  // namespace helpc
