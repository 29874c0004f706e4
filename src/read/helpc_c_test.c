/* The C API from C: every function over small help files, read from disk
 * and from memory, sound and damaged, as tables of cases where the cases
 * are alike. The scratch file's path is the one argument. */
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "helpc/helpc.h"

static int failures = 0;

#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* The help file of \area 1, \section Intro, Hello \<Next>,
 * \section Next\'7', Bye, \end. */
static const unsigned char kWorked[79] = {
    0x0e, '\\', 's', 'e', 'c', 't', 'i', 'o', 'n', ' ', 'I', 'n', 't', 'r', 'o',
    0x0f, 'H', 'e', 'l', 'l', 'o', ' ', '\\', '<', '1', ' ', 'N', 'e', 'x', 't', '>',
    0x0d, '\\', 's', 'e', 'c', 't', 'i', 'o', 'n', ' ', 'N', 'e', 'x', 't',
    0x03, 'B', 'y', 'e',
    0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x1f, 0x00, 0xff, 0xff,
    0x1f, 0x00, 0x00, 0x00, 0x12, 0x00, 0x07, 0x00,
    0x31, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00};

/* A help file made here: sections of NUL-separated strings (heading line
 * first), each with its identifier, in one area of `first` to `last`. */
typedef struct built {
  unsigned char bytes[4096];
  size_t size;
} built;

static void put16(unsigned char *p, int v) {
  p[0] = (unsigned char)(v & 0xff);
  p[1] = (unsigned char)((v >> 8) & 0xff);
}

static void put32(unsigned char *p, unsigned long v) {
  put16(p, (int)(v & 0xffff));
  put16(p + 2, (int)(v >> 16));
}

static void build(built *b, int count, const char *const *lines, const int *identifiers, int first, int last) {
  unsigned long offsets[16], sizes[16];
  int n, most = 1;
  size_t at = 0;
  for (n = 0; n < count; ++n) {
    const char *s = lines[n];
    int strings = 0;
    offsets[n] = (unsigned long)at;
    while (*s != '\0' || strings == 0) {
      size_t len = strcspn(s, "|");
      b->bytes[at++] = (unsigned char)len;
      memcpy(b->bytes + at, s, len);
      at += len;
      ++strings;
      s += len;
      if (*s == '|') ++s;
      else break;
    }
    if (strings > most) most = strings;
    sizes[n] = (unsigned long)at - offsets[n];
  }
  put32(b->bytes + at + 4 + 8 * (size_t)count, (unsigned long)at);
  put16(b->bytes + at, first & 0xffff);
  put16(b->bytes + at + 2, last & 0xffff);
  for (n = 0; n < count; ++n) {
    unsigned char *e = b->bytes + at + 4 + 8 * (size_t)n;
    put32(e, offsets[n]);
    put16(e + 4, (int)sizes[n]);
    put16(e + 6, identifiers[n] & 0xffff);
  }
  at += 4 + 8 * (size_t)count;
  put16(b->bytes + at + 4, count - 1);
  put16(b->bytes + at + 6, 1);
  put16(b->bytes + at + 8, most);
  b->size = at + 10;
}

/* A string call's result is exactly its failure's shape: the code, and an
 * empty string written. */
static int failed_empty(int rc, const char *buf, int code) { return rc == code && buf[0] == '\0'; }

