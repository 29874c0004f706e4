// The site's search index, in shards: the words of every page, each word in
// the shard its hash names, so that a query loads the small manifest and the
// shards of its own words alone, whatever the size of the site.
//
//   search-index.js   the manifest: how many shards and title groups there
//                     are, and how many pages
//   search-K.js       shard K: for each of its words, the pages that hold it
//                     (how often, and whether in the title), and for the
//                     pages where it counts most their title and a snippet
//   search-tG.js      title group G: the titles of pages 256 G to 256 G + 255
//
// Every file is a script that hands its part to a function of help.js, so
// that the search works from a folder (file:) as well as over HTTP. A word
// is a run of ASCII letters and digits and of characters beyond ASCII, A to
// Z folded to a to z; the hash is FNV-1a over its UTF-8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ground/sinks.h"
#include "read/contents.h"
#include "read/page.h"

namespace helpc::tool {

using namespace helpc::read;

// The number of files of the index (the manifest first), fixed by the
// tables of `h` alone: the shards grow with the bytes of its bodies.
std::size_t SearchFileCount(const HelpContents& h);
std::string SearchFileName(const HelpContents& h, std::size_t i);

// Writes file i. The manifest and the title groups come from the tables
// and the headings; the shards are cut from one reading of every page, made
// for the first shard written after the manifest and kept for the others
// of the same contents, so that a writer of the whole site reads the pages
// once. A writer that writes a shard of changed contents writes the
// manifest first (as a search loads it first).
void WriteSearchFile(const HelpContents& h, std::size_t i, OutputSink& out);

// The words of `text`, as the index and the search page cut them.
std::vector<std::string> SearchWords(std::string_view text);
std::uint32_t SearchHash(std::string_view word);

// A page's text for the search: its lines with each run of blanks (and of
// box-drawing glyphs) as one blank.
std::string SearchText(const Page& page);

}  // namespace helpc::tool
