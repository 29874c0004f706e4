/* libhelpc: help files shown in any program. A small C API (C99 and C++
 * alike) over the reader of help files: open a file, find its sections,
 * take a section's title and its page as text, list the faults of a
 * damaged file.
 *
 * Every string out is UTF-8. No call aborts or throws: each failure is a
 * negative HELPC_E_* code, which helpc_strerror() names. Functions that
 * give a string are snprintf-style: they return the string's full length
 * and write at most size - 1 bytes of it and a NUL into buf (nothing when
 * size is 0).
 *
 * The handle keeps the file's tables and reads a page when it is asked
 * for: its memory is the tables plus the page in use, whatever the size of
 * the file. A handle may be used by one thread at a time. */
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
#define HELPC_E_ARGUMENT (-5) /* a null pointer, or a section that the file does not hold */

/* The page of the contents, for helpc_section_title and helpc_page_text. */
#define HELPC_CONTENTS (-1)

/* The library's version, "MAJOR.MINOR.PATCH". */
HELPC_API const char *helpc_version(void);

/* What a code means, in a few words; "unknown error" for no code of the
 * library's. */
HELPC_API const char *helpc_strerror(int code);

/* Opens the help file `path` (*out the handle), or reads `size` bytes at
 * `bytes`, of which the library copies what it keeps. HELPC_OK, or
 * HELPC_E_DAMAGED with *out a handle all the same (the faults are listed
 * by helpc_fault), or another code with *out NULL. */
HELPC_API int helpc_open(const char *path, helpc_file **out);
HELPC_API int helpc_open_memory(const void *bytes, size_t size, helpc_file **out);

/* Closes a handle; NULL is let be. */
HELPC_API void helpc_close(helpc_file *file);

/* The number of sections, 0 to 4000, or a negative code. */
HELPC_API int helpc_section_count(const helpc_file *file);

/* The contents by area: the number of areas (1 to 8 in a sound file), and
 * the sections of area `area` (from 1): HELPC_OK with *first and *last set,
 * *first -1 when the area holds none; or a negative code. */
HELPC_API int helpc_area_count(const helpc_file *file);
HELPC_API int helpc_get_area(const helpc_file *file, int area, int *first, int *last);

/* The section that a link to `name` leads to (the name normalised as a
 * link's target is: case, blanks and tabs do not count), or -1 when none
 * does; a link to DUMMY leads to none. */
HELPC_API int helpc_find_section(const helpc_file *file, const char *name);

/* The title of a section (or of HELPC_CONTENTS): its name as its heading
 * writes it. 0 with nothing written when the section is not there. */
HELPC_API size_t helpc_section_title(const helpc_file *file, int section, char *buf, size_t size);

/* The page of a section (or of HELPC_CONTENTS) as text: its title, then its
 * lines, each ended by LF, links between < > or [ ], exactly as
 * `hlptool view FILE SECTION --color=never` prints it. 0 with nothing
 * written when the section is not there. */
HELPC_API size_t helpc_page_text(const helpc_file *file, int section, char *buf, size_t size);

/* The display model of a page: its lines are rows of cells, one glyph each,
 * with a foreground and a background colour of the 16-colour text-mode
 * palette (0 black ... 7 light grey ... 15 white); the cells of a link
 * belong to it. Cells are counted from 0 in their line, lines from 0 in
 * the page (the title is no line). The page last asked for is kept, so
 * that walking one page's lines, runs and links reads it once. */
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

/* The number of lines, of links, of runs of one line; or a negative code
 * (HELPC_E_ARGUMENT for a page or line that is not there). */
HELPC_API int helpc_line_count(const helpc_file *file, int section);
HELPC_API int helpc_link_count(const helpc_file *file, int section);
HELPC_API int helpc_run_count(const helpc_file *file, int section, int line);

/* Link `index` of a page, and run `index` of a line: HELPC_OK with *out
 * filled, or a negative code. */
HELPC_API int helpc_get_link(const helpc_file *file, int section, int index, helpc_link *out);
HELPC_API int helpc_get_run(const helpc_file *file, int section, int line, int index, helpc_run *out);

/* The glyphs of a run as UTF-8, snprintf-style; 0 when it is not there. */
HELPC_API size_t helpc_run_text(const helpc_file *file, int section, int line, int index, char *buf, size_t size);

/* The faults of a damaged file, in the order of their byte offsets: their
 * number, and fault `index` (its offset into *offset, when not NULL, and
 * its text into buf). */
HELPC_API int helpc_fault_count(const helpc_file *file);
HELPC_API size_t helpc_fault(const helpc_file *file, int index, uint64_t *offset, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
