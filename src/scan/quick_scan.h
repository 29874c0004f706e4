// The quick body scan: the body line as it mostly is (plain text, links
// whose text is plain, well-formed attributes and code lists) checked or
// taken apart in one pass over its bytes where they lie, without the
// positions, the edits and the diagnostics of the full scan. Each function
// accepts only what the full scan takes without a diagnostic and answers
// false for anything else, so that the caller can hand that line to the
// full scan, which then decides (and reports) everything as always.
//
// Offsets here are 0-based into `chars`, of `count` bytes.
#pragma once

#include <cstdint>

namespace helpc {

// Where the backslashes and the closing characters '>' and ']' of a line
// stand, one bit per character (bit k of word k / 64 for offset k), from
// the offset it was marked from to the line's end: the stops of the scans
// below, found once for the line.
struct QuickStops {
  std::uint64_t Backslash[4];
  std::uint64_t Greater[4];
  std::uint64_t Bracket[4];
  int Count = 0;
};

// Marks the line's characters from `from` on; none before it is a stop.
// Where the processor has AVX2, 32 characters to a compare; the portable
// form gives the same marks everywhere.
void MarkQuickStops(const unsigned char* chars, int count, int from, QuickStops& stops);
void MarkQuickStopsPortable(const unsigned char* chars, int count, int from, QuickStops& stops);

// The end (just past the ')') of the colour attribute whose '(' stands at
// `at`, when the attribute scanner takes it without a diagnostic.
bool QuickAttribute(const unsigned char* chars, int count, int at, int& end);

// The end (just past the '}') of the code list whose '{' stands at `at`,
// when the code-list scanner takes it without a diagnostic.
bool QuickCodeList(const unsigned char* chars, int count, int at, int& end);

// The text of a link from `start` (just after the opening bracket) to its
// closing character, as pass 2 edits it: the shown text [start, ShownEnd)
// stays in the line, the target [TargetBegin, Close) names the section,
// and [ShownEnd, Close) is cut (the \=target part; empty without one).
struct QuickLink {
  int ShownEnd = 0;
  int TargetBegin = 0;
  int Close = 0;
};

// A link text that holds no backslash, or one \= between two texts that
// hold none, closed on this line.
bool QuickLinkText(const unsigned char* chars, int count, int start, unsigned char closing, QuickLink& link);
bool QuickLinkText(const QuickStops& stops, const unsigned char* chars, int start, unsigned char closing,
                   QuickLink& link);

// The normalised name of [from, to), a text without backslashes in a line
// of `count` bytes, into `name`, which has room for 255 bytes (and so for
// 32 at least); its length.
int QuickName(const unsigned char* chars, int count, int from, int to, unsigned char* name);

// The offset of the first backslash at or after `from`, or -1.
int QuickFindBackslash(const unsigned char* chars, int count, int from);
int QuickFindBackslash(const QuickStops& stops, int from);

// The walk over a body line's escapes from offset `k` on, as both quick
// scans take it: an attribute or a code list must take its scanner without
// a diagnostic, a link is handed to `link(at, bracket, k)` (the backslash's
// offset, '<' or '[', and k to be left behind the link; false gives up),
// and any other escape skips the backslash. False when the line needs the
// full scan.
template <typename Link>
bool QuickWalkEscapes(const QuickStops& stops, const unsigned char* chars, int count, int k, Link link) {
  for (;;) {
    const int at = QuickFindBackslash(stops, k);
    if (at < 0) return true;
    if (at + 1 >= count) return false;
    const unsigned char ch = chars[at + 1];
    if (ch == '(') {
      if (!QuickAttribute(chars, count, at + 1, k)) return false;
    } else if (ch == '{') {
      if (!QuickCodeList(chars, count, at + 1, k)) return false;
    } else if (ch == '<' || ch == '[') {
      if (!link(at, ch, k)) return false;
    } else {
      k = at + 1;
    }
  }
}

// True when the body line takes the pass-1 scan without a diagnostic, as
// far as this quick scan can tell; false says only "ask the full scan".
// No backslash stands before `from`.
bool QuickBodyCheck(const unsigned char* chars, int count, int from = 0);

}  // namespace helpc
