// hlptool's files: names as the platform opens them, inputs read whole with
// the identity of the file read, and outputs that never replace an input
// nor write outside the file or folder they were given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ground/file_system.h"
#include "ground/sinks.h"
#include "read/contents.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// A file name of hlptool's command line as the platform opens it: its bytes,
// or on Windows the UTF-8 that the main made of the wide command line.
std::filesystem::path PathOf(const std::string& name);

// An input help file opened by its tables (its contents; a section's body
// is read when asked for), and the identity of the file opened (what tells
// it from every other, ground/file_system.h); Identity is
// empty, with IdentityProblem the reason, where that could not be learnt.
struct InputFile {
  std::string Name;
  std::optional<HelpContents> Contents;
  std::optional<FileIdentity> Identity;
  std::string IdentityProblem;
};

// The input, or nothing with `problem` set. `refused` tells a file that the
// reader refuses (no regular file, or larger than a help file can be) from
// one that could not be read. The file is opened without waiting, so that a
// FIFO with no writer is refused at once.
std::optional<InputFile> ReadInput(const std::string& name, std::string& problem, bool* refused = nullptr);

// The input, or nothing after "hlptool: cannot read NAME: REASON" on `err`,
// with `status` the exit status to end with: kToolUsage for a file the
// reader refuses, kToolFaults for one that could not be read.
std::optional<InputFile> ReadInputOrSay(const std::string& name, OutputSink& err, int& status);

// Whether reading the file failed after it was opened (a body that could
// not be read again); if so, says so on `err` as ReadInputOrSay does.
bool ReadFailed(const std::string& name, const HelpContents& contents, OutputSink& err);

// A failed output: the line to report (without "hlptool: " and the line end)
// and the exit status.
struct FileFailure {
  int Status = 0;
  std::string Message;
};

// Writes to the file `name`, which must not be `input`, what `produce`
// writes to the sink it is given, as it writes it: a regular file (or none
// yet) is written under a temporary name beside it and renamed over it only
// when complete and made of `input` read whole (no read of it failed, nor
// found it changed, while it was produced): otherwise `name` is left as it
// was, status 1; a FIFO or a device is written in place. When the identity
// of `input` or of `name` cannot be learnt nothing is written, and nothing
// produced (status 2).
using Producer = std::function<void(OutputSink&)>;
std::optional<FileFailure> WriteOutputFile(const std::string& name, const Producer& produce, const InputFile& input);

// One file of a folder's output.
struct NamedFile {
  std::string Name;  // a plain name, no folder
  std::string Bytes;
};

// Writes files of the given names into the folder `dir` (made where
// missing), file i written by write(i, sink) when its turn comes, one at a
// time. Every entry of those names must be absent or a regular file
// other than `input`, or nothing is written; each file is created afresh
// under a temporary name in the folder and renamed over its entry, so that
// no link is followed and nothing outside the folder is written. A file
// made while a read of `input` failed replaces nothing, and none after it
// is written.
std::optional<FileFailure> WriteFilesInto(const std::string& dir, const std::vector<std::string>& names,
                                          const std::function<void(std::size_t, OutputSink&)>& write,
                                          const InputFile& input);

}  // namespace helpc::tool
