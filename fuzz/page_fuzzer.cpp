// Fuzz target: the fuzzer's bytes as a help file, shown. Every page of the
// display model (the contents and each section) is rendered as text, plain
// and coloured, and every file of the web site is made: the renderings are
// UTF-8 without a control character (but LF, and the ESC of colour
// escapes), every link's cells lie in its line, and every link leads to a
// page that is there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "preview.h"
#include "read/contents.h"
#include "read/cp437.h"
#include "read/page.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "page_fuzzer: %s\n", what);
  std::abort();
}

// Whether `s` is UTF-8 holding no control character but LF, and ESC only
// as the start of a colour escape ESC [ digits and ; m when `escapes`.
bool Shown(const std::string& s, bool escapes) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch == 0x1b) {
      if (!escapes || i + 1 >= s.size() || s[i + 1] != '[') return false;
      i += 2;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
      if (i >= s.size() || s[i] != 'm') return false;
      ++i;
      continue;
    }
    const helpc::read::Utf8Char c = helpc::read::DecodeUtf8(s, i);
    if (c.Length == 0) return false;
    if (c.Value < 0x80 ? (c.Value < 32 && c.Value != '\n') || c.Value == 0x7f : c.Value < 0xA0) return false;
    // An overlong form is no UTF-8 either.
    if ((c.Length == 3 && c.Value < 0x800) || (c.Length == 4 && c.Value < 0x10000)) return false;
    i += c.Length;
  }
  return true;
}

void CheckPage(const helpc::read::Page& page, std::size_t sections) {
  using helpc::read::TextColours;
  for (const TextColours mode : {TextColours::kNone, TextColours::kAnsi16, TextColours::kTrueColour}) {
    if (!Shown(helpc::read::PageText(page, mode), mode != TextColours::kNone)) Fail("a page's text holds a control byte");
  }
  for (const helpc::read::PageLink& link : page.Links) {
    if (link.Target >= static_cast<int>(sections) || link.Target < -1) Fail("a link leads to no page");
    if (link.Line >= page.Lines.size() || link.From >= link.To || link.To > page.Lines[link.Line].size()) {
      Fail("a link's cells are not in its line");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::read::HelpContents contents = helpc::read::ReadHelpContents(std::span<const unsigned char>(data, size));
  const std::size_t sections = contents.Sections.size();
  CheckPage(helpc::read::ContentsPage(contents), sections);
  for (std::size_t n = 0; n < sections; ++n) CheckPage(helpc::read::SectionPage(contents, n), sections);
  for (std::size_t i = 0; i < helpc::tool::SiteFileCount(contents); ++i) {
    helpc::StringSink file;
    helpc::tool::WriteSiteFile(contents, "help", i, file);
    if (!Shown(file.Written, false)) Fail("a page of the site holds a control byte");
  }
  return 0;
}
