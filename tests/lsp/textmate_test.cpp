// The TextMate grammar, run by a small tokenizer of its own rules (match
// with captures, begin/end with inner patterns, includes) over lines of
// the editor fixture: each place gets the scope that the Vim syntax file
// gives as its group.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Works on one line at a time: a begin rule still open at the end of a line is not carried to the
// next. The JSON is held by reference, so the document must outlive the object.
class Grammar {
 public:
  explicit Grammar(const Json& g) : G(g) {}

  // The innermost scope of each character of `line`.
  std::vector<std::string> Scopes(const std::string& line) const {
    std::vector<std::string> scopes(line.size());
    std::size_t pos = 0;
    Run(G["patterns"], line, pos, nullptr, scopes);
    return scopes;
  }

 private:
  // Expands includes into one flat list in the grammar's order, since Run lets the earlier rule
  // win a tie. The pointers lead into the JSON, so it must live as long as the list. Groups must
  // not include one another in a circle, for they are expanded in full here.
  std::vector<const Json*> Rules(const Json& patterns) const {
    std::vector<const Json*> r;
    for (const Json& p : patterns) {
      if (p.contains("include")) {
        const Json& target = G["repository"][p["include"].get<std::string>().substr(1)];
        // An entry with patterns but no begin is a mere group, so its members take its place; with
        // a begin, the patterns belong inside the region and the entry is itself the rule.
        if (target.contains("patterns") && !target.contains("begin")) {
          for (const Json* q : Rules(target["patterns"])) r.push_back(q);
        } else {
          r.push_back(&target);
        }
      } else {
        r.push_back(&p);
      }
    }
    return r;
  }

  static bool Find(const std::string& re, const std::string& line, std::size_t pos, std::smatch& m) {
    const std::regex r(re);
    // The search starts at pos, so positions in m count from there, not from the start of the
    // line. match_prev_avail lets ^ and \b take the character in front of pos into account;
    // without it each restart would pass for the start of a line.
    return std::regex_search(line.begin() + static_cast<std::ptrdiff_t>(pos), line.end(), m, r,
                             pos > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default);
  }

  static void Paint(std::vector<std::string>& scopes, std::size_t from, std::size_t to, const Json& rule, const char* key) {
    if (!rule.contains(key)) return;
    for (std::size_t i = from; i < to && i < scopes.size(); ++i) scopes[i] = rule[key];
  }

  static void PaintCaptures(std::vector<std::string>& scopes, std::size_t base, const std::smatch& m, const Json& rule,
                            const char* key) {
    if (!rule.contains(key)) return;
    for (const auto& [group, capture] : rule[key].items()) {
      const std::size_t k = std::stoul(group);
      if (k < m.size() && m[k].matched) {
        const std::size_t from = base + static_cast<std::size_t>(m.position(k));
        Paint(scopes, from, from + static_cast<std::size_t>(m.length(k)), capture, "name");
      }
    }
  }

  // Tokenizes from pos until `end` (of the enclosing begin rule) matches.
  void Run(const Json& patterns, const std::string& line, std::size_t& pos, const Json* end,
           std::vector<std::string>& scopes) const {
    const std::vector<const Json*> rules = Rules(patterns);
    while (pos <= line.size()) {
      std::smatch best, m;
      const Json* chosen = nullptr;
      std::size_t at = std::string::npos;
      // The end is tried before the inner rules, and they replace it just when they match further
      // left: at the same column the end wins, and among the rules the one listed first.
      if (end != nullptr && Find((*end)["end"], line, pos, m)) {
        at = pos + static_cast<std::size_t>(m.position(0));
        best = m;
        chosen = end;
      }
      for (const Json* r : rules) {
        const std::string re = r->contains("match") ? (*r)["match"] : (*r)["begin"];
        if (Find(re, line, pos, m) && pos + static_cast<std::size_t>(m.position(0)) < at) {
          at = pos + static_cast<std::size_t>(m.position(0));
          best = m;
          chosen = r;
        }
      }
      if (chosen == nullptr) return;
      const std::size_t stop = at + static_cast<std::size_t>(best.length(0));
      if (chosen == end) {
        PaintCaptures(scopes, pos, best, *end, "endCaptures");
        // An end that matches nothing at pos still moves one character on, so the caller does not
        // meet the same place again.
        pos = std::max(stop, pos + 1);
        return;
      }
      if (chosen->contains("match")) {
        Paint(scopes, at, stop, *chosen, "name");
        PaintCaptures(scopes, pos, best, *chosen, "captures");
        pos = std::max(stop, at + 1);
        continue;
      }
      const std::size_t from = at;
      PaintCaptures(scopes, pos, best, *chosen, "beginCaptures");
      pos = stop;
      // The content is painted on a blank vector, so an empty entry afterwards tells that no inner
      // rule claimed that character.
      std::vector<std::string> inner(scopes.size());
      const std::size_t content = pos;
      // value() gives a copy of the patterns; the temporary lives until this call returns, as long
      // as the inner rule list points into it.
      Run(chosen->value("patterns", Json::array()), line, pos, chosen, inner);
      Paint(scopes, content, pos, *chosen, "contentName");
      for (std::size_t i = from; i < pos && i < scopes.size(); ++i) {
        // Inner scopes win over the region's. In the opening part, begin captures stay and gaps
        // take name; in the content, what no inner rule claimed keeps contentName, painted above,
        // or takes name where the rule has no contentName.
        if (i >= content && !inner[i].empty()) {
          scopes[i] = inner[i];
        } else if (scopes[i].empty() || i >= content) {
          if (chosen->contains("name") && (i >= content ? !chosen->contains("contentName") : scopes[i].empty())) scopes[i] = (*chosen)["name"];
        }
      }
    }
  }

  const Json& G;
};

TEST(TextMate, ScopesOfTheFixtureMatchTheVimGroups) {
  std::ifstream in(HELPC_SOURCE_DIR "/editors/textmate/helpc.tmLanguage.json");
  const Json g = Json::parse(in);
  EXPECT_EQ(g["scopeName"], "source.helpc");
  const Grammar grammar(g);
  std::ifstream fixture(HELPC_SOURCE_DIR "/tests/lsp/fixture/source.txt", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(fixture, l);) lines.push_back(l.substr(0, l.size() - 1));  // without the CR
  // The places of the Neovim test, 1-based line and column.
  const struct {
    int Line, Col;
    const char* Scope;
  } cases[] = {
      {1, 1, "comment.line.helpc"},
      {2, 2, "keyword.control.directive.helpc"}, {2, 7, "constant.numeric.area.helpc"},
      {3, 10, "entity.name.section.helpc"}, {3, 19, "constant.other.identifier.helpc"},
      {4, 6, "punctuation.definition.link.begin.helpc"}, {4, 10, "markup.underline.link.helpc"},
      {4, 35, "string.other.link-target.helpc"}, {4, 44, "punctuation.definition.link.end.helpc"},
      {5, 2, "constant.other.attribute.helpc"}, {5, 21, "constant.character.code-list.helpc"},
      {9, 2, "invalid.illegal.directive.helpc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Line) + ":" + std::to_string(c.Col));
    // Both numbers drop by one: {4, 35} reads lines[3] here and scopes[34] below.
    const std::vector<std::string> scopes = grammar.Scopes(lines[static_cast<std::size_t>(c.Line - 1)]);
    EXPECT_EQ(scopes[static_cast<std::size_t>(c.Col - 1)], c.Scope);
  }
}

}  // namespace
