// decompile's line search: for a stored heading or body line, the source
// line that the compiler's scanners, run over it in both passes as the
// compiler runs them, store as exactly those bytes. A body line loses the
// link numbers the compiler inserted and gets a \=target wherever its link
// text does not name the section the number leads to; where the 255-character
// cut took a line's end, the ends that the cut may have taken are tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "read/contents.h"

namespace helpc {
class CheckedSections;
}

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// A source line found for a stored line; when none gives it exactly, the
// closest (one line the compiler reads) and why.
struct Outcome {
  std::string Line;
  bool Exact = true;
  std::string Why;
};

// Stored bytes as the reports show them: readable, between double quotes.
std::string Quoted(std::string_view s);

// The heading that a source gives a section of a damaged file whose name
// could not be read, so that links still lead there.
std::string StandInHeading(std::size_t n);

class LineSearch {
 public:
  // Over the section names of `h`, whose tables were read.
  explicit LineSearch(const HelpContents& h);
  ~LineSearch();
  LineSearch(const LineSearch&) = delete;
  LineSearch& operator=(const LineSearch&) = delete;

  // The heading line, with its \'n' put back.
  Outcome WriteHeading(std::string_view stored, int identifier);
  // A body line with the links that the compiler's body scan met in it.
  Outcome WriteBody(std::string_view stored, const std::vector<FoundLink>& infos);

  struct StoredLink;
  struct Attempt;

 private:
  std::string TryHeading(const std::string& line, std::string_view stored, int identifier);
  Outcome WriteBody(std::string_view stored, const std::vector<StoredLink>& links, int& tries);
  Attempt Try(std::string_view stored, const std::vector<StoredLink>& links, std::string line);
  std::string Build(std::string_view stored, const std::vector<StoredLink>& links,
                    const std::vector<std::string>& targets, std::string_view completion,
                    std::vector<int>* starts = nullptr);
  std::vector<std::string> Completions(std::string_view stored, const std::vector<StoredLink>& links);
  std::vector<std::string> OpenLinkCompletions(std::string_view stored, const std::vector<StoredLink>& links,
                                               std::size_t open);
  const std::string* TargetName(std::uint32_t number) const;
  std::string NoTarget(std::uint32_t number) const;
  std::string TargetText(std::uint32_t number, unsigned char closing);

  const HelpContents& H;
  int LastSection = -1;
  std::unique_ptr<CheckedSections> Names;
  std::vector<std::string> SectionName;     // what each section is known by; empty for none
  std::vector<std::string> TargetCache[2];  // \=NAME for each section, for '>' and ']'
  std::string DummyTarget[2];
};

}  // namespace helpc::tool
