/*
 * Runs whole compiles over short in-memory sources and checks what a watcher is told. A recorder
 * turns the events into lines of text in one list, in the order they arrive, and each test
 * compares that list with a literal one, so a missing, extra or misplaced event fails it. Both
 * tests run a watched pass 1 and then the counted pass 2 on the same session, since pass 2 relies
 * on the sections and line numbers pass 1 left there.
 */
#include "compile/session.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ground/diagnostics.h"

namespace helpc {
namespace {

// Writes down every event as a line of text.
class Recorder final : public CompileWatcher {
 public:
  // Kind and word are printed as the integers of their enums, so reordering either enum changes
  // the expected strings. The text is copied out here because the views hold only during the call.
  void Read(const LineRead& l) override {
    std::ostringstream o;
    o << "read " << l.Pass << ':' << l.Number << " kind " << static_cast<int>(l.Kind) << " word "
      << static_cast<int>(l.Word) << " pieces " << l.Layout.size() << " \"" << l.Line << '"';
    Events.push_back(o.str());
  }
  void Registered(const SectionRegistered& s) override {
    std::ostringstream o;
    o << "registered " << s.Number << ' ' << s.Name << " id " << s.Identifier << " area " << s.Area
      << (s.Clean ? "" : " unclean");
    Events.push_back(o.str());
  }
  void Opened(const AreaOpened& a) override {
    std::ostringstream o;
    o << "area " << a.Number;
    Events.push_back(o.str());
  }
  void Closed(const SectionClosed& s) override {
    std::ostringstream o;
    o << "closed " << s.Number << " size " << s.Size << " lines " << s.Lines;
    Events.push_back(o.str());
  }
  void Stored(const LineStored& l) override {
    std::ostringstream o;
    o << "stored in " << l.Section << " \"" << l.Bytes << '"';
    for (const ResolvedLink& r : l.Links) o << ' ' << r.At << "->" << r.Section;
    Events.push_back(o.str());
  }
  // Writes nothing for a line without diagnostics, so an unexpected one shows up as an extra
  // event.
  void Handled(const LineHandled& l) override {
    std::ostringstream o;
    if (l.Errors) o << "errors on " << l.Number;
    if (l.Errors) Events.push_back(o.str());
  }
  void Ended(const PassEnded& p) override {
    std::ostringstream o;
    o << "ended " << p.Pass << " last " << p.LastSection << (p.Errors ? " errors" : "");
    Events.push_back(o.str());
  }
  std::vector<std::string> Events;
};

TEST(CompileSession, TellsAWatcherWhatHappens) {
  const std::string source =
      "\\area 1\r\n\\section A\\'3'\r\nsee \\<b> and \\<dummy>\r\n\\section B\r\nline \\\r\njoined\r\n";
  DiagnosticList out;
  // The session keeps only a view of the bytes and attaches them again for pass 2, so the string
  // must outlive it.
  CompileSession session(source, "s.txt", out);
  Recorder r;
  session.RunPass1(&r);
  session.RunPass2Counted(r);
  // A stored line takes its characters plus a length byte: section 0 is 10 + 1 for the heading and
  // 29 + 1 for the body, 41 in all. Link positions count from 1 in the line with its numbers
  // already inserted, hence 7 and 18.
  const std::vector<std::string> expected = {
      "read 1:1 kind 1 word 1 pieces 1 \"\\area 1\"",
      "area 1",
      "read 1:2 kind 1 word 2 pieces 1 \"\\section A\\'3'\"",
      "registered 0 A id 3 area 1",
      "read 1:3 kind 0 word 0 pieces 1 \"see \\<b> and \\<dummy>\"",
      "read 1:4 kind 1 word 2 pieces 1 \"\\section B\"",
      "registered 1 B id -1 area 1",
      "read 1:5 kind 0 word 0 pieces 2 \"line joined\"",
      "ended 1 last 1",
      "read 2:1 kind 1 word 1 pieces 1 \"\\area 1\"",
      "read 2:2 kind 1 word 2 pieces 1 \"\\section A\\'3'\"",
      "stored in 0 \"\\section A\"",
      "read 2:3 kind 0 word 0 pieces 1 \"see \\<b> and \\<dummy>\"",
      "stored in 0 \"see \\<1 b> and \\<32767 dummy>\" 7->1 18->32767",
      "read 2:4 kind 1 word 2 pieces 1 \"\\section B\"",
      "closed 0 size 41 lines 2",
      "stored in 1 \"\\section B\"",
      "read 2:5 kind 0 word 0 pieces 2 \"line joined\"",
      "stored in 1 \"line joined\"",
      "closed 1 size 23 lines 2",
      "ended 2 last 1",
  };
  EXPECT_EQ(r.Events, expected);
  EXPECT_TRUE(out.All.empty());
}

// After a pass 1 with errors the counted pass 2 passes over the heading
// pass 1 did not register, keeps the sections after it in step, and
// closes none (their sizes would say nothing).
TEST(CompileSession, CountedPass2PassesOverAHeadingPass1DidNotRegister) {
  const std::string source =
      "\\area 1\r\n\\section A\r\nx\r\n\\section A\r\n\\section B\r\n\\<C>\r\n\\section C\r\n";
  DiagnosticList out;
  CompileSession session(source, "s.txt", out);
  Recorder r;
  session.RunPass1(&r);
  // Drops the events of pass 1, so the list below starts with pass 2.
  r.Events.clear();
  session.RunPass2Counted(r);
  const std::vector<std::string> expected = {
      "read 2:1 kind 1 word 1 pieces 1 \"\\area 1\"",
      "read 2:2 kind 1 word 2 pieces 1 \"\\section A\"",
      "stored in 0 \"\\section A\"",
      "read 2:3 kind 0 word 0 pieces 1 \"x\"",
      "stored in 0 \"x\"",
      // line 4, the second \section A, is passed over
      "read 2:5 kind 1 word 2 pieces 1 \"\\section B\"",
      "stored in 1 \"\\section B\"",
      "read 2:6 kind 0 word 0 pieces 1 \"\\<C>\"",
      "stored in 1 \"\\<2 C>\" 3->2",
      "read 2:7 kind 1 word 2 pieces 1 \"\\section C\"",
      "stored in 2 \"\\section C\"",
      "ended 2 last 2 errors",
  };
  EXPECT_EQ(r.Events, expected);
  // The duplicate is reported by pass 1 alone; pass 2 skips that heading before handling it and
  // adds no second report.
  ASSERT_EQ(out.All.size(), 1u);
  EXPECT_EQ(out.All[0].Id, DiagnosticId::kDuplicateSectionName);
}

}  // namespace
}  // namespace helpc