static void check_sound(helpc_file *f) {
  char buf[256];
  int n = -9;
  CHECK(helpc_section_count(f) == 2);
  CHECK(helpc_fault_count(f) == 0);

  {
    int first = 5, last = 5;
    CHECK(helpc_area_count(f) == 1);
    CHECK(helpc_get_area(f, 1, &first, &last) == HELPC_OK && first == 0 && last == 1);
    CHECK(helpc_get_area(f, 2, &first, &last) == HELPC_E_ARGUMENT);
    CHECK(helpc_get_area(f, 0, &first, &last) == HELPC_E_ARGUMENT);
  }

  /* Names: found, or "not found" as its own code, never a page. */
  {
    static const struct {
      const char *name;
      int code, section;
    } kNames[] = {{"intro", HELPC_OK, 0},         {"  NEXT\t", HELPC_OK, 1},       {"ne  xt", HELPC_E_NOT_FOUND, -9},
                  {"dummy", HELPC_E_NOT_FOUND, -9}, {"", HELPC_E_NOT_FOUND, -9},     {"nope", HELPC_E_NOT_FOUND, -9},
                  {"Intr\xc3\xa9", HELPC_E_NOT_FOUND, -9}, {"\xe2\x82\xac", HELPC_E_NOT_FOUND, -9},
                  {"Intro\xff", HELPC_E_ARGUMENT, -9}};
    size_t k;
    for (k = 0; k < sizeof kNames / sizeof kNames[0]; ++k) {
      n = -9;
      if (helpc_find_section(f, kNames[k].name, &n) != kNames[k].code || n != kNames[k].section) {
        fprintf(stderr, "name case %u: \"%s\" gives section %d\n", (unsigned)k, kNames[k].name, n);
        ++failures;
      }
    }
    n = -9;
    CHECK(helpc_find_section(f, "nope", &n) == HELPC_E_NOT_FOUND && n == -9 && strlen(helpc_errmsg(f)) > 0);
    CHECK(helpc_find_section_cp437(f, "NEXT", 4, &n) == HELPC_OK && n == 1);
    CHECK(helpc_find_section_cp437(f, "NEXTxx", 4, &n) == HELPC_OK && n == 1);
    CHECK(helpc_find_section_cp437(f, "x", 0, &n) == HELPC_E_NOT_FOUND);
    CHECK(helpc_find_section(f, NULL, &n) == HELPC_E_ARGUMENT);
    CHECK(helpc_find_section(f, "intro", NULL) == HELPC_E_ARGUMENT);
  }

  /* Context help: section 1 is help-context number 7; section 0 has none. */
  {
    int id = -9;
    n = -9;
    CHECK(helpc_section_identifier(f, 1, &id) == HELPC_OK && id == 7);
    id = -9;
    CHECK(helpc_section_identifier(f, 0, &id) == HELPC_E_NOT_FOUND && id == -9);
    CHECK(helpc_section_identifier(f, 2, &id) == HELPC_E_ARGUMENT);
    CHECK(helpc_section_identifier(f, HELPC_CONTENTS, &id) == HELPC_E_ARGUMENT);
    CHECK(helpc_section_identifier(f, 1, NULL) == HELPC_E_ARGUMENT);
    CHECK(helpc_find_identifier(f, 7, &n) == HELPC_OK && n == 1);
    n = -9;
    CHECK(helpc_find_identifier(f, 8, &n) == HELPC_E_NOT_FOUND && n == -9);
    CHECK(helpc_find_identifier(f, -1, &n) == HELPC_E_NOT_FOUND && n == -9);
    CHECK(helpc_find_identifier(f, 7, NULL) == HELPC_E_ARGUMENT);
  }

  CHECK(helpc_section_title(f, 0, buf, sizeof buf) == 5 && strcmp(buf, "Intro") == 0);
  CHECK(helpc_section_title(f, HELPC_CONTENTS, buf, sizeof buf) == 8 && strcmp(buf, "Contents") == 0);
  /* snprintf-style: the full length, what fits and a NUL. */
  CHECK(helpc_section_title(f, 1, buf, 3) == 4 && strcmp(buf, "Ne") == 0);
  CHECK(helpc_section_title(f, 1, NULL, 0) == 4);
  buf[0] = 'x';
  CHECK(failed_empty(helpc_section_title(f, 2, buf, sizeof buf), buf, HELPC_E_ARGUMENT));

  CHECK(helpc_page_text(f, 0, buf, sizeof buf) == 19 && strcmp(buf, "Intro\nHello <Next>\n") == 0);
  CHECK(helpc_page_text(f, 1, buf, sizeof buf) == 9 && strcmp(buf, "Next\nBye\n") == 0);
  {
    const char *contents =
        "Contents\nContents: 2 sections in 1 area\n\nArea 1: sections 0 to 1\n  0  <Intro>\n  1  <Next>\n";
    CHECK(helpc_page_text(f, HELPC_CONTENTS, buf, sizeof buf) == (int)strlen(contents) && strcmp(buf, contents) == 0);
  }
  /* No page is a failure, never an empty page nor the contents. */
  {
    static const int kNoPages[] = {-2, 2, HELPC_E_NOT_FOUND, HELPC_E_MEMORY, 4000};
    size_t k;
    for (k = 0; k < sizeof kNoPages / sizeof kNoPages[0]; ++k) {
      buf[0] = 'x';
      CHECK(failed_empty(helpc_page_text(f, kNoPages[k], buf, sizeof buf), buf, HELPC_E_ARGUMENT));
      CHECK(helpc_line_count(f, kNoPages[k]) == HELPC_E_ARGUMENT);
    }
  }

  /* The display model: "Hello " in light grey on black, then the link
   * "Next" in black on cyan, leading to section 1. */
  {
    helpc_link link;
    helpc_run run;
    helpc_cell cells[16];
    CHECK(helpc_line_count(f, 0) == 1);
    CHECK(helpc_link_count(f, 0) == 1);
    CHECK(helpc_get_link(f, 0, 0, &link) == HELPC_OK && link.target == 1 && link.square == 0 && link.line == 0 &&
          link.from == 6 && link.to == 10);
    CHECK(helpc_get_link(f, 0, 1, &link) == HELPC_E_ARGUMENT);
    CHECK(helpc_run_count(f, 0, 0) == 2);
    CHECK(helpc_get_run(f, 0, 0, 0, &run) == HELPC_OK && run.from == 0 && run.to == 6 && run.foreground == 7 &&
          run.background == 0 && run.link == -1);
    CHECK(helpc_run_text(f, 0, 0, 0, buf, sizeof buf) == 6 && strcmp(buf, "Hello ") == 0);
    CHECK(helpc_get_run(f, 0, 0, 1, &run) == HELPC_OK && run.from == 6 && run.to == 10 && run.foreground == 0 &&
          run.background == 3 && run.link == 0);
    CHECK(helpc_run_text(f, 0, 0, 1, buf, sizeof buf) == 4 && strcmp(buf, "Next") == 0);
    CHECK(helpc_run_count(f, 0, 1) == HELPC_E_ARGUMENT);
    CHECK(helpc_get_run(f, 0, 0, 2, &run) == HELPC_E_ARGUMENT);
    CHECK(helpc_line_text(f, 0, 0, buf, sizeof buf) == 10 && strcmp(buf, "Hello Next") == 0);
    CHECK(failed_empty(helpc_line_text(f, 0, 1, buf, sizeof buf), buf, HELPC_E_ARGUMENT));
    CHECK(helpc_line_cells(f, 0, 0, NULL, 0) == 10);
    CHECK(helpc_line_cells(f, 0, 0, cells, 7) == 10 && cells[6].glyph == 'N' && cells[6].byte == 'N' &&
          cells[6].offset == 6 && cells[6].foreground == 0 && cells[6].background == 3 && cells[6].link == 0 &&
          cells[0].link == -1 && cells[0].foreground == 7);
    CHECK(helpc_line_cells(f, 0, 0, NULL, 3) == HELPC_E_ARGUMENT);
    /* Another page, and back: each answers for itself. */
    CHECK(helpc_link_count(f, HELPC_CONTENTS) == 2);
    CHECK(helpc_get_link(f, HELPC_CONTENTS, 1, &link) == HELPC_OK && link.target == 1 && link.line == 4);
    CHECK(helpc_line_count(f, 1) == 1 && helpc_link_count(f, 1) == 0);
    CHECK(helpc_run_text(f, 0, 0, 1, buf, sizeof buf) == 4 && strcmp(buf, "Next") == 0);
  }

  /* Search forward from the start, match by match, and backward from the
   * end: the same places in the opposite order; the contents page is not
   * searched. */
  {
    static const int kE[3][4] = {{0, 0, 1, 2}, {0, 0, 7, 8}, {1, 0, 2, 3}};
    helpc_place at = {0, 0, 0};
    helpc_match m;
    int found = 0;
    while (found < 4 && helpc_search(f, "E", HELPC_FORWARD, &at, 0, &m) == HELPC_OK) {
      CHECK(found < 3 && m.section == kE[found][0] && m.line == kE[found][1] && m.from == kE[found][2] &&
            m.to == kE[found][3] && at.section == m.section && at.line == m.line && at.column == m.to);
      ++found;
    }
    CHECK(found == 3);
    at.section = 2, at.line = 0, at.column = 0;
    while (found > 0 && helpc_search(f, "e", HELPC_BACKWARD, &at, 0, &m) == HELPC_OK) {
      --found;
      CHECK(m.section == kE[found][0] && m.from == kE[found][2] && at.column == m.from);
    }
    CHECK(found == 0 && helpc_search(f, "e", HELPC_BACKWARD, &at, 0, &m) == HELPC_E_NOT_FOUND);
  }
  {
    static const struct {
      const char *words;
      int direction;
      helpc_place at;
      int code, section, from;
    } kSearch[] = {
        {"hELLO n", HELPC_FORWARD, {0, 0, 0}, HELPC_OK, 0, 0},
        {"e", HELPC_FORWARD, {0, 3, 0}, HELPC_OK, 1, 2},   /* past a page's lines: the next page on */
        {"e", HELPC_FORWARD, {1, 0, 3}, HELPC_E_NOT_FOUND, -9, -9},
        {"e", HELPC_BACKWARD, {1, 0, 2}, HELPC_OK, 0, 7},  /* strictly before the place */
        {"e", HELPC_BACKWARD, {1, 0, 3}, HELPC_OK, 1, 2},
        {"e", HELPC_BACKWARD, {0, 0, 1}, HELPC_E_NOT_FOUND, -9, -9},
        {"Contents", HELPC_FORWARD, {0, 0, 0}, HELPC_E_NOT_FOUND, -9, -9},
        {"", HELPC_FORWARD, {0, 0, 0}, HELPC_E_NOT_FOUND, -9, -9},
        {"e", HELPC_FORWARD, {2, 0, 0}, HELPC_E_NOT_FOUND, -9, -9},
        {"e", HELPC_FORWARD, {3, 0, 0}, HELPC_E_ARGUMENT, -9, -9},
        {"e", HELPC_FORWARD, {-1, 0, 0}, HELPC_E_ARGUMENT, -9, -9},
        {"e", HELPC_FORWARD, {0, -1, 0}, HELPC_E_ARGUMENT, -9, -9},
        {"e", HELPC_FORWARD, {0, 0, -1}, HELPC_E_ARGUMENT, -9, -9},
        {"e", 2, {0, 0, 0}, HELPC_E_ARGUMENT, -9, -9},
        {"\xff", HELPC_FORWARD, {0, 0, 0}, HELPC_E_ARGUMENT, -9, -9},
    };
    size_t k;
    for (k = 0; k < sizeof kSearch / sizeof kSearch[0]; ++k) {
      helpc_place at = kSearch[k].at;
      helpc_match m = {-9, -9, -9, -9};
      const int rc = helpc_search(f, kSearch[k].words, kSearch[k].direction, &at, 0, &m);
      if (rc != kSearch[k].code || m.section != kSearch[k].section || m.from != kSearch[k].from) {
        fprintf(stderr, "search case %u: %d, section %d, cell %d\n", (unsigned)k, rc, m.section, m.from);
        ++failures;
      }
    }
  }
  {
    helpc_place at = {0, 0, 0};
    helpc_match m;
    CHECK(helpc_search(f, NULL, HELPC_FORWARD, &at, 0, &m) == HELPC_E_ARGUMENT);
    CHECK(helpc_search(f, "e", HELPC_FORWARD, NULL, 0, &m) == HELPC_E_ARGUMENT);
    CHECK(helpc_search(f, "e", HELPC_FORWARD, &at, 0, NULL) == HELPC_E_ARGUMENT);
    /* A bound of one byte: one section a call, and a place to go on from. */
    CHECK(helpc_search(f, "bye", HELPC_FORWARD, &at, 1, &m) == HELPC_MORE && at.section == 1 && at.line == 0);
    CHECK(helpc_search(f, "bye", HELPC_FORWARD, &at, 1, &m) == HELPC_OK && m.section == 1 && at.column == 3);
    CHECK(helpc_search(f, "bye", HELPC_FORWARD, &at, 1, &m) == HELPC_E_NOT_FOUND);
    at.section = 2, at.line = 0, at.column = 0;
    CHECK(helpc_search(f, "hello", HELPC_BACKWARD, &at, 1, &m) == HELPC_MORE && at.section == 1);
    CHECK(helpc_search(f, "hello", HELPC_BACKWARD, &at, 1, &m) == HELPC_OK && m.section == 0 && at.column == 0);
    /* The page of a match stays in the handle; the display model still
     * answers for every page. */
    CHECK(helpc_run_text(f, 0, 0, 1, buf, sizeof buf) == 4 && strcmp(buf, "Next") == 0);
  }
  CHECK(failed_empty(helpc_fault(f, 0, NULL, buf, sizeof buf), buf, HELPC_E_ARGUMENT));
}

