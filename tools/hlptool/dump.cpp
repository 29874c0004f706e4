// The listings of `hlptool dump`, as text and as JSON.
#include <string>
#include <string_view>

#include "contents.h"
#include "hlptool.h"

namespace helpc::tool {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes 32 to 126 as themselves, all others as \xNN.
std::string Readable(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 32 || b > 126) {
      r += "\\x";
      r += kHex[b >> 4];
      r += kHex[b & 15];
    } else {
      r += ch;
    }
  }
  return r;
}

// A JSON string of the bytes: each byte is one character, U+0000 to
// U+00FF; those below 32 and above 126 are written as \u00XX.
std::string JsonString(std::string_view s) {
  std::string r = "\"";
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      r += '\\';
      r += ch;
    } else if (b < 32 || b > 126) {
      r += "\\u00";
      r += kHex[b >> 4];
      r += kHex[b & 15];
    } else {
      r += ch;
    }
  }
  r += '"';
  return r;
}

// Collects the listing and hands it to the sink in pieces of bounded size.
class Writer {
 public:
  explicit Writer(OutputSink& out) : Out(out) {}
  ~Writer() { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(std::string_view s) {
    Buffer += s;
    if (Buffer.size() >= 65536) Flush();
    return *this;
  }
  void Flush() {
    if (!Buffer.empty()) Out.Write(Buffer);
    Buffer.clear();
  }

 private:
  OutputSink& Out;
  std::string Buffer;
};

std::string LinkText(const HelpContents& h, const LinkInfo& link) {
  switch (link.Kind) {
    case LinkKind::kSection: {
      std::string r = "section ";
      r += Num(link.Number);
      if (const std::string* name = h.NameOf(link.Number)) {
        r += ' ';
        r += Readable(*name);
      } else {
        r += " (heading not read)";
      }
      return r;
    }
    case LinkKind::kDummy:
      return Num(kDummySection) + ", the reserved target " + std::string(kDummyName);
    case LinkKind::kCut:
      return "number cut at the end of the line";
    case LinkKind::kNoNumber:
      return "no section number (fault)";
    case LinkKind::kLeadingZero:
      return "number " + Num(link.Number) + " written with a leading zero (fault)";
    case LinkKind::kNoSection:
      return "number " + Num(link.Number) + " names no section (fault)";
  }
  return "";
}

const char* LinkKindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::kSection: return "section";
    case LinkKind::kDummy: return "dummy";
    case LinkKind::kCut: return "cut";
    case LinkKind::kNoNumber: return "no-number";
    case LinkKind::kLeadingZero: return "leading-zero";
    case LinkKind::kNoSection: return "no-section";
  }
  return "";
}

void DumpText(const HelpContents& h, Writer& w) {
  const HelpFileView& v = h.File;
  w << "help file of " << Num(static_cast<std::uint64_t>(v.Bytes.size())) << " bytes\n";
  if (!v.HasTrailer) return;
  const HelpTrailer& t = v.Trailer;
  w << "trailer at " << Num(v.TrailerOffset) << ": AreaTablePosition " << Num(std::uint64_t{t.AreaTablePosition})
    << ", LastSection " << Num(int{t.LastSection}) << ", AreaCount " << Num(int{t.AreaCount}) << ", MaxSectionLines "
    << Num(int{t.MaxSectionLines}) << "\n";
  if (!v.TablesRead) return;
  w << "area table at " << Num(v.AreaTableOffset) << "\n";
  for (std::size_t k = 0; k < v.Areas.size(); ++k) {
    const AreaEntry& a = v.Areas[k].Entry;
    w << "  area " << Num(static_cast<std::uint64_t>(k + 1)) << " at " << Num(v.Areas[k].EntryOffset) << ": ";
    if (a.First == -1) {
      w << "no sections (Last " << Num(int{a.Last}) << ")\n";
    } else {
      w << "sections " << Num(int{a.First}) << " to " << Num(int{a.Last}) << "\n";
    }
  }
  w << "section table at " << Num(v.SectionTableOffset) << "\n";
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    const HelpSectionView& s = v.Sections[n];
    w << "section " << Num(static_cast<std::uint64_t>(n)) << " at " << Num(s.EntryOffset) << ": ";
    w << (h.Sections[n].Name ? Readable(*h.Sections[n].Name) : std::string("(heading not read)")) << "\n";
    w << "  identifier ";
    w << (s.Entry.Identifier == -1 ? std::string("none") : Num(int{s.Entry.Identifier}));
    w << ", body at " << Num(std::uint64_t{s.Entry.BodyOffset}) << ", " << Num(std::uint64_t{s.Entry.BodySize})
      << " bytes, ";
    if (!s.BodyRead) {
      w << "body not read\n";
      continue;
    }
    w << Num(std::uint64_t{s.StringCount}) << (s.StringCount == 1 ? " string\n" : " strings\n");
    std::uint64_t index = 0;
    for (const StoredString& string : h.Sections[n].Strings) {
      w << "  " << Num(index++) << " at " << Num(string.Offset) << ": \"" << Readable(string.Text) << "\"\n";
      for (const LinkInfo& link : string.Links) {
        w << "      link at " << Num(link.Position) << ": " << LinkText(h, link) << "\n";
      }
    }
  }
}

