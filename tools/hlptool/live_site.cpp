/*
 * Compiles a help source into a temporary help file, keeps the result open with a table of its
 * site's file names, and answers request paths from that. CompileLive makes a new state out of the
 * last one: the generation goes up at each call, while the site is replaced only on success and is
 * otherwise shared with the old state. AnswerLive reads one such state without changing it, puts
 * the generation and any report into the site's pages, and hands out the other files as writers.
 * The script in a page compares its generation with the one served and reloads when they differ.
 */
#include "live_site.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "driver/run.h"
#include "ground/file_system.h"
#include "hints.h"
#include "ground/sinks.h"
#include "hlptool.h"
#include "preview.h"
#include "read/contents.h"
#include "read/cp437.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace helpc::tool {

namespace {

constexpr std::string_view kLiveScriptName = "live.js";
constexpr std::string_view kLiveStyleName = "live.css";

// Asks for the generation a few times a second (at once when the page is
// shown again) and reloads the page when it is another compile's.
constexpr std::string_view kLiveScript = R"js("use strict";
(function () {
  var generation = document.querySelector("script[data-generation]").dataset.generation;
  var timer = 0, asking = false;
  function later(ms) {
    clearTimeout(timer);
    timer = setTimeout(ask, ms);
  }
  function ask() {
    if (asking) return;
    asking = true;
    fetch("generation", {cache: "no-store"}).then(function (r) {
      return r.ok ? r.text() : generation;
    }).then(function (now) {
      asking = false;
      if (now.trim() !== generation) {
        location.reload();
      } else {
        later(250);
      }
    }, function () {
      asking = false;
      later(1000);
    });
  }
  document.addEventListener("visibilitychange", function () {
    if (!document.hidden) ask();
  });
  ask();
})();
)js";

// The banner over the pages and the page of the report alone: readable on
// any page's colours, as wide as the window and no wider (the report's
// lines scroll inside their own box).
constexpr std::string_view kLiveStyle = R"css(.live-report {
  box-sizing: border-box; max-width: 100%; margin: 0; padding: 8px 16px;
  background: #fff4d6; color: #1a1a1a; border-bottom: 4px solid #b3261e;
  font: 16px/24px sans-serif;
}
.live-report h1, .live-report p, .live-report li { margin: 4px 0; font-size: 16px; overflow-wrap: anywhere; }
.live-report ul { margin: 4px 0; padding-left: 24px; }
.live-report pre {
  margin: 8px 0; padding: 8px; max-height: 40vh; overflow: auto;
  background: #ffffff; color: #1a1a1a; border: 1px solid #8a6d00; font: 14px/20px monospace;
}
body.live-errors { margin: 0; background: #ffffff; color: #1a1a1a; }
)css";

// The report as text to show: the source's bytes in its code page, lines
// ended by LF alone.
std::string ShownReport(std::string_view printed) {
  std::string out;
  for (const char ch : printed) {
    const auto b = static_cast<unsigned char>(ch);
    // Dropping CR turns CR LF into LF; a CR that reached the glyph lookup would show up as a
    // symbol at the end of each line.
    if (b == '\r') continue;
    if (b == '\n' || b == '\t') {
      out += ch;
    } else {
      // Every other byte becomes its code page 437 character in UTF-8: 0x82, for instance, comes
      // out as é.
      AppendUtf8(out, Cp437Glyph(b));
    }
  }
  // Escaped last, over the whole text, so that source lines quoted in a report cannot become
  // markup in the page.
  return HtmlEscaped(out);
}

// The attribute is how live.js, whose text is the same for every compile, learns which generation
// its page belongs to; defer holds the script back until the page is parsed.
std::string HeadTags(int generation) {
  return "<link rel=\"stylesheet\" href=\"" + std::string(kLiveStyleName) + "\">\n<script src=\"" +
         std::string(kLiveScriptName) + "\" data-generation=\"" + Num(generation) + "\" defer></script>\n";
}

