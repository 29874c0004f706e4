// The pages of `hlptool serve`: the site of a help source compiled anew on
// every save, as answers to the requests of a browser. What it answers is
// only ever a file of the site, found by its exact name and made when it
// is asked for from the help file of the last compile that succeeded: no
// path reaches the file system, and no more than that help file's tables
// and the page being made are held.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ground/sinks.h"
#include "read/contents.h"

namespace helpc::tool {

// A compile that succeeded: its help file, open, and the names of its
// site's files.
struct LiveSite {
  read::HelpContents Contents;
  std::string Title;                                     // what ends every page's title
  std::map<std::string, std::size_t, std::less<>> Files;  // name -> its number in WriteSiteFile
};

// The site as the last compile left it.
struct LivePages {
  std::shared_ptr<const LiveSite> Site;  // the last compile that succeeded; null until one has
  bool Failed = false;                   // the last compile failed
  // What the last compile reported, helpc's diagnostics and then its hints
  // (as helpc prints them on standard error): empty when there is nothing
  // to say.
  std::string Report;
  int Generation = 0;  // counts the compiles
};

// Why the help source `source` is not compiled, as hlptool's other commands
// refuse what is not read: it is there but is a folder or no regular file
// (a FIFO or a device, which could hold or feed a compile without end).
// Nothing when it is a regular file or not there at all (helpc then says
// why it cannot be opened).
std::optional<std::string> RefusedSource(const std::string& source);

// Compiles `source` in-process, as helpc would, into a help file in a
// folder of its own that is removed again (the file stays open): on success
// its site, otherwise the site of `last` with what the compile reported (a
// source that RefusedSource refuses is not compiled, and that is reported).
// `title` ends every page's title.
LivePages CompileLive(const std::string& source, const std::string& title, const LivePages& last);

struct LiveAnswer {
  int Status = 200;
  std::string Type;  // the media type
  std::string Body;
  // For a file of the site that is no page (a stylesheet, a script, the
  // search index, which holds the text of every page), Body is empty and
  // Write writes it, a piece at a time, from the site it holds.
  std::function<void(OutputSink&)> Write;
};

// The answer to a GET of `path` (the request's path, from its "/"): a
// file of the site, "/" its contents; every page carries the script that
// reloads it when the source compiles again. While the source does not
// compile, the pages of the last compile that did are shown with a banner
// at their top that quotes what helpc reported; a page that it did not
// have (any name of the form the site gives its pages), and every page
// before a first compile succeeded, is the page of the report alone.
LiveAnswer AnswerLive(const LivePages& pages, std::string_view path, const std::string& source);

// The path that tells the pages which compile is the last: its generation
// as text. The pages ask for it a few times a second and reload when it
// is no longer theirs; each asking is a request of its own, so that no
// open page holds a connection.
inline constexpr std::string_view kLiveGeneration = "/generation";

}  // namespace helpc::tool
