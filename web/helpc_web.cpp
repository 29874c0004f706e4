// The browser's reader: the reader's contents over bytes that the page hands
// in as it fetches them, each page rendered and searched by the display
// model's own code, the same that writes the pages of hlptool html and
// searches in hlptool view.
#include "helpc_web.h"

#include <compare>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "read/contents.h"
#include "read/cp437.h"
#include "read/page.h"
#include "read/page_html.h"
#include "read/page_search.h"
#include "read/page_text.h"

namespace {

namespace tool = helpc::read;

// The bytes handed in, in blocks by their offsets; a block of bodies is
// dropped, the least recently used first, when they pass the bound.
class HandedBytes final : public helpc::read::ByteSource {
 public:
  // A bound of 0 means no limit: Put then drops nothing. The bound counts the blocks that are not
  // kept, so kept blocks can take the total above it.
  HandedBytes(std::uint64_t size, std::uint64_t bound) : Length(size), Bound(bound) {}
  std::uint64_t Size() const override { return Length; }

  // One block must cover the whole range. Two blocks that meet inside it are not joined, and the
  // read fails with a message that names the range. Callers therefore ask Has for the same range
  // first.
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    const Block* b = Find(offset, out.size());
    if (b == nullptr) return Fail("bytes " + std::to_string(offset) + ".." + std::to_string(offset + out.size()) +
                                  " were not fetched");
    // The test for an empty span is needed because its data pointer may be null, which memcpy does
    // not allow even for no bytes.
    if (!out.empty()) std::memcpy(out.data(), b->Bytes.data() + (offset - b->Offset), out.size());
    Touch(*b);
    return true;
  }

  // Asking does not count as use: only ReadAt moves a block to the front of Order.
  bool Has(std::uint64_t offset, std::uint64_t length) const { return Find(offset, length) != nullptr; }

  void Put(std::uint64_t offset, const unsigned char* bytes, std::size_t length, bool keep) {
    // An empty block would answer no read and still take a place in Blocks and Order.
    if (length == 0) return;
    // A block that holds these bytes already is enough.
    if (const Block* b = Find(offset, length); b != nullptr && (b->Kept || !keep)) return;
    // The kept blocks and the others apart, so that a body handed in where
    // its heading is kept can be dropped again.
    auto [it, fresh] = Blocks.try_emplace(Key{offset, keep});
    Block& b = it->second;
    // The same key was there with fewer bytes, since a long enough block would have been found
    // above. Its old size leaves the count and its old place leaves Order, so that each key stands
    // in Order once and Used stays exact.
    if (!fresh) {
      if (!keep) Used -= b.Bytes.size();
      Order.erase(b.Place);
    }
    b.Offset = offset;
    b.Kept = keep;
    b.Bytes.assign(bytes, bytes + length);
    Order.push_front(it->first);
    b.Place = Order.begin();
    if (!keep) Used += length;
    // The walk goes from the least recently used end and passes over kept blocks. With a bound of
    // 100, an old block of 60 and a new one of 50 make 110; the old one goes and 50 remain. A new
    // block larger than the bound stays alone, because the loop stops on reaching the front.
    while (Bound != 0 && Used > Bound) {
      // The oldest block that is not kept, but never the one just put.
      auto victim = std::prev(Order.end());
      while (victim != Order.begin() && victim->Kept) --victim;
      if (victim == Order.begin()) break;
      // The key is copied, as erasing the list node destroys the one that victim points to, and
      // Blocks still needs it afterwards.
      const Key key = *victim;
      Used -= Blocks.at(key).Bytes.size();
      Order.erase(victim);
      Blocks.erase(key);
    }
  }

 private:
  struct Key {
    std::uint64_t Offset;
    bool Kept;
    // Compares Offset first, then Kept with false before true, so the droppable block at an offset
    // sorts just before the kept one. Find relies on this order.
    auto operator<=>(const Key&) const = default;
  };
  struct Block {
    std::uint64_t Offset = 0;
    std::vector<unsigned char> Bytes;
    bool Kept = false;
    // This block's node in Order. List iterators stay valid while other nodes come and go, so the
    // node can be moved or erased without a search.
    std::list<Key>::iterator Place;
  };

