/* libhelpc: help files shown in any program. A small C API (C99 and C++
 * alike) over the reader of help files: open a file, find its sections,
 * take a section's title and its page as text or as rows of coloured
 * cells with their links, list the contents by area, search the pages,
 * list the faults of a damaged file.
 *
 * Strings. Every string out is UTF-8 (the file's bytes are code page 437).
 * Functions that give a string are snprintf-style: they return the
 * string's full length in bytes, without its NUL, and write at most
 * size - 1 bytes of it and a NUL into buf; with size 0 (buf may then be
 * NULL) they write nothing, so that a first call learns the length. A
 * string function that cannot answer (a NULL handle, a page or line that
 * is not there, memory that cannot be had) returns 0 and writes an empty
 * string where it has room.
 *
 * Failures. No call aborts or throws. A function that returns int gives a
 * count, a number or HELPC_OK (0) on success and a negative HELPC_E_* code
 * on failure, which helpc_strerror() names; the codes each can give are
 * listed with it. A NULL handle, a NULL pointer where a result is to be
 * written, or a section, line or index that is not there is
 * HELPC_E_ARGUMENT, never a crash. On failure nothing is written through
 * the result pointers (but for helpc_open's *out, which is set to NULL).
 *
 * Numbers. Sections are numbered from 0 to helpc_section_count() - 1;
 * HELPC_CONTENTS is the page of the contents. Lines are counted from 0 in
 * a page (the title is no line), cells from 0 in a line; areas from 1.
 *
 * Memory. The handle keeps the file's tables and reads a page when it is
 * asked for: its memory is the tables plus the page in use, whatever the
 * size of the file. The page last asked for is kept, so that walking one
 * page's lines, runs and links, or its matches, reads it once.
 *
 * Threads. Calls on different handles may run in different threads at the
 * same time. A handle, even through the const functions (which keep the
 * page in use in it), is for one thread at a time: share one between
 * threads behind a lock of your own, or open the file once per thread.
 * helpc_version and helpc_strerror may be called from any thread.
 *
 * ABI. The shared library's name carries the major version
 * (libhelpc.so.1); functions and structures keep their form for as long
 * as it does. */
#ifndef HELPC_HELPC_H
#define HELPC_HELPC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the shared library exports. */
#if defined(_WIN32)
#define HELPC_API
#elif defined(__GNUC__)
#define HELPC_API __attribute__((visibility("default")))
#else
#define HELPC_API
#endif

typedef struct helpc_file helpc_file;

#define HELPC_OK 0
#define HELPC_E_MEMORY (-1)   /* memory could not be had */
#define HELPC_E_OPEN (-2)     /* the file cannot be opened */
#define HELPC_E_READ (-3)     /* reading the file failed */
#define HELPC_E_DAMAGED (-4)  /* the file has faults; it is shown as far as it can be read */
#define HELPC_E_ARGUMENT (-5) /* a null pointer, or a section, line or index that is not there */

/* The page of the contents, in place of a section number. */
#define HELPC_CONTENTS (-1)

/* The library's version, "MAJOR.MINOR.PATCH" (a static string). */
HELPC_API const char *helpc_version(void);

/* What a code means, in a few words (a static string); "unknown error"
 * for no code of the library's. */
HELPC_API const char *helpc_strerror(int code);

/* Opens the help file `path` (a file name as the system takes it: UTF-8
 * on Windows), or the `size` bytes at `bytes`, of which the library copies
 * what it keeps (the caller may free them at once). Gives
 *   HELPC_OK          *out the handle;
 *   HELPC_E_DAMAGED   *out a handle all the same: the file has faults
 *                     (helpc_fault) and is shown as far as it can be read;
 *   HELPC_E_OPEN      the file cannot be opened (not there, no right);
 *   HELPC_E_READ      reading it failed;
 *   HELPC_E_MEMORY    memory could not be had;
 *   HELPC_E_ARGUMENT  out, path or (with size > 0) bytes is NULL.
 * On every code but the first two *out is NULL (when out is not). A handle
 * is closed by helpc_close. */
HELPC_API int helpc_open(const char *path, helpc_file **out);
HELPC_API int helpc_open_memory(const void *bytes, size_t size, helpc_file **out);

/* Closes a handle and frees all it holds; NULL is let be. */
HELPC_API void helpc_close(helpc_file *file);

/* The number of sections, 0 to 4000; HELPC_E_ARGUMENT for a NULL handle. */
HELPC_API int helpc_section_count(const helpc_file *file);

/* The contents by area. helpc_area_count: the number of areas (1 to 8 in a
 * sound file, 0 when a damaged file's table cannot be read);
 * HELPC_E_ARGUMENT for a NULL handle. helpc_get_area: the sections of area
 * `area` (1 to helpc_area_count()) are *first to *last, both -1 when the
 * area holds none; HELPC_OK, or HELPC_E_ARGUMENT for another area or a
 * NULL pointer. The page HELPC_CONTENTS shows the same as links. */
