// The live preview's pages and command line, without a server: what each
// path answers, a compile that fails and one that succeeds again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlptool_fixture.h"
#include "temp_dir.h"

#ifdef HLPTOOL_HAVE_SERVE
#include <sys/stat.h>

#include <filesystem>

#include "live_site.h"
#include "serve_http.h"
#endif

namespace helpc::tool {
namespace {

using test_support::Hlptool;
using test_support::Source;
using test_support::TempDir;
using test_support::WriteText;

// serve's options are those of the one command table: their values
// judged there, and refused by name with another command.
TEST(ServeCommand, WrongCommandLines) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"serve"}, "missing SOURCE for serve"},
      {{"serve", "a.txt", "b.txt"}, "too many operands for serve"},
      {{"serve", "a.txt", "--port"}, "--port takes a number from 0 to 65535, not ''"},
      {{"serve", "a.txt", "--port", "65536"}, "--port takes a number from 0 to 65535, not '65536'"},
      {{"serve", "--port=x1", "a.txt"}, "--port takes a number from 0 to 65535, not 'x1'"},
      {{"serve", "a.txt", "--exit-after=0"}, "--exit-after takes a number of seconds from 1 to 86400, not '0'"},
      {{"serve", "a.txt", "--max-requests="}, "--max-requests takes a number from 1 to 100000000, not ''"},
      {{"serve", "a.txt", "--all"}, "--all goes with view only"},
      {{"serve", "a.txt", "--json"}, "--json goes with dump only"},
      {{"serve", "a.txt", "--frob"}, "unknown option '--frob'"},
      {{"html", "--port", "80", "a.hlp", "out"}, "--port goes with serve only"},
      {{"view", "--exit-after=5", "a.hlp"}, "--exit-after goes with serve only"},
      {{"check", "--title=x", "a.hlp"}, "--title goes with html and serve only"},
  };
  for (const auto& [args, problem] : rows) {
    const auto r = Hlptool(args);
    EXPECT_EQ(r.Status, kToolUsage) << problem;
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "hlptool: " + problem);
    EXPECT_NE(r.Err.find("\n       hlptool serve [--port N] [--title=TEXT] SOURCE\n"), std::string::npos) << r.Err;
  }
}

#ifdef HLPTOOL_HAVE_SERVE

std::string Written(const LiveAnswer& a) {
  if (!a.Write) return a.Body;
  StringSink out;
  a.Write(out);
  return out.Written;
}

TEST(LiveSite, AnswersOnlyTheSitesFiles) {
  TempDir dir;
  const std::string source = (dir / "guide.txt").string();
  WriteText(source, Source({"\\area 1", "\\section First", "see \\<Second>", "\\section Second", "zebra"}));
  const LivePages pages = CompileLive(source, "guide.txt", LivePages{});
  EXPECT_FALSE(pages.Failed);
  EXPECT_EQ(pages.Report, "");
  EXPECT_EQ(pages.Generation, 1);

  const LiveAnswer index = AnswerLive(pages, "/", source);
  EXPECT_EQ(index.Status, 200);
  EXPECT_EQ(index.Type, "text/html; charset=utf-8");
  EXPECT_NE(index.Body.find("<title>Contents - guide.txt</title>"), std::string::npos);
  EXPECT_NE(index.Body.find("<link rel=\"stylesheet\" href=\"live.css\">\n"
                            "<script src=\"live.js\" data-generation=\"1\" defer></script>\n</head>"),
            std::string::npos);
  EXPECT_EQ(index.Body.find("live-report"), std::string::npos);
  EXPECT_NE(AnswerLive(pages, "/s1.html", source).Body.find("zebra"), std::string::npos);
  EXPECT_EQ(AnswerLive(pages, "/help.css", source).Type, "text/css; charset=utf-8");
  EXPECT_EQ(AnswerLive(pages, "/live.css", source).Type, "text/css; charset=utf-8");
  EXPECT_EQ(AnswerLive(pages, "/live.js", source).Type, "text/javascript; charset=utf-8");
  EXPECT_EQ(AnswerLive(pages, "/generation", source).Body, "1");
  // Nothing but the names of the site: not the source beside it, no path.
  for (const char* path : {"/guide.txt", "/../guide.txt", "/./s1.html", "/s1.html/", "//s1.html", "/s2.html",
                           "/S1.HTML", "/site/s1.html", "/events"}) {
    EXPECT_EQ(AnswerLive(pages, path, source).Status, 404) << path;
  }
}

