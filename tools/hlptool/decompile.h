// hlptool decompile: from the bytes of a help file, a help source that helpc
// compiles back to the same bytes.
//
// Every stored line is turned back into the source line it came from: a
// heading gets its \'n' back, a body line loses the link numbers the compiler
// inserted and gets a \=target wherever its link text does not name the
// section the number leads to. Each line so written is checked by running
// the compiler's own scanners over it, both passes, the way the compiler
// runs them; a line is only taken when that gives exactly the stored bytes.
// What no source line gives is reported, and the closest line is written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command_line.h"
#include "files.h"
#include "ground/sinks.h"
#include "read/contents.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// Writes the help source for the help file's `bytes` to `out`: CR LF lines,
// the first a comment naming `source_name`. Returns kToolSound when helpc
// compiles that source to exactly `bytes`; otherwise kToolFaults, with one
// report on `err` for each fault of the file and each string that no source
// gives, naming its section and string, and the closest source in `out`.
int DecompileHelpFile(std::span<const unsigned char> bytes, std::string_view source_name, OutputSink& out,
                      OutputSink& err);

// The same for contents already read; the source goes to `out` as it is
// written, a block at a time.
int DecompileContents(const HelpContents& contents, std::string_view source_name, OutputSink& out, OutputSink& err);

// `hlptool decompile FILE [OUT]` on FILE as read: the source goes to the
// file `out_name`, or to `out` when it is null.
// It is never written over FILE itself (see WriteOutputFile).
// RunDecompileCommand reads FILE for it, from a command line that fits.
int RunDecompile(const InputFile& file, const std::string* out_name, OutputSink& out, OutputSink& err);
int RunDecompileCommand(const CommandLine& line, OutputSink& out, OutputSink& err);

}  // namespace helpc::tool
