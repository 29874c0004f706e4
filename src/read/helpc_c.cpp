// The C API over the reader: a handle is the contents of one file; every
// call catches what the C++ side throws (only an allocation can) and gives
// it back as a code.
#include "helpc/helpc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"
#include "helpc_version.h"
#include "read/contents.h"
#include "read/cp437.h"
#include "read/page.h"
#include "read/page_search.h"
#include "read/page_text.h"
#include "scan/name.h"

struct helpc_file {
  helpc::read::HelpContents Contents;
  // The page last asked for, and the runs of its lines once they are
  // asked for.
  mutable int Shown = HELPC_CONTENTS - 1;
  mutable helpc::read::Page Page;
  mutable bool RunsMade = false;
  mutable std::vector<std::vector<helpc::read::CellRun>> Runs;
  // The matches of the last search on that page, so that going from match
  // to match reads and searches each page once.
  mutable bool Searched = false;
  mutable std::u32string SearchedWords;
  mutable std::vector<helpc::read::PageMatch> Matches;
};

namespace {

using helpc::read::HelpContents;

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

int Opened(HelpContents contents, helpc_file** out) {
  if (!contents.Source->Problem().empty()) return HELPC_E_READ;
  const bool damaged = !contents.Faults.empty();
  *out = new helpc_file{std::move(contents), HELPC_CONTENTS - 1, {}, false, {}, false, {}, {}};
  return damaged ? HELPC_E_DAMAGED : HELPC_OK;
}

// snprintf-style: the full length, at most size - 1 bytes and a NUL.
std::size_t Give(const std::string& s, char* buf, std::size_t size) {
  if (buf != nullptr && size != 0) {
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
  }
  return s.size();
}

bool HasPage(const helpc_file* file, int section) {
  return file != nullptr && section >= HELPC_CONTENTS &&
         (section == HELPC_CONTENTS || static_cast<std::size_t>(section) < file->Contents.Sections.size());
}

// The page of a section (or of the contents), kept in the handle; null
// when the file has no such page.
const helpc::read::Page* PageOf(const helpc_file* file, int section) {
  if (!HasPage(file, section)) return nullptr;
  if (file->Shown != section) {
    file->Shown = HELPC_CONTENTS - 1;
    file->Page = section == HELPC_CONTENTS ? helpc::read::ContentsPage(file->Contents)
                                           : helpc::read::SectionPage(file->Contents, static_cast<std::size_t>(section));
    file->RunsMade = false;
    file->Runs.clear();
    file->Searched = false;
    file->Matches.clear();
    file->Shown = section;
  }
  return &file->Page;
}

// The runs of the lines of a page, kept with it; null as PageOf.
const std::vector<std::vector<helpc::read::CellRun>>* RunsOf(const helpc_file* file, int section) {
  if (PageOf(file, section) == nullptr) return nullptr;
  if (!file->RunsMade) {
    file->Runs.clear();
    for (const helpc::read::PageLine& line : file->Page.Lines) file->Runs.push_back(helpc::read::RunsOf(line));
    file->RunsMade = true;
  }
  return &file->Runs;
}

// The places of `words` on a page that the file holds, kept with it.
const std::vector<helpc::read::PageMatch>& MatchesOf(const helpc_file* file, int section, const std::u32string& words) {
  const helpc::read::Page* page = PageOf(file, section);
  if (!file->Searched || file->SearchedWords != words) {
    file->Matches = helpc::read::SearchPage(*page, words);
    file->SearchedWords = words;
    file->Searched = true;
  }
  return file->Matches;
}

const helpc::read::CellRun* RunOf(const helpc_file* file, int section, int line, int index) {
  if (RunsOf(file, section) == nullptr || line < 0 || static_cast<std::size_t>(line) >= file->Runs.size()) return nullptr;
  const std::vector<helpc::read::CellRun>& runs = file->Runs[static_cast<std::size_t>(line)];
  if (index < 0 || static_cast<std::size_t>(index) >= runs.size()) return nullptr;
  return &runs[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

const char* helpc_version(void) { return HELPC_VERSION; }

const char* helpc_strerror(int code) {
  switch (code) {
    case HELPC_OK: return "success";
    case HELPC_E_MEMORY: return "out of memory";
    case HELPC_E_OPEN: return "the file cannot be opened";
    case HELPC_E_READ: return "the file cannot be read";
    case HELPC_E_DAMAGED: return "the help file has faults";
    case HELPC_E_ARGUMENT: return "invalid argument";
    default: return "unknown error";
  }
}

int helpc_open(const char* path, helpc_file** out) {
  if (out == nullptr) return HELPC_E_ARGUMENT;
  *out = nullptr;
  if (path == nullptr) return HELPC_E_ARGUMENT;
  try {
    std::string problem;
    std::unique_ptr<helpc::read::ByteSource> source = helpc::read::OpenFileBytes(path, problem);
    if (source == nullptr) return HELPC_E_OPEN;
    return Opened(helpc::read::ReadHelpContents(std::move(source)), out);
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_open_memory(const void* bytes, size_t size, helpc_file** out) {
  if (out == nullptr) return HELPC_E_ARGUMENT;
  *out = nullptr;
  if (bytes == nullptr && size != 0) return HELPC_E_ARGUMENT;
  try {
    return Opened(helpc::read::ReadHelpContents(std::make_unique<CopiedBytes>(bytes, size)), out);
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

void helpc_close(helpc_file* file) { delete file; }

int helpc_section_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Sections.size());
}

int helpc_area_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.File.Areas.size());
}

int helpc_get_area(const helpc_file* file, int area, int* first, int* last) {
  if (file == nullptr || first == nullptr || last == nullptr || area < 1 ||
      static_cast<std::size_t>(area) > file->Contents.File.Areas.size()) {
    return HELPC_E_ARGUMENT;
  }
  const helpc::AreaEntry& a = file->Contents.File.Areas[static_cast<std::size_t>(area - 1)].Entry;
  *first = a.First;
  *last = a.First == -1 ? -1 : a.Last;
  return HELPC_OK;
}

int helpc_find_section(const helpc_file* file, const char* name) {
  if (file == nullptr || name == nullptr) return HELPC_E_ARGUMENT;
  try {
    // The name as a link's target: what the name scanner collects up to
    // the end of the line.
    helpc::DiscardSink discard;
    helpc::ScanState s = helpc::ScanOf(name, discard);
    int p = 1;
    const helpc::Text target = helpc::ScanName(s, p, 0);
    if (target.View() == helpc::kDummyName) return -1;
    const HelpContents& h = file->Contents;
    for (std::size_t n = 0; n < h.Sections.size(); ++n) {
      if (h.Sections[n].Name && *h.Sections[n].Name == target.View()) return static_cast<int>(n);
    }
    return -1;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

size_t helpc_section_title(const helpc_file* file, int section, char* buf, size_t size) {
  if (!HasPage(file, section)) return Give({}, buf, size);
  try {
    return Give(section == HELPC_CONTENTS ? std::string("Contents")
                                          : helpc::read::SectionTitle(file->Contents, static_cast<std::size_t>(section)),
                buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

size_t helpc_page_text(const helpc_file* file, int section, char* buf, size_t size) {
  if (!HasPage(file, section)) return Give({}, buf, size);
  try {
    const helpc::read::Page page = section == HELPC_CONTENTS
                                       ? helpc::read::ContentsPage(file->Contents)
                                       : helpc::read::SectionPage(file->Contents, static_cast<std::size_t>(section));
    return Give(helpc::read::PageText(page, helpc::read::TextColours::kNone), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

int helpc_line_count(const helpc_file* file, int section) {
  try {
    const helpc::read::Page* page = PageOf(file, section);
    return page == nullptr ? HELPC_E_ARGUMENT : static_cast<int>(page->Lines.size());
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_link_count(const helpc_file* file, int section) {
  try {
    const helpc::read::Page* page = PageOf(file, section);
    return page == nullptr ? HELPC_E_ARGUMENT : static_cast<int>(page->Links.size());
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_run_count(const helpc_file* file, int section, int line) {
  try {
    if (RunsOf(file, section) == nullptr || line < 0 || static_cast<std::size_t>(line) >= file->Runs.size()) {
      return HELPC_E_ARGUMENT;
    }
    return static_cast<int>(file->Runs[static_cast<std::size_t>(line)].size());
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_get_link(const helpc_file* file, int section, int index, helpc_link* out) {
  try {
    const helpc::read::Page* page = PageOf(file, section);
    if (page == nullptr || out == nullptr || index < 0 || static_cast<std::size_t>(index) >= page->Links.size()) {
      return HELPC_E_ARGUMENT;
    }
    const helpc::read::PageLink& l = page->Links[static_cast<std::size_t>(index)];
    out->target = l.Target;
    out->square = l.Style == helpc::read::LinkStyle::kSquare ? 1 : 0;
    out->line = static_cast<int>(l.Line);
    out->from = static_cast<int>(l.From);
    out->to = static_cast<int>(l.To);
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_get_run(const helpc_file* file, int section, int line, int index, helpc_run* out) {
  try {
    const helpc::read::CellRun* run = RunOf(file, section, line, index);
    if (run == nullptr || out == nullptr) return HELPC_E_ARGUMENT;
    out->from = static_cast<int>(run->From);
    out->to = static_cast<int>(run->To);
    out->foreground = run->Colour.Foreground;
    out->background = run->Colour.Background;
    out->link = run->Link;
    return HELPC_OK;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

size_t helpc_run_text(const helpc_file* file, int section, int line, int index, char* buf, size_t size) {
  try {
    const helpc::read::CellRun* run = RunOf(file, section, line, index);
    if (run == nullptr) return Give({}, buf, size);
    return Give(helpc::read::Utf8Of(file->Page.Lines[static_cast<std::size_t>(line)], run->From, run->To), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

int helpc_search(const helpc_file* file, const char* words, int section, int line, int column, helpc_match* out) {
  if (file == nullptr || words == nullptr || out == nullptr || section < 0 || line < 0 || column < 0) {
    return HELPC_E_ARGUMENT;
  }
  try {
    std::u32string wanted;
    const std::string_view bytes(words);
    for (std::size_t at = 0; at < bytes.size();) {
      const helpc::read::Utf8Char c = helpc::read::DecodeUtf8(bytes, at);
      if (c.Length == 0) return HELPC_E_ARGUMENT;
      wanted += c.Value;
      at += c.Length;
    }
    if (wanted.empty()) return 0;
    // Page by page from the place on; the page where a match is found stays
    // in the handle with its matches, for the search from the next place.
    const auto count = static_cast<int>(file->Contents.Sections.size());
    const auto before = [](const helpc::read::PageMatch& m, std::pair<std::size_t, std::size_t> place) {
      return m.Line < place.first || (m.Line == place.first && m.From < place.second);
    };
    for (int n = section; n < count; ++n) {
      const std::vector<helpc::read::PageMatch>& matches = MatchesOf(file, n, wanted);
      const std::pair<std::size_t, std::size_t> from =
          n == section ? std::pair<std::size_t, std::size_t>(line, column) : std::pair<std::size_t, std::size_t>(0, 0);
      const auto m = std::lower_bound(matches.begin(), matches.end(), from, before);
      if (m != matches.end()) {
        *out = {n, static_cast<int>(m->Line), static_cast<int>(m->From), static_cast<int>(m->To)};
        return 1;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_fault_count(const helpc_file* file) {
  if (file == nullptr) return HELPC_E_ARGUMENT;
  return static_cast<int>(file->Contents.Faults.size());
}

size_t helpc_fault(const helpc_file* file, int index, uint64_t* offset, char* buf, size_t size) {
  if (file == nullptr || index < 0 || static_cast<std::size_t>(index) >= file->Contents.Faults.size()) {
    return Give({}, buf, size);
  }
  const helpc::read::HelpFault& f = file->Contents.Faults[static_cast<std::size_t>(index)];
  if (offset != nullptr) *offset = f.Offset;
  return Give(f.What, buf, size);
}

}  // extern "C"