// A compile that fails keeps the pages of the last one that succeeded,
// under a banner with what helpc reported and its hints; a page that they
// lack, and every page before a first success, is the report alone.
TEST(LiveSite, TheLastGoodPagesStayUnderTheReport) {
  TempDir dir;
  const std::string source = (dir / "guide.txt").string();
  WriteText(source, Source({"\\area 1", "\\section First", "zebra"}));
  const LivePages good = CompileLive(source, "g", LivePages{});
  WriteText(source, Source({"\\area 1", "\\section First", "see \\<Nowhere> & \x82"}));
  const LivePages bad = CompileLive(source, "g", good);
  EXPECT_EQ(bad.Generation, 2);
  EXPECT_TRUE(bad.Failed);
  EXPECT_NE(bad.Report.find("line 3"), std::string::npos) << bad.Report;
  for (const char* path : {"/", "/index.html", "/s0.html", "/search.html"}) {
    const LiveAnswer a = AnswerLive(bad, path, source);
    EXPECT_EQ(a.Status, 200) << path;
    EXPECT_NE(a.Body.find("<div class=\"live-report\" role=\"alert\">"), std::string::npos) << path;
    EXPECT_NE(a.Body.find("does not compile</strong>: this page is from its last compile"), std::string::npos);
    // The line as helpc shows it, its code page's glyphs in UTF-8, escaped.
    EXPECT_NE(a.Body.find("see \\&lt;Nowhere&gt; &amp; \u00e9"), std::string::npos) << a.Body;
    EXPECT_NE(a.Body.find("data-generation=\"2\""), std::string::npos);
  }
  EXPECT_NE(AnswerLive(bad, "/s0.html", source).Body.find("zebra"), std::string::npos);
  for (const char* path : {"/s1.html", "/s9.html"}) {
    const LiveAnswer a = AnswerLive(bad, path, source);
    EXPECT_NE(a.Body.find("<h1>" + source + " does not compile</h1>"), std::string::npos) << path;
  }
  // The files that are no pages are written when sent, from the site the
  // answer holds: the last good one's.
  const LiveAnswer sheet = AnswerLive(bad, "/help.css", source);
  EXPECT_EQ(sheet.Body, "");
  EXPECT_EQ(Written(sheet), Written(AnswerLive(good, "/help.css", source)));
  EXPECT_NE(Written(sheet).find("body {"), std::string::npos);
  EXPECT_NE(Written(AnswerLive(bad, "/search-0.js", source)).find("\"zebra\""), std::string::npos);  // the index's one shard
  for (const char* path : {"/x.html", "/s.html", "/s1x.html", "/s12345.html", "/s1.htm"}) {
    EXPECT_EQ(AnswerLive(bad, path, source).Status, 404) << path;
  }

  // helpc's hints come along: an LF source names its line ends.
  WriteText(source, "\\area 1\n\\section First\nzebra\n");
  const LivePages lf = CompileLive(source, "g", bad);
  EXPECT_NE(lf.Report.find("helpc: hint: the lines of"), std::string::npos) << lf.Report;
  const std::string with_hint = AnswerLive(lf, "/s0.html", source).Body;
  EXPECT_NE(with_hint.find("<ul class=\"live-hints\">\n<li>the lines of "), std::string::npos) << with_hint;
  EXPECT_NE(with_hint.find("end in LF alone"), std::string::npos);

  WriteText(source, Source({"\\area 1", "\\section First", "okapi"}));
  const LivePages again = CompileLive(source, "g", lf);
  EXPECT_FALSE(again.Failed);
  const LiveAnswer back = AnswerLive(again, "/s0.html", source);
  EXPECT_NE(back.Body.find("okapi"), std::string::npos);
  EXPECT_EQ(back.Body.find("live-report"), std::string::npos);

  // A source that cannot be read at all, from the start: the report's page,
  // with a stylesheet that is there.
  const LivePages missing = CompileLive((dir / "none.txt").string(), "g", LivePages{});
  EXPECT_TRUE(missing.Failed);
  EXPECT_NE(missing.Report, "");
  for (const char* path : {"/", "/s0.html"}) {
    const LiveAnswer a = AnswerLive(missing, path, source);
    EXPECT_NE(a.Body.find("does not compile</h1>"), std::string::npos) << path;
    EXPECT_NE(a.Body.find("href=\"live.css\""), std::string::npos);
    EXPECT_EQ(a.Body.find("help.css"), std::string::npos);
  }
  EXPECT_EQ(AnswerLive(missing, "/help.css", source).Status, 404);

  // A source that became a FIFO with no writer, or a folder, is not compiled
  // (a compile would wait on it for good): the last good pages stay, under
  // the refusal hlptool's other commands give.
  for (const char* kind : {"fifo", "folder"}) {
    std::filesystem::remove(source);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(source);
    }
    const LivePages refused = CompileLive(source, "g", again);
    EXPECT_TRUE(refused.Failed) << kind;
    const std::string reason = std::string(kind) == "fifo" ? "not a regular file" : "Is a directory";
    EXPECT_EQ(refused.Report, "hlptool: cannot read " + source + ": " + reason + "\n");
    EXPECT_NE(AnswerLive(refused, "/s0.html", source).Body.find("okapi"), std::string::npos) << kind;
    std::filesystem::remove(source);
  }
}