  // The block that holds bytes offset to offset + length: among the blocks
  // that begin at or before `offset`, the nearest few (blocks may overlap).
  const Block* Find(std::uint64_t offset, std::uint64_t length) const {
    // The length is compared with what is left after the offset, as offset + length could
    // overflow.
    if (offset > Length || length > Length - offset) return nullptr;
    // The largest key possible at this offset, so stepping back meets the kept block at the offset
    // first, then the droppable one, then blocks that begin earlier.
    auto it = Blocks.upper_bound(Key{offset, true});
    for (int tries = 0; it != Blocks.begin() && tries < 4; ++tries) {
      --it;
      const Block& b = it->second;
      // The block begins at or before offset by the order of the map, so its end alone decides.
      if (b.Offset + b.Bytes.size() >= offset + length) return &b;
    }
    return nullptr;
  }

  void Touch(const Block& b) const {
    // Splicing relinks the node without copying it: Place stays valid and nothing is allocated, so
    // a read cannot fail here. ReadAt is const, which is why Order is mutable.
    Order.splice(Order.begin(), Order, b.Place);
  }

  std::uint64_t Length;
  std::uint64_t Bound;
  // Bytes in the blocks that are not kept, the sum that Put holds against Bound.
  std::uint64_t Used = 0;
  std::map<Key, Block> Blocks;
  mutable std::list<Key> Order;  // the most recently used first
};

// Returns the full length without the closing zero, whatever was copied, so a caller can measure
// with a null buffer and then call again with length + 1 bytes. For 10 bytes and a size of 4, it
// copies 3 and a zero and returns 10.
std::size_t Give(const std::string& s, char* buf, std::size_t size) {
  if (buf != nullptr && size != 0) {
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
  }
  return s.size();
}

std::u32string Decoded(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const tool::Utf8Char c = tool::DecodeUtf8(utf8, at);
    // A length of 0 marks a byte that cannot be decoded. It becomes one replacement character, and
    // the step of one byte keeps the loop moving.
    if (c.Length == 0) {
      out += U'\uFFFD';
      ++at;
    } else {
      out += c.Value;
      at += c.Length;
    }
  }
  return out;
}

// `s` (UTF-8) as a JSON string.
void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // in the test below; the unsigned copy prevents that.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace

struct helpc_web_file {
  HandedBytes* Bytes = nullptr;  // owned by Contents.Source
  tool::HelpContents Contents;
  bool Read = false;
  bool ByTables = false;
  std::uint64_t Size = 0;
  std::uint64_t Bound = 0;
  // Handing this over to the reader moves the pointer and not the object, so Bytes goes on
  // pointing at the same blocks and more can be put after the read.
  std::unique_ptr<HandedBytes> Waiting;  // the bytes until the file is read
  // The search under way (helpc_web_search_start), and the sections whose
  // bodies were taken (or found unsound), which it may go through.
  std::optional<tool::SearchWords> Words;
  tool::SearchCursor Cursor;
  std::vector<bool> Tried;
  // The page last made, so that a page's markup and its marks make it once.
  mutable int Shown = HELPC_CONTENTS - 1;
  // Filled by PageOf from const calls, hence mutable. Only one page is held, so a pointer from
  // PageOf is good until another section is asked for.
  mutable tool::Page Page;
};

