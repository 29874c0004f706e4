// The pages of `hlptool serve`: the site of a help source compiled anew on
// every save, as answers to the requests of a browser. What it answers is
// only ever a file of the site in memory, found by its exact name: no path
// reaches the file system.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace helpc::tool {

// The site as the last compile left it.
struct LivePages {
  std::map<std::string, std::string, std::less<>> Files;  // the site of the last compile that succeeded
  std::string Diagnostics;  // what the last compile reported; empty when it succeeded
  bool Compiled = false;    // a compile has succeeded since serve started
  int Generation = 0;       // counts the compiles
};

// Compiles `source` in-process, as helpc would, into a help file in a
// folder of its own that is removed again, and makes its site: on success
// the pages of the new site, otherwise those of `last` with the
// diagnostics. `title` ends every page's title.
LivePages CompileLive(const std::string& source, const std::string& title, const LivePages& last);

struct LiveAnswer {
  int Status = 200;
  std::string Type;  // the media type
  std::string Body;
};

// The answer to a GET of `path` (the request's path, from its "/"): a
// file of the site, "/" its contents; every page carries the script that
// reloads it when the source compiles again. While the source does not
// compile, every page (any name of the form the site gives its pages, so
// that a page of a section still to come shows them too) is the page of
// its diagnostics.
LiveAnswer AnswerLive(const LivePages& pages, std::string_view path, const std::string& source);

// The path of the stream of server-sent events that tells the pages of a
// new compile: one event a compile, its data the generation.
inline constexpr std::string_view kLiveEvents = "/events";

}  // namespace helpc::tool
