/* A C program as C programmers write one, whose only checks are
 * `rc != HELPC_OK` (and a length below 0), over damaged forms of a sound
 * help file: cut short at every sixteenth, its trailer, tables and length
 * bytes spoilt, bytes changed at random, and a file rewritten under its
 * handle. On every case it must neither leak (run it under LSan) nor show
 * a wrong page: a page shown is the one asked for (it begins with that
 * section's title), an area holds only sections that are there, a code
 * passed on as a page shows none, and 2000 opens and closes of one damaged
 * file do not grow the process.
 *
 *   damaged FILE.hlp SCRATCH
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "helpc/helpc.h"

/* Under AddressSanitizer freed memory is held in quarantine, so that the
 * process grows whatever is freed: LeakSanitizer checks the leaks there. */
#if defined(__SANITIZE_ADDRESS__)
#define HELPC_QUARANTINE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HELPC_QUARANTINE 1
#endif
#endif
#ifndef HELPC_QUARANTINE
#define HELPC_QUARANTINE 0
#endif

static int failures = 0;
static int opened = 0, refused = 0, shown = 0, changed = 0;

static void fail(const char *what, int k) {
  fprintf(stderr, "damaged case %d: %s\n", k, what);
  ++failures;
}

static char *string_of(int (*call)(const helpc_file *, int, char *, size_t), const helpc_file *f, int n) {
  int length = call(f, n, NULL, 0);
  char *buf;
  if (length < 0) return NULL;
  buf = malloc((size_t)length + 1);
  if (buf != NULL && call(f, n, buf, (size_t)length + 1) != length) {
    free(buf);
    return NULL;
  }
  return buf;
}

static void walk(helpc_file *f, int k, const char *rewrite_path, const unsigned char *other, size_t other_size) {
  static const int kCodes[] = {HELPC_E_MEMORY, HELPC_E_OPEN, HELPC_E_READ, HELPC_E_FORMAT, HELPC_E_ARGUMENT,
                               HELPC_E_NOT_FOUND, HELPC_E_CHANGED};
  int count = helpc_section_count(f), n, a, i, rc, found = -9;
  size_t c;
  for (a = 1; a <= helpc_area_count(f); ++a) {
    int first, last;
    if (helpc_get_area(f, a, &first, &last) != HELPC_OK) continue;
    if (first != -1 && (first < 0 || last < first || last >= count)) fail("an area holds sections that are not there", k);
  }
  if (helpc_find_section(f, "no section of this name", &found) == HELPC_OK) fail("a name that is nowhere is found", k);
  for (c = 0; c < sizeof kCodes / sizeof kCodes[0]; ++c) {
    if (helpc_page_text(f, kCodes[c], NULL, 0) >= 0) fail("a code shows a page", k);
  }
  for (n = HELPC_CONTENTS; n < count; ++n) {
    char *title, *text;
    if (rewrite_path != NULL && n == count / 2) {
      FILE *out = fopen(rewrite_path, "wb");
      if (out != NULL) {
        fwrite(other, 1, other_size, out);
        fclose(out);
      }
    }
    title = string_of(helpc_section_title, f, n);
    text = string_of(helpc_page_text, f, n);
    if (title != NULL && text != NULL) {
      size_t t = strlen(title);
      ++shown;
      if (strncmp(text, title, t) != 0 || text[t] != '\n') fail("a page shown is not the one asked for", k);
    } else if (text == NULL && strstr(helpc_errmsg(f), "changed") != NULL) {
      ++changed;
    }
    free(title);
    free(text);
    for (i = 0; i < helpc_link_count(f, n); ++i) {
      helpc_link link;
      if (helpc_get_link(f, n, i, &link) != HELPC_OK) continue;
      if (link.target < -1 || link.target >= count) fail("a link leads to no section", k);
    }
    for (i = 0; i < helpc_line_count(f, n); ++i) {
      int r, runs = helpc_run_count(f, n, i);
      for (r = 0; r < runs; ++r) {
        helpc_run run;
        char glyphs[1024];
        if (helpc_get_run(f, n, i, r, &run) != HELPC_OK) continue;
        rc = helpc_run_text(f, n, i, r, glyphs, sizeof glyphs);
        if (rc >= 0 && (size_t)rc < sizeof glyphs && strlen(glyphs) != (size_t)rc) fail("a run's text is cut", k);
      }
    }
  }
  {
    helpc_place at = {0, 0, 0};
    helpc_match m;
    int steps = 0;
    while (steps++ < 200 && helpc_search(f, "the", HELPC_FORWARD, &at, 4096, &m) >= 0) {
    }
  }
}

