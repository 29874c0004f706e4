// The scripts of the web site: the one script of every page (the arrow keys
// for the previous and next page, the search page's listing over the index
// in shards that search_shards.h writes).
#pragma once

#include <string>
#include <string_view>

namespace helpc::tool {

inline constexpr std::string_view kSiteScript = "help.js";
inline constexpr std::string_view kSearchIndex = "search-index.js";  // the manifest of the index

// The text of help.js.
std::string_view SiteScript();

// `s` as a JavaScript string literal in double quotes that a </script> or a
// line separator in it cannot end early.
std::string ScriptString(std::string_view s);

}  // namespace helpc::tool
