// The interactive view without a terminal: every action of the key table
// through the browse model, and the key table against the key bar and the
// manual's list of keys.
#include "browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlptool_fixture.h"

namespace helpc::tool {
namespace {

using test_support::Compile;
using test_support::ReadText;

// A help file and its contents, kept together: the contents view the bytes.
struct Book {
  explicit Book(const std::string& source) : Bytes(Compile(source)), H(ReadHelpContents(Bytes)) {}
  test_support::Bytes Bytes;
  HelpContents H;
};

std::string Lines(const std::string& prefix, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

TEST(BrowseModel, LinksAndHistory) {
  const Book b("\\area 1\r\n\\section Intro\r\n" + Lines("intro ", 8) + "\\<dummy> \\<Next> \\<Last>\r\n" +
               "\\section Next\r\nback \\<intro>\r\n\\section Last\r\nend\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(4, 80);
  m.Act(ViewAction::kFollow);
  EXPECT_EQ(m.Message(), " Press Tab to choose a link first.");
  EXPECT_EQ(m.PageId(), 0);

  // Tab passes over the DUMMY link, which leads nowhere, and shows the link.
  m.Act(ViewAction::kNextLink);
  ASSERT_EQ(m.Selected(), 1);
  EXPECT_EQ(m.Current().Links[1].Target, 1);
  EXPECT_GT(m.Top(), 0u);
  const std::size_t top = m.Top();
  m.Act(ViewAction::kNextLink);
  EXPECT_EQ(m.Selected(), 2);
  m.Act(ViewAction::kNextLink);  // round again
  EXPECT_EQ(m.Selected(), 1);
  m.Act(ViewAction::kPreviousLink);
  EXPECT_EQ(m.Selected(), 2);
  m.Act(ViewAction::kPreviousLink);

  m.Act(ViewAction::kFollow);
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Selected(), -1);
  EXPECT_EQ(m.HistoryDepth(), 1u);
  EXPECT_EQ(m.Where(), "section 1 of 3");
  m.Act(ViewAction::kNextLink);
  m.Act(ViewAction::kFollow);
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.Top(), 0u);

  // Back returns through the whole history, to the place and link left.
  m.Act(ViewAction::kBack);
  EXPECT_EQ(m.PageId(), 1);
  m.Act(ViewAction::kBack);
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_EQ(m.Selected(), 1);
  EXPECT_EQ(m.Top(), top);
  m.Act(ViewAction::kBack);
  EXPECT_EQ(m.Message(), " This is the first page you opened.");
  m.Act(ViewAction::kLineUp);
  EXPECT_EQ(m.Message(), "");  // an answer lasts one key

  BrowseModel last(b.H, 2);
  last.Act(ViewAction::kNextLink);
  EXPECT_EQ(last.Message(), " This page has no links.");
  const Book dead("\\area 1\r\n\\section A\r\n\\<dummy>\r\n");
  BrowseModel nowhere(dead.H, 0);
  nowhere.Act(ViewAction::kNextLink);
  EXPECT_EQ(nowhere.Message(), " No link on this page leads anywhere.");
}

TEST(BrowseModel, SectionsContentsAndQuit) {
  const Book b("\\area 1\r\n\\section A\r\na\r\n\\section B\r\nb\r\n");
  BrowseModel m(b.H, 0);
  m.Act(ViewAction::kPreviousSection);
  EXPECT_EQ(m.Message(), " This is the first section.");
  m.Act(ViewAction::kNextSection);
  EXPECT_EQ(m.PageId(), 1);
  m.Act(ViewAction::kNextSection);
  EXPECT_EQ(m.Message(), " This is the last section.");
  m.Act(ViewAction::kContents);
  EXPECT_EQ(m.PageId(), kContentsPage);
  EXPECT_EQ(m.Where(), "contents");
  m.Act(ViewAction::kContents);  // already there: no second history entry
  EXPECT_EQ(m.HistoryDepth(), 2u);
  m.Act(ViewAction::kNextLink);
  m.Act(ViewAction::kFollow);
  EXPECT_EQ(m.PageId(), 0);
  EXPECT_TRUE(m.Act(ViewAction::kNone));
  EXPECT_FALSE(m.Act(ViewAction::kQuit));
}

TEST(BrowseModel, Scrolling) {
  const Book b("\\area 1\r\n\\section A\r\n" + Lines("line ", 20) + std::string(100, 'w') + "\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(5, 40);
  const std::size_t bottom = m.Current().Lines.size() - 5;
  const struct {
    ViewAction Action;
    std::size_t Top;
  } steps[] = {{ViewAction::kLineUp, 0},   {ViewAction::kLineDown, 1},     {ViewAction::kPageDown, 6},
               {ViewAction::kPageUp, 1},   {ViewAction::kPageUp, 0},       {ViewAction::kBottom, bottom},
               {ViewAction::kLineDown, bottom}, {ViewAction::kPageDown, bottom}, {ViewAction::kTop, 0}};
  for (const auto& s : steps) {
    m.Act(s.Action);
    EXPECT_EQ(m.Top(), s.Top) << static_cast<int>(s.Action);
  }
  m.Act(ViewAction::kRight);
  m.Act(ViewAction::kRight);
  EXPECT_EQ(m.Left(), 16u);
  m.Act(ViewAction::kLeft);
  m.Act(ViewAction::kLeft);
  m.Act(ViewAction::kLeft);
  EXPECT_EQ(m.Left(), 0u);
  // A taller window brings the top back within the page.
  m.Act(ViewAction::kBottom);
  m.SetSize(50, 40);
  m.Act(ViewAction::kResize);
  EXPECT_EQ(m.Top(), 0u);
}

TEST(BrowseModel, Search) {
  const Book b("\\area 1\r\n\\section A\r\nnothing here\r\n\\section B\r\nthe Zebra and\r\nzebra\r\n"
               "\\section C\r\nxx zebra\r\n");
  BrowseModel m(b.H, 0);
  m.SetSize(10, 80);
  m.SearchFor(U"ZEBRA");
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Message(), " Found in section 1, line 1.");
  const BrowseModel::Match first = m.Found();
  EXPECT_EQ(first.Line, 0u);
  EXPECT_EQ(first.From, 4u);
  EXPECT_EQ(first.To, 9u);
  m.SearchFor(U"");  // the same words again: the next match
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Found().Line, 1u);
  m.SearchFor(U"");
  EXPECT_EQ(m.PageId(), 2);
  EXPECT_EQ(m.Found().From, 3u);
  m.SearchFor(U"");  // round again from the first section
  EXPECT_EQ(m.PageId(), 1);
  EXPECT_EQ(m.Found().Line, 0u);
  EXPECT_EQ(m.HistoryDepth(), 3u);
  m.SearchFor(U"quagga");
  EXPECT_EQ(m.Message(), " Not found: quagga");
  EXPECT_EQ(m.PageId(), 1);
}

TEST(ViewKeys, TheTableDrivesTheBarAndTheManual) {
  EXPECT_EQ(KeyBar(), " Tab link  Enter follow  Bksp back  n/p section  c contents  / search  q quit");
  const auto help = ViewKeyHelp();
  std::vector<bool> bound(help.size(), false);
  for (const KeyBinding& k : ViewKeyBindings()) {
    EXPECT_EQ(ActionOf(k.Pressed), k.Action);  // one action per key
    if (k.Help >= 0) bound[static_cast<std::size_t>(k.Help)] = true;
  }
  for (std::size_t i = 0; i < help.size(); ++i) EXPECT_TRUE(bound[i]) << help[i].Keys;
  EXPECT_EQ(ActionOf(U'z'), ViewAction::kNone);
  EXPECT_EQ(ActionOf(U'q'), ViewAction::kQuit);

  const std::string manual = ReadText(std::string(HELPC_EXAMPLES_DIR) + "/../docs/hlptool.md");
  std::string table = "| key | does |\n|---|---|\n";
  for (const KeyHelp& h : help) table += "| " + std::string(h.Keys) + " | " + std::string(h.Does) + " |\n";
  EXPECT_NE(manual.find(table), std::string::npos) << "docs/hlptool.md should list the keys as:\n" << table;
}

}  // namespace
}  // namespace helpc::tool