void DumpJson(const HelpContents& h, Writer& w) {
  const HelpFileView& v = h.File;
  w << "{\n  \"size\": " << Num(static_cast<std::uint64_t>(v.Bytes.size())) << ",\n";
  w << "  \"trailer\": ";
  if (!v.HasTrailer) {
    w << "null";
  } else {
    const HelpTrailer& t = v.Trailer;
    w << "{\"offset\": " << Num(v.TrailerOffset) << ", \"AreaTablePosition\": " << Num(std::uint64_t{t.AreaTablePosition})
      << ", \"LastSection\": " << Num(int{t.LastSection}) << ", \"AreaCount\": " << Num(int{t.AreaCount})
      << ", \"MaxSectionLines\": " << Num(int{t.MaxSectionLines}) << "}";
  }
  w << ",\n  \"areas\": [";
  for (std::size_t k = 0; k < v.Areas.size(); ++k) {
    const AreaEntry& a = v.Areas[k].Entry;
    w << (k == 0 ? "\n" : ",\n") << "    {\"area\": " << Num(static_cast<std::uint64_t>(k + 1))
      << ", \"offset\": " << Num(v.Areas[k].EntryOffset) << ", \"First\": " << Num(int{a.First})
      << ", \"Last\": " << Num(int{a.Last}) << "}";
  }
  w << (v.Areas.empty() ? "]" : "\n  ]") << ",\n  \"sections\": [";
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    const HelpSectionView& s = v.Sections[n];
    w << (n == 0 ? "\n" : ",\n") << "    {\"section\": " << Num(static_cast<std::uint64_t>(n))
      << ", \"offset\": " << Num(s.EntryOffset) << ", \"BodyOffset\": " << Num(std::uint64_t{s.Entry.BodyOffset})
      << ", \"BodySize\": " << Num(std::uint64_t{s.Entry.BodySize}) << ", \"Identifier\": "
      << Num(int{s.Entry.Identifier}) << ",\n     \"name\": " << (h.Sections[n].Name ? JsonString(*h.Sections[n].Name) : "null")
      << ", \"strings\": ";
    if (!s.BodyRead) {
      w << "null}";
      continue;
    }
    w << "[";
    bool first_string = true;
    for (const StoredString& string : h.Sections[n].Strings) {
      w << (first_string ? "\n" : ",\n") << "       {\"offset\": " << Num(string.Offset)
        << ", \"text\": " << JsonString(string.Text) << ", \"links\": [";
      first_string = false;
      bool first = true;
      for (const LinkInfo& link : string.Links) {
        const std::string* target = link.Kind == LinkKind::kSection ? h.NameOf(link.Number) : nullptr;
        w << (first ? "" : ", ") << "{\"position\": " << Num(link.Position)
          << ", \"offset\": " << Num(string.Offset + static_cast<std::uint64_t>(link.Position)) << ", \"kind\": \""
          << LinkKindName(link.Kind) << "\", \"number\": ";
        w << (link.Kind == LinkKind::kNoNumber ? std::string("null") : Num(link.Number));
        w << ", \"target\": " << (target != nullptr ? JsonString(*target) : "null") << "}";
        first = false;
      }
      w << "]}";
    }
    w << "]}";
  }
  w << (v.Sections.empty() ? "]" : "\n  ]") << ",\n  \"faults\": [";
  for (std::size_t i = 0; i < h.Faults.size(); ++i) {
    w << (i == 0 ? "\n" : ",\n") << "    {\"offset\": " << Num(h.Faults[i].Offset)
      << ", \"what\": " << JsonString(h.Faults[i].What) << "}";
  }
  w << (h.Faults.empty() ? "]" : "\n  ]") << "\n}\n";
}

}  // namespace

void DumpContents(const HelpContents& h, bool json, OutputSink& out) {
  Writer w(out);
  if (json) {
    DumpJson(h, w);
  } else {
    DumpText(h, w);
  }
}

bool DumpHelpFile(std::span<const unsigned char> bytes, bool json, OutputSink& out) {
  const HelpContents h = ReadHelpContents(bytes);
  DumpContents(h, json, out);
  return h.Faults.empty();
}

}  // namespace helpc::tool
