/* libhelpc: help files shown in any program. A small C API (C99 and C++
 * alike) over the reader of help files: open a file, find its sections by
 * name or by help-context number, take a section's title and its page as
 * text or as rows of coloured cells with their links, list the contents by
 * area, search the pages, list the faults of a damaged file.
 *
 * Outcomes. No call aborts or throws. Every HELPC_E_* code is negative and
 * none is -1 (HELPC_CONTENTS) or a section number, so that a code can
 * never be taken for a page. A function that returns int gives HELPC_OK
 * (0), a count or a length (never negative) on success, and a negative
 * code on failure, which helpc_strerror() names and helpc_errmsg() tells
 * in full; the codes each function can give are listed with it. A NULL
 * handle, a NULL pointer where a result is to be written, or a section,
 * line or index that is not there is HELPC_E_ARGUMENT, never a crash. On
 * failure nothing is written through the result pointers, but for the
 * opens' *out, which is set to NULL.
 *
 * Strings. Every string in and out is UTF-8 (the file's bytes are code
 * page 437; helpc_find_section_cp437 takes the file's own bytes).
 * Functions that give a string are snprintf-style: they return the
 * string's full length in bytes, without its NUL, and write at most
 * size - 1 bytes of it and a NUL into buf; with size 0 (buf may then be
 * NULL) they write nothing, so that a first call learns the length. They
 * return a negative code when they cannot answer, and then write an empty
 * string where they have room: an empty string is length 0, a failure is
 * below 0.
 *
 * Numbers. Sections are numbered from 0 to helpc_section_count() - 1;
 * HELPC_CONTENTS is the page of the contents. Lines are counted from 0 in
 * a page (the title is no line), cells from 0 in a line; areas from 1.
 *
 * Memory. The handle keeps the file's tables and reads a page when it is
 * asked for: its memory is the tables plus the page in use, whatever the
 * size of the file. The page last asked for is kept (its text too), so that
 * asking a length and then filling, or walking one page's lines, runs and
 * links, renders it once.
 *
 * Threads. Calls on different handles may run in different threads at the
 * same time. A handle, even through the const functions (which keep the
 * page in use in it), is for one thread at a time: share one between
 * threads behind a lock of your own, or open the file once per thread.
 * helpc_version, helpc_version_number, helpc_strerror and helpc_palette may
 * be called from any thread; helpc_errmsg(NULL) tells of the calling
 * thread's last failed open.
 *
 * ABI. The shared library's name carries the major version
 * (libhelpc.so.1); functions and structures keep their form for as long
 * as it does. A call added in a later minor version is named in the
 * documentation with that version: test HELPC_VERSION_NUMBER at build
 * time and helpc_version_number() at run time. */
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

/* The version of this header; helpc_version() and helpc_version_number()
 * give the library's. HELPC_VERSION_NUMBER is
 * MAJOR * 10000 + MINOR * 100 + PATCH. */
#define HELPC_VERSION_MAJOR 1
#define HELPC_VERSION_MINOR 0
#define HELPC_VERSION_PATCH 0
#define HELPC_VERSION "1.0.0"
#define HELPC_VERSION_NUMBER 10000

typedef struct helpc_file helpc_file;

#define HELPC_OK 0
#define HELPC_MORE 1            /* a search reached its bound: go on from the place it gives */
#define HELPC_E_MEMORY (-2)     /* memory could not be had */
#define HELPC_E_OPEN (-3)       /* the file cannot be opened (errno and helpc_errmsg say why) */
#define HELPC_E_READ (-4)       /* reading the file failed (errno and helpc_errmsg say why) */
#define HELPC_E_FORMAT (-5)     /* the bytes are no help file at all */
#define HELPC_E_ARGUMENT (-6)   /* a null pointer, or a section, line or index that is not there */
#define HELPC_E_NOT_FOUND (-7)  /* no section has that name or number; the words stand nowhere further */
#define HELPC_E_CHANGED (-8)    /* the file changed under the handle since it was opened */

/* The page of the contents, in place of a section number. */
#define HELPC_CONTENTS (-1)

/* The library's version, "MAJOR.MINOR.PATCH" (a static string), and as
 * MAJOR * 10000 + MINOR * 100 + PATCH. */
HELPC_API const char *helpc_version(void);
HELPC_API int helpc_version_number(void);

/* What a code means, in a few words (a static string); "unknown error"
 * for no code of the library's. */
HELPC_API const char *helpc_strerror(int code);

/* The reason of the last failure on `file`, in full (for instance
 * "cannot open m.hlp: Is a directory"), or "" when no call on it failed;
 * with file NULL, the reason of the calling thread's last failed open.
 * Valid until the next call on the handle (or the next open in the
 * thread). */
HELPC_API const char *helpc_errmsg(const helpc_file *file);

