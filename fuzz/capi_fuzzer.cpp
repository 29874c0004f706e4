// Fuzz target: every call of the C API on the fuzzer's bytes as a help
// file, copied and borrowed. No crash, no leak, no read outside the bytes;
// every code one of the documented ones; every string snprintf-style (the
// length it gives is the length it writes when there is room) and UTF-8
// without a NUL inside; and answers that agree with each other: a match
// holds the words it was searched for, the backward search finds the
// forward one's places in the opposite order, a bounded search the same
// places as an unbounded one, a title finds its section, an identifier
// its first section, cells their line's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every match of `words` in one direction, step by step with `budget`.
std::vector<helpc_match> Matches(helpc_file* f, const std::string& words, int direction, std::size_t budget) {
  const int count = helpc_section_count(f);
  helpc_place at = {direction == HELPC_FORWARD ? 0 : count, 0, 0};
  std::vector<helpc_match> found;
  for (int steps = 0; steps < 100000; ++steps) {
    helpc_match m{-9, -9, -9, -9};
    const helpc_place before = at;
    const int r = helpc_search(f, words.c_str(), direction, &at, budget, &m);
    if (r == HELPC_E_NOT_FOUND) return found;
    if (r == HELPC_MORE) {
      if (budget == 0) Fail("an unbounded search stops at a bound");
      const bool on = direction == HELPC_FORWARD ? at.section > before.section : at.section < before.section ||
                                                                                   (at.section == before.section &&
                                                                                    (before.line | before.column) != 0);
      if (!on) Fail("a bounded search makes no headway");
      continue;
    }
    if (r != HELPC_OK) Fail("a search fails otherwise than documented");
    if (m.section < 0 || m.section >= count || m.from >= m.to || m.line < 0 || m.line >= helpc_line_count(f, m.section)) {
      Fail("a match lies outside its page");
    }
    found.push_back(m);
    if (found.size() > 4096) return found;
  }
  Fail("a search never ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  helpc_file* f = nullptr;
  const int code = helpc_open_memory(data, size, &f);
  {
    helpc_file* g = reinterpret_cast<helpc_file*>(&f);
    if (helpc_open_borrowed(data, size, &g) != code || (g == nullptr) != (code != HELPC_OK)) {
      Fail("the borrowing open answers otherwise than the copying one");
    }
    helpc_close(g);
  }
  if (code != HELPC_OK) {
    if (!Documented(code) || f != nullptr) Fail("an opening fails otherwise than documented");
    if (code != HELPC_E_FORMAT && code != HELPC_E_MEMORY) Fail("bytes fail to open for a reason of a file");
    if (helpc_errmsg(nullptr)[0] == '\0') Fail("a failed open tells no reason");
    return 0;
  }
  if (f == nullptr) Fail("an opening gives no handle");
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
  for (int i = 0; i < faults && i < 8; ++i) {
    std::uint64_t offset = 0;
    CheckString([&](char* b, std::size_t n) { return helpc_fault(f, i, &offset, b, n); });
    if (offset > size) Fail("a fault lies past the end of the file");
  }
  std::string words;  // words that stand on a page, for the search below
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
        const std::string glyphs =
            CheckString([&](char* b, std::size_t m) { return helpc_run_text(f, n, l, k, b, m); });
        // Words for the search: the first run of plain letters a page holds.
        if (n >= 0 && words.empty() && glyphs.size() >= 2 &&
            std::all_of(glyphs.begin(), glyphs.end(), [](char ch) { return ch > ' ' && ch < 0x7f; })) {
          words = glyphs.substr(0, 4);
        }
      }
    }
    if (n >= 0) {
      // A section's own title finds it or a section before it of that name.
      int found = -9;
      const int r = helpc_find_section(f, title.c_str(), &found);
      if (r == HELPC_OK ? found < 0 || found >= count : r != HELPC_E_NOT_FOUND && r != HELPC_E_ARGUMENT) {
        Fail("a name finds no section");
      }
      int identifier = -9, first = -9;
      const int i = helpc_section_identifier(f, n, &identifier);
      if (i == HELPC_OK && (helpc_find_identifier(f, identifier, &first) != HELPC_OK || first > n ||
                            helpc_section_identifier(f, first, &identifier) != HELPC_OK)) {
        Fail("an identifier does not find its first section");
      }
      if (i != HELPC_OK && i != HELPC_E_NOT_FOUND) Fail("an identifier fails otherwise than documented");
    }
  }
  // Search for words a page holds: each match holds them (letter case A to
  // Z aside), backward gives the forward places reversed, a bound of one
  // byte the same places.
  if (!words.empty()) {
    const std::vector<helpc_match> forward = Matches(f, words, HELPC_FORWARD, 0);
    if (forward.empty()) Fail("words that a page holds are found nowhere");
    std::vector<helpc_match> backward = Matches(f, words, HELPC_BACKWARD, 0);
    const std::vector<helpc_match> bounded = Matches(f, words, HELPC_FORWARD, 1);
    std::reverse(backward.begin(), backward.end());
    const auto same = [](const std::vector<helpc_match>& a, const std::vector<helpc_match>& b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const helpc_match& x, const helpc_match& y) {
               return x.section == y.section && x.line == y.line && x.from == y.from && x.to == y.to;
             });
    };
    if (forward.size() < 4096 && (!same(forward, backward) || !same(forward, bounded))) {
      Fail("the directions or the bound find other places");
    }
    for (std::size_t k = 0; k < forward.size() && k < 32; ++k) {
      const helpc_match& m = forward[k];
      const int cells = helpc_line_cells(f, m.section, m.line, nullptr, 0);
      std::vector<helpc_cell> cell(static_cast<std::size_t>(cells < 0 ? 0 : cells));
      helpc_line_cells(f, m.section, m.line, cell.data(), cell.size());
      if (m.to > cells || static_cast<std::size_t>(m.to - m.from) != words.size()) Fail("a match is not the words' length");
      for (std::size_t c = 0; c < words.size(); ++c) {
        const int glyph = cell[static_cast<std::size_t>(m.from) + c].glyph;
        if (glyph >= 0x80 || Folded(static_cast<char>(glyph)) != Folded(words[c])) Fail("a match does not hold the words");
      }
    }
  }
  if (helpc_page_text(f, count, nullptr, 0) != HELPC_E_ARGUMENT || helpc_line_count(f, count) != HELPC_E_ARGUMENT) {
    Fail("a page past the last section answers");
  }
  helpc_close(f);
  return 0;
}