namespace {

// The contents page needs no body, only a file that was read; a section's page needs its body
// taken and found sound.
bool Showable(const helpc_web_file* f, int section) {
  if (f == nullptr || !f->Read || section < HELPC_CONTENTS) return false;
  if (section == HELPC_CONTENTS) return true;
  const auto n = static_cast<std::size_t>(section);
  return n < f->Contents.Sections.size() && f->Contents.File.Sections[n].BodyRead;
}

const tool::Page* PageOf(const helpc_web_file* f, int section) {
  if (!Showable(f, section)) return nullptr;
  if (f->Shown != section) {
    // The mark is cleared before the page is made and set after it, so that an exception in
    // between leaves no page passed off as the one asked for. HELPC_CONTENTS - 1 is below any
    // section Showable accepts and stands for no page.
    f->Shown = HELPC_CONTENTS - 1;
    f->Page = section == HELPC_CONTENTS ? tool::ContentsPage(f->Contents)
                                        : tool::SectionPage(f->Contents, static_cast<std::size_t>(section));
    f->Shown = section;
  }
  return &f->Page;
}

// Below 2^53 a double holds each whole number exactly. The range is tested before the cast because
// casting a value out of range is undefined; NaN already fails the first comparison.
bool WholeNumber(double v) { return v >= 0 && v < 9007199254740992.0 && v == static_cast<double>(static_cast<std::uint64_t>(v)); }

}  // namespace

