/* The C API from C: every function over a small help file, read from disk
 * and from memory, sound and damaged. The scratch file's path is the one
 * argument. */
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

static void check_sound(helpc_file *f) {
  char buf[256];
  CHECK(helpc_section_count(f) == 2);
  CHECK(helpc_fault_count(f) == 0);

  {
    int first = 5, last = 5;
    CHECK(helpc_area_count(f) == 1);
    CHECK(helpc_get_area(f, 1, &first, &last) == HELPC_OK && first == 0 && last == 1);
    CHECK(helpc_get_area(f, 2, &first, &last) == HELPC_E_ARGUMENT);
    CHECK(helpc_get_area(f, 0, &first, &last) == HELPC_E_ARGUMENT);
  }

  CHECK(helpc_find_section(f, "intro") == 0);
  CHECK(helpc_find_section(f, "  NEXT\t") == 1);
  CHECK(helpc_find_section(f, "ne  xt") == -1);
  CHECK(helpc_find_section(f, "dummy") == -1);
  CHECK(helpc_find_section(f, "") == -1);

  CHECK(helpc_section_title(f, 0, buf, sizeof buf) == 5 && strcmp(buf, "Intro") == 0);
  CHECK(helpc_section_title(f, HELPC_CONTENTS, buf, sizeof buf) == 8 && strcmp(buf, "Contents") == 0);
  /* snprintf-style: the full length, what fits and a NUL. */
  CHECK(helpc_section_title(f, 1, buf, 3) == 4 && strcmp(buf, "Ne") == 0);
  CHECK(helpc_section_title(f, 1, NULL, 0) == 4);
  buf[0] = 'x';
  CHECK(helpc_section_title(f, 2, buf, sizeof buf) == 0 && buf[0] == '\0');

  CHECK(helpc_page_text(f, 0, buf, sizeof buf) == 19 && strcmp(buf, "Intro\nHello <Next>\n") == 0);
  CHECK(helpc_page_text(f, 1, buf, sizeof buf) == 9 && strcmp(buf, "Next\nBye\n") == 0);
  {
    const char *contents =
        "Contents\nContents: 2 sections in 1 area\n\nArea 1: sections 0 to 1\n  0  <Intro>\n  1  <Next>\n";
    CHECK(helpc_page_text(f, HELPC_CONTENTS, buf, sizeof buf) == strlen(contents) && strcmp(buf, contents) == 0);
  }
  CHECK(helpc_page_text(f, -2, buf, sizeof buf) == 0);

  /* The display model: "Hello " in light grey on black, then the link
   * "Next" in black on cyan, leading to section 1. */
  {
    helpc_link link;
    helpc_run run;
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
    /* Another page, and back: each answers for itself. */
    CHECK(helpc_link_count(f, HELPC_CONTENTS) == 2);
    CHECK(helpc_get_link(f, HELPC_CONTENTS, 1, &link) == HELPC_OK && link.target == 1 && link.line == 4);
    CHECK(helpc_line_count(f, 1) == 1 && helpc_link_count(f, 1) == 0);
    CHECK(helpc_run_text(f, 0, 0, 1, buf, sizeof buf) == 4 && strcmp(buf, "Next") == 0);
    CHECK(helpc_line_count(f, 2) == HELPC_E_ARGUMENT);
  }
  /* Search: each place in turn from the last match's end, letter case
   * ignored; the contents page is not searched. */
  {
    static const int kE[3][4] = {{0, 0, 1, 2}, {0, 0, 7, 8}, {1, 0, 2, 3}};
    helpc_match m = {0, 0, 0, 0};
    int found = 0, k;
    while (found < 4 && helpc_search(f, "E", m.section, m.line, m.to, &m) == 1) {
      CHECK(found < 3 && m.section == kE[found][0] && m.line == kE[found][1] && m.from == kE[found][2] &&
            m.to == kE[found][3]);
      ++found;
    }
    CHECK(found == 3);
    CHECK(helpc_search(f, "hELLO n", 0, 0, 0, &m) == 1 && m.section == 0 && m.from == 0 && m.to == 7);
    /* From a place past a page's lines, the next page on. */
    CHECK(helpc_search(f, "e", 0, 3, 0, &m) == 1 && m.section == 1 && m.from == 2);
    CHECK(helpc_search(f, "e", 1, 0, 3, &m) == 0 && m.section == 1 && m.from == 2);
    CHECK(helpc_search(f, "Contents", 0, 0, 0, &m) == 0);
    CHECK(helpc_search(f, "", 0, 0, 0, &m) == 0);
    CHECK(helpc_search(f, "e", 2, 0, 0, &m) == 0);
    CHECK(helpc_search(f, "\xff", 0, 0, 0, &m) == HELPC_E_ARGUMENT);
    CHECK(helpc_search(f, NULL, 0, 0, 0, &m) == HELPC_E_ARGUMENT);
    CHECK(helpc_search(f, "e", 0, 0, 0, NULL) == HELPC_E_ARGUMENT);
    for (k = 0; k < 3; ++k) {
      const int place[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
      CHECK(helpc_search(f, "e", place[k][0], place[k][1], place[k][2], &m) == HELPC_E_ARGUMENT);
    }
    /* The page of a match stays in the handle; the display model still
     * answers for every page. */
    CHECK(helpc_search(f, "bye", 0, 0, 0, &m) == 1 && m.section == 1);
    CHECK(helpc_run_text(f, 0, 0, 1, buf, sizeof buf) == 4 && strcmp(buf, "Next") == 0);
  }
  CHECK(helpc_fault(f, 0, NULL, buf, sizeof buf) == 0);
}

int main(int argc, char **argv) {
  helpc_file *f = NULL;
  FILE *out;
  unsigned char damaged[79];
  char buf[256];
  uint64_t offset = 0;
  if (argc != 2) return 2;

  CHECK(strlen(helpc_version()) >= 5);
  /* The public structures keep their form for as long as the library's
   * major version (the SONAME) does: a change here is an ABI break. */
  CHECK(sizeof(helpc_link) == 5 * sizeof(int) && offsetof(helpc_link, to) == 4 * sizeof(int));
  CHECK(sizeof(helpc_run) == 5 * sizeof(int) && offsetof(helpc_run, link) == 4 * sizeof(int));
  CHECK(sizeof(helpc_match) == 4 * sizeof(int) && offsetof(helpc_match, to) == 3 * sizeof(int));
  CHECK(strcmp(helpc_strerror(HELPC_OK), "success") == 0);
  CHECK(strcmp(helpc_strerror(HELPC_E_DAMAGED), "the help file has faults") == 0);
  CHECK(strcmp(helpc_strerror(12345), "unknown error") == 0);

  /* From memory: the library keeps a copy. */
  {
    unsigned char copy[79];
    memcpy(copy, kWorked, sizeof copy);
    CHECK(helpc_open_memory(copy, sizeof copy, &f) == HELPC_OK && f != NULL);
    memset(copy, 0, sizeof copy);
    check_sound(f);
    helpc_close(f);
  }

  /* From disk. */
  out = fopen(argv[1], "wb");
  CHECK(out != NULL && fwrite(kWorked, 1, sizeof kWorked, out) == sizeof kWorked && fclose(out) == 0);
  f = NULL;
  CHECK(helpc_open(argv[1], &f) == HELPC_OK && f != NULL);
  if (f != NULL) check_sound(f);
  helpc_close(f);

  /* Damaged: a code, the faults, and the file shown as far as it reads. */
  memcpy(damaged, kWorked, sizeof damaged);
  damaged[15] = 0xff;
  f = NULL;
  CHECK(helpc_open_memory(damaged, sizeof damaged, &f) == HELPC_E_DAMAGED && f != NULL);
  CHECK(helpc_fault_count(f) == 1);
  CHECK(helpc_fault(f, 0, &offset, buf, sizeof buf) > 0 && offset == 15 &&
        strcmp(buf, "section 0: string of length 255 runs past the end of the body at 31") == 0);
  CHECK(helpc_fault(f, 1, &offset, buf, sizeof buf) == 0);
  CHECK(helpc_section_count(f) == 2);
  /* The bad line is lost, not its page and title. */
  CHECK(helpc_section_title(f, 0, buf, sizeof buf) > 0 && strcmp(buf, "Intro") == 0);
  CHECK(helpc_page_text(f, 0, buf, sizeof buf) > 0 && strcmp(buf, "Intro\n") == 0);
  CHECK(helpc_page_text(f, 1, buf, sizeof buf) > 0 && strcmp(buf, "Next\nBye\n") == 0);
  helpc_close(f);

  /* Bytes that are no help file at all, and files that are not there. */
  f = NULL;
  CHECK(helpc_open_memory("", 0, &f) == HELPC_E_DAMAGED && f != NULL);
  CHECK(helpc_section_count(f) == 0 && helpc_fault_count(f) == 1);
  helpc_close(f);
  f = (helpc_file *)1;
  CHECK(helpc_open("/nonexistent/help.hlp", &f) == HELPC_E_OPEN && f == NULL);
  CHECK(helpc_open(NULL, &f) == HELPC_E_ARGUMENT && f == NULL);
  CHECK(helpc_open_memory(NULL, 4, &f) == HELPC_E_ARGUMENT);
  CHECK(helpc_open(argv[1], NULL) == HELPC_E_ARGUMENT);
  CHECK(helpc_section_count(NULL) == HELPC_E_ARGUMENT);
  CHECK(helpc_find_section(NULL, "x") == HELPC_E_ARGUMENT);
  CHECK(helpc_fault_count(NULL) == HELPC_E_ARGUMENT);
  CHECK(helpc_area_count(NULL) == HELPC_E_ARGUMENT);
  CHECK(helpc_page_text(NULL, 0, buf, sizeof buf) == 0);
  {
    helpc_match m;
    CHECK(helpc_search(NULL, "x", 0, 0, 0, &m) == HELPC_E_ARGUMENT);
  }
  helpc_close(NULL);

  remove(argv[1]);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
