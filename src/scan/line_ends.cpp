/*
 * Sorts each LF before the first ^Z by the CRs right before it, then judges the text as a whole
 * from the counts.
 */
#include "scan/line_ends.h"

#include <cstring>

#include "ground/text.h"

namespace helpc {

LineEndCount CountLineEnds(std::string_view text) {
  if (const void* z = std::memchr(text.data(), kCtrlZ, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - text.data()));
  }
  LineEndCount count;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  count.HasCr = std::memchr(begin, kCR, text.size()) != nullptr;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, kLF, static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    const auto at = static_cast<std::size_t>(p - begin);
    // The test of at keeps the look back from passing the start of the text.
    const auto before = [&](std::size_t k) { return at >= k && static_cast<unsigned char>(text[at - k]) == kCR; };
    if (!before(1)) {
      if (count.LfAlone++ == 0) count.FirstLfAlone = at;
    } else if (before(2)) {
      // For a, CR, CR, LF the LF is at 3 and the first CR at 1.
      if (count.CrCrLf++ == 0) count.FirstCrCrLf = at - 2;
    } else {
      ++count.CrLf;
    }
  }
  return count;
}

LineEnds JudgeLineEnds(const LineEndCount& count) {
  // One CR anywhere is enough to make a text with lone LFs usual.
  if (count.LfAlone != 0 && !count.HasCr) return LineEnds::kLfAlone;
  if (count.CrCrLf != 0 && count.LfAlone == 0 && count.CrLf == 0) return LineEnds::kCrCrLf;
  return LineEnds::kUsual;
}

}  // namespace helpc
