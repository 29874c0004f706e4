/*
 * Runs the two commands that read a help file and report on it: one prints the faults found in it,
 * the other lists its contents. Both read the operand through ReadInputOrSay, which yields either
 * the contents or the status to return. Output comes before the status is settled, so a damaged
 * file is still reported or listed as far as it was read.
 */
#include "list_commands.h"

#include <optional>
#include <string>

#include "exit_status.h"
#include "fault_lines.h"
#include "files.h"
#include "hlptool.h"
#include "read/contents.h"

namespace helpc::tool {

std::vector<HelpFault> CheckHelpFile(std::span<const unsigned char> bytes) { return ReadHelpContents(bytes).Faults; }

int RunCheck(const CommandLine& line, OutputSink& out, OutputSink& err) {
  // Taken without a check of the count, so the command line must already have been found to fit
  // the command.
  const std::string& file = line.Operands[1];
  int unread = kToolFaults;
  const std::optional<InputFile> input = ReadInputOrSay(file, err, unread);
  if (!input) return unread;
  const HelpContents& contents = *input->Contents;
  if (contents.File.BodiesOnly != 0) {
    out.Write(file + ": no tables: section bodies only (" + Num(contents.File.BodiesOnly) +
              " bodies), as a compile that failed in its second pass leaves it\n");
  }
  out.Write(FaultLines(file, contents.Faults));
  if (ReadFailed(file, contents, err)) return kToolFaults;
  return contents.Faults.empty() ? kToolSound : kToolFaults;
}

int RunDump(const CommandLine& line, OutputSink& out, OutputSink& err) {
  const std::string& file = line.Operands[1];
  int unread = kToolFaults;
  const std::optional<InputFile> input = ReadInputOrSay(file, err, unread);
  if (!input) return unread;
  const HelpContents& contents = *input->Contents;
  DumpContents(contents, line.Json, out);
  // Unlike in RunCheck the faults go to the error sink, which keeps them out of the listing, JSON
  // included.
  err.Write(FaultLines(file, contents.Faults));
  if (ReadFailed(file, contents, err)) return kToolFaults;
  return contents.Faults.empty() ? kToolSound : kToolFaults;
}

}  // namespace helpc::tool
