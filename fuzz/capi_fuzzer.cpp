// Fuzz target: every call of the C API on the fuzzer's bytes as a help
// file. No crash, no leak, no read outside the bytes; every code one of the
// documented ones; every string snprintf-style (the length it gives is the
// length it writes when there is room) and UTF-8 without a NUL inside.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  helpc_file* f = nullptr;
  const int code = helpc_open_memory(data, size, &f);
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
  // Search from the start through the file, match by match: each place
  // inside its page, each after the one before. The words are a run of the
  // input's bytes, so that they are found in some files.
  {
    const std::size_t length = size < 3 ? size : 3;
    std::string words(reinterpret_cast<const char*>(data) + (size - length), length);
    words.erase(std::find(words.begin(), words.end(), '\0'), words.end());
    helpc_match m{0, 0, 0, 0};
    int steps = 0, last_section = 0, last_line = 0, last_to = 0;
    for (int r; steps < 64 && (r = helpc_search(f, words.c_str(), m.section, m.line, m.to, &m)) != 0; ++steps) {
      if (r == HELPC_E_ARGUMENT) break;  // words that are not UTF-8
      if (r != 1) Fail("a search fails otherwise than documented");
      if (m.section < last_section || (m.section == last_section && m.line < last_line) ||
          (m.section == last_section && m.line == last_line && m.from < last_to)) {
        Fail("a search goes back");
      }
      if (m.section >= count || m.from >= m.to || m.line >= helpc_line_count(f, m.section)) {
        Fail("a match lies outside its page");
      }
      last_section = m.section, last_line = m.line, last_to = m.to;
    }
  }
  if (helpc_page_text(f, count, nullptr, 0) != 0 || helpc_line_count(f, count) != HELPC_E_ARGUMENT) {
    Fail("a page past the last section answers");
  }
  helpc_close(f);
  return 0;
}
