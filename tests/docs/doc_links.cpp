// doc_links: keeps the references of the project's documents true. In the
// README.md of the top folder and of every folder below it, and in every
// docs/*.md, it checks
//
//   - each relative link, [text](path) or [text](path#anchor): the path
//     names a file or folder that exists, seen from the document's folder,
//     and an anchor into a Markdown file names one of its headings (as
//     GitHub makes a heading's anchor);
//   - each code span that names a file or folder of the tree, such as
//     `tools/hlptool/browse.h` or `scan/`: a name without blanks whose
//     first folder is a folder of the top folder (or a layer of src/), and
//     that ends in a file extension or a '/', must exist there. Help files
//     (.hlp), which only runs write, are not looked for.
//
// Fenced code blocks are skipped: they show commands and their output. The
// faults are printed one a line, FILE:LINE: REFERENCE: WHY, then their
// count; the exit status is 1 when there is any.
//
//   doc_links --root DIR [FILE...]   (without FILEs: the documents above)
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> LinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsFence(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at != std::string_view::npos && at < 4 && (line.substr(at).starts_with("```") || line.substr(at).starts_with("~~~"));
}

// The anchor GitHub gives a heading: its text in lower case, every
// character but letters, digits, blanks, '-' and '_' dropped (bytes of
// UTF-8 sequences kept), each blank a '-'.
std::string Slug(std::string_view heading) {
  std::string slug;
  for (const char ch : heading) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || std::isalnum(c) || c == '-' || c == '_') {
      slug += static_cast<char>(std::tolower(c));
    } else if (c == ' ') {
      slug += '-';
    }
  }
  return slug;
}

// The anchors of a Markdown file's headings; a heading met again gets -1,
// -2 and so on, as GitHub numbers them.
std::set<std::string> AnchorsOf(const fs::path& file) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  bool fenced = false;
  for (const std::string& line : LinesOf(file)) {
    if (IsFence(line)) fenced = !fenced;
    if (fenced || !line.starts_with('#')) continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    std::string slug = Slug(line.substr(text + 1));
    while (!slug.empty() && slug.back() == '-') slug.pop_back();  // the blank before a closing #
    const int n = seen[slug]++;
    anchors.insert(n == 0 ? slug : slug + "-" + std::to_string(n));
  }
  return anchors;
}

struct Fault {
  fs::path File;
  std::size_t Line = 0;
  std::string Reference;
  std::string Why;
};

class Checker {
 public:
  explicit Checker(fs::path root) : Root(std::move(root)) {
    for (const auto& entry : fs::directory_iterator(Root)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && !name.starts_with('.') && !fs::exists(entry.path() / "CMakeCache.txt")) {
        TopFolders.insert(name);
      }
    }
  }

  void Check(const fs::path& file) {
    const std::vector<std::string> lines = LinesOf(file);
    bool fenced = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (IsFence(lines[i])) {
        fenced = !fenced;
        continue;
      }
      if (!fenced) CheckLine(file, i + 1, lines[i]);
    }
  }

  const std::vector<Fault>& Faults() const { return Found; }

 private:
  void CheckLine(const fs::path& file, std::size_t n, const std::string& line) {
    // Code spans first; links are looked for in what lies outside them.
    std::string outside;
    std::size_t at = 0;
    while (at < line.size()) {
      if (line[at] != '`') {
        outside += line[at++];
        continue;
      }
      std::size_t ticks = line.find_first_not_of('`', at);
      if (ticks == std::string::npos) break;
      const std::string fence = line.substr(at, ticks - at);
      const std::size_t close = line.find(fence, ticks);
      if (close == std::string::npos) {
        outside += line.substr(at);
        break;
      }
      CheckCodeSpan(file, n, line.substr(ticks, close - ticks));
      outside += ' ';
      at = close + fence.size();
    }
    for (std::size_t open = outside.find("]("); open != std::string::npos; open = outside.find("](", open + 2)) {
      const std::size_t end = outside.find(')', open + 2);
      if (end == std::string::npos) break;
      CheckLink(file, n, outside.substr(open + 2, end - open - 2));
    }
  }

  void CheckLink(const fs::path& file, std::size_t n, std::string target) {
    if (const std::size_t blank = target.find(' '); blank != std::string::npos) target.resize(blank);  // a title
    if (target.empty()) return;
    const std::size_t colon = target.find(':');
    if (colon != std::string::npos && target.find_first_of("/#") > colon) return;  // a scheme: http:, mailto:
    const std::size_t hash = target.find('#');
    const std::string path = target.substr(0, hash);
    const fs::path named = path.empty() ? file : file.parent_path() / path;
    if (!fs::exists(named)) {
      Found.push_back({file, n, target, "no such file"});
      return;
    }
    if (hash == std::string::npos || named.extension() != ".md") return;
    const std::string anchor = target.substr(hash + 1);
    auto [known, fresh] = Anchors.try_emplace(fs::weakly_canonical(named).string());
    if (fresh) known->second = AnchorsOf(named);
    if (!known->second.contains(anchor)) Found.push_back({file, n, target, "no heading has this anchor"});
  }

  void CheckCodeSpan(const fs::path& file, std::size_t n, const std::string& span) {
    if (span.empty() || span.find_first_of(" *?<>${}=:\\") != std::string::npos) return;
    const std::size_t slash = span.find('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string first = span.substr(0, slash);
    const bool folder = span.back() == '/';
    const std::string last = fs::path(span).filename().string();
    if (!folder && last.find('.') == std::string::npos) return;  // a program or a name, not a file
    if (!folder && fs::path(span).extension() == ".hlp") return;
    static const std::set<std::string> kLayers = {"ground", "scan", "compile", "read", "driver"};
    fs::path named;
    if (TopFolders.contains(first)) {
      named = Root / span;
    } else if (kLayers.contains(first)) {
      named = Root / "src" / span;
    } else {
      return;
    }
    if (!fs::exists(named)) Found.push_back({file, n, span, "no such file in the tree"});
  }

  fs::path Root;
  std::set<std::string> TopFolders;
  std::map<std::string, std::set<std::string>> Anchors;
  std::vector<Fault> Found;
};

// README.md of the top folder and of the folders below it (not hidden ones,
// nor build trees), and docs/*.md.
std::vector<fs::path> Documents(const fs::path& root) {
  std::vector<fs::path> documents;
  if (fs::exists(root / "README.md")) documents.push_back(root / "README.md");
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      if (p.filename().string().starts_with('.') || p.filename() == "node_modules" ||
          fs::exists(p / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    const bool readme = p.filename() == "README.md" && p.parent_path() != root;
    const bool doc = p.extension() == ".md" && p.parent_path() == root / "docs";
    if (readme || doc) documents.push_back(p);
  }
  std::sort(documents.begin() + (documents.empty() ? 0 : 1), documents.end());
  return documents;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || args[0] != "--root") {
    std::cerr << "usage: doc_links --root DIR [FILE...]\n";
    return 2;
  }
  const fs::path root = args[1];
  std::vector<fs::path> documents;
  for (std::size_t i = 2; i < args.size(); ++i) documents.emplace_back(args[i]);
  if (documents.empty()) documents = Documents(root);
  Checker checker(root);
  for (const fs::path& d : documents) checker.Check(d);
  for (const Fault& f : checker.Faults()) {
    std::cout << fs::relative(f.File, root).generic_string() << ':' << f.Line << ": " << f.Reference << ": "
              << f.Why << '\n';
  }
  if (checker.Faults().empty()) {
    std::cout << documents.size() << " documents, every reference found\n";
    return 0;
  }
  std::cout << checker.Faults().size() << " broken references\n";
  return 1;
}
