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

#include "ground/sinks.h"
#include "helpc/contents.h"
#include "helpc/help_reader.h"

namespace helpc::tool {

// Every fault of a help file's bytes, in the order of their offsets; empty
// when the file is sound.
std::vector<HelpFault> CheckHelpFile(std::span<const unsigned char> bytes);

// The listing of `hlptool dump` (json false) or `hlptool dump --json` of a
// help file's bytes, written to `out`; returns true when the file is sound.
// In a build without JSON (kHaveJsonListing false) the JSON listing is empty.
bool DumpHelpFile(std::span<const unsigned char> bytes, bool json, OutputSink& out);

// Whether the build has the JSON listing (it needs nlohmann-json).
extern const bool kHaveJsonListing;

// The listing of contents already read.
void DumpContents(const HelpContents& h, bool json, OutputSink& out);

// Whether reading the file failed after it was opened (a body that could
// not be read again); if so, says so on `err`, naming `file`.
bool ReadFailed(const std::string& file, const HelpContents& contents, OutputSink& err);

// A file name of hlptool's command line as the platform opens it: its bytes,
// or on Windows the UTF-8 that the main made of the wide command line.
std::filesystem::path PathOf(const std::string& name);
std::FILE* OpenFile(const std::string& name, const char* mode);

// The faults as `check` prints them, one line each, naming `file`.
std::string FaultLines(const std::string& file, const std::vector<HelpFault>& faults);

// The whole tool in-process, as `hlptool ARGS...`; returns the exit status.
int RunHlptool(const std::vector<std::string>& args, OutputSink& out, OutputSink& err);

// Exit statuses.
inline constexpr int kToolSound = 0;   // the file is sound, or help or version shown
inline constexpr int kToolFaults = 1;  // faults found, or the file could not be read
inline constexpr int kToolUsage = 2;   // the command line is wrong

}  // namespace helpc::tool