// What the last compile reported, as the block that heads a page: helpc's
// hints first, as a list, then its diagnostics as it printed them.
std::string ReportBlock(const LivePages& pages, const std::string& source, bool alone) {
  constexpr std::string_view kHint = "helpc: hint: ";
  std::string printed, hints;
  for (std::size_t at = 0; at < pages.Report.size();) {
    const std::size_t lf = pages.Report.find('\n', at);
    // The line keeps its LF, and a last line without one ends with the text. For "a\nb" the ends
    // are 2 and 3, so the loop always moves on and stops.
    const std::size_t end = lf == std::string::npos ? pages.Report.size() : lf + 1;
    const std::string_view line = std::string_view(pages.Report).substr(at, end - at);
    if (line.starts_with(kHint)) {
      hints += "<li>" + ShownReport(line.substr(kHint.size())) + "</li>\n";
    } else {
      printed += line;
    }
    at = end;
  }
  const std::string name = HtmlEscaped(source);
  std::string block = "<div class=\"live-report\" role=\"alert\">\n";
  // Reached for a compile that succeeded but still left something in Report, such as a hint.
  if (!pages.Failed) {
    block += "<p><strong>" + name + "</strong> compiled; helpc adds:</p>\n";
  } else if (alone) {
    block += "<h1>" + name + " does not compile</h1>\n";
  } else {
    block += "<p><strong>" + name +
             " does not compile</strong>: this page is from its last compile that succeeded.</p>\n";
  }
  if (!hints.empty()) block += "<ul class=\"live-hints\">\n" + hints + "</ul>\n";
  if (!printed.empty()) block += "<p>helpc reports:</p>\n<pre id=\"diagnostics\">" + ShownReport(printed) + "</pre>\n";
  if (pages.Failed) block += "<p>The pages follow again as soon as it compiles.</p>\n";
  return block + "</div>\n";
}

// Links live.css alone and none of the site's own files, because before a first success there is
// no site to serve them from.
std::string ErrorPage(const LivePages& pages, const std::string& source) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Errors - " +
         HtmlEscaped(source) + "</title>\n" + HeadTags(pages.Generation) + "</head>\n<body class=\"live-errors\">\n" +
         ReportBlock(pages, source, true) + "</body>\n</html>\n";
}

// A name that the site gives its pages: the contents, the search and
// sN.html, whichever sections the source has once it compiles.
bool IsPageName(std::string_view name) {
  if (name == "index.html" || name == "search.html") return true;
  // "s.html" is six characters long and has no number. It must be turned away here, since all_of
  // below accepts an empty number.
  if (!name.starts_with('s') || !name.ends_with(".html") || name.size() <= 6) return false;
  // Takes off the "s" and the five characters of ".html": "s12.html" has eight, which leaves two,
  // "12".
  const std::string_view number = name.substr(1, name.size() - 6);
  return number.size() <= 4 && std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string TypeOf(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

// A folder of its own under the system's temporary folder, made afresh so
// that nobody else's file can stand where the help file is written.
std::string PrivateFolder(std::string& problem) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    problem = "no temporary folder: " + ec.message();
    return {};
  }
#ifndef _WIN32
  // mkdtemp replaces the six X's in place, so the name has to be a writable string, and it creates
  // the folder for this user alone.
  std::string name = (base / "hlptool-serve-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    problem = "cannot make a folder in " + base.string() + ": " + std::error_code(errno, std::generic_category()).message();
    return {};
  }
  return name;
#else
  problem = "serve compiles only on POSIX systems";
  return {};
#endif
}

}  // namespace

// Only a folder or something that is no regular file is refused. A source that cannot be opened,
// or is refused on other grounds, goes on to the compile, whose own message then says why.
std::optional<std::string> RefusedSource(const std::string& source) {
  const int fd = OpenToRead(source);
  if (fd < 0) return std::nullopt;
  const FileRefusal refusal = RefusalOf(fd, UINT64_MAX);
  close(fd);
  if (refusal != FileRefusal::kFolder && refusal != FileRefusal::kNotRegular) return std::nullopt;
  return RefusalReason(refusal, {});
}

