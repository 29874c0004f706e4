// Fuzz target: every call of the C API on a help file (fuzz/help_input.h:
// an input that begins with a backslash is a help source, and the help
// file is the one helpc writes from it), copied and borrowed. No crash, no
// leak, no read outside the bytes; every code one of the documented ones;
// every string snprintf-style (the length it gives is the length it writes
// when there is room, a failure a code with an empty string) and UTF-8
// without a NUL inside; a help file that helpc wrote opens without faults;
// a search for words the file holds finds exactly where they stand, forward,
// backward and with a bound on each call alike; a title finds its section,
// an identifier its first section, cells their line's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "help_input.h"
#include "helpc/helpc.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "capi_fuzzer: %s\n", what);
  std::abort();
}

bool Documented(int code) { return code <= HELPC_E_MEMORY && code >= HELPC_E_CHANGED; }

// A string call, once to learn the length and once with room for it; the
// string, or empty after a documented failure.
template <class Call>
std::string CheckString(Call call) {
  const int n = call(nullptr, 0);
  if (n < 0) {
    if (!Documented(n)) Fail("a string call fails otherwise than documented");
    char empty[2] = {'x', 'x'};
    if (call(empty, sizeof empty) != n || empty[0] != '\0') Fail("a failed string call writes no empty string");
    return {};
  }
  std::string buf(static_cast<std::size_t>(n) + 1, '\x7f');
  if (call(buf.data(), buf.size()) != n) Fail("a string call gives another length the second time");
  if (buf[static_cast<std::size_t>(n)] != '\0' || std::strlen(buf.c_str()) != static_cast<std::size_t>(n)) {
    Fail("a string is not as long as its call says");
  }
  char small[4];
  std::memset(small, 'x', sizeof small);
  if (call(small, sizeof small) != n) Fail("a string call's length depends on the room");
  if (std::strlen(small) != static_cast<std::size_t>(n < 3 ? n : 3)) Fail("a string call writes past its room");
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// The cells of a line as UTF-8 glyphs, one string a cell, from its runs.
std::vector<std::string> Cells(helpc_file* f, int section, int line) {
  std::vector<std::string> cells;
  const int runs = helpc_run_count(f, section, line);
  for (int k = 0; k < runs; ++k) {
    char text[4 * 256];
    const int got = helpc_run_text(f, section, line, k, text, sizeof text);
    if (got < 0) Fail("a run that is there has no text");
    const auto n = static_cast<std::size_t>(got);
    if (n >= sizeof text) Fail("a run longer than a line");
    for (std::size_t i = 0; i < n;) {
      std::size_t len = 1;
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0xF0) len = 4; else if (lead >= 0xE0) len = 3; else if (lead >= 0xC0) len = 2;
      cells.emplace_back(text + i, std::min(len, n - i));
      i += len;
    }
  }
  return cells;
}

bool SameLetter(const std::string& a, const std::string& b) {
  if (a.size() != 1 || b.size() != 1) return a == b;
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return fold(a[0]) == fold(b[0]);
}