static int write_file(const char *path, const void *bytes, size_t size) {
  FILE *out = fopen(path, "wb");
  int ok = out != NULL && fwrite(bytes, 1, size, out) == size;
  if (out != NULL && fclose(out) != 0) ok = 0;
  return ok;
}

int main(int argc, char **argv) {
  helpc_file *f = NULL;
  unsigned char damaged[79];
  char buf[256];
  uint64_t offset = 0;
  if (argc != 2) return 2;

  /* The version, as the header and the library say it. */
  {
    const int v = helpc_version_number();
    char text[32];
    sprintf(text, "%d.%d.%d", v / 10000, v / 100 % 100, v % 100);
    CHECK(strcmp(helpc_version(), text) == 0 && strcmp(helpc_version(), HELPC_VERSION) == 0);
    CHECK(v == HELPC_VERSION_NUMBER &&
          v == HELPC_VERSION_MAJOR * 10000 + HELPC_VERSION_MINOR * 100 + HELPC_VERSION_PATCH);
  }
  /* The public structures keep their form for as long as the library's
   * major version (the SONAME) does: a change here is an ABI break. */
  CHECK(sizeof(helpc_link) == 5 * sizeof(int) && offsetof(helpc_link, to) == 4 * sizeof(int));
  CHECK(sizeof(helpc_run) == 5 * sizeof(int) && offsetof(helpc_run, link) == 4 * sizeof(int));
  CHECK(sizeof(helpc_match) == 4 * sizeof(int) && offsetof(helpc_match, to) == 3 * sizeof(int));
  CHECK(sizeof(helpc_place) == 3 * sizeof(int) && offsetof(helpc_place, column) == 2 * sizeof(int));
  CHECK(sizeof(helpc_cell) == 6 * sizeof(int) && offsetof(helpc_cell, byte) == sizeof(int) &&
        offsetof(helpc_cell, offset) == 2 * sizeof(int) && offsetof(helpc_cell, link) == 5 * sizeof(int));
  /* The outcomes: each its own value and name; no code is a page
   * (HELPC_CONTENTS or a section) or a count. */
  {
    static const int kCodes[] = {HELPC_OK,         HELPC_MORE,         HELPC_E_MEMORY,  HELPC_E_OPEN,
                                 HELPC_E_READ,     HELPC_E_FORMAT,     HELPC_E_ARGUMENT, HELPC_E_NOT_FOUND,
                                 HELPC_E_CHANGED};
    const size_t count = sizeof kCodes / sizeof kCodes[0];
    size_t i, j;
    for (i = 0; i < count; ++i) {
      CHECK(strcmp(helpc_strerror(kCodes[i]), "unknown error") != 0);
      if (i >= 2) CHECK(kCodes[i] < 0 && kCodes[i] != HELPC_CONTENTS);
      for (j = 0; j < i; ++j) CHECK(kCodes[i] != kCodes[j] && strcmp(helpc_strerror(kCodes[i]), helpc_strerror(kCodes[j])) != 0);
    }
    CHECK(strcmp(helpc_strerror(12345), "unknown error") == 0 && strcmp(helpc_strerror(HELPC_CONTENTS), "unknown error") == 0);
  }
  /* The palette, as the text screen shows it. */
  {
    static const unsigned char kRgb[4][4] = {{0, 0x00, 0x00, 0x00}, {1, 0x00, 0x00, 0xAA}, {6, 0xAA, 0x55, 0x00},
                                             {15, 0xFF, 0xFF, 0xFF}};
    unsigned char rgb[3] = {1, 2, 3};
    size_t k;
    for (k = 0; k < 4; ++k) {
      CHECK(helpc_palette(kRgb[k][0], rgb) == HELPC_OK && rgb[0] == kRgb[k][1] && rgb[1] == kRgb[k][2] &&
            rgb[2] == kRgb[k][3]);
    }
    CHECK(helpc_palette(16, rgb) == HELPC_E_ARGUMENT && helpc_palette(-1, rgb) == HELPC_E_ARGUMENT);
    CHECK(helpc_palette(0, NULL) == HELPC_E_ARGUMENT);
  }

  /* From memory: copied, and borrowed. */
  {
    unsigned char copy[79];
    memcpy(copy, kWorked, sizeof copy);
    CHECK(helpc_open_memory(copy, sizeof copy, &f) == HELPC_OK && f != NULL);
    memset(copy, 0, sizeof copy);
    if (f != NULL) check_sound(f);
    helpc_close(f);
    memcpy(copy, kWorked, sizeof copy);
    f = NULL;
    CHECK(helpc_open_borrowed(copy, sizeof copy, &f) == HELPC_OK && f != NULL);
    if (f != NULL) check_sound(f);
    /* The bytes are read where they are: a page read later reads them. */
    copy[46] = 'X';
    CHECK(helpc_page_text(f, HELPC_CONTENTS, NULL, 0) > 0 && helpc_page_text(f, 1, buf, sizeof buf) == 9 &&
          strcmp(buf, "Next\nXye\n") == 0);
    helpc_close(f);
  }

  /* From disk. */
  CHECK(write_file(argv[1], kWorked, sizeof kWorked));
  f = NULL;
  CHECK(helpc_open(argv[1], &f) == HELPC_OK && f != NULL);
  if (f != NULL) check_sound(f);
  helpc_close(f);

  /* Code-page names in and out: a title with an accented letter finds its
   * section as UTF-8 and as the file's byte; its cells give each glyph's
   * byte and where its UTF-8 begins. */
  {
    static const char *const kLines[2] = {"\\section Caf\x82|\x82t\x82 \\<1 Suite>", "\\section Suite"};
    static const int kIds[2] = {100, -1};
    built b;
    helpc_cell cells[12];
    int n = -9;
    build(&b, 2, kLines, kIds, 0, 1);
    f = NULL;
    CHECK(helpc_open_memory(b.bytes, b.size, &f) == HELPC_OK);
    CHECK(helpc_section_title(f, 0, buf, sizeof buf) == 5 && strcmp(buf, "Caf\xc3\xa9") == 0);
    CHECK(helpc_find_section(f, buf, &n) == HELPC_OK && n == 0);
    n = -9;
    CHECK(helpc_find_section(f, "CAF\xc3\xa9", &n) == HELPC_OK && n == 0);
    CHECK(helpc_find_section_cp437(f, "caf\x82", 4, &n) == HELPC_OK && n == 0);
    CHECK(helpc_line_text(f, 0, 0, buf, sizeof buf) == 11 && strcmp(buf, "\xc3\xa9t\xc3\xa9 Suite") == 0);
    CHECK(helpc_line_cells(f, 0, 0, cells, 12) == 9 && cells[0].glyph == 0xe9 && cells[0].byte == 0x82 &&
          cells[0].offset == 0 && cells[1].byte == 't' && cells[1].offset == 2 && cells[2].offset == 3 &&
          cells[4].offset == 6 && cells[4].link == 0 && cells[8].offset == 10);
    /* F1: the page of help-context number 100. */
    n = -9;
    CHECK(helpc_find_identifier(f, 100, &n) == HELPC_OK && n == 0);
    helpc_close(f);
  }

  /* Damaged files open with HELPC_OK and list their faults: the natural
   * check keeps the handle, and closing it frees all. */
  memcpy(damaged, kWorked, sizeof damaged);
  damaged[15] = 0xff;
  f = NULL;
  CHECK(helpc_open_memory(damaged, sizeof damaged, &f) == HELPC_OK && f != NULL);
  CHECK(helpc_fault_count(f) >= 1);
  CHECK(helpc_fault(f, 0, &offset, buf, sizeof buf) > 0 && offset == 15);
  CHECK(helpc_section_count(f) == 2);
  /* The bad line is lost, not its page and title. */
  CHECK(helpc_section_title(f, 0, buf, sizeof buf) > 0 && strcmp(buf, "Intro") == 0);
  CHECK(helpc_page_text(f, 0, buf, sizeof buf) > 0 && strcmp(buf, "Intro\n") == 0);
  CHECK(helpc_page_text(f, 1, buf, sizeof buf) > 0 && strcmp(buf, "Next\nBye\n") == 0);
  helpc_close(f);
  /* An area table that claims sections the file lacks is cut to them. */
  {
    static const char *const kLines[2] = {"\\section A|a", "\\section B|b"};
    static const int kIds[2] = {-1, -1};
    static const int kAreas[4][4] = {{0, 17000, 0, 1}, {1, 1, 1, 1}, {5, 9, -1, -1}, {-7, 1, -1, -1}};
    built b;
    size_t k;
    for (k = 0; k < 4; ++k) {
      int first = -9, last = -9;
      build(&b, 2, kLines, kIds, kAreas[k][0], kAreas[k][1]);
      f = NULL;
      CHECK(helpc_open_memory(b.bytes, b.size, &f) == HELPC_OK);
      CHECK(helpc_get_area(f, 1, &first, &last) == HELPC_OK && first == kAreas[k][2] && last == kAreas[k][3]);
      helpc_close(f);
    }
  }

  /* Opens that fail: no handle, a code of their own, the reason in
   * helpc_errmsg(NULL), and errno for the system's. */
  {
    static const char kText[] = "root:x:0:0:root:/root:/bin/bash\n";
    static const struct {
      const char *path; /* NULL: argv[1], written with `bytes` */
      const char *bytes;
      size_t size;
      int code, error;
      const char *says;
    } kOpens[] = {
        {"/nonexistent/help.hlp", NULL, 0, HELPC_E_OPEN, ENOENT, "No such file"},
        {".", NULL, 0, HELPC_E_OPEN, EISDIR, "directory"},
        {NULL, "", 0, HELPC_E_FORMAT, 0, "no help file"},
        {NULL, kText, sizeof kText - 1, HELPC_E_FORMAT, 0, "no help file"},
    };
    size_t k;
    for (k = 0; k < sizeof kOpens / sizeof kOpens[0]; ++k) {
      const char *path = kOpens[k].path != NULL ? kOpens[k].path : argv[1];
      int rc;
      if (kOpens[k].path == NULL) CHECK(write_file(argv[1], kOpens[k].bytes, kOpens[k].size));
      f = (helpc_file *)&f;
      errno = 0;
      rc = helpc_open(path, &f);
      if (rc != kOpens[k].code || f != NULL || (kOpens[k].error != 0 && errno != kOpens[k].error) ||
          strstr(helpc_errmsg(NULL), kOpens[k].says) == NULL) {
        fprintf(stderr, "open case %u: %d, errno %d, \"%s\"\n", (unsigned)k, rc, errno, helpc_errmsg(NULL));
        ++failures;
      }
      if (kOpens[k].path == NULL) {
        f = (helpc_file *)&f;
        CHECK(helpc_open_memory(kOpens[k].bytes, kOpens[k].size, &f) == kOpens[k].code && f == NULL);
        f = (helpc_file *)&f;
        CHECK(helpc_open_borrowed(kOpens[k].bytes, kOpens[k].size, &f) == kOpens[k].code && f == NULL);
      }
    }
  }
  f = (helpc_file *)&f;
  CHECK(helpc_open(NULL, &f) == HELPC_E_ARGUMENT && f == NULL);
  CHECK(helpc_open_memory(NULL, 4, &f) == HELPC_E_ARGUMENT);
  CHECK(helpc_open_borrowed(NULL, 4, &f) == HELPC_E_ARGUMENT);
  CHECK(helpc_open(argv[1], NULL) == HELPC_E_ARGUMENT);

  /* A file rewritten under its handle: the next page read says so. The
   * page asked for before (its length, then its text) is kept whole. */
  {
    built b;
    static const char *const kLines[2] = {"\\section Other|longer than before", "\\section B"};
    static const int kIds[2] = {-1, -1};
    int length;
    CHECK(write_file(argv[1], kWorked, sizeof kWorked));
    f = NULL;
    CHECK(helpc_open(argv[1], &f) == HELPC_OK);
    length = helpc_page_text(f, 0, NULL, 0);
    build(&b, 2, kLines, kIds, 0, 1);
    CHECK(write_file(argv[1], b.bytes, b.size));
    CHECK(length == 19 && helpc_page_text(f, 0, buf, sizeof buf) == length && strcmp(buf, "Intro\nHello <Next>\n") == 0);
    buf[0] = 'x';
    CHECK(failed_empty(helpc_page_text(f, 1, buf, sizeof buf), buf, HELPC_E_CHANGED));
    CHECK(strstr(helpc_errmsg(f), "changed") != NULL);
    CHECK(helpc_line_count(f, 1) == HELPC_E_CHANGED);
    {
      helpc_place at = {0, 0, 0};
      helpc_match m;
      CHECK(helpc_search(f, "bye", HELPC_FORWARD, &at, 0, &m) == HELPC_E_CHANGED);
    }
    helpc_close(f);
  }

  /* A NULL handle is an argument fault of every call. */
  {
    int n;
    helpc_place at = {0, 0, 0};
    helpc_match m;
    CHECK(helpc_section_count(NULL) == HELPC_E_ARGUMENT);
    CHECK(helpc_find_section(NULL, "x", &n) == HELPC_E_ARGUMENT);
    CHECK(helpc_find_identifier(NULL, 1, &n) == HELPC_E_ARGUMENT);
    CHECK(helpc_fault_count(NULL) == HELPC_E_ARGUMENT);
    CHECK(helpc_area_count(NULL) == HELPC_E_ARGUMENT);
    CHECK(failed_empty(helpc_page_text(NULL, 0, buf, sizeof buf), buf, HELPC_E_ARGUMENT));
    CHECK(helpc_search(NULL, "x", HELPC_FORWARD, &at, 0, &m) == HELPC_E_ARGUMENT);
    CHECK(helpc_line_cells(NULL, 0, 0, NULL, 0) == HELPC_E_ARGUMENT);
  }
  helpc_close(NULL);

  remove(argv[1]);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
