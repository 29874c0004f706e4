#include "browse.h"

namespace helpc::tool {

namespace {

std::u32string Folded(std::u32string s) {
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return s;
}

std::u32string FoldedLine(const PageLine& line) {
  std::u32string s;
  s.reserve(line.size());
  for (const Cell& cell : line) s += cell.Glyph;
  return Folded(std::move(s));
}

}  // namespace

BrowseModel::BrowseModel(const HelpContents& h, int first) : H(h) { Open(first); }

void BrowseModel::SetSize(int rows, int columns) {
  Rows = rows > 0 ? static_cast<std::size_t>(rows) : 0;
  Columns = columns > 0 ? static_cast<std::size_t>(columns) : 1;
}

std::string BrowseModel::Where() const {
  return Id == kContentsPage ? "contents" : "section " + Num(Id) + " of " + Num(H.Sections.size());
}

std::size_t BrowseModel::MaxTop() const { return Shown.Lines.size() > Rows ? Shown.Lines.size() - Rows : 0; }

void BrowseModel::Open(int page) {
  Id = page;
  Shown = page == kContentsPage ? ContentsPage(H) : SectionPage(H, static_cast<std::size_t>(page));
  TopLine = 0;
  LeftColumn = 0;
  SelectedLink = -1;
  Hit = {};
}

void BrowseModel::Go(int page) {
  History.push_back({Id, TopLine, SelectedLink});
  Open(page);
}

void BrowseModel::Back() {
  if (History.empty()) {
    Answer = " This is the first page you opened.";
    return;
  }
  const Place p = History.back();
  History.pop_back();
  Open(p.PageId);
  TopLine = p.Top;
  SelectedLink = p.Selected;
}

void BrowseModel::ScrollTo(std::size_t line) {
  if (line < TopLine || line >= TopLine + Rows) TopLine = line > Rows / 3 ? line - Rows / 3 : 0;
  if (TopLine > MaxTop()) TopLine = MaxTop();
}

void BrowseModel::ShowColumns(std::size_t from, std::size_t to) {
  if (from < LeftColumn || to > LeftColumn + Columns) {
    LeftColumn = to > Columns ? (from < to - Columns ? from : to - Columns) : 0;
  }
}

// Tab and Shift-Tab: the next or previous link that leads somewhere, from
// the one selected or from the top line shown.
void BrowseModel::MoveLink(int step) {
  const int count = static_cast<int>(Shown.Links.size());
  if (count == 0) {
    Answer = " This page has no links.";
    return;
  }
  int at = SelectedLink;
  if (at < 0) {
    at = step > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
      if (Shown.Links[static_cast<std::size_t>(i)].Line >= TopLine) {
        at = step > 0 ? i - 1 : i;
        break;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    at = ((at + step) % count + count) % count;
    const PageLink& link = Shown.Links[static_cast<std::size_t>(at)];
    if (link.Target >= 0) {
      SelectedLink = at;
      ScrollTo(link.Line);
      ShowColumns(link.From, link.To);
      return;
    }
  }
  Answer = " No link on this page leads anywhere.";
}

void BrowseModel::Follow() {
  if (SelectedLink < 0) {
    Answer = " Press Tab to choose a link first.";
    return;
  }
  Go(Shown.Links[static_cast<std::size_t>(SelectedLink)].Target);
}

bool BrowseModel::Act(ViewAction action) {
  Answer.clear();
  const int count = static_cast<int>(H.Sections.size());
  switch (action) {
    case ViewAction::kNone:
    case ViewAction::kSearch:
      break;
    case ViewAction::kQuit:
      return false;
    case ViewAction::kNextLink:
      MoveLink(1);
      break;
    case ViewAction::kPreviousLink:
      MoveLink(-1);
      break;
    case ViewAction::kFollow:
      Follow();
      break;
    case ViewAction::kBack:
      Back();
      break;
    case ViewAction::kNextSection:
      if (Id + 1 < count) {
        Go(Id + 1);
      } else {
        Answer = " This is the last section.";
      }
      break;
    case ViewAction::kPreviousSection:
      if (Id > 0) {
        Go(Id - 1);
      } else {
        Answer = " This is the first section.";
      }
      break;
    case ViewAction::kContents:
      if (Id != kContentsPage) Go(kContentsPage);
      break;
    case ViewAction::kLineUp:
      if (TopLine > 0) --TopLine;
      break;
    case ViewAction::kLineDown:
      if (TopLine < MaxTop()) ++TopLine;
      break;
    case ViewAction::kPageUp:
      TopLine = TopLine > Rows ? TopLine - Rows : 0;
      break;
    case ViewAction::kPageDown:
      TopLine = TopLine + Rows < MaxTop() ? TopLine + Rows : MaxTop();
      break;
    case ViewAction::kTop:
      TopLine = 0;
      break;
    case ViewAction::kBottom:
      TopLine = MaxTop();
      break;
    case ViewAction::kLeft:
      LeftColumn = LeftColumn > 8 ? LeftColumn - 8 : 0;
      break;
    case ViewAction::kRight:
      LeftColumn += 8;
      break;
    case ViewAction::kResize:
      if (TopLine > MaxTop()) TopLine = MaxTop();
      break;
  }
  return true;
}

void BrowseModel::SearchFor(const std::u32string& words) {
  Answer.clear();
  const std::u32string query = words.empty() ? LastSearch : words;
  if (query.empty()) return;
  LastSearch = query;
  const std::u32string folded = Folded(query);
  const int count = static_cast<int>(H.Sections.size());
  if (count == 0) return;
  const int start = Id == kContentsPage ? 0 : Id;
  const bool here = start == Id;
  const std::size_t start_line = !here ? 0 : Hit.Line != kNone ? Hit.Line : TopLine;
  const std::size_t start_column = here && Hit.Line != kNone ? Hit.From + 1 : 0;
  for (int k = 0; k <= count; ++k) {
    const int n = (start + k) % count;
    const Page page = n == Id ? Shown : SectionPage(H, static_cast<std::size_t>(n));
    std::size_t line = k == 0 ? start_line : 0, column = k == 0 ? start_column : 0;
    for (; line < page.Lines.size(); ++line, column = 0) {
      if (k == count && line > start_line) break;  // round again to where it began
      const std::size_t at = FoldedLine(page.Lines[line]).find(folded, column);
      if (at == std::u32string::npos) continue;
      if (n != Id) Go(n);
      Hit = {line, at, at + folded.size()};
      ScrollTo(line);
      ShowColumns(Hit.From, Hit.To);
      Answer = " Found in section " + Num(n) + ", line " + Num(line + 1) + ".";
      return;
    }
  }
  std::string shown;
  for (const char32_t c : query) shown += c < 128 ? static_cast<char>(c) : '?';
  Answer = " Not found: " + shown;
}

}  // namespace helpc::tool
