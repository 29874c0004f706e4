// A seeded random help-source generator. It writes mostly valid sources
// that use every construct of the source language, and a share of broken
// ones, and it knows what the compiler must make of each: for a valid
// source the exact sections (heading line, stored body lines, identifier,
// normalised name) and the area table; for a broken one which pass reports
// and a message the diagnostics must hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ground/records.h"

namespace helpc::testing {

enum class Expect {
  kClean,        // no diagnostic; the complete help file below
  kPass1Error,   // a located or fatal error before pass 2: the help file stays empty
  kPass2Error,   // pass 1 clean, a located error in pass 2: the section bodies only
  kAny,          // garbled at random: only the general properties hold
};

struct ExpectedSection {
  std::string Name;                 // normalised
  std::int16_t Identifier = -1;
  std::string Heading;             // the stored heading line
  std::vector<std::string> Lines;  // the stored body lines
};

struct GeneratedSource {
  std::uint64_t Seed = 0;
  std::string Bytes;                // the help source
  Expect Expected = Expect::kClean;
  std::string Message;              // for a broken source: a message it must report
  std::vector<ExpectedSection> Sections;
  std::vector<AreaEntry> Areas;     // areas 1 to AreaCount
  std::uint16_t MaxSectionLines = 0;
};

// The same seed gives the same source on every platform.
GeneratedSource GenerateSource(std::uint64_t seed);

// The complete help file a clean compile of `g` writes.
std::string ExpectedHelpFile(const GeneratedSource& g);

// Bytes made readable for a failure report: printable ASCII as it is, the
// rest as \xNN.
std::string Readable(const std::string& bytes);

}  // namespace helpc::testing