static long peak_kib(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

static int save(const char *path, const unsigned char *bytes, size_t size) {
  FILE *out = fopen(path, "wb");
  int ok = out != NULL && fwrite(bytes, 1, size, out) == size;
  if (out != NULL && fclose(out) != 0) ok = 0;
  return ok;
}

int main(int argc, char **argv) {
  unsigned char *sound, *bytes;
  size_t size, at;
  long before = 0;
  int k, cases = 0;
  unsigned long seed = 12345;
  FILE *in;
  if (argc != 3) return 2;
  in = fopen(argv[1], "rb");
  if (in == NULL) return 2;
  fseek(in, 0, SEEK_END);
  size = (size_t)ftell(in);
  fseek(in, 0, SEEK_SET);
  sound = malloc(size);
  bytes = malloc(size);
  if (sound == NULL || bytes == NULL || fread(sound, 1, size, in) != size) return 2;
  fclose(in);

  for (k = 0; k < 200; ++k) {
    size_t length = size;
    helpc_file *f;
    memcpy(bytes, sound, size);
    if (k < 16) {
      length = size * (size_t)k / 16; /* cut short */
    } else if (k < 28) {
      length = size - (size_t)(k - 15); /* the trailer cut */
    } else if (k < 38) {
      bytes[size - 10 + (size_t)(k - 28)] ^= 0xff; /* a byte of the trailer */
    } else if (k < 70) {
      bytes[size - 10 - 1 - (size_t)(k - 38) * 3] ^= (unsigned char)(0x41 + k); /* the tables */
    } else {
      int changes = 1 + k % 4;
      while (changes-- > 0) {
        seed = seed * 1103515245ul + 12345ul;
        at = (size_t)((seed >> 8) % size);
        bytes[at] = (unsigned char)(seed >> 24);
      }
    }
    ++cases;
    if (!save(argv[2], bytes, length)) return 2;
    if (helpc_open(argv[2], &f) != HELPC_OK) {
      ++refused;
      continue;
    }
    ++opened;
    walk(f, k, k % 10 == 3 ? argv[2] : NULL, sound, size / 2);
    helpc_close(f);
    if (helpc_open_memory(bytes, length, &f) == HELPC_OK) {
      walk(f, k, NULL, NULL, 0);
      helpc_close(f);
    }
  }

  /* 2000 opens of one damaged file cost no more than 100 do. */
  memcpy(bytes, sound, size);
  bytes[size - 20] ^= 0x5a;
  for (k = 0; k < 2000; ++k) {
    helpc_file *f;
    if (k == 100) before = peak_kib();
    if (helpc_open_memory(bytes, size, &f) != HELPC_OK) continue;
    helpc_close(f);
  }
  if (!HELPC_QUARANTINE && peak_kib() - before > 2048) fail("2000 opens grow the process", 0);

  printf("%d cases: %d opened, %d refused; %d pages shown, %d found changed\n", cases, opened, refused, shown,
         changed);
  if (opened == 0 || refused == 0 || changed == 0) fail("the cases do not cover opened, refused and changed", 0);
  free(sound);
  free(bytes);
  remove(argv[2]);
  return failures == 0 ? 0 : 1;
}
