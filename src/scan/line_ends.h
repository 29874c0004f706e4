// How the lines of a source end, as the line reader ends them: a CR ends a
// line and an LF right after it belongs to that line end; an LF anywhere
// else is an ordinary character; a ^Z ends the text. One census of a text's
// line ends, and one judgement of the whole from it, for helpc's hints and
// the language server's warnings alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace helpc {

struct LineEndCount {
  bool HasCr = false;       // a CR stands in the text
  std::size_t LfAlone = 0;  // LFs after no CR: the lines around them run together
  std::size_t CrLf = 0;     // LFs after one CR (and no second one before it)
  std::size_t CrCrLf = 0;   // LFs after CR CR: the line end and an empty line
  std::size_t FirstLfAlone = 0;  // where the first of them stands (the LF)
  std::size_t FirstCrCrLf = 0;   // where the first of them begins (its first CR)
};

// The census of the line ends of `text`, up to its first ^Z.
LineEndCount CountLineEnds(std::string_view text);

// The line ends of a whole text.
enum class LineEnds {
  kUsual,    // CR LF, CR alone, no line end at all, or a mix
  kLfAlone,  // an LF and no CR: the whole text reads as one line
  kCrCrLf,   // every LF follows CR CR: every line is followed by an empty line
};

LineEnds JudgeLineEnds(const LineEndCount& count);
inline LineEnds JudgeLineEnds(std::string_view text) { return JudgeLineEnds(CountLineEnds(text)); }

}  // namespace helpc