/* Opens the help file `path` (a file name as the system takes it: UTF-8
 * on Windows). A handle is given with HELPC_OK alone, and closed by
 * helpc_close; a damaged file that can be shown in part opens with
 * HELPC_OK too, and helpc_fault_count() > 0 says that it has faults.
 *   HELPC_OK          *out the handle;
 *   HELPC_E_OPEN      the file cannot be opened (not there, no right, a
 *                     folder) or is refused (no regular file: a FIFO, a
 *                     device; larger than a help file can be); errno is
 *                     the system's reason, 0 for a refusal;
 *   HELPC_E_READ      reading it failed; errno is the system's reason;
 *   HELPC_E_FORMAT    it is no help file: not one section can be read;
 *   HELPC_E_MEMORY    memory could not be had;
 *   HELPC_E_ARGUMENT  out or path is NULL.
 * On every code but HELPC_OK, *out is NULL (when out is not), and
 * helpc_errmsg(NULL) tells why. */
HELPC_API int helpc_open(const char *path, helpc_file **out);

/* The same for the `size` bytes at `bytes`. helpc_open_memory copies them
 * (the caller may free them at once); helpc_open_borrowed reads them
 * where they are, keeping only the tables, as helpc_open keeps them of a
 * file: the bytes must stay there, unchanged, until helpc_close. Codes as
 * helpc_open, without HELPC_E_OPEN and HELPC_E_READ; HELPC_E_ARGUMENT as
 * well for bytes NULL with size > 0. */
HELPC_API int helpc_open_memory(const void *bytes, size_t size, helpc_file **out);
HELPC_API int helpc_open_borrowed(const void *bytes, size_t size, helpc_file **out);

/* Closes a handle and frees all it holds; NULL is let be. */
HELPC_API void helpc_close(helpc_file *file);

/* The number of sections, 1 to 4000; HELPC_E_ARGUMENT for a NULL handle. */
HELPC_API int helpc_section_count(const helpc_file *file);

/* The contents by area. helpc_area_count: the number of areas (1 to 8 in a
 * sound file, 0 when a damaged file's table cannot be read);
 * HELPC_E_ARGUMENT for a NULL handle. helpc_get_area: the sections of area
 * `area` (1 to helpc_area_count()) are *first to *last, both -1 when the
 * area holds none, and never a section that is not there (a damaged
 * table's range is cut to the sections the file has); HELPC_OK, or
 * HELPC_E_ARGUMENT for another area or a NULL pointer. The page
 * HELPC_CONTENTS shows the same as links. */
HELPC_API int helpc_area_count(const helpc_file *file);
HELPC_API int helpc_get_area(const helpc_file *file, int area, int *first, int *last);

/* The section that a link to `name` leads to (the name normalised as a
 * link's target is: letter case and runs of blanks and tabs do not count),
 * into *section. helpc_find_section takes UTF-8 (a title that
 * helpc_section_title gave finds its section); helpc_find_section_cp437
 * takes `size` bytes of the file's code page, as the help source writes
 * them. HELPC_OK; HELPC_E_NOT_FOUND when no section has that name (a link
 * to DUMMY leads to none; nor does a name with a character outside code
 * page 437); HELPC_E_ARGUMENT for a NULL pointer or a name that is not
 * UTF-8; HELPC_E_MEMORY. */
HELPC_API int helpc_find_section(const helpc_file *file, const char *name, int *section);
HELPC_API int helpc_find_section_cp437(const helpc_file *file, const char *name, size_t size, int *section);

/* Context help. A section's identifier is the number its heading gives as
 * \'n', the help-context number by which an application asks for it.
 * helpc_section_identifier: section's number into *identifier; HELPC_OK,
 * HELPC_E_NOT_FOUND when the section has none, HELPC_E_ARGUMENT.
 * helpc_find_identifier: the first section with that identifier into
 * *section; HELPC_OK, HELPC_E_NOT_FOUND, HELPC_E_ARGUMENT. */
HELPC_API int helpc_section_identifier(const helpc_file *file, int section, int *identifier);
HELPC_API int helpc_find_identifier(const helpc_file *file, int identifier, int *section);

/* The title of a section (or of HELPC_CONTENTS, "Contents"): its name as
 * its heading writes it, or "section N" where a damaged file has none.
 * Snprintf-style; HELPC_E_ARGUMENT, HELPC_E_MEMORY. */
HELPC_API int helpc_section_title(const helpc_file *file, int section, char *buf, size_t size);

/* The page of a section (or of HELPC_CONTENTS) as text: its title, then its
 * lines, each ended by LF, links between < > or [ ], exactly as
 * `hlptool view FILE SECTION --color=never` prints it. Snprintf-style;
 * HELPC_E_ARGUMENT, HELPC_E_CHANGED, HELPC_E_READ, HELPC_E_MEMORY. The
 * text is kept with the page, so that a call for the length and one to
 * fill render it once. */
HELPC_API int helpc_page_text(const helpc_file *file, int section, char *buf, size_t size);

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

