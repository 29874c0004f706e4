// The compiler state: every variable of one run, in one object that the
// procedures of all subsystems take as their first argument. Nothing of a
// run lives anywhere else, so a run can be repeated in-process at will.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/text.h"
#include "output/help_file.h"
#include "output/records.h"
#include "source/line_reader.h"
#include "structure/registry.h"

namespace helpc {

// Where diagnostics (standard output) and reports of unchecked failures
// (standard error) go. Writes are binary: bytes pass unchanged.
class OutputSink {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~OutputSink() = default;
};

// Collects everything written, for in-process runs.
class StringSink final : public OutputSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

struct Compiler {
  // Run control.
  std::vector<std::string> Parameters;
  OutputSink* Out = nullptr;
  int Pass = 0;
  bool ErrorSeen = false;
  bool EndSeen = false;
  Text SourceFileName;
  Text HelpFileName;

  // Source input. LineNumber counts the logical lines of the pass.
  SourceReader Source;
  Text CurrentLine;
  std::int32_t LineNumber = 0;

  // Areas 1 to 8; entry 0 is unused.
  AreaEntry AreaTable[kMaxAreas + 1];
  int CurrentArea = 0;
  int AreaCount = 0;

  // Section registry.
  SectionEntry SectionTable[kMaxSections];
  SectionNames Names;
  int LastSection = -1;
  int CurrentSection = -1;
  int PendingIdentifier = -1;

  // Pass-2 section buffer and the help file.
  std::unique_ptr<unsigned char[]> SectionBuffer;
  std::uint32_t SectionBufferUsed = 0;
  std::uint32_t SectionLineCount = 1;
  std::int32_t MaxSectionLines = -1;
  HelpTrailer Trailer;
  HelpFile Help;
};

}  // namespace helpc