HELPC_API int helpc_area_count(const helpc_file *file);
HELPC_API int helpc_get_area(const helpc_file *file, int area, int *first, int *last);

/* The section that a link to `name` leads to (the name normalised as a
 * link's target is: letter case and runs of blanks and tabs do not count;
 * bytes as the help source writes them, code page 437), or -1 when none
 * does; a link to DUMMY leads to none. HELPC_E_ARGUMENT for a NULL handle
 * or name, HELPC_E_MEMORY. */
HELPC_API int helpc_find_section(const helpc_file *file, const char *name);

/* The title of a section (or of HELPC_CONTENTS, "Contents"): its name as
 * its heading writes it, or "section N" where a damaged file has none.
 * Snprintf-style; 0 when the section is not there. */
HELPC_API size_t helpc_section_title(const helpc_file *file, int section, char *buf, size_t size);

/* The page of a section (or of HELPC_CONTENTS) as text: its title, then its
 * lines, each ended by LF, links between < > or [ ], exactly as
 * `hlptool view FILE SECTION --color=never` prints it. Snprintf-style;
 * 0 when the section is not there. */
HELPC_API size_t helpc_page_text(const helpc_file *file, int section, char *buf, size_t size);

/* The display model of a page: its lines are rows of cells, one glyph each,
 * with a foreground and a background colour of the 16-colour text-mode
 * palette (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
 * 7 light grey, 8 to 15 their bright forms, 15 white); the cells of a link
 * belong to it. A line is cut into runs of cells alike in colours and
 * link; the runs of a line cover it from its first cell to its last. */
typedef struct helpc_link {
  int target; /* the section it leads to; -1 for none (DUMMY, a faulty number) */
  int square; /* 1 for a link \[...], 0 for \<...> */
  int line;   /* its line */
  int from;   /* its first cell */
  int to;     /* the cell after its last */
} helpc_link;

typedef struct helpc_run {
  int from, to;   /* cells from to to - 1, alike in colours and link */
  int foreground; /* palette numbers, 0 to 15 */
  int background;
  int link;       /* the index of its link in the page, or -1 */
} helpc_run;

/* The number of lines of a page, of its links, of the runs of one of its
 * lines; HELPC_E_ARGUMENT for a NULL handle or a page or line that is not
 * there, HELPC_E_MEMORY. */
HELPC_API int helpc_line_count(const helpc_file *file, int section);
HELPC_API int helpc_link_count(const helpc_file *file, int section);
HELPC_API int helpc_run_count(const helpc_file *file, int section, int line);

/* Link `index` of a page (in the order of their lines and cells), and run
 * `index` of a line: HELPC_OK with *out filled; HELPC_E_ARGUMENT for a
 * NULL pointer or a page, line or index that is not there,
 * HELPC_E_MEMORY. */
HELPC_API int helpc_get_link(const helpc_file *file, int section, int index, helpc_link *out);
HELPC_API int helpc_get_run(const helpc_file *file, int section, int line, int index, helpc_run *out);

/* The glyphs of a run as UTF-8, snprintf-style (one to three bytes a
 * cell); 0 when it is not there. */
HELPC_API size_t helpc_run_text(const helpc_file *file, int section, int line, int index, char *buf, size_t size);

/* Search over the pages of the sections (the contents page is not
 * searched, as in hlptool view): the first place at or after line `line`,
 * cell `column` of section `section` (0, 0, 0 for the start of the file)
 * where `words` stand, letter case ignored as the view ignores it (A to Z
 * match a to z; other letters match themselves alone). The places in one
 * line do not overlap, so that the next is found from match.to:
 *
 *   helpc_match m = {0, 0, 0, 0};
 *   while (helpc_search(f, "words", m.section, m.line, m.to, &m) == 1) ...
 *
 * Gives 1 with *out the place, 0 when the words stand nowhere from there
 * on (also for empty words, or a place past the last section), or
 * HELPC_E_ARGUMENT (a NULL pointer, a negative number, words that are not
 * UTF-8) or HELPC_E_MEMORY. The page of the match is kept in the handle. */
typedef struct helpc_match {
  int section; /* the section */
  int line;    /* its line */
  int from;    /* the first cell of the words */
  int to;      /* the cell after their last */
} helpc_match;

HELPC_API int helpc_search(const helpc_file *file, const char *words, int section, int line, int column,
                           helpc_match *out);

/* The faults of a damaged file, in the order of their byte offsets.
 * helpc_fault_count: their number (0 for a sound file); HELPC_E_ARGUMENT
 * for a NULL handle. helpc_fault: the text of fault `index`,
 * snprintf-style, and its byte offset in the file into *offset when
 * offset is not NULL; 0 with *offset let be when there is no such fault. */
HELPC_API int helpc_fault_count(const helpc_file *file);
HELPC_API size_t helpc_fault(const helpc_file *file, int index, uint64_t *offset, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