typedef struct helpc_cell {
  int glyph;      /* its character, a Unicode code point */
  int byte;       /* the same as the file's byte, code page 437 (for bitmap fonts) */
  int offset;     /* where its UTF-8 begins in helpc_line_text's text */
  int foreground; /* palette numbers, 0 to 15 */
  int background;
  int link;       /* the index of its link in the page, or -1 */
} helpc_cell;

/* The RGB values of palette number `index` (0 to 15) as the text screen
 * shows them, into rgb[0] (red), rgb[1] (green), rgb[2] (blue); HELPC_OK,
 * or HELPC_E_ARGUMENT for another index or a NULL pointer. */
HELPC_API int helpc_palette(int index, unsigned char rgb[3]);

/* The number of lines of a page, of its links, of the runs of one of its
 * lines; HELPC_E_ARGUMENT for a NULL handle or a page or line that is not
 * there, HELPC_E_CHANGED, HELPC_E_READ, HELPC_E_MEMORY. */
HELPC_API int helpc_line_count(const helpc_file *file, int section);
HELPC_API int helpc_link_count(const helpc_file *file, int section);
HELPC_API int helpc_run_count(const helpc_file *file, int section, int line);

/* Link `index` of a page (in the order of their lines and cells), and run
 * `index` of a line: HELPC_OK with *out filled; HELPC_E_ARGUMENT for a
 * NULL pointer or a page, line or index that is not there, and the codes
 * of helpc_line_count. */
HELPC_API int helpc_get_link(const helpc_file *file, int section, int index, helpc_link *out);
HELPC_API int helpc_get_run(const helpc_file *file, int section, int line, int index, helpc_run *out);

/* The glyphs of a run, and of a whole line, as UTF-8, snprintf-style (one
 * to three bytes a cell); the codes of helpc_get_run. */
HELPC_API int helpc_run_text(const helpc_file *file, int section, int line, int index, char *buf, size_t size);
HELPC_API int helpc_line_text(const helpc_file *file, int section, int line, char *buf, size_t size);

/* The cells of a line: the number of its cells, with at most `count` of
 * them written to cells[0] to cells[count - 1] (cells may be NULL when
 * count is 0, to learn the number); the codes of helpc_run_count. */
HELPC_API int helpc_line_cells(const helpc_file *file, int section, int line, helpc_cell *cells, size_t count);

/* Search over the pages of the sections (the contents page is not
 * searched, as in hlptool view) for `words`, letter case ignored as the
 * view ignores it (A to Z match a to z; other letters match themselves
 * alone). The places in one line do not overlap.
 *
 * From the place *at (section, line, column; {0, 0, 0} is the start of the
 * file, {helpc_section_count(), 0, 0} its end), forward (HELPC_FORWARD:
 * the first match at or after it) or backward (HELPC_BACKWARD: the last
 * match that begins before it), reading at most `budget` bytes of section
 * bodies (0: no bound; one section is always read):
 *   HELPC_OK           *out the match; *at moved past it (forward to its
 *                      end, backward to its start), for the next call;
 *   HELPC_MORE         the bound was reached first; *at where to go on;
 *   HELPC_E_NOT_FOUND  the words stand nowhere from there to the end (or
 *                      the start), or they are empty; *at let be;
 *   HELPC_E_ARGUMENT   a NULL pointer, a place before the start or past
 *                      the end, another direction, words not UTF-8;
 *   HELPC_E_CHANGED, HELPC_E_READ, HELPC_E_MEMORY.
 *
 *   helpc_place at = {0, 0, 0};
 *   helpc_match m;
 *   int rc;
 *   while ((rc = helpc_search(f, "words", HELPC_FORWARD, &at, 1 << 20, &m)) >= 0)
 *     if (rc == HELPC_OK) ... else keep the interface responsive ...
 */
typedef struct helpc_place {
  int section; /* the section */
  int line;    /* its line */
  int column;  /* a cell of the line */
} helpc_place;

typedef struct helpc_match {
  int section; /* the section */
  int line;    /* its line */
  int from;    /* the first cell of the words */
  int to;      /* the cell after their last */
} helpc_match;

#define HELPC_FORWARD 0
#define HELPC_BACKWARD 1

HELPC_API int helpc_search(const helpc_file *file, const char *words, int direction, helpc_place *at, size_t budget,
                           helpc_match *out);

/* The faults of a damaged file, in the order of their byte offsets.
 * helpc_fault_count: their number (0 for a sound file); HELPC_E_ARGUMENT
 * for a NULL handle. helpc_fault: the text of fault `index`,
 * snprintf-style, and its byte offset in the file into *offset when
 * offset is not NULL; HELPC_E_ARGUMENT when there is no such fault. */
HELPC_API int helpc_fault_count(const helpc_file *file);
HELPC_API int helpc_fault(const helpc_file *file, int index, uint64_t *offset, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
