// What helpc adds on standard error where a newcomer is lost: lines that
// begin "helpc: hint: ", after the run, beside its diagnostics. They change
// neither standard output nor the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ground/file_system.h"
#include "scan/line_ends.h"

namespace helpc {

// A hint for each line, of the source's first block `head`, that starts
// with a directive word helpc does not know and ignores, where the word is
// near one it knows (written with capitals, or a typing slip): the line's
// number as helpc counts lines, and the directive meant. The source is
// named `shown`.
std::string IgnoredDirectiveHints(std::string_view head, const std::string& shown);

// The hints for a run of helpc with these parameters that ended with this
// exit status: the usage after a wrong number of parameters or a parameter
// that looks like an option and names no file that could be opened; a word
// on line ends after a run on a source whose lines end in LF alone (when it
// failed) or CR CR LF; the name helpc tried after a source that cannot be
// opened, when it added ".txt"; the ignored directives that look like
// misspelt ones. Reads at most the first block of the source, and
// only when it is a regular file. Empty when there is nothing to say.
std::string MakeHints(const std::vector<NativeName>& parameters, int status, FileSystem& files);

}  // namespace helpc