extern "C" {

helpc_web_file* helpc_web_new(double size, double bound) {
  if (!WholeNumber(size) || !WholeNumber(bound)) return nullptr;
  try {
    auto* f = new helpc_web_file;
    f->Size = static_cast<std::uint64_t>(size);
    f->Bound = static_cast<std::uint64_t>(bound);
    f->Waiting = std::make_unique<HandedBytes>(f->Size, f->Bound);
    f->Bytes = f->Waiting.get();
    return f;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Frees the handed bytes too, through whichever of Waiting and Contents owns them. A null file is
// allowed.
void helpc_web_free(helpc_web_file* file) { delete file; }

int helpc_web_put(helpc_web_file* file, double offset, const void* bytes, size_t length, int keep) {
  // The offset is checked against the size before the subtraction, which would otherwise wrap. A
  // null pointer passes only with a length of 0.
  if (file == nullptr || (bytes == nullptr && length != 0) || !WholeNumber(offset) ||
      static_cast<std::uint64_t>(offset) > file->Size || length > file->Size - static_cast<std::uint64_t>(offset)) {
    return HELPC_E_ARGUMENT;
  }
  try {
    file->Bytes->Put(static_cast<std::uint64_t>(offset), static_cast<const unsigned char*>(bytes), length, keep != 0);
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_web_has(const helpc_web_file* file, double offset, double length) {
  if (file == nullptr || !WholeNumber(offset) || !WholeNumber(length)) return 0;
  return file->Bytes->Has(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length)) ? 1 : 0;
}

int helpc_web_read(helpc_web_file* file, int tables_only) {
  // A file is read once: the read takes Waiting away, so a second call is an argument error.
  if (file == nullptr || file->Read || file->Waiting == nullptr) return HELPC_E_ARGUMENT;
  try {
    file->ByTables = tables_only != 0;
    file->Contents = file->ByTables ? tool::ReadHelpTables(std::move(file->Waiting))
                                    : tool::ReadHelpContents(std::move(file->Waiting));
    file->Read = true;
    file->Tried.assign(file->Contents.Sections.size(), false);
    // Read is already set here, so the other calls still work on what was read before the source
    // failed.
    if (!file->Contents.Source->Problem().empty()) return HELPC_E_READ;
    return HELPC_OK;  // a damaged file reads as far as it can; its faults are listed
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_web_section_count(const helpc_web_file* file) {
  if (file == nullptr || !file->Read) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Sections.size());
}

// The values are the table's own and may run past the end of the file, where helpc_web_put takes
// no bytes.
int helpc_web_body(const helpc_web_file* file, int section, double* offset, int* size) {
  if (file == nullptr || !file->Read || section < 0 || offset == nullptr || size == nullptr ||
      static_cast<std::size_t>(section) >= file->Contents.File.Sections.size()) {
    return HELPC_E_ARGUMENT;
  }
  const helpc::SectionEntry& e = file->Contents.File.Sections[static_cast<std::size_t>(section)].Entry;
  *offset = static_cast<double>(e.BodyOffset);
  *size = e.BodySize;
  return HELPC_OK;
}

int helpc_web_identifier(const helpc_web_file* file, int section) {
  if (file == nullptr || !file->Read || section < 0 ||
      static_cast<std::size_t>(section) >= file->Contents.File.Sections.size()) {
    return HELPC_E_ARGUMENT;
  }
  const int id = file->Contents.File.Sections[static_cast<std::size_t>(section)].Entry.Identifier;
  return id < 0 ? -1 : id;
}

// A body begins with a byte that gives the length of its heading, then the heading. For the first
// section counted as missing, need is 1 plus that length (a length byte of 12 gives 13), or 0
// while the length byte itself is not there.
int helpc_web_take_headings(helpc_web_file* file, int* first_missing, int* need) {
  if (file == nullptr || !file->Read || first_missing == nullptr || need == nullptr) return HELPC_E_ARGUMENT;
  try {
    tool::HelpContents& h = file->Contents;
    std::vector<std::string> texts;
    std::vector<std::size_t> numbers;
    int missing = 0;
    *first_missing = -1;
    *need = 0;
    for (std::size_t n = 0; n < h.Sections.size(); ++n) {
      const helpc::read::HelpSectionView& s = h.File.Sections[n];
      if (h.Sections[n].Name || s.BodyRead) continue;
      const std::uint64_t at = s.Entry.BodyOffset;
      unsigned char length = 0;
      std::string text;
      bool have = s.Entry.BodySize != 0 && file->Bytes->Has(at, 1);
      if (have) {
        file->Bytes->ReadAt(at, std::span<unsigned char>(&length, 1));
        // The length byte and the text are looked up apart, so they may lie in different blocks.
        have = 1u + length <= s.Entry.BodySize && file->Bytes->Has(at + 1, length);
      }
      if (!have) {
        // A body too short for its heading is the body check's to name.
        if (s.Entry.BodySize != 0 && file->Bytes->Has(at, 1) && 1u + length > s.Entry.BodySize) continue;
        if (missing++ == 0) {
          *first_missing = static_cast<int>(n);
          *need = file->Bytes->Has(at, 1) ? 1 + length : 0;
        }
        continue;
      }
      text.resize(length);
      file->Bytes->ReadAt(at + 1, std::span<unsigned char>(reinterpret_cast<unsigned char*>(text.data()), length));
      texts.push_back(std::move(text));
      numbers.push_back(n);
    }
    // The views are made only once texts is complete: while it grows, its strings may move, and
    // views into short ones would dangle.
    std::vector<std::pair<std::size_t, std::string_view>> headings;
    for (std::size_t i = 0; i < texts.size(); ++i) headings.emplace_back(numbers[i], texts[i]);
    tool::TakeHeadings(h, headings);
    // A contents page made earlier would still show these sections without their names.
    if (!headings.empty()) file->Shown = HELPC_CONTENTS - 1;
    return missing;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_web_take_body(helpc_web_file* file, int section) {
  if (file == nullptr || !file->Read || section < 0 ||
      static_cast<std::size_t>(section) >= file->Contents.Sections.size()) {
    return HELPC_E_ARGUMENT;
  }
  const auto n = static_cast<std::size_t>(section);
  const helpc::read::HelpSectionView& s = file->Contents.File.Sections[n];
  if (!file->ByTables || s.BodyRead || file->Tried[n]) return s.BodyRead ? 1 : 0;  // its faults told once
  // Bytes that are merely absent give HELPC_E_READ and leave Tried unset, so the call can be
  // repeated once they are put.
  if (s.Entry.BodySize != 0 && !file->Bytes->Has(s.Entry.BodyOffset, s.Entry.BodySize)) {
    // A body that runs past the file is the check's to name, not a miss.
    if (s.Entry.BodyOffset + s.Entry.BodySize <= file->Size) return HELPC_E_READ;
  }
  try {
    // Noted beforehand, because taking the body can give the section its name.
    const bool named = file->Contents.Sections[n].Name.has_value();
    file->Tried[n] = true;
    const bool sound = tool::TakeBody(file->Contents, n);
    if (!named) file->Shown = HELPC_CONTENTS - 1;  // the contents show its name now
    return sound ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

size_t helpc_web_title(const helpc_web_file* file, int section, char* buf, size_t size) {
  if (file == nullptr || !file->Read || section < HELPC_CONTENTS ||
      (section != HELPC_CONTENTS && static_cast<std::size_t>(section) >= file->Contents.Sections.size())) {
    return Give({}, buf, size);
  }
  try {
    return Give(section == HELPC_CONTENTS ? "Contents" : tool::SectionTitle(file->Contents, static_cast<std::size_t>(section)),
                buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

// A section that cannot be shown gives an empty string and a length of 0. Measuring and then
// copying reuses the page, but writes the markup twice.
size_t helpc_web_page_html(const helpc_web_file* file, int section, char* buf, size_t size) {
  try {
    const tool::Page* page = PageOf(file, section);
    return Give(page == nullptr ? std::string() : tool::PageLinesHtml(*page), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

size_t helpc_web_page_text(const helpc_web_file* file, int section, char* buf, size_t size) {
  try {
    const tool::Page* page = PageOf(file, section);
    return Give(page == nullptr ? std::string() : tool::PageText(*page, tool::TextColours::kNone), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

size_t helpc_web_page_json(const helpc_web_file* file, int section, char* buf, size_t size) {
  try {
    const tool::Page* page = PageOf(file, section);
    if (page == nullptr) return Give({}, buf, size);
    // An object of two arrays: lines, each an array of runs of one colour and link, and links.
    // Only the run texts need escaping, as the rest is numbers and booleans.
    std::string j = "{\"lines\":[";
    for (std::size_t n = 0; n < page->Lines.size(); ++n) {
      if (n != 0) j += ',';
      j += '[';
      bool first = true;
      for (const tool::CellRun& r : tool::RunsOf(page->Lines[n])) {
        if (!first) j += ',';
        first = false;
        j += "{\"from\":" + std::to_string(r.From) + ",\"to\":" + std::to_string(r.To) +
             ",\"foreground\":" + std::to_string(r.Colour.Foreground) +
             ",\"background\":" + std::to_string(r.Colour.Background) + ",\"link\":" + std::to_string(r.Link) +
             ",\"text\":";
        AppendJsonString(j, tool::Utf8Of(page->Lines[n], r.From, r.To));
        j += '}';
      }
      j += ']';
    }
    j += "],\"links\":[";
    for (std::size_t i = 0; i < page->Links.size(); ++i) {
      const tool::PageLink& l = page->Links[i];
      if (i != 0) j += ',';
      j += "{\"target\":" + std::to_string(l.Target) + ",\"square\":" +
           (l.Style == tool::LinkStyle::kSquare ? "true" : "false") + ",\"line\":" + std::to_string(l.Line) +
           ",\"from\":" + std::to_string(l.From) + ",\"to\":" + std::to_string(l.To) + '}';
    }
    j += "]}";
    return Give(j, buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

size_t helpc_web_palette_css(char* buf, size_t size) {
  try {
    return Give(tool::PaletteStyles(), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

int helpc_web_fault_count(const helpc_web_file* file) {
  if (file == nullptr || !file->Read) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Faults.size());
}

// With a bad index the text is empty and *offset keeps its old value. With a good one, *offset is
// set even when the call only measures the text.
size_t helpc_web_fault(const helpc_web_file* file, int index, double* offset, char* buf, size_t size) {
  if (file == nullptr || !file->Read || index < 0 || static_cast<std::size_t>(index) >= file->Contents.Faults.size()) {
    return Give({}, buf, size);
  }
  const helpc::read::HelpFault& f = file->Contents.Faults[static_cast<std::size_t>(index)];
  if (offset != nullptr) *offset = static_cast<double>(f.Offset);
  try {
    return Give(f.What, buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

int helpc_web_find_name(const helpc_web_file* file, const char* name) {
  if (file == nullptr || !file->Read || name == nullptr) return HELPC_E_ARGUMENT;
  try {
    const std::optional<std::size_t> n = tool::FindSectionNamed(file->Contents, name);
    return n ? static_cast<int>(*n) : -1;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_web_find_identifier(const helpc_web_file* file, int identifier) {
  if (file == nullptr || !file->Read) return HELPC_E_ARGUMENT;
  // Negative identifiers are reported as -1 by helpc_web_identifier, so they must not match a
  // section here. Of several sections with the same identifier, the first wins.
  if (identifier < 0) return -1;
  const auto& sections = file->Contents.File.Sections;
  for (std::size_t n = 0; n < sections.size(); ++n) {
    if (sections[n].Entry.Identifier == identifier) return static_cast<int>(n);
  }
  return -1;
}

int helpc_web_area_count(const helpc_web_file* file) {
  if (file == nullptr || !file->Read) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.File.Areas.size());
}

int helpc_web_area(const helpc_web_file* file, int area, int* first, int* last) {
  if (file == nullptr || !file->Read || first == nullptr || last == nullptr || area < 1 ||
      static_cast<std::size_t>(area) > file->Contents.File.Areas.size()) {
    return HELPC_E_ARGUMENT;
  }
  // Areas count from 1 for the caller and from 0 in the table. When First is -1, the stored Last
  // is not passed on and both come out as -1.
  const helpc::AreaEntry& a = file->Contents.File.Areas[static_cast<std::size_t>(area - 1)].Entry;
  *first = a.First;
  *last = a.First == -1 ? -1 : a.Last;
  return HELPC_OK;
}

// Replaces any search under way. When it starts from the contents page, line and column are
// checked but not used.
int helpc_web_search_start(helpc_web_file* file, const char* words, int section, int line, int column, int forward) {
  if (file == nullptr || !file->Read || words == nullptr || section < HELPC_CONTENTS || line < 0 || column < 0 ||
      (section != HELPC_CONTENTS && static_cast<std::size_t>(section) >= file->Contents.Sections.size())) {
    return HELPC_E_ARGUMENT;
  }
  try {
    const std::optional<std::u32string> glyphs = tool::SearchWordsOf(words);
    file->Words.emplace(glyphs ? *glyphs : std::u32string());
    file->Cursor = section == HELPC_CONTENTS
                       ? tool::StartSearchFromContents(file->Contents, forward != 0, false)
                       : tool::StartSearch({static_cast<std::size_t>(section), static_cast<std::size_t>(line),
                                            static_cast<std::size_t>(column)},
                                           forward != 0, true);
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

// Returns 1 with *out filled, 0 when the search is over, and 2 when it should be called again: at
// once if *need is -1, otherwise after fetching the body of that section. *out is written only for
// a match.
int helpc_web_search_step(helpc_web_file* file, double budget, helpc_match* out, int* need) {
  if (file == nullptr || !file->Read || !file->Words || out == nullptr || need == nullptr || !WholeNumber(budget)) {
    return HELPC_E_ARGUMENT;
  }
  try {
    tool::HelpContents& h = file->Contents;
    const std::size_t count = h.Sections.size();
    *need = -1;
    if (count == 0 || !file->Words->CanMatch()) return 0;
    tool::SearchCursor& c = file->Cursor;
    const std::size_t origin = c.Origin.Section;
    // With wrapping, the origin is visited first and again last. For 5 sections from section 2
    // forward, that is 2, 3, 4, 0, 1, 2, so 6 steps; without wrapping, 2, 3, 4 forward or 2, 1, 0
    // backward, so 3.
    const std::size_t steps = c.Wrap ? count + 1 : c.Forward ? count - origin : origin + 1;
    // The sections the search may go through now: up to the first whose
    // body was never taken, and bodies of `budget` bytes in all. The
    // search skips a body not read: here, only those found unsound.
    std::uint64_t ready = 0;
    std::size_t step = c.Step;
    // The budget is tested before each body, so the one that passes it is still counted. With 1000
    // and bodies of 600, 700 and 300, the loop stops after two with ready at 1300. A body larger
    // than a budget of 1 or more can thus still be searched.
    for (; step < steps && ready < static_cast<std::uint64_t>(budget); ++step) {
      const std::size_t k = step % count;
      // Going backward, count is added first so that the unsigned difference cannot wrap: from
      // section 1 of 5 with k = 3, (1 + 5 - 3) % 5 is 3.
      const std::size_t n = c.Forward ? (origin + k) % count : (origin + count - k) % count;
      const helpc::read::HelpSectionView& s = h.File.Sections[n];
      if (!s.BodyRead && file->ByTables && !file->Tried[n]) {
        // A body handed in but not yet taken is taken now; one not handed
        // in is the page's to fetch.
        const bool fetchable = s.Entry.BodySize != 0 && s.Entry.BodyOffset + s.Entry.BodySize <= file->Size;
        // The loop stops at the first absent body instead of passing over it, as a later match
        // would otherwise be reported before an earlier one.
        if (fetchable && !file->Bytes->Has(s.Entry.BodyOffset, s.Entry.BodySize)) break;
        file->Tried[n] = true;
        const bool named = h.Sections[n].Name.has_value();
        tool::TakeBody(h, n);
        if (!named) file->Shown = HELPC_CONTENTS - 1;
      }
      // s refers to the section itself, so a body taken just above counts as well.
      if (s.BodyRead) ready += s.Entry.BodySize;
    }
    if (ready == 0) {
      if (step >= steps) return 0;
      if (step > c.Step) c.Step = step;  // unsound bodies alone: passed over
      const std::size_t k = step % count;
      *need = static_cast<int>(c.Forward ? (origin + k) % count : (origin + count - k) % count);
      return 2;
    }
    tool::SearchHit hit;
    switch (tool::SearchPages(h, *file->Words, c, ready, hit)) {
      case tool::SearchOutcome::kFound:
        *out = {static_cast<int>(hit.Section), static_cast<int>(hit.Match.Line), static_cast<int>(hit.Match.From),
                static_cast<int>(hit.Match.To)};
        return 1;
      case tool::SearchOutcome::kNotFound:
        return 0;
      case tool::SearchOutcome::kChanged:
      case tool::SearchOutcome::kFailed:
        return HELPC_E_READ;
      case tool::SearchOutcome::kPaused:
        break;
    }
    // The pause came after the last step, so there is nothing left to ask for.
    if (c.Step >= steps) return 0;
    const std::size_t k = c.Step % count;
    const std::size_t n = c.Forward ? (origin + k) % count : (origin + count - k) % count;
    const helpc::read::HelpSectionView& s = h.File.Sections[n];
    // Only a body neither handed in nor tried is asked for; after a pause for the budget alone,
    // *need stays -1.
    const bool missing = file->ByTables && !s.BodyRead && !file->Tried[n] &&
                         !file->Bytes->Has(s.Entry.BodyOffset, s.Entry.BodySize);
    *need = missing ? static_cast<int>(n) : -1;
    return 2;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

// Returns the number of all matches on the page, while at most size of them are written: with 7
// matches and room for 5, it writes 5 and returns 7. A null out with size 0 just counts.
int helpc_web_page_matches(const helpc_web_file* file, const char* words, int section, helpc_match* out, int size) {
  if (words == nullptr || size < 0 || (out == nullptr && size != 0)) return HELPC_E_ARGUMENT;
  try {
    const tool::Page* page = PageOf(file, section);
    if (page == nullptr) return HELPC_E_ARGUMENT;
    const std::vector<tool::PageMatch> found = tool::SearchPage(*page, Decoded(words));
    for (std::size_t i = 0; i < found.size() && i < static_cast<std::size_t>(size); ++i) {
      out[i] = {section, static_cast<int>(found[i].Line), static_cast<int>(found[i].From), static_cast<int>(found[i].To)};
    }
    return static_cast<int>(found.size());
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

}  // extern "C"
