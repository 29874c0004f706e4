// The viewer's calls, over the C API alone: a page is taken back from its
// runs and links into the display model's form, rendered by the same code
// that writes the pages of hlptool html and searched by the same search as
// hlptool view's.
#include "helpc_web.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "read/cp437.h"
#include "read/page.h"
#include "read/page_html.h"
#include "read/page_search.h"

namespace {

namespace read = helpc::read;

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
    const read::Utf8Char c = read::DecodeUtf8(utf8, at);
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

std::string RunText(const helpc_file* file, int section, int line, int index) {
  const int length = helpc_run_text(file, section, line, index, nullptr, 0);
  std::string text(static_cast<std::size_t>(length < 0 ? 0 : length), '\0');
  helpc_run_text(file, section, line, index, text.data(), text.size() + 1);
  return text;
}

// A page as the display model has it, from the C API's account of it; false
// when the file has no such page.
bool PageOf(const helpc_file* file, int section, read::Page& page) {
  const int lines = helpc_line_count(file, section);
  const int links = helpc_link_count(file, section);
  if (lines < 0 || links < 0) return false;
  page = {};
  page.Section = section;
  for (int i = 0; i < links; ++i) {
    helpc_link l;
    if (helpc_get_link(file, section, i, &l) != HELPC_OK) return false;
    page.Links.push_back({l.square != 0 ? read::LinkStyle::kSquare : read::LinkStyle::kAngle, l.target,
                          static_cast<std::size_t>(l.line), static_cast<std::size_t>(l.from),
                          static_cast<std::size_t>(l.to)});
  }
  page.Lines.resize(static_cast<std::size_t>(lines));
  for (int n = 0; n < lines; ++n) {
    const int runs = helpc_run_count(file, section, n);
    if (runs < 0) return false;
    read::PageLine& cells = page.Lines[static_cast<std::size_t>(n)];
    for (int r = 0; r < runs; ++r) {
      helpc_run run;
      if (helpc_get_run(file, section, n, r, &run) != HELPC_OK) return false;
      const read::Colours colours{static_cast<std::uint8_t>(run.foreground), static_cast<std::uint8_t>(run.background)};
      for (const char32_t glyph : Decoded(RunText(file, section, n, r))) cells.push_back({glyph, colours, run.link});
    }
  }
  return true;
}

// The matches of `words` on a page, by the reader's own search; false when
// the file has no such page.
bool MatchesOn(const helpc_file* file, int section, const std::u32string& words, std::vector<read::PageMatch>& found) {
  read::Page page;
  if (!PageOf(file, section, page)) return false;
  found = read::SearchPage(page, words);
  return true;
}

bool Before(const read::PageMatch& m, std::size_t line, std::size_t column) {
  return m.Line < line || (m.Line == line && m.From < column);
}

helpc_match MatchOf(int section, const read::PageMatch& m) {
  return {section, static_cast<int>(m.Line), static_cast<int>(m.From), static_cast<int>(m.To)};
}

}  // namespace

extern "C" {

size_t helpc_web_page_html(const helpc_file* file, int section, char* buf, size_t size) {
  try {
    read::Page page;
    if (!PageOf(file, section, page)) return Give({}, buf, size);
    return Give(read::PageLinesHtml(page), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

size_t helpc_web_palette_css(char* buf, size_t size) {
  try {
    return Give(read::PaletteStyles(), buf, size);
  } catch (const std::bad_alloc&) {
    return Give({}, buf, size);
  }
}

int helpc_web_search(const helpc_file* file, const char* words, int section, int line, int column, int forward,
                     helpc_match* out) {
  const int count = helpc_section_count(file);
  if (count < 0) return count;
  if (words == nullptr || out == nullptr || section < HELPC_CONTENTS || section >= count || line < 0 || column < 0) {
    return HELPC_E_ARGUMENT;
  }
  try {
    const std::u32string query = Decoded(words);
    if (query.empty()) return 0;
    const bool on_section = section != HELPC_CONTENTS;
    const int start = on_section ? section : forward ? 0 : count - 1;
    std::vector<read::PageMatch> here;
    for (int k = 0; k <= count; ++k) {
      if (k == count && !on_section) break;
      const int n = forward ? (start + k) % count : ((start - k) % count + count) % count;
      // Every section has a page: only memory can fail.
      if (!MatchesOn(file, n, query, here)) return HELPC_E_MEMORY;
      const read::PageMatch* found = nullptr;
      if (k == 0 && on_section) {
        // On the page searched from: past the place, or before it backwards.
        for (const read::PageMatch& m : here) {
          if (forward ? !Before(m, static_cast<std::size_t>(line), static_cast<std::size_t>(column))
                      : Before(m, static_cast<std::size_t>(line), static_cast<std::size_t>(column))) {
            found = &m;
            if (forward) break;
          }
        }
      } else if (!here.empty()) {
        found = forward ? &here.front() : &here.back();
      }
      if (found == nullptr) continue;
      *out = MatchOf(n, *found);
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

int helpc_web_page_matches(const helpc_file* file, const char* words, int section, helpc_match* out, int size) {
  const int count = helpc_section_count(file);
  if (count < 0) return count;
  if (words == nullptr || section < HELPC_CONTENTS || section >= count || size < 0 || (out == nullptr && size != 0)) {
    return HELPC_E_ARGUMENT;
  }
  try {
    std::vector<read::PageMatch> here;
    if (!MatchesOn(file, section, Decoded(words), here)) return HELPC_E_MEMORY;
    for (std::size_t i = 0; i < here.size() && i < static_cast<std::size_t>(size); ++i) {
      out[i] = MatchOf(section, here[i]);
    }
    return static_cast<int>(here.size());
  } catch (const std::bad_alloc&) {
    return HELPC_E_MEMORY;
  }
}

}  // extern "C"
