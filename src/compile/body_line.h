// Body lines: escapes validated in both passes; in pass 2 every link target
// resolved to a section number written into the line, and the line stored
// in the section buffer.
#pragma once

#include <vector>

#include "compile/registry.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/line_reader.h"

namespace helpc {

struct Compiler;

void ProcessBodyLine(Compiler& c);

// ProcessBodyLine for a line where it lies, as long as the quick scan can
// tell that the full scan would report nothing for it: pass 1 only checks
// it; pass 2 builds the stored line straight into the section buffer (the
// text between links copied once, each link number written between). False
// when the line must go through ProcessBodyLine (nothing has been done).
bool ProcessBodyLineInPlace(Compiler& c, const LineView& line);

// The scan of a body line in CurrentLine as ProcessBodyLine makes it, its
// links resolved against sections 0 to `last` of `names` in pass 2 (and
// noted in `resolved`, when given), short of storing the line.
void ScanBodyLine(ScanState& s, const SectionNames& names, int last, std::vector<ResolvedLink>* resolved = nullptr);

// Pass 2 in place: the stored line (its length byte, then its characters)
// built at `room`, which has room for 256 bytes, when the quick scan can
// tell that the full scan would report nothing and cut nothing; its
// length, or -1 (the line must go through the full scan).
int BuildStoredLine(const SectionNames& names, int last, const LineView& line, unsigned char* room);

// Inserts the link number of `name` ("32767 " for DUMMY) at `start`, right
// after the link's opening bracket, looked up among sections 0 to `last` of
// `names`; an undefined name is reported and gets last + 1. The section
// found, or -1.
int ResolveLink(ScanState& s, const SectionNames& names, int last, int start, const Text& name);

}  // namespace helpc
