#include "compile/body_line.h"

#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "scan/body_scan.h"

namespace helpc {

void ResolveLink(ScanState& s, const SectionNames& names, int last, int start, const Text& name) {
  int number = name == kDummyName ? kDummySection : FindSection(names, last, name);
  if (number < 0) {
    Text message("'");
    message.Append(name);
    message.Append("' undefined");
    ReportError(s, message, 0);
    number = last + 1;
  }
  char digits[8];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char link[8];
  for (int i = 0; i < k; ++i) link[i] = digits[k - 1 - i];
  link[k] = ' ';
  s.CurrentLine.Insert(start, {link, static_cast<std::size_t>(k + 1)});
}

void ProcessBodyLine(Compiler& c) {
  ScanState& s = c.Scan;
  ScanBodyLinks(s, 1, [&](int start, const Text& name, int& p) {
    if (s.Pass == 2) {
      ResolveLink(s, c.Names, c.LastSection, start, name);
      ++p;
    }
  });
  if (s.Pass != 2) return;
  if (!AppendBodyLine(c, s.CurrentLine)) ReportError(s, "Maximum section length exceeded", 0);
}

}  // namespace helpc
