/* Walks a help file through the C API as a viewer would show all of it:
 * every page as text and as runs of cells with their links, then a search
 * over all pages, and prints the figures with the peak resident memory
 * (which stays the tables plus the page in use, whatever the file's size).
 *
 *   capi_walk FILE [WORDS]
 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include "helpc/helpc.h"

static double seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  helpc_file *f = NULL;
  int code, count, n;
  unsigned long long text_bytes = 0, runs = 0, links = 0, matches = 0;
  struct rusage usage;
  double start, walked;
  char glyphs[1024];
  helpc_match m;
  helpc_place at = {0, 0, 0};
  if (argc < 2) {
    fprintf(stderr, "usage: capi_walk FILE [WORDS]\n");
    return 2;
  }
  start = seconds();
  code = helpc_open(argv[1], &f);
  if (code != HELPC_OK) {
    fprintf(stderr, "capi_walk: %s\n", helpc_errmsg(NULL));
    return 1;
  }
  count = helpc_section_count(f);
  for (n = HELPC_CONTENTS; n < count; ++n) {
    int lines = helpc_line_count(f, n), line, k, l = helpc_link_count(f, n);
    int length = helpc_page_text(f, n, NULL, 0);
    if (length > 0) text_bytes += (unsigned long long)length;
    for (line = 0; line < lines; ++line) {
      int r = helpc_run_count(f, n, line);
      for (k = 0; k < r; ++k) {
        helpc_run run;
        if (helpc_get_run(f, n, line, k, &run) == HELPC_OK) ++runs;
        helpc_run_text(f, n, line, k, glyphs, sizeof glyphs);
      }
    }
    for (k = 0; k < l; ++k) {
      helpc_link link;
      if (helpc_get_link(f, n, k, &link) == HELPC_OK) ++links;
    }
  }
  walked = seconds();
  while ((code = helpc_search(f, argc > 2 ? argv[2] : "help", HELPC_FORWARD, &at, 0, &m)) == HELPC_OK) ++matches;
  getrusage(RUSAGE_SELF, &usage);
  printf("%d sections, %llu bytes of page text, %llu runs, %llu links: walked in %.2f s\n", count, text_bytes, runs,
         links, walked - start);
  printf("%llu matches of \"%s\" over all pages in %.2f s\n", matches, argc > 2 ? argv[2] : "help", seconds() - walked);
  printf("peak RSS %ld KiB\n", usage.ru_maxrss);
  helpc_close(f);
  return code == HELPC_E_NOT_FOUND ? 0 : 1;
}
