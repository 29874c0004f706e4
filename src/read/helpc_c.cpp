// The C API over the reader: a handle is the contents of one file; every
// call catches what the C++ side throws (only an allocation can) and gives
// it back as a code, with its reason kept for helpc_errmsg.
#include "helpc/helpc.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"
// The build's version; it must read as the header's HELPC_VERSION, or the
// two definitions clash here.
#include "helpc_version.h"
#include "read/contents.h"
#include "read/cp437.h"
#include "read/page.h"
#include "read/page_search.h"
#include "read/page_text.h"
#include "scan/name.h"

namespace {

// A file name as the system takes it (UTF-8 on Windows).
std::filesystem::path PathOf(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

}  // namespace

struct helpc_file {
  helpc::read::HelpContents Contents;
  // The reason of the last failure.
  mutable std::string Error;
  // The page last asked for, its text, and the runs of its lines once they
  // are asked for.
  mutable int Shown = HELPC_CONTENTS - 1;
  mutable helpc::read::Page Page;
  mutable bool TextMade = false;
  mutable std::string Text;
  mutable bool RunsMade = false;
  mutable std::vector<std::vector<helpc::read::CellRun>> Runs;
  // The matches of the section of the last match, so that going from match
  // to match reads each section once.
  mutable helpc::read::SearchMemo Memo;
};

namespace {

using helpc::read::HelpContents;

// The reason of the calling thread's last failed open.
thread_local std::string OpenError;

// The bytes of a file opened from memory, a copy that the handle keeps.
class CopiedBytes final : public helpc::read::ByteSource {
 public:
  CopiedBytes(const void* bytes, std::size_t size)
      : Bytes(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size), View(Bytes) {}
  std::uint64_t Size() const override { return Bytes.size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override { return View.ReadAt(offset, out); }

 private:
  std::vector<unsigned char> Bytes;
  helpc::read::BorrowedBytes View;
};

// A code with its reason, kept in the handle for helpc_errmsg.
int Fail(const helpc_file* file, int code, std::string why) {
  if (file != nullptr) {
    try {
      file->Error = std::move(why);
    } catch (const std::bad_alloc&) {
      file->Error.clear();
    }
  }
  return code;
}

// An open's outcome: its code, with errno for the system's reason.
struct Opening {
  int Code = HELPC_OK;
  int Errno = 0;
};

Opening Opened(HelpContents contents, const std::string& label, helpc_file** out) {
  if (!contents.Source->Problem().empty()) {
    OpenError = "cannot read " + label + ": " + contents.Source->Problem();
    return {HELPC_E_READ, EIO};
  }
  if (contents.Sections.empty()) {
    OpenError = label + " is no help file";
    if (!contents.Faults.empty()) OpenError += ": " + contents.Faults.front().What;
    return {HELPC_E_FORMAT, 0};
  }
  auto file = std::make_unique<helpc_file>();
  file->Contents = std::move(contents);
  *out = file.release();
  return {HELPC_OK, 0};
}

Opening OpenPath(const char* path, helpc_file** out) {
  const std::string name(path);
  // The reason a name cannot be opened, as the system tells it; a folder
  // is told as one on every system.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(PathOf(name), error);
  if (error) {
    OpenError = "cannot open " + name + ": " + error.message();
    return {HELPC_E_OPEN, error.value() != 0 ? error.value() : ENOENT};
  }
  if (std::filesystem::is_directory(status)) {
    OpenError = "cannot open " + name + ": " + std::generic_category().message(EISDIR);
    return {HELPC_E_OPEN, EISDIR};
  }
  std::string problem;
  errno = 0;
  std::unique_ptr<helpc::read::ByteSource> source = helpc::read::OpenFileBytes(name, problem);
  if (source == nullptr) {
    // The system's reason, where it gave one; none for a file the reader
    // refuses (no regular file, larger than a help file can be).
    const int why = errno;
    OpenError = "cannot open " + name + ": " + problem;
    return {HELPC_E_OPEN, why};
  }
  return Opened(helpc::read::ReadHelpContents(std::move(source)), name, out);
}

// snprintf-style: the full length, at most size - 1 bytes and a NUL.
int Give(std::string_view s, char* buf, std::size_t size) {
  if (buf != nullptr && size != 0) {
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    if (n != 0) std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
  }
  return static_cast<int>(s.size());
}

// A failure of a string call: its code, and an empty string where there is
// room.
int GiveNone(int code, char* buf, std::size_t size) {
  if (buf != nullptr && size != 0) buf[0] = '\0';
  return code;
}

bool HasPage(const helpc_file* file, int section) {
  return file != nullptr && section >= HELPC_CONTENTS &&
         (section == HELPC_CONTENTS || static_cast<std::size_t>(section) < file->Contents.Sections.size());
}

int NoPage(const helpc_file* file, int section) {
  return Fail(file, HELPC_E_ARGUMENT, file == nullptr ? "no handle" : "no section " + std::to_string(section));
}

// A body's outcome as a code: the file changed under the handle, or a read
// that failed.
int BodyCode(const helpc_file* file, helpc::read::BodyOutcome body, int section) {
  using helpc::read::BodyOutcome;
  if (body == BodyOutcome::kChanged || file->Contents.Source->Changed()) {
    return Fail(file, HELPC_E_CHANGED, "the file changed since it was opened");
  }
  if (body == BodyOutcome::kFailed) {
    return Fail(file, HELPC_E_READ, "cannot read section " + std::to_string(section) + ": " +
                                        file->Contents.Source->Problem());
  }
  return HELPC_OK;
}

// The page of a section (or of the contents), kept in the handle, into
// *out; a code when the file has no such page or it cannot be read.
int PageOf(const helpc_file* file, int section, const helpc::read::Page** out) {
  if (!HasPage(file, section)) return NoPage(file, section);
  if (file->Shown != section) {
    file->Shown = HELPC_CONTENTS - 1;
    file->Page = section == HELPC_CONTENTS ? helpc::read::ContentsPage(file->Contents)
                                           : helpc::read::SectionPage(file->Contents, static_cast<std::size_t>(section));
    // A body that was not sound at open shows as a page without lines (its
    // fault is listed); one that cannot be read again as it was is no page.
    if (const int code = BodyCode(file, file->Page.Body, section); code != HELPC_OK) {
      file->Page = {};
      return code;
    }
    file->TextMade = false;
    file->Text.clear();
    file->RunsMade = false;
    file->Runs.clear();
    file->Shown = section;
  }
  *out = &file->Page;
  return HELPC_OK;
}

// The runs of the lines of a page, kept with it.
int RunsOf(const helpc_file* file, int section) {
  const helpc::read::Page* page = nullptr;
  if (const int code = PageOf(file, section, &page); code != HELPC_OK) return code;
  if (!file->RunsMade) {
    file->Runs.clear();
    for (const helpc::read::PageLine& line : page->Lines) file->Runs.push_back(helpc::read::RunsOf(line));
    file->RunsMade = true;
  }
  return HELPC_OK;
}

// Line `line` of a page, into *out.
int LineOf(const helpc_file* file, int section, int line, const helpc::read::PageLine** out) {
  const helpc::read::Page* page = nullptr;
  if (const int code = PageOf(file, section, &page); code != HELPC_OK) return code;
  if (line < 0 || static_cast<std::size_t>(line) >= page->Lines.size()) {
    return Fail(file, HELPC_E_ARGUMENT, "no line " + std::to_string(line) + " in that page");
  }
  *out = &page->Lines[static_cast<std::size_t>(line)];
  return HELPC_OK;
}

int RunOf(const helpc_file* file, int section, int line, int index, const helpc::read::CellRun** out) {
  const helpc::read::PageLine* cells = nullptr;
  if (const int code = LineOf(file, section, line, &cells); code != HELPC_OK) return code;
  if (const int code = RunsOf(file, section); code != HELPC_OK) return code;
  const std::vector<helpc::read::CellRun>& runs = file->Runs[static_cast<std::size_t>(line)];
  if (index < 0 || static_cast<std::size_t>(index) >= runs.size()) {
    return Fail(file, HELPC_E_ARGUMENT, "no run " + std::to_string(index) + " in that line");
  }
  *out = &runs[static_cast<std::size_t>(index)];
  return HELPC_OK;
}

// Each glyph of code page 437 with its byte, ordered by glyph.
const std::array<std::pair<char32_t, unsigned char>, 256>& GlyphBytes() {
  static const std::array<std::pair<char32_t, unsigned char>, 256> table = [] {
    std::array<std::pair<char32_t, unsigned char>, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[static_cast<std::size_t>(b)] = {helpc::read::Cp437Glyph(static_cast<unsigned char>(b)),
                                        static_cast<unsigned char>(b)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// The byte of code page 437 whose glyph is c, or -1.
int ByteOfGlyph(char32_t c) {
  const auto& t = GlyphBytes();
  const auto at = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, unsigned char>(c, 0));
  return at != t.end() && at->first == c ? at->second : -1;
}

// UTF-8 as code points; false for bytes that are not UTF-8.
bool Decode(std::string_view bytes, std::u32string& out) {
  for (std::size_t at = 0; at < bytes.size();) {
    const helpc::read::Utf8Char c = helpc::read::DecodeUtf8(bytes, at);
    if (c.Length == 0) return false;
    out += c.Value;
    at += c.Length;
  }
  return true;
}

int FindNamed(const helpc_file* file, std::string_view name, int* section) {
  // The name as a link's target: what the name scanner collects up to the
  // end of the line.
  helpc::DiscardSink discard;
  helpc::ScanState s = helpc::ScanOf(name, discard);
  int p = 1;
  const helpc::Text target = helpc::ScanName(s, p, 0);
  if (target.View() != helpc::kDummyName) {
    const HelpContents& h = file->Contents;
    for (std::size_t n = 0; n < h.Sections.size(); ++n) {
      if (h.Sections[n].Name && *h.Sections[n].Name == target.View()) {
        *section = static_cast<int>(n);
        return HELPC_OK;
      }
    }
  }
  return Fail(file, HELPC_E_NOT_FOUND, "no section is named " + std::string(name));
}

// The identifier of section n as its table entry gives it; -1 for none.
int IdentifierOf(const helpc_file* file, std::size_t n) {
  const auto& sections = file->Contents.File.Sections;
  return n < sections.size() ? sections[n].Entry.Identifier : -1;
}

// The reader's search across pages from the place *at: the place is its
// origin, and is moved past a match found, or to where a search that reached
// its bound goes on.
int Search(const helpc_file* file, const helpc::read::SearchWords& words, int direction, helpc_place* at,
           std::size_t budget, helpc_match* out) {
  using helpc::read::SearchOutcome;
  const auto count = static_cast<std::size_t>(file->Contents.Sections.size());
  const bool forward = direction == HELPC_FORWARD;
  const auto section = static_cast<std::size_t>(at->section);
  if (section == count && forward) return Fail(file, HELPC_E_NOT_FOUND, "the words stand nowhere further on");
  // Backward from the start of a section is backward from the end of the
  // one before (the end of the file: of the last section), past its last
  // cell; nothing stands before the start of the first.
  const bool at_start = at->line == 0 && at->column == 0;
  if (!forward && at_start && section == 0) return Fail(file, HELPC_E_NOT_FOUND, "the words stand nowhere further back");
  constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  const helpc::read::SearchPlace origin =
      !forward && (at_start || section == count)
          ? helpc::read::SearchPlace{section - 1, kEnd, kEnd}
          : helpc::read::SearchPlace{section, static_cast<std::size_t>(at->line), static_cast<std::size_t>(at->column)};
  helpc::read::SearchCursor cursor = helpc::read::StartSearch(origin, forward, false);
  helpc::read::SearchHit hit;
  const SearchOutcome outcome = helpc::read::SearchPages(
      file->Contents, words, cursor, budget == 0 ? helpc::read::kNoSearchBound : budget, hit, &file->Memo);
  switch (outcome) {
    case SearchOutcome::kFound:
      *out = {static_cast<int>(hit.Section), static_cast<int>(hit.Match.Line), static_cast<int>(hit.Match.From),
              static_cast<int>(hit.Match.To)};
      *at = {out->section, out->line, forward ? out->to : out->from};
      return HELPC_OK;
    case SearchOutcome::kPaused: {
      // The next section to search, from its start (forward) or from its
      // end, which is the start of the one after it (backward).
      const std::size_t next = forward ? origin.Section + cursor.Step : origin.Section - cursor.Step + 1;
      *at = {static_cast<int>(next), 0, 0};
      return HELPC_MORE;
    }
    case SearchOutcome::kNotFound:
      return Fail(file, HELPC_E_NOT_FOUND, forward ? "the words stand nowhere further on" : "the words stand nowhere further back");
    case SearchOutcome::kChanged:
      return Fail(file, HELPC_E_CHANGED, "the file changed since it was opened");
    case SearchOutcome::kFailed:
      break;
  }
  return Fail(file, HELPC_E_READ, "cannot read the file: " + file->Contents.Source->Problem());
}

int OutOfMemory(const helpc_file* file) { return Fail(file, HELPC_E_MEMORY, "out of memory"); }

// A call with every allocation's failure caught.
template <class Call>
int Guarded(const helpc_file* file, Call&& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int GetArea(const helpc_file* file, int area, int* first, int* last) {
  if (file == nullptr || first == nullptr || last == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  if (area < 1 || static_cast<std::size_t>(area) > file->Contents.File.Areas.size()) {
    return Fail(file, HELPC_E_ARGUMENT, "no area " + std::to_string(area));
  }
  const helpc::AreaEntry& a = file->Contents.File.Areas[static_cast<std::size_t>(area - 1)].Entry;
  // Only sections that are there: a damaged table's range is cut to them.
  const int count = static_cast<int>(file->Contents.Sections.size());
  const int from = a.First;
  const int to = std::min<int>(a.Last, count - 1);
  if (from < 0 || from >= count || to < from) {
    *first = *last = -1;
  } else {
    *first = from;
    *last = to;
  }
  return HELPC_OK;
}

int FindSection(const helpc_file* file, const char* name, int* section) {
  if (file == nullptr || name == nullptr || section == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  try {
    std::u32string chars;
    if (!Decode(name, chars)) return Fail(file, HELPC_E_ARGUMENT, "the name is not UTF-8");
    std::string bytes;
    for (const char32_t c : chars) {
      // ASCII as itself (a tab is a tab), every other character as the
      // byte whose glyph it is.
      const int b = c < 0x80 ? static_cast<int>(c) : ByteOfGlyph(c);
      if (b < 0) return Fail(file, HELPC_E_NOT_FOUND, "no section is named " + std::string(name));
      bytes += static_cast<char>(b);
    }
    return FindNamed(file, bytes, section);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int FindSectionCp437(const helpc_file* file, const char* name, size_t size, int* section) {
  if (file == nullptr || (name == nullptr && size != 0) || section == nullptr) {
    return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  }
  try {
    return FindNamed(file, std::string_view(name != nullptr ? name : "", size), section);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int SectionIdentifier(const helpc_file* file, int section, int* identifier) {
  if (!HasPage(file, section) || section == HELPC_CONTENTS) return NoPage(file, section);
  if (identifier == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  const int id = IdentifierOf(file, static_cast<std::size_t>(section));
  if (id == -1) return Fail(file, HELPC_E_NOT_FOUND, "section " + std::to_string(section) + " has no identifier");
  *identifier = id;
  return HELPC_OK;
}

int FindIdentifier(const helpc_file* file, int identifier, int* section) {
  if (file == nullptr || section == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  if (identifier != -1) {
    for (std::size_t n = 0; n < file->Contents.Sections.size(); ++n) {
      if (IdentifierOf(file, n) == identifier) {
        *section = static_cast<int>(n);
        return HELPC_OK;
      }
    }
  }
  return Fail(file, HELPC_E_NOT_FOUND, "no section has the identifier " + std::to_string(identifier));
}

int Title(const helpc_file* file, int section, char* buf, size_t size) {
  if (!HasPage(file, section)) return GiveNone(NoPage(file, section), buf, size);
  try {
    return Give(section == HELPC_CONTENTS ? std::string("Contents")
                                          : helpc::read::SectionTitle(file->Contents, static_cast<std::size_t>(section)),
                buf, size);
  } catch (const std::bad_alloc&) {
    return GiveNone(OutOfMemory(file), buf, size);
  }
}

int SearchFrom(const helpc_file* file, const char* words, int direction, helpc_place* at, size_t budget,
                 helpc_match* out) {
  if (file == nullptr || words == nullptr || at == nullptr || out == nullptr) {
    return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
  }
  const int count = static_cast<int>(file->Contents.Sections.size());
  if (direction != HELPC_FORWARD && direction != HELPC_BACKWARD) {
    return Fail(file, HELPC_E_ARGUMENT, "no direction " + std::to_string(direction));
  }
  if (at->section < 0 || at->section > count || at->line < 0 || at->column < 0) {
    return Fail(file, HELPC_E_ARGUMENT, "no place section " + std::to_string(at->section) + ", line " +
                                            std::to_string(at->line) + ", column " + std::to_string(at->column));
  }
  try {
    const std::optional<std::u32string> wanted = helpc::read::SearchWordsOf(words);
    if (!wanted) return Fail(file, HELPC_E_ARGUMENT, "the words are not UTF-8");
    if (wanted->empty()) return Fail(file, HELPC_E_NOT_FOUND, "no words");
    return Search(file, helpc::read::SearchWords(*wanted), direction, at, budget, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int Fault(const helpc_file* file, int index, uint64_t* offset, char* buf, size_t size) {
  if (file == nullptr || index < 0 || static_cast<std::size_t>(index) >= file->Contents.Faults.size()) {
    return GiveNone(Fail(file, HELPC_E_ARGUMENT, "no fault " + std::to_string(index)), buf, size);
  }
  const helpc::read::HelpFault& f = file->Contents.Faults[static_cast<std::size_t>(index)];
  if (offset != nullptr) *offset = f.Offset;
  return Give(f.What, buf, size);
}

}  // namespace

extern "C" {

const char* helpc_version(void) { return HELPC_VERSION; }

int helpc_version_number(void) { return HELPC_VERSION_NUMBER; }

const char* helpc_strerror(int code) {
  switch (code) {
    case HELPC_OK: return "success";
    case HELPC_MORE: return "the search goes on";
    case HELPC_E_MEMORY: return "out of memory";
    case HELPC_E_OPEN: return "the file cannot be opened";
    case HELPC_E_READ: return "the file cannot be read";
    case HELPC_E_FORMAT: return "not a help file";
    case HELPC_E_ARGUMENT: return "invalid argument";
    case HELPC_E_NOT_FOUND: return "not found";
    case HELPC_E_CHANGED: return "the file changed since it was opened";
    default: return "unknown error";
  }
}

const char* helpc_errmsg(const helpc_file* file) { return file != nullptr ? file->Error.c_str() : OpenError.c_str(); }

int helpc_open(const char* path, helpc_file** out) {
  if (out != nullptr) *out = nullptr;
  Opening result;
  try {
    OpenError.clear();
    if (out == nullptr || path == nullptr) {
      OpenError = "a NULL pointer";
      return HELPC_E_ARGUMENT;
    }
    result = OpenPath(path, out);
  } catch (const std::bad_alloc&) {
    result = {HELPC_E_MEMORY, ENOMEM};
  }
  if (result.Code == HELPC_E_OPEN || result.Code == HELPC_E_READ || result.Code == HELPC_E_MEMORY) errno = result.Errno;
  return result.Code;
}

namespace {

int OpenBytes(const void* bytes, size_t size, bool borrowed, helpc_file** out) {
  if (out != nullptr) *out = nullptr;
  try {
    OpenError.clear();
    if (out == nullptr || (bytes == nullptr && size != 0)) {
      OpenError = "a NULL pointer";
      return HELPC_E_ARGUMENT;
    }
    std::unique_ptr<helpc::read::ByteSource> source;
    if (borrowed) {
      source = std::make_unique<helpc::read::BorrowedBytes>(
          std::span<const unsigned char>(static_cast<const unsigned char*>(bytes), size));
    } else {
      source = std::make_unique<CopiedBytes>(bytes, size);
    }
    return Opened(helpc::read::ReadHelpContents(std::move(source)), "the bytes", out).Code;
  } catch (const std::bad_alloc&) {
    OpenError.clear();
    return HELPC_E_MEMORY;
  }
}

}  // namespace

int helpc_open_memory(const void* bytes, size_t size, helpc_file** out) { return OpenBytes(bytes, size, false, out); }

int helpc_open_borrowed(const void* bytes, size_t size, helpc_file** out) { return OpenBytes(bytes, size, true, out); }

void helpc_close(helpc_file* file) { delete file; }

int helpc_section_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Sections.size());
}

// Empty areas count too, so each number from 1 to the result can be given to helpc_get_area.
int helpc_area_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.File.Areas.size());
}







int helpc_page_text(const helpc_file* file, int section, char* buf, size_t size) {
  try {
    const helpc::read::Page* page = nullptr;
    if (const int code = PageOf(file, section, &page); code != HELPC_OK) return GiveNone(code, buf, size);
    if (!file->TextMade) {
      file->Text = helpc::read::PageText(*page, helpc::read::TextColours::kNone);
      file->TextMade = true;
    }
    return Give(file->Text, buf, size);
  } catch (const std::bad_alloc&) {
    return GiveNone(OutOfMemory(file), buf, size);
  }
}

int helpc_palette(int index, unsigned char rgb[3]) {
  if (index < 0 || index > 15 || rgb == nullptr) return HELPC_E_ARGUMENT;
  const helpc::read::Rgb& c = helpc::read::kPalette[index];
  rgb[0] = c.R;
  rgb[1] = c.G;
  rgb[2] = c.B;
  return HELPC_OK;
}

int helpc_line_count(const helpc_file* file, int section) {
  try {
    const helpc::read::Page* page = nullptr;
    if (const int code = PageOf(file, section, &page); code != HELPC_OK) return code;
    return static_cast<int>(page->Lines.size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int helpc_link_count(const helpc_file* file, int section) {
  try {
    const helpc::read::Page* page = nullptr;
    if (const int code = PageOf(file, section, &page); code != HELPC_OK) return code;
    return static_cast<int>(page->Links.size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int helpc_run_count(const helpc_file* file, int section, int line) {
  try {
    const helpc::read::PageLine* cells = nullptr;
    if (const int code = LineOf(file, section, line, &cells); code != HELPC_OK) return code;
    if (const int code = RunsOf(file, section); code != HELPC_OK) return code;
    return static_cast<int>(file->Runs[static_cast<std::size_t>(line)].size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int helpc_get_link(const helpc_file* file, int section, int index, helpc_link* out) {
  try {
    const helpc::read::Page* page = nullptr;
    if (const int code = PageOf(file, section, &page); code != HELPC_OK) return code;
    if (out == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
    if (index < 0 || static_cast<std::size_t>(index) >= page->Links.size()) {
      return Fail(file, HELPC_E_ARGUMENT, "no link " + std::to_string(index) + " in that page");
    }
    const helpc::read::PageLink& l = page->Links[static_cast<std::size_t>(index)];
    out->target = l.Target;
    out->square = l.Style == helpc::read::LinkStyle::kSquare ? 1 : 0;
    out->line = static_cast<int>(l.Line);
    out->from = static_cast<int>(l.From);
    out->to = static_cast<int>(l.To);
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int helpc_get_run(const helpc_file* file, int section, int line, int index, helpc_run* out) {
  try {
    const helpc::read::CellRun* run = nullptr;
    if (const int code = RunOf(file, section, line, index, &run); code != HELPC_OK) return code;
    if (out == nullptr) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
    out->from = static_cast<int>(run->From);
    out->to = static_cast<int>(run->To);
    out->foreground = run->Colour.Foreground;
    out->background = run->Colour.Background;
    out->link = run->Link;
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}

int helpc_run_text(const helpc_file* file, int section, int line, int index, char* buf, size_t size) {
  try {
    const helpc::read::CellRun* run = nullptr;
    if (const int code = RunOf(file, section, line, index, &run); code != HELPC_OK) return GiveNone(code, buf, size);
    return Give(helpc::read::Utf8Of(file->Page.Lines[static_cast<std::size_t>(line)], run->From, run->To), buf, size);
  } catch (const std::bad_alloc&) {
    return GiveNone(OutOfMemory(file), buf, size);
  }
}

int helpc_line_text(const helpc_file* file, int section, int line, char* buf, size_t size) {
  try {
    const helpc::read::PageLine* cells = nullptr;
    if (const int code = LineOf(file, section, line, &cells); code != HELPC_OK) return GiveNone(code, buf, size);
    return Give(helpc::read::Utf8Of(*cells, 0, cells->size()), buf, size);
  } catch (const std::bad_alloc&) {
    return GiveNone(OutOfMemory(file), buf, size);
  }
}

int helpc_line_cells(const helpc_file* file, int section, int line, helpc_cell* cells, size_t count) {
  try {
    const helpc::read::PageLine* from = nullptr;
    if (const int code = LineOf(file, section, line, &from); code != HELPC_OK) return code;
    if (cells == nullptr && count != 0) return Fail(file, HELPC_E_ARGUMENT, "a NULL pointer");
    int offset = 0;
    const std::size_t n = std::min(count, from->size());
    for (std::size_t k = 0; k < n; ++k) {
      const helpc::read::Cell& c = (*from)[k];
      std::string utf8;
      helpc::read::AppendUtf8(utf8, c.Glyph);
      cells[k] = {static_cast<int>(c.Glyph), ByteOfGlyph(c.Glyph), offset, c.Colour.Foreground, c.Colour.Background,
                  c.Link};
      offset += static_cast<int>(utf8.size());
    }
    return static_cast<int>(from->size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(file);
  }
}


// Gives 0 for a handle opened with HELPC_OK and at least 1 after HELPC_E_DAMAGED.
int helpc_fault_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Faults.size());
}


int helpc_get_area(const helpc_file* file, int area, int* first, int* last) {
  return Guarded(file, [&] { return GetArea(file, area, first, last); });
}

int helpc_find_section(const helpc_file* file, const char* name, int* section) {
  return Guarded(file, [&] { return FindSection(file, name, section); });
}

int helpc_find_section_cp437(const helpc_file* file, const char* name, size_t size, int* section) {
  return Guarded(file, [&] { return FindSectionCp437(file, name, size, section); });
}

int helpc_section_identifier(const helpc_file* file, int section, int* identifier) {
  return Guarded(file, [&] { return SectionIdentifier(file, section, identifier); });
}

int helpc_find_identifier(const helpc_file* file, int identifier, int* section) {
  return Guarded(file, [&] { return FindIdentifier(file, identifier, section); });
}

int helpc_section_title(const helpc_file* file, int section, char* buf, size_t size) {
  const int code = Guarded(file, [&] { return Title(file, section, buf, size); });
  return code < 0 ? GiveNone(code, buf, size) : code;
}

int helpc_search(const helpc_file* file, const char* words, int direction, helpc_place* at, size_t budget,
                 helpc_match* out) {
  return Guarded(file, [&] { return SearchFrom(file, words, direction, at, budget, out); });
}

int helpc_fault(const helpc_file* file, int index, uint64_t* offset, char* buf, size_t size) {
  const int code = Guarded(file, [&] { return Fault(file, index, offset, buf, size); });
  return code < 0 ? GiveNone(code, buf, size) : code;
}

}  // extern "C"
