/* A help file shown in a terminal through libhelpc: the page of a section
 * (by name, Contents when none is named) with its colours as ANSI escapes,
 * then its links by number; a number typed follows that link, an empty
 * line or the end of input quits.
 *
 *   cc viewer.c $(pkg-config --cflags --libs helpc) -o viewer
 *   ./viewer manual.hlp [SECTION]
 *
 * With --text it prints the page as `hlptool view FILE SECTION
 * --color=never` does and stops. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <helpc/helpc.h>

/* The ANSI colour of a palette number: the text screen orders the colour
 * bits blue, green, red; ANSI red, green, blue. */
static int ansi(int palette) { return ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2); }

/* A string call's whole string, in memory of its own; NULL when the call
 * fails (a negative code) or memory cannot be had. */
static char *text_of(int (*call)(const helpc_file *, int, char *, size_t), const helpc_file *f, int n) {
  int length = call(f, n, NULL, 0);
  char *buf;
  if (length < 0) return NULL;
  buf = malloc((size_t)length + 1);
  if (buf != NULL && call(f, n, buf, (size_t)length + 1) != length) {
    free(buf);
    buf = NULL;
  }
  return buf;
}

static void show(const helpc_file *f, int n) {
  int lines = helpc_line_count(f, n), links = helpc_link_count(f, n), line, k;
  char *title = text_of(helpc_section_title, f, n);
  printf("\x1b[1m%s\x1b[0m\n", title != NULL ? title : "");
  free(title);
  for (line = 0; line < lines; ++line) {
    int runs = helpc_run_count(f, n, line);
    for (k = 0; k < runs; ++k) {
      helpc_run run;
      char glyphs[1024];
      if (helpc_get_run(f, n, line, k, &run) != HELPC_OK || helpc_run_text(f, n, line, k, glyphs, sizeof glyphs) < 0) {
        continue;
      }
      printf("\x1b[%d;%dm%s", (run.foreground & 8 ? 90 : 30) + ansi(run.foreground),
             (run.background & 8 ? 100 : 40) + ansi(run.background), glyphs);
    }
    printf("\x1b[0m\n");
  }
  for (k = 0; k < links; ++k) {
    helpc_link link;
    if (helpc_get_link(f, n, k, &link) == HELPC_OK && link.target >= 0) {
      char *to = text_of(helpc_section_title, f, link.target);
      printf("  [%d] %s\n", k + 1, to != NULL ? to : "");
      free(to);
    }
  }
}

int main(int argc, char **argv) {
  helpc_file *f = NULL;
  int text = argc > 1 && strcmp(argv[1], "--text") == 0;
  int n;
  char answer[64];
  if (argc < 2 + text) {
    fprintf(stderr, "usage: viewer [--text] FILE [SECTION]\n");
    return 2;
  }
  if (helpc_open(argv[1 + text], &f) != HELPC_OK) {
    fprintf(stderr, "viewer: %s\n", helpc_errmsg(NULL));
    return 1;
  }
  if (helpc_find_section(f, argc > 2 + text ? argv[2 + text] : "Contents", &n) != HELPC_OK) n = 0;
  if (text) {
    char *page = text_of(helpc_page_text, f, n);
    int shown = page != NULL;
    if (shown) fputs(page, stdout);
    else fprintf(stderr, "viewer: %s\n", helpc_errmsg(f));
    free(page);
    helpc_close(f);
    return shown ? 0 : 1;
  }
  for (;;) {
    helpc_link link;
    show(f, n);
    printf("link> ");
    if (fgets(answer, sizeof answer, stdin) == NULL || answer[0] == '\n') break;
    if (helpc_get_link(f, n, atoi(answer) - 1, &link) == HELPC_OK && link.target >= 0) n = link.target;
  }
  helpc_close(f);
  return 0;
}
