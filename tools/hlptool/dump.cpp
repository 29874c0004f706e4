// The listings of `hlptool dump`, as text and as JSON.
#include <string>
#include <string_view>

#include "hlptool.h"
#include "read/contents.h"

namespace helpc::tool {

namespace {

// Collects the listing and hands it to the sink in pieces of bounded size.
class Writer {
 public:
  explicit Writer(OutputSink& out) : Out(out) {}
  // Whatever is still buffered goes out here, so the sink must outlive the Writer. DumpContents
  // depends on this, as it never calls Flush itself.
  ~Writer() { Flush(); }
  // A copy would hold the same pending text, and both destructors would write it.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(std::string_view s) {
    Buffer += s;
    // The size is tested after appending, so a piece can pass 65536 bytes by part of the last
    // string: 65000 bytes held plus 1000 added go out as one piece of 66000.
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

std::string LinkText(const HelpContents& h, const FoundLink& link) {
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
    // The number comes from the constant, not from link.Number, because this kind stands for that
    // one target.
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
  // The switch has no default, so that a compiler can warn when a new kind lacks a case; only a
  // value outside the enumeration gets here.
  return "";
}

// The listing goes only as far as the file could be read: the size, then the trailer, then the
// tables and sections. It does not print h.Faults; only the JSON listing carries them.
void DumpText(const HelpContents& h, Writer& w) {
  const HelpFileView& v = h.File;
  w << "help file of " << Num(v.Size) << " bytes\n";
  if (!v.HasTrailer) return;
  const HelpTrailer& t = v.Trailer;
  // Brace conversions reject narrowing, so a trailer field widened beyond int would stop the build
  // here and not print a cut value.
  w << "trailer at " << Num(v.TrailerOffset) << ": AreaTablePosition " << Num(std::uint64_t{t.AreaTablePosition})
    << ", LastSection " << Num(int{t.LastSection}) << ", AreaCount " << Num(int{t.AreaCount}) << ", MaxSectionLines "
    << Num(int{t.MaxSectionLines}) << "\n";
  if (!v.TablesRead) return;
  w << "area table at " << Num(v.AreaTableOffset) << "\n";
  for (std::size_t k = 0; k < v.Areas.size(); ++k) {
    const AreaEntry& a = v.Areas[k].Entry;
    w << "  area " << Num(static_cast<std::uint64_t>(k + 1)) << " at " << Num(v.Areas[k].EntryOffset) << ": ";
    // First is -1 for an area without sections. Its Last is still shown, since the file stores a
    // value there too. Areas count from 1, sections from 0.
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
    // v.Sections and h.Sections are walked with one index, so entry n of both must describe the
    // same section.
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
    // The body lives for one pass of the loop, so the strings of only one section are held at a
    // time. The count printed above comes from the table view, not from this read.
    const SectionBody body = ReadSectionBody(h, n);
    for (const StoredString& string : body.Strings) {
      w << "  " << Num(index++) << " at " << Num(string.Offset) << ": \"" << Readable(string.Text) << "\"\n";
      for (const FoundLink& link : string.Links) {
        w << "      link at " << Num(link.Position) << ": " << LinkText(h, link) << "\n";
      }
    }
  }
}

}  // namespace

}  // namespace helpc::tool

// The JSON listing, where the build has nlohmann-json: the one place that
// asks whether it has.
#if HLPTOOL_HAVE_JSON
#include <nlohmann/json.hpp>

#include "read/cp437.h"

namespace helpc::tool {

namespace {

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

using Json = nlohmann::ordered_json;

// A stored string as a JSON string: each byte b is the character U+00bb,
// so that every byte survives the round trip.
Json BytesValue(std::string_view s) {
  std::string utf8;
  utf8.reserve(s.size());
  for (const char ch : s) AppendUtf8(utf8, static_cast<unsigned char>(ch));
  return Json(std::move(utf8));
}

// A missing string gives null, which a reader can tell from an empty one, given as "".
Json OptionalBytes(const std::string* s) { return s != nullptr ? BytesValue(*s) : Json(nullptr); }

// One value on one line: the library's own spelling of every scalar, all
// of it ASCII (the one ASCII control it leaves raw, DEL, is escaped too),
// with a blank after each colon and comma.
std::string Inline(const Json& j) {
  std::string r;
  if (j.is_object()) {
    r = "{";
    bool first = true;
    for (const auto& [key, value] : j.items()) {
      r += first ? "" : ", ";
      // Keys are dumped without the ASCII option used for scalars below, so they must be ASCII
      // themselves, as the literals in this file are.
      r += Json(key).dump() + ": " + Inline(value);
      first = false;
    }
    return r + "}";
  }
  if (j.is_array()) {
    r = "[";
    for (std::size_t i = 0; i < j.size(); ++i) r += (i == 0 ? "" : ", ") + Inline(j[i]);
    return r + "]";
  }
  for (const char ch : j.dump(-1, ' ', true)) {
    if (ch == '\x7f') {
      r += "\\u007f";
    } else {
      r += ch;
    }
  }
  return r;
}

// The listing is laid out with one area, one section head and one string
// to a line, each made as a value of its own and written as it is made, so
// that no more than one section's values are held at a time.
Json TrailerValue(const HelpFileView& v) {
  if (!v.HasTrailer) return Json(nullptr);
  const HelpTrailer& t = v.Trailer;
  return {{"offset", v.TrailerOffset},
          {"AreaTablePosition", t.AreaTablePosition},
          {"LastSection", t.LastSection},
          {"AreaCount", t.AreaCount},
          {"MaxSectionLines", t.MaxSectionLines}};
}

Json StringValue(const HelpContents& h, const StoredString& string) {
  Json links = Json::array();
  for (const FoundLink& link : string.Links) {
    links.push_back({{"position", link.Position},
                     {"offset", string.Offset + static_cast<std::uint64_t>(link.Position)},
                     {"kind", LinkKindName(link.Kind)},
                     {"number", link.Kind == LinkKind::kNoNumber ? Json(nullptr) : Json(link.Number)},
                     {"target", OptionalBytes(link.Kind == LinkKind::kSection ? h.NameOf(link.Number) : nullptr)}});
  }
  return {{"offset", string.Offset}, {"text", BytesValue(string.Text)}, {"links", std::move(links)}};
}

// The outer braces and brackets are written by hand around Inline's values, so every path must
// close what it opened. All five top-level keys appear even for an unreadable file: a missing
// trailer is null and tables without entries are empty arrays.
void DumpJson(const HelpContents& h, Writer& w) {
  const HelpFileView& v = h.File;
  w << "{\n  \"size\": " << Inline(Json(v.Size)) << ",\n";
  w << "  \"trailer\": " << Inline(TrailerValue(v));
  w << ",\n  \"areas\": [";
  for (std::size_t k = 0; k < v.Areas.size(); ++k) {
    const AreaEntry& a = v.Areas[k].Entry;
    const Json area = {{"area", k + 1}, {"offset", v.Areas[k].EntryOffset}, {"First", a.First}, {"Last", a.Last}};
    // The comma goes in front of each entry but the first, so none trails the last.
    w << (k == 0 ? "\n" : ",\n") << "    " << Inline(area);
  }
  w << (v.Areas.empty() ? "]" : "\n  ]") << ",\n  \"sections\": [";
  for (std::size_t n = 0; n < v.Sections.size(); ++n) {
    const HelpSectionView& s = v.Sections[n];
    // The section's numbers on its first line, its name and strings after.
    const Json head = {{"section", n},
                       {"offset", s.EntryOffset},
                       {"BodyOffset", s.Entry.BodyOffset},
                       {"BodySize", s.Entry.BodySize},
                       {"Identifier", s.Entry.Identifier}};
    std::string first = Inline(head);
    // Dropping the closing brace leaves the object open for "name" and "strings"; both branches
    // below write the brace back.
    first.pop_back();
    const Json name = OptionalBytes(h.Sections[n].Name ? &*h.Sections[n].Name : nullptr);
    w << (n == 0 ? "\n" : ",\n") << "    " << first << ",\n     \"name\": " << Inline(name) << ", \"strings\": ";
    // An unread body gives null, while a body read with no strings gives an empty array.
    if (!s.BodyRead) {
      w << "null}";
      continue;
    }
    const SectionBody body = ReadSectionBody(h, n);
    w << "[";
    for (std::size_t i = 0; i < body.Strings.size(); ++i) {
      w << (i == 0 ? "\n" : ",\n") << "       " << Inline(StringValue(h, body.Strings[i]));
    }
    w << "]}";
  }
  w << (v.Sections.empty() ? "]" : "\n  ]") << ",\n  \"faults\": [";
  for (std::size_t i = 0; i < h.Faults.size(); ++i) {
    // The message passes through BytesValue as well, so that a byte above 127 in it cannot make
    // dump throw.
    const Json fault = {{"offset", h.Faults[i].Offset}, {"what", BytesValue(h.Faults[i].What)}};
    w << (i == 0 ? "\n" : ",\n") << "    " << Inline(fault);
  }
  w << (h.Faults.empty() ? "]" : "\n  ]") << "\n}\n";
}

}  // namespace

const bool kHaveJsonListing = true;

}  // namespace helpc::tool
#else
namespace helpc::tool {

namespace {

// Keeps DumpContents compiling without the library. It writes nothing, so kHaveJsonListing has to
// be consulted before JSON is asked for.
void DumpJson(const HelpContents&, Writer&) {}

}  // namespace

const bool kHaveJsonListing = false;

}  // namespace helpc::tool
#endif

namespace helpc::tool {

// The Writer is destroyed on return, so by then the sink has been given the whole listing.
void DumpContents(const HelpContents& h, bool json, OutputSink& out) {
  Writer w(out);
  if (json) {
    DumpJson(h, w);
  } else {
    DumpText(h, w);
  }
}

// The listing is written whether or not there are faults; the result is true only when none were
// found. The contents may refer into `bytes`, which therefore has to stay valid throughout the
// call.
bool DumpHelpFile(std::span<const unsigned char> bytes, bool json, OutputSink& out) {
  const HelpContents h = ReadHelpContents(bytes);
  DumpContents(h, json, out);
  return h.Faults.empty();
}

}  // namespace helpc::tool
