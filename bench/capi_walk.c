/* Walks a help file through the C API as a viewer would show all of it:
 * every page as text and as runs of cells with their links, then a search
 * over all pages a megabyte of bodies at a time, and prints the figures
 * with the peak resident memory (which stays the tables plus the page in
 * use, whatever the file's size) and the longest single search call.
 * With --borrowed the file is read into memory first and opened there by
 * helpc_open_borrowed; the peak is then also given above those bytes.
 *
 *   capi_walk [--borrowed] FILE [WORDS]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include "helpc/helpc.h"

static double seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long peak_kib(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int main(int argc, char **argv) {
  helpc_file *f = NULL;
  int borrowed = argc > 1 && strcmp(argv[1], "--borrowed") == 0;
  int code, count, n;
  unsigned long long text_bytes = 0, runs = 0, links = 0, matches = 0, calls = 0;
  double start, opened, walked, longest = 0, first = 0;
  long before_open = 0, after_open;
  char glyphs[1024];
  unsigned char *bytes = NULL;
  const char *words;
  helpc_match m;
  helpc_place at = {0, 0, 0};
  if (argc < 2 + borrowed) {
    fprintf(stderr, "usage: capi_walk [--borrowed] FILE [WORDS]\n");
    return 2;
  }
  words = argc > 2 + borrowed ? argv[2 + borrowed] : "help";
  if (borrowed) {
    FILE *in = fopen(argv[2], "rb");
    size_t size;
    if (in == NULL || fseek(in, 0, SEEK_END) != 0) return 2;
    size = (size_t)ftell(in);
    rewind(in);
    bytes = malloc(size);
    if (bytes == NULL || fread(bytes, 1, size, in) != size) return 2;
    fclose(in);
    before_open = peak_kib();
    start = seconds();
    code = helpc_open_borrowed(bytes, size, &f);
  } else {
    start = seconds();
    code = helpc_open(argv[1], &f);
  }
  if (code != HELPC_OK) {
    fprintf(stderr, "capi_walk: %s\n", helpc_errmsg(NULL));
    return 1;
  }
  opened = seconds();
  after_open = peak_kib();
  count = helpc_section_count(f);
  for (n = HELPC_CONTENTS; n < count; ++n) {
    int lines = helpc_line_count(f, n), line, k, l = helpc_link_count(f, n);
    int length = helpc_page_text(f, n, NULL, 0);
    if (length > 0) {
      char *text = malloc((size_t)length + 1);
      if (text != NULL) helpc_page_text(f, n, text, (size_t)length + 1);
      free(text);
      text_bytes += (unsigned long long)length;
    }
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
  for (;;) {
    double t0 = seconds(), t;
    code = helpc_search(f, words, HELPC_FORWARD, &at, 1 << 20, &m);
    t = seconds() - t0;
    if (calls++ == 0) first = t;
    if (t > longest) longest = t;
    if (code == HELPC_OK) ++matches;
    else if (code != HELPC_MORE) break;
  }
  printf("%d sections opened in %.3f s, %llu bytes of page text, %llu runs, %llu links: walked in %.2f s\n", count,
         opened - start, text_bytes, runs, links, walked - opened);
  printf("%llu matches of \"%s\" over all pages in %.2f s, %llu calls of at most 1 MiB: the first %.1f ms, the longest %.1f ms\n",
         matches, words, seconds() - walked, calls, first * 1e3, longest * 1e3);
  printf("peak RSS %ld KiB", peak_kib());
  if (borrowed) printf(", %ld KiB above the caller's bytes at the open, %ld KiB at the end", after_open - before_open, peak_kib() - before_open);
  printf("\n");
  helpc_close(f);
  free(bytes);
  return code == HELPC_E_NOT_FOUND ? 0 : 1;
}
