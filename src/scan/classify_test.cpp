#include "scan/classify.h"

#include <gtest/gtest.h>

namespace helpc {
namespace {

// How a line is classified, and whether it is a heading line (as a stored
// string of a help file is checked to be).
TEST(ClassifyLine, HeadingsAndKinds) {
  struct Case {
    const char* Text;
    bool Heading;
    LineKind Kind;
  };
  const Case cases[] = {
      {"\\section Intro", true, LineKind::kDirective},
      {"   \\section Intro", true, LineKind::kDirective},
      {"\\sectionIntro", true, LineKind::kDirective},
      {"\t\\section Intro", false, LineKind::kBody},
      {"\\Section Intro", false, LineKind::kDirective},
      {"\\secti", false, LineKind::kDirective},
      {"\\* note", false, LineKind::kComment},
      {"\\(14,1)text", false, LineKind::kBody},
      {"  \\", false, LineKind::kBody},
      {"\\<1 Next>", false, LineKind::kBody},
      {"", false, LineKind::kBody},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHeadingLine(c.Text), c.Heading) << c.Text;
    EXPECT_EQ(ClassifyLine(c.Text), c.Kind) << c.Text;
  }
}

}  // namespace
}  // namespace helpc
