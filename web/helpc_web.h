/* What the browser's viewer asks of a help file beyond helpc.h: a page's
 * markup as the web site of `hlptool html` holds it, the style of its
 * colours, and the search of `hlptool view` with its marks. Built into the
 * WebAssembly module beside the C API. */
#ifndef HELPC_WEB_H
#define HELPC_WEB_H

#include <stddef.h>

#include "helpc/helpc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The lines of a page (a section, or HELPC_CONTENTS) as HTML, byte for byte
 * as hlptool html writes them into that page's file; a link's href is the
 * name of its page's file there (index.html, s12.html). snprintf-style; 0
 * with nothing written when the page is not there. */
size_t helpc_web_page_html(const helpc_file *file, int section, char *buf, size_t size);

/* The style rules of the colour classes in that markup (c00-cff, one a pair of colours),
 * as the site's stylesheet has them. snprintf-style. */
size_t helpc_web_palette_css(char *buf, size_t size);

/* The search of hlptool view: the next match of `words` (UTF-8, where a
 * byte that is not stands for U+FFFD, which no page holds; letter case
 * ignored as the view ignores it; the matches of a line one after another,
 * never overlapping) from line `line`, cell `column` of section `section`
 * on (`forward` 1), or the last one before that place (`forward` 0),
 * through the later (the earlier) sections and round again to that
 * section. From HELPC_CONTENTS it is the first match of the file, or the
 * last, and it goes round no further. 1 with *out the match (its section,
 * line, first cell and the cell after its last); 0 when nothing matches
 * (or `words` is empty); or a negative code. */
int helpc_web_search(const helpc_file *file, const char *words, int section, int line, int column, int forward,
                     helpc_match *out);

/* Every match of `words`, as helpc_web_search finds them, on one page (a
 * section, or HELPC_CONTENTS, whose page the view marks as well), in the
 * order of their lines and cells, the view's marks of them: the first
 * `size` of them into out[] (nothing with `size` 0, where out may be NULL),
 * and their number; 0 for empty words; or a negative code (HELPC_E_ARGUMENT
 * for a page that is not there). */
int helpc_web_page_matches(const helpc_file *file, const char *words, int section, helpc_match *out, int size);

#ifdef __cplusplus
}
#endif

#endif
