// Fuzz target: the fuzzer's bytes as a help file, through the checker and
// both listings, in-process and through the tool's command line. Any byte
// sequence must get an answer: no crash, no read outside the bytes, no
// hang. The answers must agree: the file is sound for every one of them or
// for none, and the JSON listing holds only printable ASCII (every other
// byte is escaped). A file the checker passes must also pass the plain
// layout decoding of the tests (tables, offsets, strings, counts, areas).
// Every page is also rendered, as text (plain and coloured) and as the web
// site: the renderings are UTF-8 without a control character (but LF, and
// the ESC of colour escapes), and every link leads to a page that is there.
// Every file is decompiled too: a file with faults gets status 1 and its
// reasons; a sound one either a source that compiles back to exactly its
// bytes (status 0) or status 1 with the reasons why no source gives them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "decompile.h"
#include "driver/run.h"
#include "help_image.h"
#include "hlptool.h"
#include "helpc/page.h"
#include "preview.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path Dir;
  std::string File, Back, BackHelp;
  Folder() {
    std::string templ = (fs::temp_directory_path() / "hlptool-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    Dir = templ;
    File = (Dir / "in.hlp").string();
    Back = (Dir / "back.txt").string();
    BackHelp = (Dir / "back.hlp").string();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "reader_fuzzer: %s\n", what);
  std::abort();
}

bool PrintableAscii(const std::string& s) {
  for (unsigned char ch : s) {
    if ((ch < 32 || ch > 126) && ch != '\n' && ch != '\r' && ch != '\t') return false;
  }
  return true;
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
    if (ch < 0x80) {
      if ((ch < 32 && ch != '\n') || ch == 0x7f) return false;
      ++i;
      continue;
    }
    const std::size_t n = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t c = ch & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c < 0xA0) return false;  // C1 controls, or an overlong form
    i += n;
  }
  return true;
}

void CheckPage(const helpc::tool::Page& page, std::size_t sections) {
  using helpc::tool::TextColours;
  for (const TextColours mode : {TextColours::kNone, TextColours::kAnsi16, TextColours::kTrueColour}) {
    if (!Shown(helpc::tool::PageText(page, mode), mode != TextColours::kNone)) Fail("a page's text holds a control byte");
  }
  for (const helpc::tool::PageLink& link : page.Links) {
    if (link.Target >= static_cast<int>(sections) || link.Target < -1) Fail("a link leads to no page");
    if (link.Line >= page.Lines.size() || link.From >= link.To || link.To > page.Lines[link.Line].size()) {
      Fail("a link's cells are not in its line");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const std::span<const unsigned char> bytes(data, size);

  const bool sound = helpc::tool::CheckHelpFile(bytes).empty();
  if (sound) {
    helpc::testing::HelpImage image;
    if (!helpc::testing::DecodeHelpImage(bytes, image).empty()) Fail("check passes a file whose layout is broken");
  }

  helpc::StringSink text, json;
  if (helpc::tool::DumpHelpFile(bytes, false, text) != sound) Fail("dump and check disagree");
  if (helpc::tool::DumpHelpFile(bytes, true, json) != sound) Fail("dump --json and check disagree");
  if (!PrintableAscii(json.Written)) Fail("dump --json writes a byte outside printable ASCII");

  const helpc::tool::HelpContents contents = helpc::tool::ReadHelpContents(bytes);
  CheckPage(helpc::tool::ContentsPage(contents), contents.Sections.size());
  for (std::size_t n = 0; n < contents.Sections.size(); ++n) {
    CheckPage(helpc::tool::SectionPage(contents, n), contents.Sections.size());
  }
  for (const helpc::tool::SiteFile& f : helpc::tool::BuildSite(contents)) {
    if (!Shown(f.Bytes, false)) Fail("a page of the site holds a control byte");
  }

  std::FILE* out = std::fopen(folder.File.c_str(), "wb");
  if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0) std::abort();
  const int expected = sound ? helpc::tool::kToolSound : helpc::tool::kToolFaults;
  for (const auto& args : {std::vector<std::string>{"check", folder.File}, std::vector<std::string>{"dump", folder.File},
                           std::vector<std::string>{"dump", "--json", folder.File},
                           std::vector<std::string>{"view", "--all", "--color=always", folder.File}}) {
    helpc::StringSink o, e;
    if (helpc::tool::RunHlptool(args, o, e) != expected) Fail("exit status of the tool disagrees with the checker");
    if (args[0] == "check" && sound != o.Written.empty()) Fail("check prints for a sound file or is silent for a faulty one");
  }

  helpc::StringSink source, reasons;
  const int status = helpc::tool::DecompileHelpFile(bytes, "in.hlp", source, reasons);
  if (status != helpc::tool::kToolSound) {
    if (status != helpc::tool::kToolFaults || reasons.Written.empty()) Fail("decompile fails without a reason");
    return 0;
  }
  if (!sound) Fail("decompile gives status 0 for a file with faults");
  std::FILE* back = std::fopen(folder.Back.c_str(), "wb");
  if (back == nullptr || std::fwrite(source.Written.data(), 1, source.Written.size(), back) != source.Written.size() ||
      std::fclose(back) != 0) {
    std::abort();
  }
  helpc::StringSink diagnostics, errors;
  if (helpc::RunHelpc({folder.Back, folder.BackHelp}, diagnostics, errors) != helpc::kExitClean) {
    Fail("the decompiled source does not compile");
  }
  std::FILE* in = std::fopen(folder.BackHelp.c_str(), "rb");
  if (in == nullptr) std::abort();
  std::string again;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) != 0) again.append(block, got);
  std::fclose(in);
  if (again != std::string(reinterpret_cast<const char*>(data), size)) Fail("the decompiled source compiles to other bytes");
  return 0;
}
