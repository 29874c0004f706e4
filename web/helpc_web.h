/* The browser's reader of help files, over the reader's own C++ (the
 * contents, the display model, its renderer and search): a handle whose
 * bytes the page hands in, in pieces, as it fetches them. A file is either
 * handed in whole and read as the C API reads it (every body checked at
 * once), or read by its tables: the page fetches the trailer and the tables
 * (the last HELPC_WEB_TABLES_MAX bytes hold them), then each heading and
 * each body as it needs them, from the offsets that helpc_web_body gives,
 * and checks each body when it first hands it in. The bytes handed in are
 * kept up to a bound (the tables and headings always), the least recently
 * used dropped first. Built into the WebAssembly module. */
#ifndef HELPC_WEB_H
#define HELPC_WEB_H

#include <stddef.h>

#include "helpc/helpc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most bytes that the area table, the section table and the trailer of
 * any help file take: 8 areas, 4000 sections, 10 bytes. */
#define HELPC_WEB_TABLES_MAX (4 * 8 + 8 * 4000 + 10)

typedef struct helpc_web_file helpc_web_file;

/* A handle on a file of `size` bytes (a whole number below 2^53), none of
 * them handed in yet; `bound` the bytes of bodies kept (0: every byte
 * handed in is kept). NULL when memory cannot be had. */
helpc_web_file *helpc_web_new(double size, double bound);
void helpc_web_free(helpc_web_file *file);

/* Hands in `length` bytes from `offset` on (copied). 0, or HELPC_E_ARGUMENT
 * for bytes outside the file, HELPC_E_MEMORY. `keep` 1 keeps them
 * whatever the bound (the tables, the headings). */
int helpc_web_put(helpc_web_file *file, double offset, const void *bytes, size_t length, int keep);

/* 1 when the bytes from `offset` on, `length` of them, are all handed in
 * and kept; 0 otherwise. */
int helpc_web_has(const helpc_web_file *file, double offset, double length);

/* Reads the file: whole (`tables_only` 0: every byte must be handed in),
 * or by its tables (1: the last HELPC_WEB_TABLES_MAX bytes, or the whole
 * file when smaller). HELPC_OK (also for a damaged file, shown as far as
 * it reads: helpc_web_fault_count tells), HELPC_E_READ (bytes it needed
 * were not handed in), HELPC_E_MEMORY. */
int helpc_web_read(helpc_web_file *file, int tables_only);

/* The number of sections; HELPC_E_ARGUMENT for a NULL handle. */
int helpc_web_section_count(const helpc_web_file *file);

/* Where the body of section n stands: *offset and *size, its bytes as the
 * section table gives them. HELPC_OK, or HELPC_E_ARGUMENT. */
int helpc_web_body(const helpc_web_file *file, int section, double *offset, int *size);

/* The identifier (\'n') of section n, or -1 for none; HELPC_E_ARGUMENT. */
int helpc_web_identifier(const helpc_web_file *file, int section);

/* Read by the tables: takes in the names of the sections from their
 * heading lines, of every section whose heading's bytes are handed in
 * (its length byte first, at the body's offset). The number of sections
 * whose headings are still missing; *first_missing the first of them, and
 * *need the bytes its heading takes (0 when its length byte is missing). */
int helpc_web_take_headings(helpc_web_file *file, int *first_missing, int *need);

/* Read by the tables: checks the body of section n, which must be handed
 * in, the first time; 1 when it is sound (its page then shows), 0 when it
 * is not (its faults are listed), HELPC_E_READ when its bytes are missing,
 * HELPC_E_ARGUMENT. Read whole, every body was checked at once: 1 or 0. */
int helpc_web_take_body(helpc_web_file *file, int section);

/* The title of a section (or of HELPC_CONTENTS, "Contents"), snprintf-style. */
size_t helpc_web_title(const helpc_web_file *file, int section, char *buf, size_t size);

