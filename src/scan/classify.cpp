#include "scan/classify.h"

#include <string>

#include "ground/edit_distance.h"

namespace helpc {

namespace {

bool IsLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

LineKind ClassifyLine(std::string_view line, int* word) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i + 1 >= line.size() || line[i] != '\\') return LineKind::kBody;
  const auto next = static_cast<unsigned char>(line[i + 1]);
  if (IsLetter(next)) {
    if (word != nullptr) *word = static_cast<int>(i) + 2;
    return LineKind::kDirective;
  }
  return next == '*' ? LineKind::kComment : LineKind::kBody;
}

Directive DirectiveAt(std::string_view line, int word, int* after) {
  // The characters before the word are blanks and one backslash, so the
  // word's first occurrence in the line begins at `word` exactly when the
  // line holds it there.
  const std::string_view rest = line.substr(static_cast<std::size_t>(word - 1));
  struct Word {
    std::string_view text;
    Directive directive;
  };
  static constexpr Word kWords[] = {
      {"area", Directive::kArea}, {"section", Directive::kSection}, {"end", Directive::kEnd}};
  for (const Word& w : kWords) {
    if (rest.starts_with(w.text)) {
      if (after != nullptr) *after = word + static_cast<int>(w.text.size());
      return w.directive;
    }
  }
  return Directive::kNone;
}

MeantWord MeantDirective(std::string_view written) {
  std::string lower(written);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  static constexpr Directive kDirectives[] = {Directive::kArea, Directive::kSection, Directive::kEnd};
  for (const Directive d : kDirectives) {
    const std::string_view w = DirectiveWord(d);
    if (lower.starts_with(w)) return {d, true};
    // A long word is not a slip for a short one: its distance alone says.
    if (lower.size() >= 3 && EditDistance(lower, w) <= (w.size() >= 5 ? 2u : 1u)) return {d, false};
  }
  return {};
}

std::string_view DirectiveWord(Directive directive) {
  switch (directive) {
    case Directive::kArea: return "area";
    case Directive::kSection: return "section";
    case Directive::kEnd: return "end";
    case Directive::kNone: break;
  }
  return {};
}

bool IsHeadingLine(std::string_view line) {
  int word = 0;
  return ClassifyLine(line, &word) == LineKind::kDirective && DirectiveAt(line, word) == Directive::kSection;
}

}  // namespace helpc