LivePages CompileLive(const std::string& source, const std::string& title, const LivePages& last) {
  LivePages next;
  // Set up as a failure that keeps the last site, so that each early return below is already a
  // complete state. The generation rises even then, which makes open pages reload and show the
  // report.
  next.Generation = last.Generation + 1;
  next.Site = last.Site;
  next.Failed = true;
  // Has to come before the compile, which would wait without end on a FIFO that has no writer.
  if (const std::optional<std::string> refused = RefusedSource(source)) {
    next.Report = "hlptool: cannot read " + source + ": " + *refused + "\n";
    return next;
  }
  std::string problem;
  const std::string folder = PrivateFolder(problem);
  if (folder.empty()) {
    next.Report = "hlptool: " + problem + "\n";
    return next;
  }
  const std::string help_file = (std::filesystem::path(folder) / "preview.hlp").string();
  const std::vector<NativeName> parameters = {PathOf(source).native(), PathOf(help_file).native()};
  StringSink diagnostics, errors;
  const int status = RunHelpc(parameters, diagnostics, errors);
  // Read by its tables from the descriptor it was opened on, which the
  // folder's removal leaves open.
  auto contents = status == kExitClean ? OpenHelpContents(help_file, problem) : std::nullopt;
  std::error_code ignored;
  // A folder that cannot be removed does not change the outcome of the compile, so the error is
  // dropped.
  std::filesystem::remove_all(folder, ignored);
  // Gathered on success as well, so that hints about a source that compiles still reach its pages.
  next.Report = diagnostics.Written + errors.Written + MakeHints(parameters, status, PlatformFiles());
  if (status == kExitClean && contents) {
    auto site = std::make_shared<LiveSite>();
    site->Contents = std::move(*contents);
    site->Title = title;
    // Maps each file name to the number WriteSiteFile takes. Requests are looked up here alone, so
    // a name that is not in the map is never served.
    for (std::size_t i = 0; i < SiteFileCount(site->Contents); ++i) site->Files.emplace(SiteFileName(site->Contents, i), i);
    next.Site = std::move(site);
    next.Failed = false;
    return next;
  }
  // A clean compile whose help file cannot be read back still counts as failed, and the old site
  // stays.
  if (status == kExitClean) next.Report += "hlptool: cannot read the help file: " + problem + "\n";
  return next;
}

LiveAnswer AnswerLive(const LivePages& pages, std::string_view path, const std::string& source) {
  // Only one slash is taken off: "//s1.html" becomes "/s1.html", which is no name of the site and
  // gets a 404.
  std::string_view name = path.starts_with('/') ? path.substr(1) : path;
  if (name.empty()) name = "index.html";
  // The live files and the generation are answered before the site is looked at, so they are there
  // even when no compile has succeeded yet.
  if (name == kLiveScriptName) return {200, TypeOf(name), std::string(kLiveScript), {}};
  if (name == kLiveStyleName) return {200, TypeOf(name), std::string(kLiveStyle), {}};
  if (name == kLiveGeneration.substr(1)) return {200, "text/plain; charset=utf-8", Num(pages.Generation), {}};
  const LiveSite* site = pages.Site.get();
  // Without a site the iterator is a mere placeholder; the null test in the next line keeps it
  // from being compared.
  const auto file = site != nullptr ? site->Files.find(name) : std::map<std::string, std::size_t>::const_iterator{};
  const bool found = site != nullptr && file != site->Files.end();
  const bool page = name.ends_with(".html");
  // Stands before the 404 so that a page of a section the last good site lacks shows the report,
  // and its script can reload it once the source compiles.
  if (page && pages.Failed && !found && IsPageName(name)) return {200, TypeOf(name), ErrorPage(pages, source), {}};
  if (!found) return {404, "text/plain; charset=utf-8", "no such file in the site\n", {}};
  if (!page) {
    // The writer runs after this function has returned. Its own shared pointer keeps the site and
    // its open help file alive even if a newer compile has replaced them by then.
    return {200, TypeOf(name), {}, [held = pages.Site, i = file->second](OutputSink& out) {
              WriteSiteFile(held->Contents, held->Title, i, out);
            }};
  }
  // A page, unlike the other files, is made whole in memory because text has to be inserted into
  // it.
  StringSink made;
  WriteSiteFile(site->Contents, site->Title, file->second, made);
  std::string body = std::move(made.Written);
  const std::size_t head = body.find("</head>");
  if (head != std::string::npos) body.insert(head, HeadTags(pages.Generation));
  if (!pages.Report.empty()) {
    const std::size_t open = body.find("<body");
    // The body tag may carry attributes, so its closing bracket is searched for from where it
    // opens. This comes after the head insertion, which shifts every later position.
    const std::size_t after = open == std::string::npos ? std::string::npos : body.find('>', open);
    if (after != std::string::npos) {
      std::string block = "\n";
      block += ReportBlock(pages, source, false);
      body.insert(after + 1, block);
    }
  }
  return {200, TypeOf(name), std::move(body), {}};
}

}  // namespace helpc::tool
