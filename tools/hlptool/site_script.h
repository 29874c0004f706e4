// The scripts of the web site: the one script of every page (the arrow keys
// for the previous and next page, the search page's listing) and the search
// index it reads, a script that assigns the text of every page to a
// variable, so that the search works from a folder (file:) as well as over
// HTTP, with nothing fetched.
#pragma once

#include <string>
#include <string_view>

namespace helpc::tool {

inline constexpr std::string_view kSiteScript = "help.js";
inline constexpr std::string_view kSearchIndex = "search-index.js";

// The text of help.js.
std::string_view SiteScript();

// search-index.js, page by page.
class SearchIndex {
 public:
  // A page: its file name, its title and its text, in UTF-8.
  void Add(const std::string& page, const std::string& title, const std::string& text);
  std::string Script() const;

  // The same script in pieces, for a writer that does not hold it whole:
  // Head(), then Entry() for each page (`first` for the first), then Tail().
  static std::string_view Head();
  static std::string Entry(bool first, const std::string& page, const std::string& title, const std::string& text);
  static std::string_view Tail();

 private:
  std::string Entries;
};

// `s` as a JavaScript string literal in double quotes that a </script> or a
// line separator in it cannot end early.
std::string ScriptString(std::string_view s);

}  // namespace helpc::tool
