// The analysis of an edited source from the analysis before the edit,
// where the edit allows it, in a source whose pass 1 raised nothing and
// that holds no ^Z; the edit must leave the lines as they were (no line
// end, no continuation made or undone, no line past 255 characters) and
// raise nothing in pass 1:
//
// - inside one body line of a section, keeping the section within its
//   size: the line is taken through both passes again against the
//   sections as they stand; its section's size, its links and the
//   sections they lead to, the notes on sections no link leads to, the
//   compiler's output and the places of everything after it follow. An
//   analysis that left diagnostics out past its limit keeps those it kept
//   where the edit changes none of them, or the line's were left out;
// - inside the name of a heading that gives it a name no other section
//   has, with the same identifier (no compiler output kept, none left
//   out): the links that name the old or the new name are resolved again,
//   and their lines taken through both passes (their link numbers, and so
//   their sections' sizes, change).
//
// The result is what Analyse gives for the edited source; any other edit
// gets none, and the caller analyses afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis.h"

namespace helpc::lsp {

// Bytes [Begin, End) of a source replaced by Text.
struct SourceEdit {
  std::uint32_t Begin = 0;
  std::uint32_t End = 0;
  std::string_view Text;
};

// The analysis of `after`, a source with `edit` made, from `previous`, the
// analysis of the source before it made with the same limits; `removed`
// is what the edit took away (End - Begin bytes), so that the source
// before need not be kept.
std::optional<Analysis> AnalyseEdit(const Analysis& previous, std::string_view after, const SourceEdit& edit,
                                    std::string_view removed, const AnalyseLimits& limits = {});

// The same made on `analysis` itself, in time of the edited line and the
// places that move after it: true where the edit allows it, and then
// `analysis` is that of `after`; false, with `analysis` as it was,
// otherwise.
bool AnalyseEditInPlace(Analysis& analysis, std::string_view after, const SourceEdit& edit, std::string_view removed,
                        const AnalyseLimits& limits = {});

}  // namespace helpc::lsp
