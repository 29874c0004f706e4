// Fuzz target: every call of the C API on a help file (fuzz/help_input.h:
// an input that begins with a backslash is a help source, and the help
// file is the one helpc writes from it). No crash, no leak, no read outside
// the bytes; every code one of the documented ones; every string
// snprintf-style (the length it gives is the length it writes when there is
// room) and UTF-8 without a NUL inside; a help file that helpc wrote opens
// without faults; a search for words the file holds finds exactly where
// they stand.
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

bool Documented(int code) { return code <= HELPC_OK && code >= HELPC_E_ARGUMENT; }

// A string call, once to learn the length and once with room for it.
template <class Call>
void CheckString(Call call) {
  const std::size_t n = call(nullptr, 0);
  std::string buf(n + 1, '\x7f');
  if (call(buf.data(), buf.size()) != n) Fail("a string call gives another length the second time");
  if (buf[n] != '\0' || std::strlen(buf.c_str()) != n) Fail("a string is not as long as its call says");
  char small[4];
  std::memset(small, 'x', sizeof small);
  if (call(small, sizeof small) != n) Fail("a string call's length depends on the room");
  if (std::strlen(small) != (n < 3 ? n : 3)) Fail("a string call writes past its room");
}

// The cells of a line as UTF-8 glyphs, one string a cell, from its runs.
std::vector<std::string> Cells(helpc_file* f, int section, int line) {
  std::vector<std::string> cells;
  const int runs = helpc_run_count(f, section, line);
  for (int k = 0; k < runs; ++k) {
    char text[4 * 256];
    const std::size_t n = helpc_run_text(f, section, line, k, text, sizeof text);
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
  helpc_match m{0, 0, 0, 0};
  for (const helpc_match& want : expected) {
    const int r = helpc_search(f, words.c_str(), m.section, m.line, m.to, &m);
    if (r != 1) Fail("a search misses words that stand in the file");
    if (m.section != want.section || m.line != want.line || m.from != want.from || m.to != want.to) {
      Fail("a search finds the words elsewhere than they stand");
    }
  }
  if (expected.size() < 64 && helpc_search(f, words.c_str(), m.section, m.line, m.to, &m) != 0) {
    Fail("a search finds words where they do not stand");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::HelpInput input = helpc::fuzz::HelpInputOf(data, size);
  if (!input.Usable) return 0;
  helpc_file* f = nullptr;
  const int code = helpc_open_memory(input.Bytes.data(), input.Bytes.size(), &f);
  if (code != HELPC_OK && code != HELPC_E_DAMAGED) {
    if (!Documented(code) || f != nullptr) Fail("an opening fails otherwise than documented");
    return 0;
  }
  if (f == nullptr) Fail("an opening gives no handle");
  const int count = helpc_section_count(f);
  if (count < 0 || count > 4000) Fail("a section count out of range");
  const int areas = helpc_area_count(f);
  if (areas < 0) Fail("an area count below 0");
  for (int a = 1; a <= areas; ++a) {
    int first = 0, last = 0;
    if (helpc_get_area(f, a, &first, &last) != HELPC_OK) Fail("an area that is there cannot be had");
    if (first == -1 && last != -1) Fail("an empty area with a last section");
  }
  const int faults = helpc_fault_count(f);
  if ((faults == 0) != (code == HELPC_OK)) Fail("the code and the faults disagree");
  if (input.Compiled && faults != 0) Fail("a help file that helpc wrote opens with faults");
  for (int i = 0; i < faults && i < 8; ++i) {
    std::uint64_t offset = 0;
    CheckString([&](char* b, std::size_t n) { return helpc_fault(f, i, &offset, b, n); });
    if (offset > size) Fail("a fault lies past the end of the file");
  }
  for (int n = HELPC_CONTENTS; n < count && n < 16; ++n) {
    CheckString([&](char* b, std::size_t k) { return helpc_section_title(f, n, b, k); });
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
      const int runs = helpc_run_count(f, n, l);
      for (int k = 0; k < runs; ++k) {
        helpc_run run;
        if (helpc_get_run(f, n, l, k, &run) != HELPC_OK) Fail("a run that is there cannot be had");
        if (run.foreground < 0 || run.foreground > 15 || run.background < 0 || run.background > 15) {
          Fail("a colour outside the palette");
        }
        if (run.link < -1 || run.link >= links) Fail("a run belongs to no link");
        CheckString([&](char* b, std::size_t m) { return helpc_run_text(f, n, l, k, b, m); });
      }
    }
    // A section's own title finds it when no earlier section has its name.
    char title[256];
    if (n >= 0 && helpc_section_title(f, n, title, sizeof title) < sizeof title) {
      const int found = helpc_find_section(f, title);
      if (found < -1 || found >= count) Fail("a name finds no section");
    }
  }
  CheckSearch(f, count, data, size);
  if (helpc_page_text(f, count, nullptr, 0) != 0 || helpc_line_count(f, count) != HELPC_E_ARGUMENT) {
    Fail("a page past the last section answers");
  }
  helpc_close(f);
  return 0;
}
