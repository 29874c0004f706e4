// `helpc-lsp check FILE...`: the analysis of each file in batch, one line
// per diagnostic in the form compilers print and editors' error lists read:
//   FILE:LINE:COL: error|warning|note: MESSAGE [code]
// LINE is 1-based as an editor counts lines; COL is the 1-based byte in it.
//
// A FILE must be a regular file of at most kMaxCheckedSource bytes (1 GiB,
// four times the largest source a complete help file needs); any other is
// refused with a message on standard error and status 2, as is a file that
// cannot be read or a check that runs out of memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "code_page.h"
#include "ground/sinks.h"

namespace helpc::lsp {

struct CheckOptions {
  bool Werror = false;  // warnings fail the check too
  CodePage Page = CodePage::kCp437;
};

// The lines for one file's analysis. Messages are shown in UTF-8 through the
// code page; control characters in them as \xNN.
std::string FormatDiagnostics(std::string_view file, std::string_view bytes, const Analysis& a, CodePage page);

// Exit statuses of the check.
inline constexpr int kCheckClean = 0;   // no error (no warning either, with --werror)
inline constexpr int kCheckFailed = 1;  // an error (or a warning, with --werror)
inline constexpr int kCheckUsage = 2;   // the command line is wrong, a file cannot be read or checked

// The largest source the check reads.
inline constexpr std::uint64_t kMaxCheckedSource = std::uint64_t{1} << 30;

// Checks the files; returns the exit status.
int RunCheck(const std::vector<std::string>& files, const CheckOptions& options, OutputSink& out, OutputSink& err);

// Whether the analysis fails the check.
bool Fails(const Analysis& a, bool werror);

}  // namespace helpc::lsp
