// hlptool: checks and lists help files. The whole tool is callable
// in-process; the executable is a thin main over RunHlptool.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_status.h"
#include "fault_lines.h"
#include "files.h"
#include "ground/sinks.h"
#include "read/contents.h"
#include "read/help_reader.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// Every fault of a help file's bytes, in the order of their offsets; empty
// when the file is sound.
std::vector<HelpFault> CheckHelpFile(std::span<const unsigned char> bytes);

// The listing of `hlptool dump` (json false) or `hlptool dump --json` of a
// help file's bytes, written to `out`; returns true when the file is sound.
// In a build without JSON (kHaveJsonListing false) the JSON listing is empty.
bool DumpHelpFile(std::span<const unsigned char> bytes, bool json, OutputSink& out);

// The listing of contents already read.
void DumpContents(const HelpContents& h, bool json, OutputSink& out);

// Whether the build has the JSON listing (it needs nlohmann-json).
extern const bool kHaveJsonListing;

// The whole tool in-process, as `hlptool ARGS...`; returns the exit status.
// `streams` tells what the standard streams are (the executable's main knows):
// `view` takes over the terminal only when both are one, and shows colours
// by default when the output is one.
int RunHlptool(const std::vector<std::string>& args, OutputSink& out, OutputSink& err, Terminal streams = {});

}  // namespace helpc::tool
