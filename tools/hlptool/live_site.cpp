#include "live_site.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "driver/run.h"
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

// Reloads the page when the events tell of a compile after the one that
// made it.
constexpr std::string_view kLiveScript = R"js("use strict";
(function () {
  var generation = document.querySelector("script[data-generation]").dataset.generation;
  var events = new EventSource("events");
  events.onmessage = function (e) {
    if (e.data !== generation) {
      events.close();
      location.reload();
    }
  };
})();
)js";

// The diagnostics as text to show: the source's bytes in its code page,
// lines ended by LF alone.
std::string ShownDiagnostics(std::string_view printed) {
  std::string out;
  for (const char ch : printed) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r') continue;
    if (b == '\n' || b == '\t') {
      out += ch;
    } else {
      AppendUtf8(out, Cp437Glyph(b));
    }
  }
  return HtmlEscaped(out);
}

std::string ScriptTag(int generation) {
  return "<script src=\"" + std::string(kLiveScriptName) + "\" data-generation=\"" + Num(generation) +
         "\" defer></script>\n";
}

std::string ErrorPage(const LivePages& pages, const std::string& source) {
  const std::string name = HtmlEscaped(source);
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Errors - " +
         name + "</title>\n" + (pages.Files.contains("help.css") ? "<link rel=\"stylesheet\" href=\"help.css\">\n" : "") +
         ScriptTag(pages.Generation) + "</head>\n<body>\n<main>\n<h1>" + name +
         " does not compile</h1>\n<p>helpc reports:</p>\n<pre id=\"diagnostics\">" +
         ShownDiagnostics(pages.Diagnostics) +
         "</pre>\n<p>The pages come back as soon as it compiles again.</p>\n</main>\n</body>\n</html>\n";
}

// A name that the site gives its pages: the contents, the search and
// sN.html, whichever sections the source has once it compiles.
bool IsPageName(std::string_view name) {
  if (name == "index.html" || name == "search.html") return true;
  if (!name.starts_with('s') || !name.ends_with(".html") || name.size() <= 6) return false;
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

LivePages CompileLive(const std::string& source, const std::string& title, const LivePages& last) {
  LivePages next;
  next.Generation = last.Generation + 1;
  std::string problem;
  const std::string folder = PrivateFolder(problem);
  if (folder.empty()) {
    next.Files = last.Files;
    next.Compiled = last.Compiled;
    next.Diagnostics = "hlptool: " + problem + "\n";
    return next;
  }
  const std::string help_file = (std::filesystem::path(folder) / "preview.hlp").string();
  StringSink diagnostics, errors;
  const int status = RunHelpc({PathOf(source).native(), PathOf(help_file).native()}, diagnostics, errors);
  // Read by its tables from the descriptor it was opened on, which the
  // folder's removal leaves open.
  const auto contents = status == kExitClean ? OpenHelpContents(help_file, problem) : std::nullopt;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (status == kExitClean && contents) {
    for (SiteFile& f : BuildSite(*contents, title)) next.Files.emplace(std::move(f.Name), std::move(f.Bytes));
    next.Compiled = true;
    return next;
  }
  next.Files = last.Files;
  next.Compiled = last.Compiled;
  next.Diagnostics = diagnostics.Written + errors.Written;
  if (next.Diagnostics.empty()) next.Diagnostics = "hlptool: cannot read the help file: " + problem + "\n";
  return next;
}

LiveAnswer AnswerLive(const LivePages& pages, std::string_view path, const std::string& source) {
  std::string_view name = path.starts_with('/') ? path.substr(1) : path;
  if (name.empty()) name = "index.html";
  if (name == kLiveScriptName) return {200, TypeOf(name), std::string(kLiveScript)};
  const auto file = pages.Files.find(name);
  const bool page = name.ends_with(".html");
  if (page && !pages.Diagnostics.empty() && IsPageName(name)) {
    return {200, TypeOf(name), ErrorPage(pages, source)};
  }
  if (file == pages.Files.end()) return {404, "text/plain; charset=utf-8", "no such file in the site\n"};
  if (!page) return {200, TypeOf(name), file->second};
  std::string body = file->second;
  const std::size_t head = body.find("</head>");
  if (head != std::string::npos) body.insert(head, ScriptTag(pages.Generation));
  return {200, TypeOf(name), std::move(body)};
}

}  // namespace helpc::tool
