#include "ground/diagnostics.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace helpc {
namespace {

constexpr DiagnosticId kAll[] = {
#define HELPC_DIAGNOSTIC(id, cls, code, text) DiagnosticId::id,
#include "ground/diagnostics.def"
#undef HELPC_DIAGNOSTIC
};

// A code is a word a user can type into a configuration: lower-case words
// joined by single hyphens. Rows share a code only as wordings of one
// fault, which then have one class.
TEST(DiagnosticTable, CodesAreReadableWordsAndNameOneFault) {
  std::map<std::string_view, DiagnosticClass> classes;
  std::set<std::string_view> texts;
  for (const DiagnosticId id : kAll) {
    const DiagnosticRow& row = RowOf(id);
    SCOPED_TRACE(std::string(row.Code));
    ASSERT_FALSE(row.Code.empty());
    EXPECT_TRUE(row.Code.front() >= 'a' && row.Code.front() <= 'z');
    EXPECT_NE(row.Code.back(), '-');
    EXPECT_EQ(row.Code.find("--"), std::string_view::npos);
    for (const char ch : row.Code) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-');
    const auto [it, fresh] = classes.emplace(row.Code, row.Class);
    if (!fresh) {
      EXPECT_EQ(it->second, row.Class);
    }
    EXPECT_TRUE(texts.insert(row.Text).second) << "two rows with one text";
    // The compiler's reports take one argument at most.
    if (row.Class == DiagnosticClass::kLocated || row.Class == DiagnosticClass::kFatal) {
      const std::size_t at = row.Text.find("{}");
      EXPECT_TRUE(at == std::string_view::npos || row.Text.find("{}", at + 2) == std::string_view::npos);
    }
  }
}

TEST(DiagnosticTable, MessagesAreTheTextsWithTheirArguments) {
  EXPECT_EQ(MessageOf(DiagnosticId::kMissingClosingParenthesis), "Missing )");
  EXPECT_EQ(MessageOf(DiagnosticId::kEmptySectionName), "No section name ");  // the blank is the compiler's
  EXPECT_EQ(MessageOf(DiagnosticId::kUndefinedTarget, {"A B"}), "'A B' undefined");
  EXPECT_EQ(MessageOf(DiagnosticId::kCannotOpen, {"x.hlp"}), "Cannot open x.hlp");
  EXPECT_EQ(MessageOf(DiagnosticId::kDirectiveRunOn, {"areas", "area", "s"}), "\\areas is read as \\area followed by \"s\"");
  EXPECT_EQ(MessageOf(DiagnosticId::kUndefinedTarget), "'' undefined");  // an argument left out stays empty
  EXPECT_EQ(CodeOf(DiagnosticId::kUndefinedTarget), "undefined-target");
}

// The reports carry their ids: what is raised as a located error, a fatal
// error or an unchecked failure says which row it is.
TEST(DiagnosticTable, ReportsCarryTheirRow) {
  DiagnosticList list;
  ScanState s;
  s.Out = &list;
  s.CurrentLine = Text("x");
  ReportError(s, DiagnosticId::kUndefinedTarget, 0, "NAME");
  EXPECT_THROW(Fatal(s, DiagnosticId::kCannotOpen, "f.hlp"), FatalError);
  ASSERT_EQ(list.All.size(), 2u);
  EXPECT_EQ(list.All[0].Id, DiagnosticId::kUndefinedTarget);
  EXPECT_EQ(list.All[0].Message.Str(), "'NAME' undefined");
  EXPECT_EQ(list.All[1].Id, DiagnosticId::kCannotOpen);
  EXPECT_EQ(list.All[1].Kind, DiagnosticKind::kFatal);
  const UncheckedFailure f = Unchecked(DiagnosticId::kSourceChanged, "a.txt");
  EXPECT_EQ(f.Id, DiagnosticId::kSourceChanged);
  EXPECT_EQ(f.What, "a.txt changed between the two passes");
  // One list keeps the first value alone, or the printed text alone.
  DiagnosticList first(DiagnosticList::kFirst), text(DiagnosticList::kText);
  for (DiagnosticList* l : {&first, &text}) {
    l->Take(list.All[0]);
    l->Take(list.All[1]);
  }
  ASSERT_EQ(first.All.size(), 1u);
  EXPECT_EQ(first.All[0].Id, DiagnosticId::kUndefinedTarget);
  EXPECT_TRUE(text.All.empty());
  EXPECT_EQ(text.Written, PrintDiagnostic(list.All[0]) + PrintDiagnostic(list.All[1]));
}

}  // namespace
}  // namespace helpc
