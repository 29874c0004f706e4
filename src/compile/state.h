// The compiler state: every variable of one run, in one object that the
// procedures of the compile take as their first argument. Nothing of a run
// lives anywhere else, so a run can be repeated in-process at will. The
// line being read and what its scan needs stand apart in `Scan`, the state
// that the scanners take.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compile/help_file.h"
#include "compile/registry.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/line_reader.h"

namespace helpc {

struct Compiler {
  // Run control. Scan holds CurrentLine, Pass, LineNumber, ErrorSeen and
  // where diagnostics go.
  ScanState Scan;
  bool EndSeen = false;
  Text SourceFileName;     // as diagnostics show it
  NativeName SourcePath;   // as the platform opens it

  // Source input.
  SourceReader Source;

  // Areas 1 to 8; entry 0 is unused.
  AreaEntry AreaTable[kMaxAreas + 1];
  int CurrentArea = 0;
  int AreaCount = 0;

  // Section registry.
  SectionEntry SectionTable[kMaxSections];
  SectionNames Names;
  int LastSection = -1;
  int CurrentSection = -1;

  // The section buffer of pass 2 and the help file, kept by the writer.
  std::unique_ptr<unsigned char[]> SectionBuffer;
  std::uint32_t SectionBufferUsed = 0;
  std::uint32_t SectionLineCount = 1;
  std::int32_t MaxSectionLines = -1;
  HelpFile Help;

  // Where pass 2 notes the links of each body line it resolves, for the
  // session's watcher; none without one.
  std::vector<ResolvedLink>* Resolved = nullptr;
};

}  // namespace helpc
