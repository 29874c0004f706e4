// The listings of `hlptool dump`, as text and as JSON.
#include <string>
#include <string_view>

#include "contents.h"
#include "hlptool.h"

namespace helpc::tool {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string Num(std::uint64_t v) { return std::to_string(v); }
std::string Num(int v) { return std::to_string(v); }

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
  explicit Writer(OutputSink& out) : out_(out) {}
  ~Writer() { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(std::string_view s) {
    buffer_ += s;
    if (buffer_.size() >= 65536) Flush();
    return *this;
  }
  void Flush() {
    if (!buffer_.empty()) out_.Write(buffer_);
    buffer_.clear();
  }

 private:
  OutputSink& out_;
  std::string buffer_;
};

std::string NameOf(const HelpContents& h, std::uint32_t section) {
  if (section < h.names.size() && h.names[section]) return *h.names[section];
  return "";
}

bool HasName(const HelpContents& h, std::uint32_t section) {
  return section < h.names.size() && h.names[section].has_value();
}

std::string LinkText(const HelpContents& h, const LinkInfo& link) {
  switch (link.kind) {
    case LinkKind::kSection: {
      std::string r = "section ";
      r += Num(std::uint64_t{link.number});
      if (HasName(h, link.number)) {
        r += ' ';
        r += Readable(NameOf(h, link.number));
      } else {
        r += " (heading not read)";
      }
      return r;
    }
    case LinkKind::kDummy:
      return "32767, the reserved target DUMMY";
    case LinkKind::kCut:
      return "number cut at the end of the line";
    case LinkKind::kNoNumber:
      return "no section number (fault)";
    case LinkKind::kLeadingZero:
      return "number " + Num(std::uint64_t{link.number}) + " written with a leading zero (fault)";
    case LinkKind::kNoSection:
      return "number " + Num(std::uint64_t{link.number}) + " names no section (fault)";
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
  const HelpFileView& v = h.file;
  w << "help file of " << Num(static_cast<std::uint64_t>(v.bytes.size())) << " bytes\n";
  if (!v.has_trailer) return;
  const HelpTrailer& t = v.trailer;
  w << "trailer at " << Num(v.trailer_offset) << ": AreaTablePosition " << Num(std::uint64_t{t.AreaTablePosition})
    << ", LastSection " << Num(int{t.LastSection}) << ", AreaCount " << Num(int{t.AreaCount}) << ", MaxSectionLines "
    << Num(int{t.MaxSectionLines}) << "\n";
  if (!v.tables_read) return;
  w << "area table at " << Num(v.area_table_offset) << "\n";
  for (std::size_t k = 0; k < v.areas.size(); ++k) {
    const AreaEntry& a = v.areas[k].entry;
    w << "  area " << Num(static_cast<std::uint64_t>(k + 1)) << " at " << Num(v.areas[k].entry_offset) << ": ";
    if (a.First == -1) {
      w << "no sections (Last " << Num(int{a.Last}) << ")\n";
    } else {
      w << "sections " << Num(int{a.First}) << " to " << Num(int{a.Last}) << "\n";
    }
  }
  w << "section table at " << Num(v.section_table_offset) << "\n";
  const int last_section = t.LastSection;
  for (std::size_t n = 0; n < v.sections.size(); ++n) {
    const HelpSectionView& s = v.sections[n];
    w << "section " << Num(static_cast<std::uint64_t>(n)) << " at " << Num(s.entry_offset) << ": ";
    w << (h.names[n] ? Readable(*h.names[n]) : std::string("(heading not read)")) << "\n";
    w << "  identifier ";
    w << (s.entry.Identifier == -1 ? std::string("none") : Num(int{s.entry.Identifier}));
    w << ", body at " << Num(std::uint64_t{s.entry.BodyOffset}) << ", " << Num(std::uint64_t{s.entry.BodySize})
      << " bytes, ";
    if (!s.body_read) {
      w << "body not read\n";
      continue;
    }
    w << Num(std::uint64_t{s.string_count}) << (s.string_count == 1 ? " string\n" : " strings\n");
    std::uint64_t index = 0;
    ForEachString(v, s, [&](std::uint64_t offset, std::string_view text) {
      w << "  " << Num(index) << " at " << Num(offset) << ": \"" << Readable(text) << "\"\n";
      if (index++ == 0) return;
      for (const LinkInfo& link : FindLinks(text, last_section)) {
        w << "      link at " << Num(link.position) << ": " << LinkText(h, link) << "\n";
      }
    });
  }
}

void DumpJson(const HelpContents& h, Writer& w) {
  const HelpFileView& v = h.file;
  w << "{\n  \"size\": " << Num(static_cast<std::uint64_t>(v.bytes.size())) << ",\n";
  w << "  \"trailer\": ";
  if (!v.has_trailer) {
    w << "null";
  } else {
    const HelpTrailer& t = v.trailer;
    w << "{\"offset\": " << Num(v.trailer_offset) << ", \"AreaTablePosition\": " << Num(std::uint64_t{t.AreaTablePosition})
      << ", \"LastSection\": " << Num(int{t.LastSection}) << ", \"AreaCount\": " << Num(int{t.AreaCount})
      << ", \"MaxSectionLines\": " << Num(int{t.MaxSectionLines}) << "}";
  }
  w << ",\n  \"areas\": [";
  for (std::size_t k = 0; k < v.areas.size(); ++k) {
    const AreaEntry& a = v.areas[k].entry;
    w << (k == 0 ? "\n" : ",\n") << "    {\"area\": " << Num(static_cast<std::uint64_t>(k + 1))
      << ", \"offset\": " << Num(v.areas[k].entry_offset) << ", \"First\": " << Num(int{a.First})
      << ", \"Last\": " << Num(int{a.Last}) << "}";
  }
  w << (v.areas.empty() ? "]" : "\n  ]") << ",\n  \"sections\": [";
  const int last_section = v.trailer.LastSection;
  for (std::size_t n = 0; n < v.sections.size(); ++n) {
    const HelpSectionView& s = v.sections[n];
    w << (n == 0 ? "\n" : ",\n") << "    {\"section\": " << Num(static_cast<std::uint64_t>(n))
      << ", \"offset\": " << Num(s.entry_offset) << ", \"BodyOffset\": " << Num(std::uint64_t{s.entry.BodyOffset})
      << ", \"BodySize\": " << Num(std::uint64_t{s.entry.BodySize}) << ", \"Identifier\": "
      << Num(int{s.entry.Identifier}) << ",\n     \"name\": " << (h.names[n] ? JsonString(*h.names[n]) : "null")
      << ", \"strings\": ";
    if (!s.body_read) {
      w << "null}";
      continue;
    }
    w << "[";
    std::uint64_t index = 0;
    ForEachString(v, s, [&](std::uint64_t offset, std::string_view text) {
      w << (index == 0 ? "\n" : ",\n") << "       {\"offset\": " << Num(offset) << ", \"text\": " << JsonString(text)
        << ", \"links\": [";
      if (index++ != 0) {
        bool first = true;
        for (const LinkInfo& link : FindLinks(text, last_section)) {
          w << (first ? "" : ", ") << "{\"position\": " << Num(link.position)
            << ", \"offset\": " << Num(offset + static_cast<std::uint64_t>(link.position)) << ", \"kind\": \""
            << LinkKindName(link.kind) << "\", \"number\": ";
          w << (link.kind == LinkKind::kNoNumber ? std::string("null") : Num(std::uint64_t{link.number}));
          w << ", \"target\": "
            << (link.kind == LinkKind::kSection && HasName(h, link.number) ? JsonString(NameOf(h, link.number)) : "null")
            << "}";
          first = false;
        }
      }
      w << "]}";
    });
    w << "]}";
  }
  w << (v.sections.empty() ? "]" : "\n  ]") << ",\n  \"faults\": [";
  for (std::size_t i = 0; i < h.faults.size(); ++i) {
    w << (i == 0 ? "\n" : ",\n") << "    {\"offset\": " << Num(h.faults[i].offset)
      << ", \"what\": " << JsonString(h.faults[i].what) << "}";
  }
  w << (h.faults.empty() ? "]" : "\n  ]") << "\n}\n";
}

}  // namespace

bool DumpHelpFile(std::span<const unsigned char> bytes, bool json, OutputSink& out) {
  const HelpContents h = ReadHelpContents(bytes);
  Writer w(out);
  if (json) {
    DumpJson(h, w);
  } else {
    DumpText(h, w);
  }
  return h.faults.empty();
}

}  // namespace helpc::tool