/* The lines of a page (a section whose body was taken, or HELPC_CONTENTS)
 * as HTML, byte for byte as hlptool html writes them into that page's
 * file; a link's href is the name of its page's file there (index.html,
 * s12.html). snprintf-style; 0 with nothing written when the page cannot
 * be shown (no such page, or its body was not taken). */
size_t helpc_web_page_html(const helpc_web_file *file, int section, char *buf, size_t size);

/* The page as text, as helpc_page_text gives it. snprintf-style. */
size_t helpc_web_page_text(const helpc_web_file *file, int section, char *buf, size_t size);

/* The display model of a page that can be shown, as JSON: {"lines": [[run,
 * ...], ...], "links": [link, ...]}, a run {"from", "to", "foreground",
 * "background", "link", "text"} and a link {"target", "square", "line",
 * "from", "to"} as helpc_run and helpc_link have them (helpc.h), a run's
 * text its glyphs. snprintf-style; 0 when the page cannot be shown. */
size_t helpc_web_page_json(const helpc_web_file *file, int section, char *buf, size_t size);

/* The style rules of the colour classes in that markup (c00-cff, one a pair of colours),
 * as the site's stylesheet has them. snprintf-style. */
size_t helpc_web_palette_css(char *buf, size_t size);

/* The faults found so far, in the order of their offsets; a file read by
 * its tables adds those of each body as it is taken. */
int helpc_web_fault_count(const helpc_web_file *file);
size_t helpc_web_fault(const helpc_web_file *file, int index, double *offset, char *buf, size_t size);

/* The section a name names, as the compiler normalises names, or a section
 * number written as one; -1 for none; HELPC_E_ARGUMENT. */
int helpc_web_find_name(const helpc_web_file *file, const char *name);

/* The section whose heading gave it the identifier `identifier` (\'n'),
 * the first of them; -1 for none. */
int helpc_web_find_identifier(const helpc_web_file *file, int identifier);

/* The area count and the sections of area `area` (1 based). */
int helpc_web_area_count(const helpc_web_file *file);
int helpc_web_area(const helpc_web_file *file, int area, int *first, int *last);

/* The search across pages of the reader (read/page_search.h), which reads
 * the stored bytes of each body once: helpc_web_search_start sets it up, as
 * hlptool view searches: the first match of `words` (UTF-8; bytes that are
 * not UTF-8 match nothing) beginning at line `line`, cell `column` of
 * section `section` or after it (`forward` 1), or the last one before that
 * place (0), through the later (the earlier) sections and round again to
 * that place; from HELPC_CONTENTS the file's first match, or its last, and
 * no further round. HELPC_OK, HELPC_E_ARGUMENT, HELPC_E_MEMORY.
 * helpc_web_search_step goes on with it through the bodies that are here,
 * about `budget` bytes of them (at least one body): 1 with *out the match;
 * 0 when nothing more matches; 2 when it paused, *need then the section
 * whose body it needs handed in next (or -1 when it only paused); or a
 * negative code. A body handed in is taken (checked) as it comes to it. */
int helpc_web_search_start(helpc_web_file *file, const char *words, int section, int line, int column, int forward);
int helpc_web_search_step(helpc_web_file *file, double budget, helpc_match *out, int *need);

/* Every match of `words` (UTF-8, where a byte that is not stands for
 * U+FFFD, which no page holds; letter case ignored as hlptool view ignores
 * it; the matches of a line one after another, never overlapping) on one
 * page that can be shown, in the order of their lines and cells: the first
 * `size` of them into out[] (nothing with `size` 0, where out may be NULL),
 * and their number; 0 for empty words; or a negative code
 * (HELPC_E_ARGUMENT for a page that cannot be shown). */
int helpc_web_page_matches(const helpc_web_file *file, const char *words, int section, helpc_match *out, int size);

#ifdef __cplusplus
}
#endif

#endif