// Search for words that the file holds: a few cells of one of its lines,
// chosen by the input's bytes. The matches the C API gives, in order, must
// be those of a plain scan of every line's cells (letter case of A to Z
// ignored, the places in one line not overlapping), and each one's cells
// must spell the words.
void CheckSearch(helpc_file* f, int count, const std::uint8_t* data, std::size_t size) {
  if (count <= 0 || size < 2) return;
  const int section = data[size - 1] % count;
  const int lines = helpc_line_count(f, section);
  if (lines <= 0) return;
  const int line = data[size - 2] % lines;
  const std::vector<std::string> cells = Cells(f, section, line);
  if (cells.empty()) return;
  const std::size_t from = (size > 2 ? data[size - 3] : 0) % cells.size();
  std::size_t to = from;
  while (to < cells.size() && to - from < 6 && cells[to] != " ") ++to;
  if (to == from) return;
  const std::vector<std::string> word(cells.begin() + static_cast<std::ptrdiff_t>(from),
                                      cells.begin() + static_cast<std::ptrdiff_t>(to));
  std::string words;
  for (const std::string& c : word) words += c;
  if (words.find('\0') != std::string::npos) return;

  std::vector<helpc_match> expected;
  for (int n = 0; n < count && expected.size() < 64; ++n) {
    const int page_lines = helpc_line_count(f, n);
    for (int l = 0; l < page_lines && expected.size() < 64; ++l) {
      const std::vector<std::string> row = Cells(f, n, l);
      for (std::size_t c = 0; c + word.size() <= row.size() && expected.size() < 64;) {
        std::size_t k = 0;
        while (k < word.size() && SameLetter(row[c + k], word[k])) ++k;
        if (k == word.size()) {
          expected.push_back({n, l, static_cast<int>(c), static_cast<int>(c + k)});
          c += k;
        } else {
          ++c;
        }
      }
    }
  }
  // Forward with no bound, forward a byte of bodies a call, backward from
  // the end: the same places, the last in the opposite order.
  const auto same = [](const helpc_match& x, const helpc_match& y) {
    return x.section == y.section && x.line == y.line && x.from == y.from && x.to == y.to;
  };
  for (const std::size_t budget : {std::size_t{0}, std::size_t{1}}) {
    helpc_place at{0, 0, 0};
    std::size_t k = 0;
    for (int steps = 0; k < expected.size(); ++steps) {
      helpc_match m{-9, -9, -9, -9};
      const helpc_place before = at;
      const int r = helpc_search(f, words.c_str(), HELPC_FORWARD, &at, budget, &m);
      if (r == HELPC_MORE) {
        if (budget == 0 || at.section <= before.section || steps > 8000) Fail("a bounded search makes no headway");
        continue;
      }
      if (r != HELPC_OK) Fail("a search misses words that stand in the file");
      if (!same(m, expected[k])) Fail("a search finds the words elsewhere than they stand");
      if (at.section != m.section || at.line != m.line || at.column != m.to) Fail("a search goes on from elsewhere");
      ++k;
    }
    if (expected.size() < 64) {
      int r;
      do {
        helpc_match m;
        r = helpc_search(f, words.c_str(), HELPC_FORWARD, &at, budget, &m);
      } while (r == HELPC_MORE);
      if (r != HELPC_E_NOT_FOUND) Fail("a search finds words where they do not stand");
    }
  }
  if (expected.size() < 64) {
    helpc_place at{count, 0, 0};
    for (std::size_t k = expected.size(); k > 0; --k) {
      helpc_match m{-9, -9, -9, -9};
      int r;
      do r = helpc_search(f, words.c_str(), HELPC_BACKWARD, &at, 1, &m);
      while (r == HELPC_MORE);
      if (r != HELPC_OK || !same(m, expected[k - 1])) Fail("a backward search finds other places");
    }
    helpc_match m;
    int r;
    do r = helpc_search(f, words.c_str(), HELPC_BACKWARD, &at, 1, &m);
    while (r == HELPC_MORE);
    if (r != HELPC_E_NOT_FOUND) Fail("a backward search finds words before the first place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::HelpInput input = helpc::fuzz::HelpInputOf(data, size);
  if (!input.Usable) return 0;
  helpc_file* f = nullptr;
  const int code = helpc_open_memory(input.Bytes.data(), input.Bytes.size(), &f);
  {
    helpc_file* g = reinterpret_cast<helpc_file*>(&f);
    if (helpc_open_borrowed(input.Bytes.data(), input.Bytes.size(), &g) != code || (g == nullptr) != (code != HELPC_OK)) {
      Fail("the borrowing open answers otherwise than the copying one");
    }
    helpc_close(g);
  }
  if (code != HELPC_OK) {
    if (!Documented(code) || f != nullptr) Fail("an opening fails otherwise than documented");
    if (code != HELPC_E_FORMAT && code != HELPC_E_MEMORY) Fail("bytes fail to open for a reason of a file");
    if (input.Compiled) Fail("a help file that helpc wrote does not open");
    if (helpc_errmsg(nullptr)[0] == '\0') Fail("a failed open tells no reason");
    return 0;
  }
  if (f == nullptr) Fail("an opening gives no handle");
  if (input.Compiled) {
    // The file helpc wrote, opened by its path: the same pages.
    helpc_file* g = nullptr;
    if (helpc_open(helpc::fuzz::PrivateCompileFolder().Help.c_str(), &g) != HELPC_OK) Fail("a help file does not open by its path");
    const std::string by_path = CheckString([&](char* b, std::size_t k) { return helpc_page_text(g, 0, b, k); });
    if (by_path != CheckString([&](char* b, std::size_t k) { return helpc_page_text(f, 0, b, k); })) {
      Fail("a page read from the path is not the page read from memory");
    }
    helpc_close(g);
  }
  for (int c = HELPC_E_CHANGED; c <= HELPC_MORE; ++c) {
    if (c != HELPC_CONTENTS && std::strcmp(helpc_strerror(c), "unknown error") == 0) Fail("a code has no name");
  }
  for (int k = -1; k <= 16; ++k) {
    unsigned char rgb[3] = {1, 2, 3};
    if ((helpc_palette(k, rgb) == HELPC_OK) != (k >= 0 && k < 16)) Fail("the palette has another size than 16");
  }
  const int count = helpc_section_count(f);
  if (count < 1 || count > 4000) Fail("a section count out of range");
  const int areas = helpc_area_count(f);
  if (areas < 0) Fail("an area count below 0");
  for (int a = 1; a <= areas; ++a) {
    int first = 0, last = 0;
    if (helpc_get_area(f, a, &first, &last) != HELPC_OK) Fail("an area that is there cannot be had");
    if ((first == -1) != (last == -1)) Fail("an empty area with a section");
    if (first != -1 && (first < 0 || last < first || last >= count)) Fail("an area holds sections that are not there");
  }
  const int faults = helpc_fault_count(f);
  if (faults < 0) Fail("a fault count below 0");
  if (input.Compiled && faults != 0) Fail("a help file that helpc wrote opens with faults");
  for (int i = 0; i < faults && i < 8; ++i) {
    std::uint64_t offset = 0;
    CheckString([&](char* b, std::size_t n) { return helpc_fault(f, i, &offset, b, n); });
    if (offset > input.Bytes.size()) Fail("a fault lies past the end of the file");
  }
  for (int n = HELPC_CONTENTS; n < count && n < 16; ++n) {
    const std::string title = CheckString([&](char* b, std::size_t k) { return helpc_section_title(f, n, b, k); });
    CheckString([&](char* b, std::size_t k) { return helpc_page_text(f, n, b, k); });
    const int lines = helpc_line_count(f, n);
    const int links = helpc_link_count(f, n);
    if (lines < 0 || links < 0) Fail("a page that is there has no lines or links");
    for (int k = 0; k < links; ++k) {
      helpc_link link;
      if (helpc_get_link(f, n, k, &link) != HELPC_OK) Fail("a link that is there cannot be had");
      if (link.target < -1 || link.target >= count) Fail("a link leads to no page");
      if (link.line < 0 || link.line >= lines || link.from >= link.to) Fail("a link lies outside its page");
    }
    for (int l = 0; l < lines && l < 64; ++l) {
      const std::string text = CheckString([&](char* b, std::size_t m) { return helpc_line_text(f, n, l, b, m); });
      const int cells = helpc_line_cells(f, n, l, nullptr, 0);
      if (cells < 0) Fail("a line that is there has no cells");
      std::vector<helpc_cell> cell(static_cast<std::size_t>(cells));
      if (helpc_line_cells(f, n, l, cell.data(), cell.size()) != cells) Fail("a line's cells change");
      std::string spelt;
      for (const std::string& glyph : Cells(f, n, l)) spelt += glyph;
      if (spelt != text) Fail("a line's text is not its runs' text");
      for (std::size_t k = 0; k < cell.size(); ++k) {
        const helpc_cell& c = cell[k];
        const std::size_t end = k + 1 < cell.size() ? static_cast<std::size_t>(cell[k + 1].offset) : text.size();
        if (c.offset < 0 || static_cast<std::size_t>(c.offset) >= end || end > text.size()) {
          Fail("a cell's offset lies outside its line's text");
        }
        if (c.byte < 0 || c.byte > 255 || c.foreground < 0 || c.foreground > 15 || c.link < -1 || c.link >= links) {
          Fail("a cell with a byte, colour or link that cannot be");
        }
        if (c.glyph < 0x80 && (end - static_cast<std::size_t>(c.offset) != 1 ||
                               text[static_cast<std::size_t>(c.offset)] != static_cast<char>(c.glyph))) {
          Fail("a cell is not its line's text");
        }
      }
      const int runs = helpc_run_count(f, n, l);
      for (int k = 0; k < runs; ++k) {
        helpc_run run;
        if (helpc_get_run(f, n, l, k, &run) != HELPC_OK) Fail("a run that is there cannot be had");
        if (run.foreground < 0 || run.foreground > 15 || run.background < 0 || run.background > 15) {
          Fail("a colour outside the palette");
        }
        if (run.link < -1 || run.link >= links) Fail("a run belongs to no link");
        if (run.from < 0 || run.to > cells || run.from >= run.to || cell[static_cast<std::size_t>(run.from)].link != run.link ||
            cell[static_cast<std::size_t>(run.from)].foreground != run.foreground) {
          Fail("a run is not its cells");
        }
        CheckString([&](char* b, std::size_t m) { return helpc_run_text(f, n, l, k, b, m); });
      }
    }
    if (n >= 0) {
      // A section's own title finds it or a section before it of that name.
      int found = -9;
      const int r = helpc_find_section(f, title.c_str(), &found);
      if (r == HELPC_OK ? found < 0 || found > n : r != HELPC_E_NOT_FOUND && r != HELPC_E_ARGUMENT) {
        Fail("a title finds no section");
      }
      if (r != HELPC_OK && helpc_errmsg(f)[0] == '\0') Fail("a failed lookup tells no reason");
      // A title of plain ASCII is its own code-page bytes.
      if (std::all_of(title.begin(), title.end(), [](char ch) { return ch > 0 && ch < 0x7f; })) {
        int cp = -9;
        const int r437 = helpc_find_section_cp437(f, title.data(), title.size(), &cp);
        if (r437 != r || (r == HELPC_OK && cp != found)) Fail("a name finds another section in the code page");
      }
      // An identifier finds the first section that has it.
      int identifier = -9, first = -9, again = -9;
      const int i = helpc_section_identifier(f, n, &identifier);
      if (i == HELPC_OK && (helpc_find_identifier(f, identifier, &first) != HELPC_OK || first > n ||
                            helpc_section_identifier(f, first, &again) != HELPC_OK || again != identifier)) {
        Fail("an identifier does not find its first section");
      }
      if (i != HELPC_OK && i != HELPC_E_NOT_FOUND) Fail("an identifier fails otherwise than documented");
    }
  }
  CheckSearch(f, count, data, size);
  if (helpc_page_text(f, count, nullptr, 0) != HELPC_E_ARGUMENT || helpc_line_count(f, count) != HELPC_E_ARGUMENT) {
    Fail("a page past the last section answers");
  }
  helpc_close(f);
  return 0;
}