// What a request's head is taken for, or refused with.
TEST(ServeHttp, Heads) {
  struct Row {
    std::string Head;
    int Status;
    const char* Path;  // when taken
  };
  const std::string many(100, 'x');
  std::string lines_over = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 100; ++i) lines_over += "X-A: 1\r\n";
  const Row rows[] = {
      {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", 0, "/"},
      {"HEAD /s1.html?q=a%20b#x HTTP/1.0\r\n\r\n", 0, "/s1.html"},
      {"GET /%73%31.html HTTP/1.1\n\n", 0, "/s1.html"},
      {"GET /a HTTP/1.1\r\nContent-Length: 000\r\n\r\n", 0, "/a"},
      {"POST / HTTP/1.1\r\nContent-Length: 600000000\r\n\r\n", 405, ""},
      {"PUT / HTTP/1.1\r\n\r\n", 405, ""},
      {"OPTIONS * HTTP/1.1\r\n\r\n", 405, ""},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", 413, ""},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413, ""},
      {"GET / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 400, ""},
      {"GET / HTTP/2.0\r\n\r\n", 505, ""},
      {"GET /%zz HTTP/1.1\r\n\r\n", 400, ""},
      {"GET /% HTTP/1.1\r\n\r\n", 400, ""},
      {"GET http://h/ HTTP/1.1\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\n folded\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, ""},
      {"GET /\r\n\r\n", 400, ""},
      {"\r\n", 400, ""},
      {lines_over + "\r\n", 431, ""},
  };
  for (const Row& r : rows) {
    HttpRequest req;
    EXPECT_EQ(ReadHead(r.Head, HttpLimits{}, req), r.Status) << r.Head;
    if (r.Status == 0) {
      EXPECT_EQ(req.Path, r.Path) << r.Head;
    }
  }
  HttpAnswer a{405, "text/plain", "no\n", {}, {{"Allow", "GET, HEAD"}}};
  EXPECT_EQ(AnswerBytes(a, false),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
            "Connection: close\r\nAllow: GET, HEAD\r\n\r\nno\n");
  EXPECT_EQ(AnswerBytes(a, true).find("no\n"), std::string::npos);
  // A streamed answer ends at the close: no length is promised.
  a.Stream = [](OutputSink& out) { out.Write("no\n"); };
  a.Body.clear();
  EXPECT_EQ(AnswerBytes(a, false),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nConnection: close\r\n"
            "Allow: GET, HEAD\r\n\r\n");
}

#endif

}  // namespace
}  // namespace helpc::tool
