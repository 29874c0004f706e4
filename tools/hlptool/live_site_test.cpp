// The live preview's pages and command line, without a server: what each
// path answers, a compile that fails and one that succeeds again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlptool_fixture.h"
#include "temp_dir.h"

#ifdef HLPTOOL_HAVE_SERVE
#include "live_site.h"
#endif

namespace helpc::tool {
namespace {

using test_support::Hlptool;
using test_support::Source;
using test_support::TempDir;
using test_support::WriteText;

// Each row pairs arguments with the first line expected on standard error, less its hlptool
// prefix. Some limits are tried from just outside: 65536 for the port, 0 for the seconds.
TEST(ServeCommand, WrongCommandLines) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"serve"}, "missing SOURCE for serve"},
      {{"serve", "a.txt", "b.txt"}, "too many operands for serve"},
      {{"serve", "a.txt", "--port"}, "--port takes a number"},
      {{"serve", "a.txt", "--port", "65536"}, "--port takes a number from 0 to 65535, not '65536'"},
      {{"serve", "a.txt", "--port=x1"}, "--port takes a number from 0 to 65535, not 'x1'"},
      {{"serve", "a.txt", "--exit-after=0"}, "--exit-after takes a number of seconds from 1 to 86400, not '0'"},
      {{"serve", "a.txt", "--max-requests="}, "--max-requests takes a number from 1, not ''"},
      {{"serve", "a.txt", "--all"}, "unknown option '--all' for serve"},
  };
  for (const auto& [args, problem] : rows) {
    const auto r = Hlptool(args);
    EXPECT_EQ(r.Status, kToolUsage) << problem;
    // Only the text before the first newline is compared, so whatever follows the problem line may
    // change freely.
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "hlptool: " + problem);
  }
  const auto help = Hlptool({"serve", "--help"});
  EXPECT_EQ(help.Status, kToolSound);
  // The expected text is exactly 20 characters long, so only the start of the help is fixed.
  EXPECT_EQ(help.Out.substr(0, 20), "usage: hlptool serve");
}

#ifdef HLPTOOL_HAVE_SERVE

// Compiles two sections, which become s0.html and s1.html, then asks for names inside and outside
// that site.
TEST(LiveSite, AnswersOnlyTheSitesFiles) {
  TempDir dir;
  const std::string source = (dir / "guide.txt").string();
  WriteText(source, Source({"\\area 1", "\\section First", "see \\<Second>", "\\section Second", "zebra"}));
  const LivePages pages = CompileLive(source, "guide.txt", LivePages{});
  EXPECT_EQ(pages.Diagnostics, "");
  // A default LivePages has generation 0, so the first compile gives 1.
  EXPECT_EQ(pages.Generation, 1);

  const LiveAnswer index = AnswerLive(pages, "/", source);
  EXPECT_EQ(index.Status, 200);
  EXPECT_EQ(index.Type, "text/html; charset=utf-8");
  EXPECT_NE(index.Body.find("<title>Contents - guide.txt</title>"), std::string::npos);
  // The closing head tag in the expected text proves that the script goes in right before it.
  EXPECT_NE(index.Body.find("<script src=\"live.js\" data-generation=\"1\" defer></script>\n</head>"),
            std::string::npos);
  EXPECT_NE(AnswerLive(pages, "/s1.html", source).Body.find("zebra"), std::string::npos);
  EXPECT_EQ(AnswerLive(pages, "/help.css", source).Type, "text/css; charset=utf-8");
  EXPECT_EQ(AnswerLive(pages, "/live.js", source).Type, "text/javascript; charset=utf-8");
  // Nothing but the names of the site: not the source beside it, no path.
  for (const char* path : {"/guide.txt", "/../guide.txt", "/./s1.html", "/s1.html/", "//s1.html", "/s2.html",
                           "/S1.HTML", "/site/s1.html"}) {
    // Names must match exactly: S1.HTML differs in case, and //s1.html keeps its second slash.
    // s2.html has the form of a page, but without diagnostics it is looked up like the rest and
    // not found.
    EXPECT_EQ(AnswerLive(pages, path, source).Status, 404) << path;
  }
}

// Follows one source through a good, a failing and again a good compile, handing each result to
// the next as its last state, then starts afresh with a source that does not exist.
TEST(LiveSite, DiagnosticsStandInForThePagesUntilItCompiles) {
  TempDir dir;
  const std::string source = (dir / "guide.txt").string();
  WriteText(source, Source({"\\area 1", "\\section First", "zebra"}));
  const LivePages good = CompileLive(source, "g", LivePages{});
  WriteText(source, Source({"\\area 1", "\\section First", "see \\<Nowhere> & \x82"}));
  const LivePages bad = CompileLive(source, "g", good);
  EXPECT_EQ(bad.Generation, 2);
  EXPECT_NE(bad.Diagnostics, "");
  // s9.html is in no site compiled here, yet it has the form of a section's page and so shows the
  // diagnostics too.
  for (const char* path : {"/", "/index.html", "/s0.html", "/s9.html", "/search.html"}) {
    const LiveAnswer a = AnswerLive(bad, path, source);
    EXPECT_EQ(a.Status, 200) << path;
    EXPECT_NE(a.Body.find("does not compile"), std::string::npos) << path;
    // The line as helpc shows it, its code page's glyphs in UTF-8, escaped.
    EXPECT_NE(a.Body.find("see \\&lt;Nowhere&gt; &amp; \u00e9"), std::string::npos) << a.Body;
    EXPECT_NE(a.Body.find("data-generation=\"2\""), std::string::npos);
  }
  // The style sheet is no page: it is still the one carried over from the good compile.
  EXPECT_EQ(AnswerLive(bad, "/help.css", source).Body, AnswerLive(good, "/help.css", source).Body);
  // None of these has the page form: s.html lacks a number, s12345.html has five digits where four
  // are the limit, and s1.htm lacks the ending.
  for (const char* path : {"/x.html", "/s.html", "/s1x.html", "/s12345.html", "/s1.htm"}) {
    EXPECT_EQ(AnswerLive(bad, path, source).Status, 404) << path;
  }

  WriteText(source, Source({"\\area 1", "\\section First", "okapi"}));
  const LivePages again = CompileLive(source, "g", bad);
  EXPECT_EQ(again.Diagnostics, "");
  EXPECT_NE(AnswerLive(again, "/s0.html", source).Body.find("okapi"), std::string::npos);

  // A source that cannot be read at all, from the start.
  const LivePages missing = CompileLive((dir / "none.txt").string(), "g", LivePages{});
  EXPECT_NE(missing.Diagnostics, "");
  EXPECT_NE(AnswerLive(missing, "/", source).Body.find("does not compile"), std::string::npos);
  EXPECT_NE(AnswerLive(missing, "/s0.html", source).Body.find("does not compile"), std::string::npos);
  // With no earlier success there is no style sheet to carry over, unlike for the failed compile
  // above.
  EXPECT_EQ(AnswerLive(missing, "/help.css", source).Status, 404);
}

#endif

}  // namespace
}  // namespace helpc::tool
