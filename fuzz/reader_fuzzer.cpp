// Fuzz target: a help file read and checked (fuzz/help_input.h: an input
// that begins with a backslash is a help source, and the help file is the
// one helpc writes from it). Any byte sequence must get an answer: no
// crash, no read outside the bytes, no hang. The answers must agree: the
// file is sound for the checker and both listings or for none of them, and
// the file read from disk by its tables gives the faults that its bytes in
// memory give. A file that helpc wrote must be sound. A file the checker
// passes must also pass the plain layout decoding of the tests (tables,
// offsets, strings, counts, areas), and its JSON listing, parsed, must say
// what that decoding says: the size, the trailer, every area, every
// section's entry and every string's offset and bytes. The JSON holds only
// printable ASCII (every other byte is escaped).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "help_image.h"
#include "help_input.h"
#include "read/contents.h"
#include "hlptool.h"
#include "temp_folder.h"

#if HLPTOOL_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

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

bool SameFaults(const std::vector<helpc::read::HelpFault>& a, const std::vector<helpc::read::HelpFault>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Offset != b[i].Offset || a[i].What != b[i].What) return false;
  }
  return true;
}

#if HLPTOOL_HAVE_JSON
// A JSON string of the listing back to the bytes it stands for: character
// U+00bb is byte bb.
std::string BytesOf(const nlohmann::json& text) {
  std::string bytes;
  const std::string utf8 = text.get<std::string>();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto ch = static_cast<unsigned char>(utf8[i]);
    if (ch < 0x80) {
      bytes += static_cast<char>(ch);
    } else if ((ch == 0xC2 || ch == 0xC3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((ch & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      Fail("dump --json writes a character above U+00FF");
    }
  }
  return bytes;
}

// The JSON listing of a sound file against the plain decoding of its layout.
void CheckJson(const std::string& written, const helpc::testing::HelpImage& image, std::size_t size) {
  const nlohmann::json j = nlohmann::json::parse(written, nullptr, false);
  if (j.is_discarded()) Fail("dump --json writes no JSON");
  try {
    if (j.at("size") != size) Fail("dump --json gives another size");
    const nlohmann::json& t = j.at("trailer");
    if (t.at("offset") != size - helpc::kTrailerSize || t.at("AreaTablePosition") != image.Trailer.AreaTablePosition ||
        t.at("LastSection") != image.Trailer.LastSection || t.at("AreaCount") != image.Trailer.AreaCount ||
        t.at("MaxSectionLines") != image.Trailer.MaxSectionLines) {
      Fail("dump --json gives another trailer");
    }
    const nlohmann::json& areas = j.at("areas");
    if (areas.size() != image.Areas.size()) Fail("dump --json gives another count of areas");
    for (std::size_t k = 0; k < areas.size(); ++k) {
      if (areas[k].at("area") != k + 1 || areas[k].at("First") != image.Areas[k].First ||
          areas[k].at("Last") != image.Areas[k].Last) {
        Fail("dump --json gives another area");
      }
    }
    const nlohmann::json& sections = j.at("sections");
    if (sections.size() != image.Sections.size()) Fail("dump --json gives another count of sections");
    for (std::size_t n = 0; n < sections.size(); ++n) {
      const nlohmann::json& s = sections[n];
      const helpc::testing::ImageSection& want = image.Sections[n];
      if (s.at("section") != n || s.at("BodyOffset") != want.Entry.BodyOffset ||
          s.at("BodySize") != want.Entry.BodySize || s.at("Identifier") != want.Entry.Identifier) {
        Fail("dump --json gives another section entry");
      }
      const nlohmann::json& strings = s.at("strings");
      if (!strings.is_array() || strings.size() != want.Strings.size()) Fail("dump --json gives other strings");
      std::uint64_t offset = want.Entry.BodyOffset;
      for (std::size_t i = 0; i < strings.size(); ++i) {
        if (strings[i].at("offset") != offset || BytesOf(strings[i].at("text")) != want.Strings[i]) {
          Fail("dump --json gives another string");
        }
        offset += want.Strings[i].size() + 1;
      }
    }
    if (!j.at("faults").empty()) Fail("dump --json lists faults of a sound file");
  } catch (const nlohmann::json::exception&) {
    Fail("dump --json lacks a field of its schema");
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::HelpInput input = helpc::fuzz::HelpInputOf(data, size);
  if (!input.Usable) return 0;
  static const helpc::fuzz::TempFolder folder("reader-fuzz");
  static const std::string file = folder / "in.hlp";
  const std::span<const unsigned char> bytes(input.Bytes);

  const helpc::read::HelpContents contents = helpc::read::ReadHelpContents(bytes);
  // The borrowed bytes refuse a read past their end: the reader asked for
  // none.
  if (!contents.Source->Problem().empty()) Fail("the reader read outside the bytes");
  const bool sound = contents.Faults.empty();
  if (input.Compiled && !sound) Fail("the reader finds faults in a help file that helpc wrote");
  helpc::testing::HelpImage image;
  if (sound && !helpc::testing::DecodeHelpImage(bytes, image).empty()) Fail("check passes a file whose layout is broken");

  helpc::StringSink text, json;
  if (helpc::tool::DumpHelpFile(bytes, false, text) != sound) Fail("dump and check disagree");
  if (helpc::tool::DumpHelpFile(bytes, true, json) != sound) Fail("dump --json and check disagree");
  if (!PrintableAscii(json.Written)) Fail("dump --json writes a byte outside printable ASCII");
#if HLPTOOL_HAVE_JSON
  if (sound) CheckJson(json.Written, image, bytes.size());
#endif

  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) ||
      std::fclose(out) != 0) {
    std::abort();
  }
  std::string problem;
  const auto from_file = helpc::read::OpenHelpContents(file, problem);
  if (!from_file) Fail("the file written cannot be read");
  if (!SameFaults(from_file->Faults, contents.Faults)) Fail("the file read by its tables has other faults");
  helpc::StringSink listed;
  helpc::tool::DumpContents(*from_file, false, listed);
  if (listed.Written != text.Written) Fail("the file read by its tables lists otherwise");
  return 0;
}
