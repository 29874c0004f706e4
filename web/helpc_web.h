/* What the browser's viewer asks of a help file beyond helpc.h: a page's
 * markup as the web site of `hlptool html` holds it, the style of its
 * colours, and the search of `hlptool view`. Built into the WebAssembly
 * module beside the C API. */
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

/* The style rules of the colour classes in that markup (f0-f15, b0-b15),
 * as the site's stylesheet has them. snprintf-style. */
size_t helpc_web_palette_css(char *buf, size_t size);

/* The search of hlptool view: the next match of `words` (UTF-8; letter case
 * ignored; the matches of a line one after another, never overlapping)
 * from line `line`, cell `column` of section `section` on (`forward` 1),
 * or the last one before that place (`forward` 0), through the later (the
 * earlier) sections and round again to that section. From HELPC_CONTENTS
 * it is the first match of the file, or the last, and it goes round no
 * further. 1 with the match's section, line and first cell set; 0 when
 * nothing matches (or `words` is empty); or a negative code. The match is
 * as many cells long as `words` has characters. */
int helpc_web_search(const helpc_file *file, const char *words, int section, int line, int column, int forward,
                     int *found_section, int *found_line, int *found_column);

#ifdef __cplusplus
}
#endif

#endif
